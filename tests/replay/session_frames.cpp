// The benchmark session's screens (and a few of every attribute value),
// drawn by the renderer for one terminal type, written out for an independent terminal emulator to
// replay (replay_frames.py): for every screen the bytes the renderer sends for it and the cells the
// program holds, so that the emulator's screen can be compared with the program's after each one.
//
//   drx_session_frames TERM ROWS utf8|7bit FILE
//
// FILE holds a header line "DRXFRAMES TERM ROWS utf8|7bit COUNT", then
// COUNT records:
//   u32 length, that many bytes (the first record begins with the start
//   sequence);
//   u8 cursor column, u8 cursor row, u8 1 when the cursor is hidden;
//   u16 length and the kind of change (text);
//   ROWS x 80 cells of three bytes: the code page 437 byte, the attribute,
//   and the 7-bit glyph the program means for it on this terminal (the
//   byte, with 0x80 added when it is to come from the line-drawing set);
// and last the end sequence: u32 length and its bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "bench/session.h"
#include "terminal/renderer.h"
#include "terminal/seven_bit_glyphs.h"

using namespace drx;
using namespace drx::bench;

namespace {

void U32(std::string& out, std::uint32_t n) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((n >> (8 * i)) & 0xFF);
}

void U16(std::string& out, std::uint16_t n) {
  out += static_cast<char>(n & 0xFF);
  out += static_cast<char>(n >> 8);
}

// The glyph a 7-bit terminal is meant to show for a byte: a letter of the
// line-drawing set where the terminal's set has one, else the stand-in.
std::uint8_t SevenBitGlyph(std::uint8_t ch, const TerminalFeatures& f) {
  const char vt = LineDrawingFor(ch);
  const char drawn = f.lineDrawing.Usable() && vt ? f.lineDrawing.Map(vt) : 0;
  if (drawn > 0x20 && drawn < 0x7F) return static_cast<std::uint8_t>(0x80 | drawn);
  return static_cast<std::uint8_t>(ch == 0 ? ' ' : AsciiStandIn(ch));
}

// After the session, screens of every attribute value, which the session
// alone does not show (it has no reverse or underline on a monochrome
// terminal): glyphs and blanks in each, changing from one to the next, and
// rows ending in long blank runs of one attribute, for erasing.
std::vector<Frame> EveryAttribute(int rows) {
  // The blank runs: reverse, underlined, plain, in colours.
  static constexpr std::uint8_t kBlankRuns[] = {0x70, 0x01, 0x07, 0x1E, 0x71,
                                                0xF0, 0x09, 0x00, 0x4F};
  std::vector<Frame> frames;
  for (int step = 0; step < 4; ++step) {
    TextScreen s(rows);
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= TextScreen::kColumns; ++c) {
        const int i = (r - 1) * TextScreen::kColumns + c - 1;
        const auto attr = static_cast<std::uint8_t>((i / (step + 1) + 37 * step) & 0xFF);
        const bool blank = (i + step) % 3 == 0 || (step >= 2 && c > 40 + r % 20);
        const auto ch =
            static_cast<std::uint8_t>(blank ? (i % 2 ? ' ' : 0) : 0x21 + (i * 7) % 0xDE);
        s.Put(c, r, ch, blank && c > 40 ? kBlankRuns[(r + step) % std::size(kBlankRuns)] : attr);
      }
    s.cursorCol = 1 + (step * 23) % TextScreen::kColumns;
    s.cursorRow = 1 + (step * 7) % rows;
    s.cursorShape = step == 1 ? CursorShape::Hidden : CursorShape::Normal;
    frames.push_back({s, "attributes"});
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: drx_session_frames TERM ROWS utf8|7bit FILE\n");
    return 2;
  }
  const std::string term = argv[1], charset = argv[3];
  const int rows = std::atoi(argv[2]);
  const TerminalFeatures features = FeaturesOfTerminal(term, charset == "utf8");
  const Recording rec = RecordSession(SampleSession(), rows);
  if (rec.exitCode != 0) {
    std::fprintf(stderr, "the session did not end with eXit (exit code %d)\n", rec.exitCode);
    return 1;
  }

  std::vector<Frame> frames = rec.frames;
  for (Frame& f : EveryAttribute(rows)) frames.push_back(std::move(f));

  Renderer renderer;
  renderer.features = features;
  std::string out = "DRXFRAMES " + term + " " + std::to_string(rows) + " " + charset + " " +
                    std::to_string(frames.size()) + "\n";
  bool first = true;
  for (const Frame& frame : frames) {
    std::string bytes = first ? Renderer::StartSequence(features) : "";
    first = false;
    bytes += renderer.Render(frame.screen);
    U32(out, static_cast<std::uint32_t>(bytes.size()));
    out += bytes;
    out += static_cast<char>(frame.screen.cursorCol);
    out += static_cast<char>(frame.screen.cursorRow);
    out += static_cast<char>(frame.screen.cursorShape == CursorShape::Hidden ? 1 : 0);
    U16(out, static_cast<std::uint16_t>(frame.kind.size()));
    out += frame.kind;
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= TextScreen::kColumns; ++c) {
        const Cell& cell = frame.screen.At(c, r);
        out += static_cast<char>(cell.ch);
        out += static_cast<char>(cell.attr);
        out += static_cast<char>(SevenBitGlyph(cell.ch, features));
      }
  }
  const std::string end = Renderer::EndSequence(features);
  U32(out, static_cast<std::uint32_t>(end.size()));
  out += end;

  FILE* f = std::fopen(argv[4], "wb");
  if (!f || std::fwrite(out.data(), 1, out.size(), f) != out.size() || std::fclose(f) != 0) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}
