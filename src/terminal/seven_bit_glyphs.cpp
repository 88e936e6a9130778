#include "terminal/seven_bit_glyphs.h"

#include <string_view>

namespace drx {
namespace {

// 0x00-0x1F: the PC's symbols, arrows and card suits.
constexpr std::string_view kLow = " oO******oo*****><|!PS_|^v><L-^v";
// 0x80-0xFF, sixteen to a line.
constexpr std::string_view kHigh =
    "CueaaaaceeeiiiAA"  // 0x80 Ç ü é â ä à å ç ê ë è ï î ì Ä Å
    "EaAooouuyOUcLYPf"  // 0x90 É æ Æ ô ö ò û ù ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "aiounNao?--//!<>"  // 0xA0 á í ó ú ñ Ñ ª º ¿ ⌐ ¬ ½ ¼ ¡ « »
    ".:#|++++++|+++++"  // 0xB0 ░ ▒ ▓ │ ┤ ╡ ╢ ╖ ╕ ╣ ║ ╗ ╝ ╜ ╛ ┐
    "++++-++++++++=++"  // 0xC0 └ ┴ ┬ ├ ─ ┼ ╞ ╟ ╚ ╔ ╩ ╦ ╠ ═ ╬ ╧
    "+++++++++++#####"  // 0xD0 ╨ ╤ ╥ ╙ ╘ ╒ ╓ ╫ ╪ ┘ ┌ █ ▄ ▌ ▐ ▀
    "aBGpSsutFOOd8fen"  // 0xE0 α ß Γ π Σ σ µ τ Φ Θ Ω δ ∞ φ ε ∩
    "=+><||/~o..vn2# ";  // 0xF0 ≡ ± ≥ ≤ ⌠ ⌡ ÷ ≈ ° ∙ · √ ⁿ ² ■ (no-break space)
static_assert(kLow.size() == 32 && kHigh.size() == 128);

struct Drawn {
  std::uint8_t byte;
  char vt100;
};
// What the line-drawing set can draw. Its lines are single: the double and
// the mixed lines of the PC take the single line of the same shape.
constexpr Drawn kLineDrawing[] = {
    {0xC4, 'q'}, {0xCD, 'q'},                                         // ─ ═
    {0xB3, 'x'}, {0xBA, 'x'},                                         // │ ║
    {0xDA, 'l'}, {0xC9, 'l'}, {0xD5, 'l'}, {0xD6, 'l'},               // ┌ ╔ ╒ ╓
    {0xBF, 'k'}, {0xBB, 'k'}, {0xB8, 'k'}, {0xB7, 'k'},               // ┐ ╗ ╕ ╖
    {0xC0, 'm'}, {0xC8, 'm'}, {0xD4, 'm'}, {0xD3, 'm'},               // └ ╚ ╘ ╙
    {0xD9, 'j'}, {0xBC, 'j'}, {0xBE, 'j'}, {0xBD, 'j'},               // ┘ ╝ ╛ ╜
    {0xC3, 't'}, {0xCC, 't'}, {0xC6, 't'}, {0xC7, 't'},               // ├ ╠ ╞ ╟
    {0xB4, 'u'}, {0xB9, 'u'}, {0xB5, 'u'}, {0xB6, 'u'},               // ┤ ╣ ╡ ╢
    {0xC2, 'w'}, {0xCB, 'w'}, {0xD1, 'w'}, {0xD2, 'w'},               // ┬ ╦ ╤ ╥
    {0xC1, 'v'}, {0xCA, 'v'}, {0xCF, 'v'}, {0xD0, 'v'},               // ┴ ╩ ╧ ╨
    {0xC5, 'n'}, {0xCE, 'n'}, {0xD8, 'n'}, {0xD7, 'n'},               // ┼ ╬ ╪ ╫
    {0xB0, 'a'}, {0xB1, 'a'}, {0xB2, '0'}, {0xDB, '0'},               // ░ ▒ ▓ █
    {0x04, '`'}, {0xF8, 'f'}, {0xF1, 'g'}, {0xF9, '~'}, {0xFA, '~'},  // ♦ ° ± ∙ ·
    {0xF3, 'y'}, {0xF2, 'z'}, {0xE3, '{'}, {0x9C, '}'},               // ≤ ≥ π £
    {0x18, '-'}, {0x19, '.'}, {0x1A, '+'}, {0x1B, ','},               // ↑ ↓ → ←
    {0x1E, '-'}, {0x1F, '.'}, {0x10, '+'}, {0x11, ','},               // ▲ ▼ ► ◄
};

}  // namespace

char AsciiStandIn(std::uint8_t byte) {
  if (byte < 0x20) return kLow[byte];
  if (byte == 0x7F) return '^';  // ⌂
  if (byte < 0x80) return static_cast<char>(byte);
  return kHigh[byte - 0x80];
}

char LineDrawingFor(std::uint8_t byte) {
  for (const Drawn& d : kLineDrawing)
    if (d.byte == byte) return d.vt100;
  return 0;
}

}  // namespace drx
