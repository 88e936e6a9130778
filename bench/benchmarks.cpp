// Speed of the headless program: the recorded session in keys per second,
// the heaviest single commands, load and save, start-up, and the renderer
// against the curses library on the session's screens.
//
// The program runs on a thread of its own, so the command and start-up
// figures are that thread's CPU time, handed to the library as manual time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <numeric>
#include <string>
#include <vector>

#include "bench/curses_screen.h"
#include "bench/session.h"
#include "commands/save.h"
#include "directory/load.h"
#include "host/ansi_terminal.h"
#include "terminal/key_reader.h"
#include "terminal/renderer.h"
#include "terminal/terminal_state.h"

namespace drx::bench {
namespace {

using Steady = std::chrono::steady_clock;

// Keys a second over the whole recorded session, start-up left out.
void BM_SessionKeys(benchmark::State& state) {
  const std::vector<SessionKey> keys = SampleSession();
  for (auto _ : state) {
    HeadlessRun run;
    run.folder().CopyFromBuild("KOLTER.FON");
    run.folder().CopyFromBuild("KOLTER.CNF");
    run.folder().CopyFromBuild("DRX.HLP");
    std::size_t next = 0;
    double started = 0, cpu = 0;
    run.nextKey = [&](Program&) -> std::string {
      const double now = ThreadCpuSeconds();
      if (next == 0) started = now;
      cpu = now - started;
      return next < keys.size() ? keys[next++].key : "";
    };
    if (run.Run() != 0) state.SkipWithError("the session did not end with eXit");
    state.SetIterationTime(cpu);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(keys.size() - 1));
}
BENCHMARK(BM_SessionKeys)->UseManualTime()->Unit(benchmark::kMillisecond);

// One command over a directory of 200 filled entries: the keys before it
// set the scene, only the command's own key is timed.
void TimeCommand(benchmark::State& state, const std::string& setup, const std::string& command) {
  const std::vector<std::string> before = SplitKeys(setup);
  for (auto _ : state) {
    HeadlessRun run;
    run.folder().Write("KOLTER.FON", FullDirectoryBytes());
    run.folder().CopyFromBuild("KOLTER.CNF");
    std::size_t next = 0;
    double started = -1, cost = 0;
    run.nextKey = [&](Program&) -> std::string {
      if (started >= 0) {
        cost = ThreadCpuSeconds() - started;
        started = -1;
        return "";  // ends the run as a hang-up
      }
      if (next < before.size()) return before[next++];
      started = ThreadCpuSeconds();
      return command;
    };
    run.Run();
    state.SetIterationTime(cost);
  }
}

void BM_SortWholeDirectory(benchmark::State& state) { TimeCommand(state, "{F6}S1{F10}", "B"); }
void BM_Move199Entries(benchmark::State& state) { TimeCommand(state, "{F6}{Down}{F3}{Up}", "M"); }
void BM_Undo200Entries(benchmark::State& state) { TimeCommand(state, "{F6}C", "{^u}"); }
BENCHMARK(BM_SortWholeDirectory)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Move199Entries)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Undo200Entries)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Load and save of the sample directory, called directly once the program
// is up (waiting for its first key); the loop runs inside the program's run.
void BM_LoadDirectory(benchmark::State& state) {
  HeadlessRun run;
  run.folder().CopyFromBuild("KOLTER.FON");
  run.folder().CopyFromBuild("KOLTER.CNF");
  run.nextKey = [&](Program& p) -> std::string {
    for (auto _ : state) {
      const double t = ThreadCpuSeconds();
      if (!LoadDirectory(p.load, "KOLTER.FON", true)) state.SkipWithError("load failed");
      state.SetIterationTime(ThreadCpuSeconds() - t);
    }
    return "";
  };
  run.Run();
}
BENCHMARK(BM_LoadDirectory)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A save writes the .DRX, syncs it and the folder, and renames twice, so
// its time is mostly the disk's: wall time here.
void BM_SaveDirectory(benchmark::State& state) {
  HeadlessRun run;
  run.folder().CopyFromBuild("KOLTER.FON");
  run.folder().CopyFromBuild("KOLTER.CNF");
  run.nextKey = [&](Program& p) -> std::string {
    for (auto _ : state) {
      const auto t = Steady::now();
      p.dirs.Current().changed = true;
      if (!SaveDirectory(p.cmds)) state.SkipWithError("save failed");
      state.SetIterationTime(std::chrono::duration<double>(Steady::now() - t).count());
    }
    return "";
  };
  run.Run();
}
BENCHMARK(BM_SaveDirectory)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From the start of the run to the first key read: CPU time, and the
// delays the program asked for on the way (the sign-on), which a real
// clock would wait out.
void BM_StartUp(benchmark::State& state) {
  double delaysMs = 0;
  for (auto _ : state) {
    HeadlessRun run;
    run.folder().CopyFromBuild("KOLTER.FON");
    run.folder().CopyFromBuild("KOLTER.CNF");
    run.folder().CopyFromBuild("DRX.HLP");
    double cpu = 0;
    run.nextKey = [&](Program&) -> std::string {
      cpu = ThreadCpuSeconds();
      const std::vector<int>& sleeps = dynamic_cast<FakeClock&>(run.clock()).sleeps;
      delaysMs = std::accumulate(sleeps.begin(), sleeps.end(), 0.0);
      return "";
    };
    run.Run();
    state.SetIterationTime(cpu);
  }
  state.counters["delays_ms"] = delaysMs;
}
BENCHMARK(BM_StartUp)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The session's screens turned into terminal bytes, ours and the curses
// library's, time per screen.
const Recording& Screens() {
  static const Recording rec = RecordSession(SampleSession());
  return rec;
}

void BM_RenderDrx(benchmark::State& state) {
  const Recording& rec = Screens();
  for (auto _ : state) {
    Renderer r;
    r.features = FeaturesOfTerminal("xterm-256color");
    std::size_t bytes = 0;
    for (const Frame& f : rec.frames) bytes += r.Render(f.screen).size();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rec.frames.size()));
}
BENCHMARK(BM_RenderDrx)->Unit(benchmark::kMillisecond);

void BM_RenderCurses(benchmark::State& state) {
  const Recording& rec = Screens();
  for (auto _ : state) {
    CursesScreen curses(25);
    std::size_t bytes = 0;
    for (const Frame& f : rec.frames) bytes += curses.Draw(f.screen);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rec.frames.size()));
}
BENCHMARK(BM_RenderCurses)->Unit(benchmark::kMillisecond);

// An escape sequence far longer than any key (a paste of junk) read through
// the key reader byte by byte, then one key: the time per byte must not
// grow with the length.
void BM_OverlongSequence(benchmark::State& state) {
  std::string bytes = "\x1b[";
  while (bytes.size() < static_cast<std::size_t>(state.range(0))) bytes += "1;";
  bytes += "Ax";  // its final byte at last, then a key
  FakeClock clock;
  Heap heap(64 * 1024);
  for (auto _ : state) {
    ScriptedTerminal terminal;
    terminal.TypeBytes(bytes);
    TerminalState s(terminal, clock);
    benchmark::DoNotOptimize(ReadRawKey(s));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(BM_OverlongSequence)->Arg(80 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drx::bench

BENCHMARK_MAIN();
