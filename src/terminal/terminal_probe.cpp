#include "terminal/terminal_probe.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "terminal/key_reader.h"
#include "terminal/terminal_state.h"

namespace drx {

void AskWhetherTheTerminalRepeats(TerminalState& s) {
  const TerminalFeatures features = s.terminal.Features();
  if (!features.askRepeat) return;
  // Asked on a cleared terminal before the screen is painted, so that the
  // painting can already repeat.
  s.renderer.PresentBlank(s.screen, s.terminal);
  RepeatProbe& probe = s.repeatProbe;
  std::string out;
  probe.ascii = s.renderer.AskRepeat(s.screen, true, out);
  if (features.utf8) probe.other = s.renderer.AskRepeat(s.screen, false, out);
  // Asked even when the screen had no cells to ask on: then there is no
  // answer to wait for, and no REP.
  probe.answers.ascii = RepeatAnswers::Asked;
  if (probe.other) probe.answers.other = RepeatAnswers::Asked;
  if (!out.empty()) {
    s.terminal.Write(out);
    s.renderer.bytesSent += out.size();
  }
  s.terminal.TakeRepeatAnswers(probe.answers);
}

void TakeCursorReport(TerminalState& s, const CursorReport& report) {
  RepeatProbe& probe = s.repeatProbe;
  probe.last = report;
  // Any other column than the repeated run's end, the one after the first
  // cell included, means the terminal did not repeat.
  auto answer = [&](const std::optional<Renderer::RepeatQuestion>& q, RepeatAnswers::Answer& a) {
    if (!q || a != RepeatAnswers::Asked || report.row != q->row) return false;
    a = report.col == q->col + q->length ? RepeatAnswers::Repeated : RepeatAnswers::NotRepeated;
    return true;
  };
  if (answer(probe.ascii, probe.answers.ascii) || answer(probe.other, probe.answers.other))
    s.terminal.TakeRepeatAnswers(probe.answers);
}

void StartUpWait(TerminalState& s, int ms) {
  const std::int64_t start = s.clock.NowMs(), end = start + ms;
  AskWhetherTheTerminalRepeats(s);
  // The screen is painted once the answers are in, or after a short wait
  // for them (a terminal that does not answer), or when a key comes.
  bool painted = false;
  const auto paint = [&] {
    if (!std::exchange(painted, true)) s.Present();
  };
  const auto answered = [&] {
    const RepeatAnswers& a = s.repeatProbe.answers;
    return a.ascii != RepeatAnswers::Asked && a.other != RepeatAnswers::Asked;
  };
  for (;;) {
    // What has arrived: answers are taken, anything else is a key.
    while (!s.pendingKeys.empty() && !s.skippingSequence) {
      const auto* data = reinterpret_cast<const std::uint8_t*>(s.pendingKeys.data());
      const Decoded d = DecodeKey(std::span(data, s.pendingKeys.size()), false);
      if (d.status == Decoded::Incomplete) break;
      if (d.status != Decoded::Report) return paint();
      s.pendingKeys.erase(0, d.used);
      TakeCursorReport(s, d.report);
    }
    if (s.skippingSequence) return paint();
    const std::int64_t now = s.clock.NowMs();
    if (!painted && (answered() || now >= start + kRepeatAnswerWaitMs)) paint();
    // The rest of a sequence comes at once; a key begun is read as usual.
    const bool partial = !s.pendingKeys.empty();
    const std::int64_t left = end - now;
    if (left <= 0 && !partial) return paint();
    int wait = partial ? s.terminal.InputTiming().escMs : static_cast<int>(left);
    if (!painted) wait = std::min<std::int64_t>(wait, start + kRepeatAnswerWaitMs - now);
    const int b = s.terminal.ReadByte(wait);
    if (b >= 0) {
      s.pendingKeys.push_back(static_cast<char>(b));
    } else if (b == Terminal::kTimeout) {
      if (partial) return paint();
      if (!painted) {
        paint();
        continue;
      }
      // The terminal's wait and the clock may keep different time (a test's
      // clock only moves when slept on): the wait lasts ms by the clock.
      const std::int64_t rest = end - s.clock.NowMs();
      if (rest > 0) s.Delay(static_cast<int>(rest));
      return;
    } else if (b == Terminal::kInterrupted && s.terminal.PendingSignal() == 0) {
      // A resize or a stop: the whole screen again.
      painted = false;
      paint();
    } else {
      return paint();  // the input ended or a signal came: the next read ends the program
    }
  }
}

}  // namespace drx
