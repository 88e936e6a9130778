/*
 * Composes the closing reports on failure, stack and heap as plain text in a caller's ReportText,
 * and holds the choice between UTF-8 and ASCII output. ChooseOutputCharacters does the work that
 * needs std::string ahead of time and leaves its result in file-level storage. ShownVersionLine
 * then only hands out a view, which lets AddFailureReport quote the version without taking memory.
 * The report functions print nothing themselves: they append through Add, Decimal and
 * SegmentOffset, and the text is read back with View.
 */
#include "app/exit_handler.h"

#include <algorithm>

#include "app/command_line.h"
#include "base/cp437.h"
#include "terminal/seven_bit_glyphs.h"

namespace drx {

namespace {

// Filled before any signal handler can read it: the handler takes no memory.
bool g_outputIsUtf8 = true;
char g_shownVersionLine[64];
std::size_t g_shownVersionLength = 0;

}  // namespace

// Without UTF-8 the line goes to code page 437 first, so that each character is one byte and the
// loop can swap it in place. The copy is cut at 64 bytes and has no terminating zero; the stored
// length marks its end.
void ChooseOutputCharacters(bool utf8) {
  g_outputIsUtf8 = utf8;
  std::string line = kVersionLine;
  if (!utf8) {
    line = Utf8ToCp437Shown(line);
    for (char& c : line) c = AsciiStandIn(static_cast<std::uint8_t>(c));
  }
  g_shownVersionLength = std::min(line.size(), sizeof g_shownVersionLine);
  std::copy_n(line.data(), g_shownVersionLength, g_shownVersionLine);
}

bool OutputIsUtf8() { return g_outputIsUtf8; }

std::string_view ShownVersionLine() {
  // A length of zero means no choice has been made yet, so the UTF-8 constant serves.
  if (g_shownVersionLength == 0) return kVersionLine;
  return {g_shownVersionLine, g_shownVersionLength};
}

void ReportText::Add(std::string_view text) {
  // length_ never passes the buffer's size, so this subtraction cannot wrap; a full buffer gives n
  // = 0.
  const std::size_t n = std::min(text.size(), sizeof buffer_ - length_);
  std::copy_n(text.data(), n, buffer_ + length_);
  length_ += n;
}

void ReportText::Decimal(std::uint64_t value) {
  // Twenty digits hold the largest 64-bit value. They come out lowest first, 407 as 7, 0, 4, and
  // are then reversed; the do loop makes 0 print one digit.
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  char text[20];
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  Add(std::string_view(text, static_cast<std::size_t>(n)));
}

void ReportText::SegmentOffset(std::uint32_t value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  char text[9];
  // The shift stays put at the colon, so 0x1234ABCD gives "1234:ABCD".
  for (int i = 0, shift = 28; i < 9; ++i) {
    if (i == 4) {
      text[i] = ':';
      continue;
    }
    text[i] = kHex[(value >> shift) & 0xF];
    shift -= 4;
  }
  Add(std::string_view(text, 9));
}

void AddFailureReport(ReportText& out, int errorNumber, std::uint32_t address, bool changesFollow) {
  out.Add(" DRX suffered an embarassing, terminal failure.\n");
  // With changes to keep, the lines after the report say where they went
  // (or why they could not be kept): the report must not say they are lost.
  out.Add(changesFollow
              ? " Your .FON file is ok; DRX is not saving your changes to it (see below).\n"
              : " Your .FON file is ok, but DRX is not saving your changes.\n");
  out.Add(" Please report the circumstances to Jory, along with this info:\n");
  out.Add("\n");
  out.Add("     ");
  out.Add(ShownVersionLine());
  out.Add("\n");
  out.Add("     ExitCode = ");
  // Going through unsigned keeps a negative number to 32 bits: -1 prints as 4294967295.
  out.Decimal(static_cast<std::uint64_t>(static_cast<unsigned>(errorNumber)));
  out.Add("\n     ErrorAddr = ");
  out.SegmentOffset(address);
  out.Add("\n\n");
}

void AddStackReport(ReportText& out, std::size_t total, std::size_t unused) {
  // This also keeps total - unused below from wrapping.
  if (unused >= total) return;
  out.Add("total stack space : ");
  out.Decimal(total);
  out.Add("\nunused stack space: ");
  out.Decimal(unused);
  out.Add("\nstack space used  : ");
  out.Decimal(total - unused);
  out.Add("\n");
}

void AddHeapReport(ReportText& out, const Heap::Figures& f) {
  out.Add("HeapOrg:    $");
  out.SegmentOffset(static_cast<std::uint32_t>(f.heapOrg));
  out.Add("\nHeapPtr:    $");
  out.SegmentOffset(static_cast<std::uint32_t>(f.heapPtr));
  out.Add("\nFreePtr:    $");
  out.SegmentOffset(static_cast<std::uint32_t>(f.freePtr));
  out.Add("\nFreeMin:    ");
  out.Decimal(f.freeMin);
  out.Add("\nMemAvail:   ");
  out.Decimal(f.memAvail);
  out.Add("\nMaxAvail:   ");
  out.Decimal(f.maxAvail);
  out.Add("\n\nFree Block Count: ");
  out.Decimal(f.freeBlocks.size());
  out.Add("\n");
  if (f.freeBlocks.empty()) {
    out.Add("Largest Block:    - \nSmallest Block:   - \nBlocks this size: - \n");
  } else {
    // Counting needs the final smallest size, hence a pass of its own: blocks of 16, 48 and 16
    // with memAvail 80 give 48, 16 and 2.
    std::size_t largest = 0, smallest = f.memAvail, count = 0;
    for (std::size_t size : f.freeBlocks) largest = std::max(largest, size);
    for (std::size_t size : f.freeBlocks) smallest = std::min(smallest, size);
    for (std::size_t size : f.freeBlocks) count += size == smallest;
    out.Add("Largest Block:    ");
    out.Decimal(largest);
    out.Add("\nSmallest Block:   ");
    out.Decimal(smallest);
    out.Add("\nBlocks this size: ");
    out.Decimal(count);
    out.Add("\n");
  }
  out.Add("\n");
}

}  // namespace drx
