// Terminal output against the curses library and against the ideal
// encoder: the recorded session's screens, drawn by our renderer, by curses
// and by the ideal encoder for each terminal type, the bytes each sends
// counted per kind of change; then what each key cost in CPU.
//
//   drx_bench_output [--rows N] [--term NAME] [--detail] [--seven-bit]
//                    [--dump DIR [--screens K]]
//                    [--session-bound X] [--startup-bound X]
//                    [--curses-bound X] [--xterm-curses-bound X]
//
// Without --term every terminal type below is measured, and without
// --rows at 25 and at 50 rows: one line each, and the per-kind table with
// --detail or for a single run. --seven-bit draws as in a 7-bit locale
// (LANG=C): ASCII stand-ins and the terminal's line-drawing set (curses
// still draws the UTF-8 glyphs). --dump writes the three byte streams
// (without their end sequences) to DIR/drx.out, DIR/curses.out and
// DIR/ideal.out, and the last screen's text to DIR/screen.txt; played in
// an 80-column terminal they must leave that screen. --screens K stops
// after the first K screens.
//
// The check (exit code 3 when it fails anywhere): our frames at most
// session-bound times the ideal encoder's over the session, at most
// startup-bound times at start-up (the screens before the first key), and
// everything we send below curses-bound times what curses sends (at or
// below xterm-curses-bound on xterm-256color). The ideal encoder's bytes
// are played through the model terminal wherever it takes them (colour,
// UTF-8), and must leave every screen as it is.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "bench/curses_screen.h"
#include "bench/ideal_encoder.h"
#include "bench/session.h"
#include "host/ansi_terminal.h"
#include "support/terminal_model.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"

using namespace drx;
using namespace drx::bench;

namespace {

// The terminal types a user meets: a terminal window, tmux and screen, the
// Linux console, the DEC terminals (monochrome, no alternate screen), and
// the plain ANSI description.
const char* const kTerms[] = {"xterm-256color", "tmux-256color", "screen", "linux",
                              "vt100",          "vt220",         "ansi"};

struct Bounds {
  double session = 1.05, startup = 1.2, curses = 1.0, xtermCurses = 0.56;
};

struct Tally {
  int frames = 0;
  std::size_t ours = 0, curses = 0, ideal = 0;
};

double Ratio(std::size_t a, std::size_t b) {
  return b ? static_cast<double>(a) / static_cast<double>(b) : 0;
}

void PrintKind(const std::string& kind, const Tally& t) {
  std::printf("%-10s %7d %11zu %11zu %11zu %8.3f %8.3f\n", kind.c_str(), t.frames, t.ours, t.curses,
              t.ideal, Ratio(t.ours, t.curses), Ratio(t.ours, t.ideal));
}

void WriteFile(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

// One terminal type at one height.
struct Run {
  std::string term;
  int rows = 25;
  std::vector<std::string> order;  // the kinds, as they first came
  std::map<std::string, Tally> byKind;
  // Frames only (what the ideal encoder competes on), and everything sent.
  Tally frames, startup, total;
  std::string modelCheck;  // the model terminal's verdict on the ideal bytes
  // Screens where we sent fewer bytes than the ideal encoder, and by how
  // many: what it does not do (a scroll region, a sequence the terminal's
  // description lacks).
  int belowIdeal = 0;
  std::size_t belowIdealBytes = 0;
  std::vector<std::string> failures;
};

Run Measure(const std::string& term, const Recording& rec, int rows, int limit, const char* dump,
            const Bounds& bounds, bool utf8) {
  Run run;
  run.term = term;
  run.rows = rows;
  const TerminalFeatures features = FeaturesOfTerminal(term, utf8);
  Renderer ours;
  ours.features = features;
  // The ideal encoder's description first: curses then holds the terminal.
  std::optional<EncoderCaps> caps = EncoderCaps::FromTerminfo(term, features);
  if (!caps) {
    run.failures.push_back("no terminfo entry");
    return run;
  }
  IdealEncoder ideal(*caps);
  CursesScreen curses(rows, term);
  std::string oursOut = Renderer::StartSequence(features), cursesOut, idealOut;
  if (dump) curses.capture = &cursesOut;

  // The model terminal takes the standard sequences in colour and UTF-8.
  const bool modelled = caps->colour && caps->utf8;
  TerminalModel model(rows, TextScreen::kColumns);
  if (modelled) model.Feed("\x1b[?1049h\x1b[?7l\x1b[?2004h");
  run.modelCheck = modelled ? "ok" : "not modelled";

  auto tally = [&](const std::string& kind) -> Tally& {
    if (!run.byKind.count(kind)) run.order.push_back(kind);
    return run.byKind[kind];
  };
  Tally& setup = tally("set-up");
  setup.ours += Renderer::StartSequence(features).size();
  setup.curses += curses.startBytes();
  std::string lastText;
  int n = 0;
  for (const Frame& f : rec.frames) {
    if (limit >= 0 && n == limit) break;
    ++n;
    Tally& t = tally(f.kind);
    ++t.frames;
    const std::string bytes = ours.Render(f.screen);
    t.ours += bytes.size();
    t.curses += curses.Draw(f.screen);
    const std::string best = ideal.Encode(f.screen);
    t.ideal += best.size();
    if (bytes.size() < best.size()) {
      ++run.belowIdeal;
      run.belowIdealBytes += best.size() - bytes.size();
    }
    if (modelled && run.modelCheck == "ok") {
      model.Feed(best);
      // A terminal that cannot hide its cursor shows it all the time.
      if (caps->hideCursor.empty())
        model.cursorVisible = f.screen.cursorShape != CursorShape::Hidden;
      const std::string why = model.Differs(f.screen, features);
      if (!why.empty()) run.modelCheck = "screen " + std::to_string(n) + ": " + why;
    }
    if (dump) {
      oursOut += bytes;
      idealOut += best;
      lastText.clear();
      for (int r = 1; r <= f.screen.Rows(); ++r) {
        for (int c = 1; c <= TextScreen::kColumns; ++c) {
          const std::uint8_t ch = f.screen.At(c, r).ch;
          AppendUtf8(lastText, ch == 0 ? U' ' : Cp437ToUnicode(ch));
        }
        lastText += '\n';
      }
    }
  }
  // All three streams up to the last screen, for replaying in a terminal:
  // the screens they leave must be the same.
  curses.capture = nullptr;
  Tally& end = tally("give-back");
  end.ours += Renderer::EndSequence(features).size();
  end.curses += curses.End();
  if (dump) {
    WriteFile(std::string(dump) + "/drx.out", oursOut);
    WriteFile(std::string(dump) + "/curses.out", cursesOut);
    WriteFile(std::string(dump) + "/ideal.out", Renderer::StartSequence(features) + idealOut);
    WriteFile(std::string(dump) + "/screen.txt", lastText);
  }

  for (const std::string& kind : run.order) {
    const Tally& t = run.byKind[kind];
    run.total.frames += t.frames;
    run.total.ours += t.ours;
    run.total.curses += t.curses;
    run.total.ideal += t.ideal;
    if (kind != "set-up" && kind != "give-back") {
      run.frames.frames += t.frames;
      run.frames.ours += t.ours;
      run.frames.curses += t.curses;
      run.frames.ideal += t.ideal;
    }
  }
  if (run.byKind.count("start")) run.startup = run.byKind["start"];

  char line[160];
  const double session = Ratio(run.frames.ours, run.frames.ideal);
  if (session > bounds.session) {
    std::snprintf(line, sizeof line, "session %.3f x ideal > %.2f", session, bounds.session);
    run.failures.push_back(line);
  }
  const double startup = Ratio(run.startup.ours, run.startup.ideal);
  if (startup > bounds.startup) {
    std::snprintf(line, sizeof line, "start-up %.3f x ideal > %.2f", startup, bounds.startup);
    run.failures.push_back(line);
  }
  const double vsCurses = Ratio(run.total.ours, run.total.curses);
  if (!(vsCurses < bounds.curses)) {
    std::snprintf(line, sizeof line, "%.3f x curses, not below %.2f", vsCurses, bounds.curses);
    run.failures.push_back(line);
  }
  if (term == "xterm-256color" && vsCurses > bounds.xtermCurses) {
    std::snprintf(line, sizeof line, "%.3f x curses > %.2f", vsCurses, bounds.xtermCurses);
    run.failures.push_back(line);
  }
  if (run.modelCheck != "ok" && run.modelCheck != "not modelled")
    run.failures.push_back("the ideal bytes do not give the screen: " + run.modelCheck);
  return run;
}

void PrintDetail(const Run& run, const Recording& rec, std::size_t keys) {
  std::printf("Terminal output, %zu keys, %zu screens, 80x%d, TERM=%s\n\n", keys, rec.frames.size(),
              run.rows, run.term.c_str());
  std::printf("%-10s %7s %11s %11s %11s %8s %8s\n", "kind", "screens", "drx bytes", "curses",
              "ideal", "/curses", "/ideal");
  for (const std::string& kind : run.order) PrintKind(kind, run.byKind.at(kind));
  PrintKind("total", run.total);
  std::printf("(the ideal encoder draws the screens only: no set-up, no give-back)\n");
  std::printf("ideal bytes through the model terminal: %s\n", run.modelCheck.c_str());
  std::printf("screens where DRX sent fewer bytes than the ideal: %d (%zu bytes fewer)\n\n",
              run.belowIdeal, run.belowIdealBytes);
}

void PrintCpu(const Recording& rec, const std::vector<SessionKey>& keys, int rows) {
  const std::vector<double>& cost = rec.keySeconds;
  if (cost.empty()) return;
  const auto worst = std::max_element(cost.begin(), cost.end()) - cost.begin();
  const double sum = std::accumulate(cost.begin(), cost.end(), 0.0);
  std::vector<double> sorted = cost;
  std::sort(sorted.begin(), sorted.end());
  std::printf(
      "CPU per key over %zu keys at %d rows: mean %.1f us, median %.1f us, 99th %.1f us, "
      "worst %.1f us (key %td, %s, \"%s\")\n",
      cost.size(), rows, 1e6 * sum / static_cast<double>(cost.size()),
      1e6 * sorted[sorted.size() / 2], 1e6 * sorted[sorted.size() * 99 / 100],
      1e6 * cost[static_cast<std::size_t>(worst)], worst + 1,
      keys[static_cast<std::size_t>(worst)].kind.c_str(),
      keys[static_cast<std::size_t>(worst)].key.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> rowCounts;
  std::vector<std::string> terms;
  const char* dump = nullptr;
  bool detail = false, utf8 = true;
  int limit = -1;  // draw only the first screens (with --dump, to look at one)
  Bounds bounds;
  for (int i = 1; i < argc; ++i) {
    const bool value = i + 1 < argc;
    if (std::strcmp(argv[i], "--detail") == 0) detail = true;
    if (std::strcmp(argv[i], "--seven-bit") == 0) utf8 = false;
    if (!value) continue;
    if (std::strcmp(argv[i], "--rows") == 0) rowCounts.push_back(std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--dump") == 0) dump = argv[i + 1];
    if (std::strcmp(argv[i], "--screens") == 0) limit = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--term") == 0) terms.push_back(argv[i + 1]);
    if (std::strcmp(argv[i], "--session-bound") == 0) bounds.session = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--startup-bound") == 0) bounds.startup = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--curses-bound") == 0) bounds.curses = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--xterm-curses-bound") == 0)
      bounds.xtermCurses = std::atof(argv[i + 1]);
  }
  if (terms.empty()) terms.assign(std::begin(kTerms), std::end(kTerms));
  if (rowCounts.empty()) rowCounts = {25, 50};
  const bool single = terms.size() == 1 && rowCounts.size() == 1;
  if (dump && !single) {
    std::fprintf(stderr, "--dump needs one --term and one --rows\n");
    return 2;
  }

  const std::vector<SessionKey> keys = SampleSession();
  std::vector<Run> runs;
  std::vector<Recording> recordings;
  for (const int rows : rowCounts) {
    recordings.push_back(RecordSession(keys, rows));
    const Recording& rec = recordings.back();
    if (rec.exitCode != 0) {
      std::fprintf(stderr, "the session did not end with eXit (exit code %d)\n", rec.exitCode);
      return 1;
    }
    for (const std::string& term : terms) {
      runs.push_back(Measure(term, rec, rows, limit, dump, bounds, utf8));
      if (detail || single) PrintDetail(runs.back(), rec, keys.size());
    }
  }

  std::printf(
      "Terminal output over the session (%zu keys%s): bytes of DRX, curses and the ideal "
      "encoder\n",
      keys.size(), utf8 ? "" : ", a 7-bit locale");
  std::printf(
      "  session: every screen; start-up: the screens before the first key; "
      "drx/ideal counts screens only,\n"
      "  drx/curses everything either sends (set-up and end too)\n");
  std::printf(
      "  check: drx/ideal <= %.2f over the session and <= %.2f at start-up, drx/curses "
      "< %.2f (xterm-256color <= %.2f)\n\n",
      bounds.session, bounds.startup, bounds.curses, bounds.xtermCurses);
  std::printf("%-15s %4s %7s %7s %7s %6s %6s | %6s %6s %6s %6s %6s | %s\n", "TERM", "rows", "drx",
              "curses", "ideal", "/curs", "/ideal", "start", "curses", "ideal", "/curs", "/ideal",
              "check");
  bool failed = false;
  for (const Run& run : runs) {
    std::string verdict = run.failures.empty() ? "ok" : "FAILS: ";
    for (std::size_t i = 0; i < run.failures.size(); ++i)
      verdict += (i ? "; " : "") + run.failures[i];
    failed = failed || !run.failures.empty();
    std::printf("%-15s %4d %7zu %7zu %7zu %6.3f %6.3f | %6zu %6zu %6zu %6.3f %6.3f | %s\n",
                run.term.c_str(), run.rows, run.frames.ours, run.total.curses, run.frames.ideal,
                Ratio(run.total.ours, run.total.curses), Ratio(run.frames.ours, run.frames.ideal),
                run.startup.ours, run.startup.curses, run.startup.ideal,
                Ratio(run.startup.ours, run.startup.curses),
                Ratio(run.startup.ours, run.startup.ideal), verdict.c_str());
  }
  std::printf("\n(drx: the screens' bytes; with set-up and end, as against curses:");
  for (const Run& run : runs) std::printf(" %s/%d %zu", run.term.c_str(), run.rows, run.total.ours);
  std::printf(")\n");
  std::printf("The ideal bytes through the model terminal:");
  for (const Run& run : runs)
    std::printf(" %s/%d %s", run.term.c_str(), run.rows, run.modelCheck.c_str());
  std::printf("\nScreens where DRX sent fewer bytes than the ideal encoder (by how many):");
  for (const Run& run : runs)
    std::printf(" %s/%d %d (%zu)", run.term.c_str(), run.rows, run.belowIdeal, run.belowIdealBytes);
  std::printf("\n\n");
  for (std::size_t i = 0; i < recordings.size(); ++i) {
    std::printf("The program's own renderer sent %zu bytes over the session at %d rows.\n",
                recordings[i].bytesSent, rowCounts[i]);
    PrintCpu(recordings[i], keys, rowCounts[i]);
  }
  return failed ? 3 : 0;
}
