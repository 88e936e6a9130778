// Terminal output against the curses library: the recorded session's
// screens, drawn by our renderer and by curses on xterm-256color, the bytes
// each sends counted per kind of change; then what each key cost in CPU.
//
//   drx_bench_output [--rows N] [--term NAME] [--dump DIR [--screens K]]
//
// --dump writes the two byte streams (without their end sequences) to
// DIR/drx.out and DIR/curses.out, and the last screen's text to
// DIR/screen.txt; played in an 80-column terminal both must leave that
// screen. --screens K stops after the first K screens. --term names the
// terminal both renderers write for (default xterm-256color).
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
#include "bench/session.h"
#include "host/ansi_terminal.h"
#include "terminal/renderer.h"
#include "terminal/terminal.h"

using namespace drx;
using namespace drx::bench;

namespace {

struct Tally {
  int frames = 0;
  std::size_t ours = 0, curses = 0;
};

void PrintRow(const std::string& kind, const Tally& t) {
  const double ratio = t.curses ? static_cast<double>(t.ours) / static_cast<double>(t.curses) : 0;
  std::printf("%-10s %7d %11zu %11zu %8.3f\n", kind.c_str(), t.frames, t.ours, t.curses, ratio);
}

void WriteFile(const std::string& path, const std::string& bytes) {
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 25;
  const char* dump = nullptr;
  std::string term = "xterm-256color";
  int limit = -1;  // draw only the first screens (with --dump, to look at one)
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--rows") == 0) rows = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--dump") == 0) dump = argv[i + 1];
    if (std::strcmp(argv[i], "--screens") == 0) limit = std::atoi(argv[i + 1]);
    if (std::strcmp(argv[i], "--term") == 0) term = argv[i + 1];
  }

  const std::vector<SessionKey> keys = SampleSession();
  const Recording rec = RecordSession(keys, rows);
  if (rec.exitCode != 0) {
    std::fprintf(stderr, "the session did not end with eXit (exit code %d)\n", rec.exitCode);
    return 1;
  }

  Renderer ours;
  ours.features = FeaturesOfTerminal(term);
  CursesScreen curses(rows, term);
  std::string oursOut = Renderer::StartSequence(ours.features), cursesOut;
  if (dump) curses.capture = &cursesOut;

  std::map<std::string, Tally> byKind;
  std::vector<std::string> order;
  auto tally = [&](const std::string& kind) -> Tally& {
    if (!byKind.count(kind)) order.push_back(kind);
    return byKind[kind];
  };
  Tally& setup = tally("set-up");
  setup.ours += Renderer::StartSequence(ours.features).size();
  setup.curses += curses.startBytes();
  std::string lastText;
  for (const Frame& f : rec.frames) {
    if (limit-- == 0) break;
    lastText.clear();
    for (int r = 1; r <= f.screen.Rows(); ++r) {
      for (int c = 1; c <= TextScreen::kColumns; ++c) {
        const std::uint8_t ch = f.screen.At(c, r).ch;
        AppendUtf8(lastText, ch == 0 ? U' ' : Cp437ToUnicode(ch));
      }
      lastText += '\n';
    }
    Tally& t = tally(f.kind);
    ++t.frames;
    const std::string bytes = ours.Render(f.screen);
    t.ours += bytes.size();
    if (dump) oursOut += bytes;
    t.curses += curses.Draw(f.screen);
  }
  // Both streams up to the last screen, for replaying in a terminal: the
  // screens they leave must be the same.
  curses.capture = nullptr;
  Tally& end = tally("end");
  end.ours += Renderer::EndSequence(ours.features).size();
  end.curses += curses.End();
  if (dump) {
    WriteFile(std::string(dump) + "/drx.out", oursOut);
    WriteFile(std::string(dump) + "/curses.out", cursesOut);
    WriteFile(std::string(dump) + "/screen.txt", lastText);
  }

  std::printf("Terminal output, %zu keys, %zu screens, 80x%d, TERM=%s\n\n", keys.size(),
              rec.frames.size(), rows, term.c_str());
  std::printf("%-10s %7s %11s %11s %8s\n", "kind", "screens", "drx bytes", "curses", "ratio");
  Tally total;
  for (const std::string& kind : order) {
    PrintRow(kind, byKind[kind]);
    total.frames += byKind[kind].frames;
    total.ours += byKind[kind].ours;
    total.curses += byKind[kind].curses;
  }
  PrintRow("total", total);
  std::printf("\nThe program's own renderer sent %zu bytes over the session.\n", rec.bytesSent);

  // What each key cost, from its arrival to the next wait for a key.
  std::vector<double> cost = rec.keySeconds;
  if (!cost.empty()) {
    const auto worst = std::max_element(cost.begin(), cost.end()) - cost.begin();
    const double sum = std::accumulate(cost.begin(), cost.end(), 0.0);
    std::vector<double> sorted = cost;
    std::sort(sorted.begin(), sorted.end());
    std::printf(
        "\nCPU per key over %zu keys: mean %.1f us, median %.1f us, 99th %.1f us, "
        "worst %.1f us (key %td, %s, \"%s\")\n",
        cost.size(), 1e6 * sum / static_cast<double>(cost.size()), 1e6 * sorted[sorted.size() / 2],
        1e6 * sorted[sorted.size() * 99 / 100], 1e6 * cost[static_cast<std::size_t>(worst)],
        worst + 1, keys[static_cast<std::size_t>(worst)].kind.c_str(),
        keys[static_cast<std::size_t>(worst)].key.c_str());
  }
  return total.ours < total.curses ? 0 : 3;
}
