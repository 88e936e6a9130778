#pragma once
// The end of every run: the failure report after an internal failure, the
// stack and heap reports. The texts are built in a fixed buffer without
// taking memory, so the fatal-signal path can print them too.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/heap.h"

namespace drx {

// Error numbers shown as "ExitCode" for failures that are not consistency
// checks (those carry their own numbers).
enum FailureNumber : int {
  kFailArithmetic = 200,
  kFailStackExhausted = 202,
  kFailFault = 216,
  kFailException = 217,  // an exception escaping a command
  kFailIllegalInstruction = 218,
  kFailAbort = 219,
  kFailBus = 220,
};

// Text built without taking memory; what does not fit is dropped.
class ReportText {
 public:
  void Add(std::string_view text);
  void Decimal(std::uint64_t value);
  // Two groups of four upper-case hex digits: the low 32 bits.
  void SegmentOffset(std::uint32_t value);
  std::string_view View() const { return {buffer_, length_}; }

 private:
  char buffer_[4096];
  std::size_t length_ = 0;
};

// Whether the lines DRX prints outside its screen (the failure report,
// --version) may hold UTF-8: only in a UTF-8 locale; elsewhere they are
// ASCII. Chosen once at start-up, before a fatal signal may need it; UTF-8
// until then.
void ChooseOutputCharacters(bool utf8);
bool OutputIsUtf8();
// kVersionLine as those lines show it: in ASCII, its code page 437
// character as the seven-bit screen shows it.
std::string_view ShownVersionLine();

// changesFollow: unsaved changes go to a rescue file, named on the lines
// after the report, and the report says so.
void AddFailureReport(ReportText& out, int errorNumber, std::uint32_t address,
                      bool changesFollow = false);
// Nothing when no byte of the stack was ever used (unused == total).
void AddStackReport(ReportText& out, std::size_t total, std::size_t unused);
void AddHeapReport(ReportText& out, const Heap::Figures& figures);

}  // namespace drx
