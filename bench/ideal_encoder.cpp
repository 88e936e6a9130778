#include "bench/ideal_encoder.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "base/cp437.h"
#include "terminal/seven_bit_glyphs.h"

namespace drx::bench {
namespace {

constexpr int kCols = TextScreen::kColumns;
constexpr int kInf = 1 << 28;
// The SGR in force, a PC attribute (colour) or a set of kBold, kUnderline
// and kReverse (monochrome); kUnknownSgr before anything was set.
constexpr int kUnknownSgr = 256;
constexpr int kBold = 1, kUnderline = 2, kReverse = 4;
// The character set: off, on, not known; a glyph that shows the same in
// both needs neither (kEither).
constexpr int kSetOff = 0, kSetOn = 1, kSetUnknown = 2, kEither = -1;

// DOS colour order to ANSI colour order: blue and red, cyan and brown swap.
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

struct Glyph {
  std::string text;
  int set = kEither;   // the character set it needs
  bool ascii = false;  // one byte below 0x7F: REP of plain ASCII takes it
};

// What a cell must look like: a glyph in an SGR that fits. A blank shows only
// its background (colour), or only its underline and reverse (monochrome).
struct Look {
  int glyph = ' ';
  bool blank = true;
  int value = 0, mask = 0;  // an SGR state s fits when (s & mask) == value
  int full = 0;             // the state of the cell's own attribute
  bool Fits(int s) const { return s != kUnknownSgr && (s & mask) == value; }
  bool SameAs(const Look& o, const std::vector<Glyph>& glyphs) const {
    if (blank != o.blank || value != o.value) return false;
    if (blank) return true;
    const Glyph &a = glyphs[static_cast<std::size_t>(glyph)],
                &b = glyphs[static_cast<std::size_t>(o.glyph)];
    return a.text == b.text && a.set == b.set;
  }
};

// A monochrome display's rendition of an attribute, taken without the blink
// bit: background and foreground 0 shows blank (the cell as a space),
// black on white (0x70) reverse, a foreground of 1 underlined, the
// rest normal; the intensity bit adds bold.
int Mono(int attr) {
  const int fgbg = attr & 0x77;
  int s = (attr & 0x08) ? kBold : 0;
  if (fgbg == 0x70) {
    s |= kReverse;
  } else if (fgbg != 0 && (attr & 0x07) == 1) {
    s |= kUnderline;
  }
  return s;
}

struct TermState {
  int col = 0, row = 0;  // 0: not known
  int sgr = kUnknownSgr;
  int set = kSetUnknown;
};

// A step of the search: where it came from, and the bytes it sends.
struct Node {
  int prev;
  std::string bytes;
};

// The cheapest way found to a state, and its node.
struct Slot {
  int cost = kInf;
  int node = -1;
};

std::uint32_t Key(int sgr, int set, int erased) {
  return static_cast<std::uint32_t>(sgr) | (static_cast<std::uint32_t>(set) << 9) |
         (static_cast<std::uint32_t>(erased + 1) << 11);
}

}  // namespace

struct IdealEncoder::Impl {
  explicit Impl(EncoderCaps c) : caps(std::move(c)) {
    BuildGlyphs();
    BuildMoves();
    if (caps.colour) {
      sgrCost.assign(static_cast<std::size_t>(257 * 256), 0);
      for (int s = 0; s <= 256; ++s)
        for (int t = 0; t < 256; ++t)
          sgrCost[static_cast<std::size_t>(s * 256 + t)] = static_cast<int>(Sgr(s, t).size());
    } else {
      sgrCost.assign(static_cast<std::size_t>(257 * 8), 0);
      for (int s = 0; s <= 256; ++s)
        for (int t = 0; t < 8; ++t)
          if (s < 8 || s == kUnknownSgr)
            sgrCost[static_cast<std::size_t>(s * 8 + t)] = static_cast<int>(Sgr(s, t).size());
    }
    for (const std::string& a : caps.address)
      maxMove = std::max(maxMove, static_cast<int>(a.size()));
    if (maxMove == 0) maxMove = 12;
    bound = maxMove + static_cast<int>(Sgr(kUnknownSgr, caps.colour ? 0xFF : 7).size()) +
            static_cast<int>(std::max(caps.lineDrawing.enter.size(), caps.lineDrawing.exit.size()));
  }

  EncoderCaps caps;
  std::vector<Glyph> glyphs;
  std::vector<int> sgrCost;
  // The cheapest horizontal move from column q (0: not known) to p, and
  // vertical from row a (0: not known) to b; empty with kInf cost when none.
  std::vector<std::string> horizontal, vertical;
  std::vector<int> horizontalCost, verticalCost;
  int maxMove = 0, bound = 0;

  // What the terminal shows.
  TermState term;
  bool visibleKnown = false, visible = false;
  int shape = -1;
  std::vector<Look> shown;
  std::vector<bool> known;

  // ---- the vocabulary ------------------------------------------------------

  void BuildGlyphs() {
    glyphs.assign(256, {});
    const LineDrawing& set = caps.lineDrawing;
    // In a DEC line-drawing set only 0x5F-0x7E differ from ASCII.
    const bool dec = set.enter == "\x0e" || set.enter == "\x1b(0";
    for (int b = 0; b < 256; ++b) {
      Glyph& g = glyphs[static_cast<std::size_t>(b)];
      const auto byte = static_cast<std::uint8_t>(b);
      if (caps.utf8) {
        AppendUtf8(g.text, b == 0 ? U' ' : Cp437ToUnicode(byte));
      } else {
        const char vt = LineDrawingFor(byte);
        const char drawn = set.Usable() && vt ? set.Map(vt) : 0;
        if (drawn > 0x20 && drawn < 0x7F) {
          g.text.assign(1, drawn);
          g.set = kSetOn;
        } else {
          g.text.assign(1, b == 0 ? ' ' : AsciiStandIn(byte));
          const auto c = static_cast<unsigned char>(g.text[0]);
          g.set = !set.Usable() || (dec && c >= 0x20 && c <= 0x5E) ? kEither : kSetOff;
        }
      }
      g.ascii = g.text.size() == 1 && static_cast<unsigned char>(g.text[0]) < 0x7F;
    }
  }

  // Whether erasing in SGR state t gives the blanks it is counted for. A
  // monochrome terminal is trusted to erase to plain blanks only, and only
  // with neither underline nor reverse in force: some keep the rendition in
  // the cells they erase, others drop it.
  bool Erasable(int t) const {
    return caps.colour || (t != kUnknownSgr && (t & (kUnderline | kReverse)) == 0);
  }
  bool ErasableBlank(int value) const { return caps.colour || value == 0; }

  bool Repeatable(const Glyph& g) const {
    return caps.repeat == TerminalFeatures::RepeatAny ||
           (caps.repeat == TerminalFeatures::RepeatAscii && g.ascii);
  }

  Look LookOf(const Cell& cell) const {
    Look l;
    const int attr = cell.attr;
    const bool blankByte = cell.ch == ' ' || cell.ch == 0;
    if (caps.colour) {
      l.full = attr;
      l.blank = blankByte;
      l.mask = l.blank ? 0xF0 : 0xFF;
    } else {
      l.full = Mono(attr);
      l.blank = blankByte || (attr & 0x77) == 0;
      l.mask = l.blank ? (kUnderline | kReverse) : 7;
    }
    l.value = l.full & l.mask;
    l.glyph = l.blank ? ' ' : cell.ch;
    return l;
  }

  // The shortest SGR from s to t.
  std::string Sgr(int s, int t) const {
    if (s == t) return "";
    std::string p;
    if (caps.colour) {
      const int fg = t & 0x0F, bg = (t >> 4) & 0x0F;
      const std::string f = std::to_string((fg < 8 ? 30 : 90) + kAnsi[fg & 7]);
      const std::string b = std::to_string((bg < 8 ? 40 : 100) + kAnsi[bg & 7]);
      if (s == kUnknownSgr) {
        // Nothing known: the other renditions too are reset.
        p = "0;" + f + ";" + b;
      } else {
        const bool fgDiff = (s & 0x0F) != fg, bgDiff = ((s >> 4) & 0x0F) != bg;
        if (fgDiff) p = f;
        if (fgDiff && bgDiff) p += ';';
        if (bgDiff) p += b;
      }
    } else {
      // Monochrome: bold, underline, reverse added one by one; taking one
      // away resets them all (a VT100 knows no other way).
      const bool reset = s == kUnknownSgr || (s & ~t) != 0;
      const int add = reset ? t : t & ~s;
      if (reset && t == 0) return "\x1b[m";
      if (reset) p = "0";
      static constexpr std::pair<int, const char*> kCodes[] = {
          {kBold, "1"}, {kUnderline, "4"}, {kReverse, "7"}};
      for (const auto& [bit, code] : kCodes)
        if (add & bit) {
          if (!p.empty()) p += ';';
          p += code;
        }
    }
    return "\x1b[" + p + "m";
  }

  int SgrCost(int s, int t) const {
    return sgrCost[static_cast<std::size_t>(s * (caps.colour ? 256 : 8) + t)];
  }

  int SetCost(int set, int need) const {
    if (need == kEither || set == need) return 0;
    return static_cast<int>(need == kSetOn ? caps.lineDrawing.enter.size()
                                           : caps.lineDrawing.exit.size());
  }

  std::string SetBytes(int set, int need) const {
    if (need == kEither || set == need) return "";
    return need == kSetOn ? caps.lineDrawing.enter : caps.lineDrawing.exit;
  }

  static std::string Times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }

  void BuildMoves() {
    const int rows = EncoderCaps::kMaxRows;
    auto consider = [](std::string& best, bool& any, std::string s) {
      if (!any || s.size() < best.size()) best = std::move(s), any = true;
    };
    auto at = [](const std::vector<std::string>& t, int i) -> const std::string* {
      return i < static_cast<int>(t.size()) && !t[static_cast<std::size_t>(i)].empty()
                 ? &t[static_cast<std::size_t>(i)]
                 : nullptr;
    };
    horizontal.assign(static_cast<std::size_t>((kCols + 1) * (kCols + 1)), "");
    horizontalCost.assign(horizontal.size(), kInf);
    for (int q = 0; q <= kCols; ++q)
      for (int p = 1; p <= kCols; ++p) {
        std::string best;
        bool any = false;
        if (q == p) consider(best, any, "");
        if (const std::string* s = at(caps.column, p)) consider(best, any, *s);
        if (!caps.carriageReturn.empty()) {
          if (p == 1) consider(best, any, caps.carriageReturn);
          if (const std::string* s = at(caps.right, p - 1))
            consider(best, any, caps.carriageReturn + *s);
          if (!caps.right1.empty() && p > 1)
            consider(best, any, caps.carriageReturn + Times(caps.right1, p - 1));
        }
        if (q > 0 && p > q) {
          if (const std::string* s = at(caps.right, p - q)) consider(best, any, *s);
          if (!caps.right1.empty()) consider(best, any, Times(caps.right1, p - q));
        }
        if (q > 0 && p < q) {
          if (const std::string* s = at(caps.left, q - p)) consider(best, any, *s);
          if (!caps.left1.empty()) consider(best, any, Times(caps.left1, q - p));
        }
        const std::size_t i = static_cast<std::size_t>(q * (kCols + 1) + p);
        if (any) horizontal[i] = best, horizontalCost[i] = static_cast<int>(best.size());
      }
    vertical.assign(static_cast<std::size_t>((rows + 1) * (rows + 1)), "");
    verticalCost.assign(vertical.size(), kInf);
    for (int a = 0; a <= rows; ++a)
      for (int b = 1; b <= rows; ++b) {
        std::string best;
        bool any = false;
        if (a == b) consider(best, any, "");
        if (const std::string* s = at(caps.row, b)) consider(best, any, *s);
        if (a > 0 && b > a) {
          if (const std::string* s = at(caps.down, b - a)) consider(best, any, *s);
          // A line feed at the bottom would scroll; the target row is above it.
          for (const std::string* one : {&caps.down1, &caps.index})
            if (!one->empty()) consider(best, any, Times(*one, b - a));
        }
        if (a > 0 && b < a) {
          if (const std::string* s = at(caps.up, a - b)) consider(best, any, *s);
          for (const std::string* one : {&caps.up1, &caps.reverseIndex})
            if (!one->empty()) consider(best, any, Times(*one, a - b));
        }
        const std::size_t i = static_cast<std::size_t>(a * (rows + 1) + b);
        if (any) vertical[i] = best, verticalCost[i] = static_cast<int>(best.size());
      }
  }

  int HCost(int q, int p) const {
    return horizontalCost[static_cast<std::size_t>(q * (kCols + 1) + p)];
  }
  const std::string& HBytes(int q, int p) const {
    return horizontal[static_cast<std::size_t>(q * (kCols + 1) + p)];
  }

  // The cheapest move from (q, a) to (p, b); q and a 0 when not known.
  int MoveCost(int q, int a, int p, int b) const {
    if (q == p && a == b && q > 0 && a > 0) return 0;
    int best = kInf;
    const std::size_t ai = static_cast<std::size_t>((b - 1) * kCols + p - 1);
    if (ai < caps.address.size() && !caps.address[ai].empty())
      best = static_cast<int>(caps.address[ai].size());
    if (b == 1 && p == 1 && !caps.home.empty())
      best = std::min(best, static_cast<int>(caps.home.size()));
    const int v = verticalCost[static_cast<std::size_t>(a * (EncoderCaps::kMaxRows + 1) + b)];
    // A move along the row from a column not known stays not known.
    const int h = HCost(q, p);
    if (v < kInf && h < kInf) best = std::min(best, v + h);
    return best;
  }

  std::string MoveBytes(int q, int a, int p, int b) const {
    const int cost = MoveCost(q, a, p, b);
    if (cost == 0) return "";
    const std::size_t ai = static_cast<std::size_t>((b - 1) * kCols + p - 1);
    if (b == 1 && p == 1 && !caps.home.empty() && static_cast<int>(caps.home.size()) == cost)
      return caps.home;
    const std::string& v = vertical[static_cast<std::size_t>(a * (EncoderCaps::kMaxRows + 1) + b)];
    const int h = HCost(q, p);
    if (h < kInf &&
        verticalCost[static_cast<std::size_t>(a * (EncoderCaps::kMaxRows + 1) + b)] < kInf) {
      // A carriage return first also ends a wrap pending at the margin.
      const std::string& hs = HBytes(q, p);
      if (static_cast<int>(v.size() + hs.size()) == cost)
        return hs.rfind(caps.carriageReturn, 0) == 0 && !caps.carriageReturn.empty() ? hs + v
                                                                                     : v + hs;
    }
    return caps.address[ai];
  }

  std::string Rep(int k) const { return k == 1 ? "\x1b[b" : "\x1b[" + std::to_string(k) + "b"; }
  std::string Ech(int k) const { return k == 1 ? "\x1b[X" : "\x1b[" + std::to_string(k) + "X"; }

  // ---- one frame -----------------------------------------------------------

  struct Carried {
    TermState state;
    int cost = 0;
    int node = -1;
  };

  struct Frame {
    std::vector<Node> nodes;
    int Add(int prev, std::string bytes) {
      nodes.push_back({prev, std::move(bytes)});
      return static_cast<int>(nodes.size()) - 1;
    }
    std::string Bytes(int node) const {
      std::vector<int> chain;
      for (int n = node; n >= 0; n = nodes[static_cast<std::size_t>(n)].prev) chain.push_back(n);
      std::string out;
      for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        out += nodes[static_cast<std::size_t>(*it)].bytes;
      return out;
    }
  };

  // The states that may follow, the hopeless ones left out: from the best
  // one any other is reached for at most `bound` bytes.
  std::vector<Carried> Prune(std::vector<Carried> in) const {
    int best = kInf;
    for (const Carried& c : in) best = std::min(best, c.cost);
    std::vector<Carried> out;
    for (Carried& c : in)
      if (c.cost <= best + bound) out.push_back(std::move(c));
    return out;
  }

  // The SGR states worth going to for a look from s: s itself when it fits,
  // else the least change, the cell's own, and those of the row that fit.
  void Targets(const Look& l, int s, const std::vector<int>& rowStates,
               std::vector<int>& out) const {
    out.clear();
    if (l.Fits(s)) {
      out.push_back(s);
      return;
    }
    auto add = [&](int t) {
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
    };
    if (s != kUnknownSgr) add((s & ~l.mask) | l.value);
    add(l.full);
    if (!l.blank) return;
    if (caps.colour) {
      for (const int t : rowStates)
        if (l.Fits(t)) add(t);
    } else {
      for (int t = 0; t < 8; ++t)
        if (l.Fits(t)) add(t);
    }
  }

  // One row: from the states that arrive, the cheapest ways to make the
  // row show `want`, each ending in a state that leaves.
  std::vector<Carried> Row(Frame& frame, int r, const Look* want, const Look* old,
                           const std::vector<bool>& oldKnown, std::vector<Carried> arriving) {
    auto fineOld = [&](int c) {
      return oldKnown[static_cast<std::size_t>(c - 1)] && old[c - 1].SameAs(want[c - 1], glyphs);
    };
    // erased: the SGR state an erase left the rest of the row in (-1: none).
    auto fine = [&](int c, int erased) {
      if (erased < 0) return fineOld(c);
      return want[c - 1].blank && want[c - 1].Fits(erased);
    };
    auto nextNotFine = [&](int from, int erased) {
      int c = from;
      while (c <= kCols && fine(c, erased)) ++c;
      return c;
    };
    const int first = nextNotFine(1, -1);
    if (first > kCols) return arriving;  // nothing to do here

    std::vector<int> rowStates;
    for (int c = 1; c <= kCols; ++c)
      if (std::find(rowStates.begin(), rowStates.end(), want[c - 1].full) == rowStates.end())
        rowStates.push_back(want[c - 1].full);

    struct Bucket {
      std::unordered_map<std::uint32_t, Slot> slots;
      std::vector<std::uint32_t> order;  // keys in the order they came
    };
    std::vector<Bucket> at(kCols + 2);
    std::unordered_map<std::uint32_t, Slot> leaving;  // key: column, sgr, set
    std::vector<std::uint32_t> leavingOrder;

    auto relax = [&](int p, int sgr, int set, int erased, int cost, int prev, auto&& bytes) {
      Bucket& b = at[static_cast<std::size_t>(p)];
      const std::uint32_t key = Key(sgr, set, erased);
      auto [it, added] = b.slots.try_emplace(key);
      if (added) b.order.push_back(key);
      if (cost >= it->second.cost) return;
      it->second.cost = cost;
      it->second.node = frame.Add(prev, bytes());
    };
    auto leave = [&](int col, int sgr, int set, int cost, int prev, auto&& bytes) {
      const std::uint32_t key = static_cast<std::uint32_t>(col) |
                                (static_cast<std::uint32_t>(sgr) << 8) |
                                (static_cast<std::uint32_t>(set) << 17);
      auto [it, added] = leaving.try_emplace(key);
      if (added) leavingOrder.push_back(key);
      if (cost >= it->second.cost) return;
      it->second.cost = cost;
      it->second.node = frame.Add(prev, bytes());
    };

    // Arriving: a move to the first change, or to a cell a little before it
    // and the cells between written again.
    for (const Carried& a : arriving)
      for (int p = std::max(1, first - maxMove); p <= first; ++p) {
        const int move = MoveCost(a.state.col, a.state.row, p, r);
        if (move >= kInf) continue;
        relax(p, a.state.sgr, a.state.set, -1, a.cost + move, a.node,
              [&] { return MoveBytes(a.state.col, a.state.row, p, r); });
      }

    std::vector<int> targets;
    for (int p = 1; p <= kCols; ++p) {
      Bucket& here = at[static_cast<std::size_t>(p)];
      if (here.order.empty()) continue;
      const Look& l = want[p - 1];
      // EL from here: the rest of the row blank in the SGR chosen for it.
      if (!caps.eraseLine.empty()) {
        std::vector<int> values;
        for (int c = p; c <= kCols; ++c)
          if (want[c - 1].blank && ErasableBlank(want[c - 1].value) &&
              std::find(values.begin(), values.end(), want[c - 1].value) == values.end())
            values.push_back(want[c - 1].value);
        const std::vector<std::uint32_t> keys = here.order;
        for (const std::uint32_t key : keys) {
          const Slot slot = here.slots[key];
          const int sgr = static_cast<int>(key & 0x1FF), set = static_cast<int>((key >> 9) & 3);
          std::vector<int> choices;
          for (const int v : values) {
            Look blank = l;
            blank.blank = true;
            blank.value = v;
            blank.mask = caps.colour ? 0xF0 : (kUnderline | kReverse);
            blank.full = v;
            Targets(blank, sgr, rowStates, targets);
            for (const int t : targets)
              if (Erasable(t) && std::find(choices.begin(), choices.end(), t) == choices.end())
                choices.push_back(t);
          }
          for (const int t : choices) {
            const int cost = slot.cost + SgrCost(sgr, t) + static_cast<int>(caps.eraseLine.size());
            relax(p, t, set, t, cost, slot.node, [&] { return Sgr(sgr, t) + caps.eraseLine; });
          }
        }
      }
      const std::vector<std::uint32_t> keys = here.order;
      for (const std::uint32_t key : keys) {
        const Slot slot = here.slots[key];
        const int sgr = static_cast<int>(key & 0x1FF), set = static_cast<int>((key >> 9) & 3);
        const int erased = static_cast<int>(key >> 11) - 1;
        const Glyph& g = glyphs[static_cast<std::size_t>(l.glyph)];
        const int newSet = g.set == kEither ? set : g.set;
        const int setCost = SetCost(set, g.set);

        // Already right here: go on without writing.
        if (fine(p, erased)) {
          const int n = nextNotFine(p, erased);
          if (n > kCols) {
            leave(p, sgr, set, slot.cost, slot.node, [] { return std::string(); });
          } else {
            for (int to = std::max(p + 1, n - maxMove); to <= n; ++to) {
              const int h = HCost(p, to);
              if (h >= kInf) continue;
              relax(to, sgr, set, erased, slot.cost + h, slot.node, [&] { return HBytes(p, to); });
            }
          }
        }

        Targets(l, sgr, rowStates, targets);
        for (const int t : targets) {
          const int sgrCost = SgrCost(sgr, t);
          const int glyphCost = static_cast<int>(g.text.size());
          auto written = [&] { return Sgr(sgr, t) + SetBytes(set, g.set) + g.text; };
          // The glyph alone.
          relax(p + 1, t, newSet, erased, slot.cost + sgrCost + setCost + glyphCost, slot.node,
                written);
          // The glyph, then REP for as many of the same as follow.
          if (Repeatable(g)) {
            int run = 0;
            while (p + run + 1 <= kCols) {
              const Look& next = want[p + run];
              if (next.glyph != l.glyph || !next.Fits(t) || next.blank != l.blank) break;
              ++run;
            }
            for (int k = 1; k <= run; ++k) {
              if (k < run && !fine(p + k + 1, erased)) continue;
              const int cost =
                  slot.cost + sgrCost + setCost + glyphCost + static_cast<int>(Rep(k).size());
              relax(p + k + 1, t, newSet, erased, cost, slot.node,
                    [&] { return written() + Rep(k); });
            }
          }
          // ECH over blanks, then on from where the cursor stayed.
          if (caps.eraseChars && l.blank && Erasable(t)) {
            int run = 1;
            while (p + run <= kCols && want[p + run - 1].blank && want[p + run - 1].Fits(t)) ++run;
            for (int k = 1; k <= run; ++k) {
              if (k < run && !fine(p + k, erased)) continue;
              const int base = slot.cost + sgrCost + static_cast<int>(Ech(k).size());
              auto erasedBytes = [&] { return Sgr(sgr, t) + Ech(k); };
              const int n = nextNotFine(p + k, erased);
              if (n > kCols) {
                leave(p, t, set, base, slot.node, erasedBytes);
                continue;
              }
              for (int to = std::max(p + k, n - maxMove); to <= n; ++to) {
                const int h = HCost(p, to);
                if (h >= kInf) continue;
                relax(to, t, set, erased, base + h, slot.node,
                      [&] { return erasedBytes() + HBytes(p, to); });
              }
            }
          }
        }
      }
    }
    // Past the last column: where the cursor is, is not known.
    for (const std::uint32_t key : at[kCols + 1].order) {
      const Slot slot = at[kCols + 1].slots[key];
      leave(0, static_cast<int>(key & 0x1FF), static_cast<int>((key >> 9) & 3), slot.cost,
            slot.node, [] { return std::string(); });
    }
    std::vector<Carried> out;
    for (const std::uint32_t key : leavingOrder) {
      const Slot slot = leaving[key];
      Carried c;
      c.state.col = static_cast<int>(key & 0xFF);
      c.state.row = r;
      c.state.sgr = static_cast<int>((key >> 8) & 0x1FF);
      c.state.set = static_cast<int>((key >> 17) & 3);
      c.cost = slot.cost;
      c.node = slot.node;
      out.push_back(c);
    }
    return Prune(std::move(out));
  }

  // The cursor to (col, row), by a move or by writing again the cells
  // before it on that row (all right by now).
  std::vector<Carried> Place(Frame& frame, int col, int row, const Look* want,
                             std::vector<Carried> arriving) {
    std::vector<Carried> out;
    std::vector<int> targets;
    for (const Carried& a : arriving) {
      const int move = MoveCost(a.state.col, a.state.row, col, row);
      Carried best = a;
      best.cost = a.cost + move;
      best.node = frame.Add(a.node, MoveBytes(a.state.col, a.state.row, col, row));
      best.state.col = col;
      best.state.row = row;
      out.push_back(best);
      // From a little before: a greedy walk in the SGR each cell needs.
      for (int p = std::max(1, col - maxMove); p < col; ++p) {
        const int m = MoveCost(a.state.col, a.state.row, p, row);
        if (m >= kInf) continue;
        int cost = a.cost + m, sgr = a.state.sgr, set = a.state.set;
        std::string bytes = MoveBytes(a.state.col, a.state.row, p, row);
        for (int c = p; c < col; ++c) {
          const Look& l = want[c - 1];
          const Glyph& g = glyphs[static_cast<std::size_t>(l.glyph)];
          Targets(l, sgr, {}, targets);
          const int t = targets.front();
          bytes += Sgr(sgr, t) + SetBytes(set, g.set) + g.text;
          cost += SgrCost(sgr, t) + SetCost(set, g.set) + static_cast<int>(g.text.size());
          sgr = t;
          if (g.set != kEither) set = g.set;
        }
        if (cost >= best.cost) continue;
        Carried c = a;
        c.cost = cost;
        c.node = frame.Add(a.node, bytes);
        c.state = {col, row, sgr, set};
        out.push_back(c);
      }
    }
    return Prune(std::move(out));
  }

  struct Result {
    std::string bytes;
    TermState state;
  };

  Result EncodeFrame(const TextScreen& screen, const std::vector<Look>& want,
                     const std::vector<Look>& old, const std::vector<bool>& oldKnown,
                     const TermState& start, const std::string& prefix) {
    Frame frame;
    std::vector<Carried> states{{start, static_cast<int>(prefix.size()), frame.Add(-1, prefix)}};
    const int rows = std::min(screen.Rows(), EncoderCaps::kMaxRows);
    for (int r = 1; r <= rows; ++r) {
      const std::size_t base = static_cast<std::size_t>((r - 1) * kCols);
      const std::vector<bool> rowKnown(
          oldKnown.begin() + static_cast<std::ptrdiff_t>(base),
          oldKnown.begin() + static_cast<std::ptrdiff_t>(base + kCols));
      states = Row(frame, r, &want[base], &old[base], rowKnown, std::move(states));
    }
    std::string tail;
    const bool hide = screen.cursorShape == CursorShape::Hidden;
    if (hide) {
      if (!caps.hideCursor.empty() && (!visibleKnown || visible)) tail += caps.hideCursor;
    } else {
      const int col = std::clamp(screen.cursorCol, 1, kCols);
      const int row = std::clamp(screen.cursorRow, 1, rows);
      states = Place(frame, col, row, &want[static_cast<std::size_t>((row - 1) * kCols)],
                     std::move(states));
      const int s = static_cast<int>(screen.cursorShape);
      if (caps.cursorShapes && s != shape) {
        // The thick cursor is a blinking underline, so as not to look like
        // the block.
        const int n = screen.cursorShape == CursorShape::Block   ? 2
                      : screen.cursorShape == CursorShape::Thick ? 3
                                                                 : 4;
        tail += "\x1b[" + std::to_string(n) + " q";
      }
      if (!caps.showCursor.empty() && (!visibleKnown || !visible)) tail += caps.showCursor;
    }
    const Carried* best = &states.front();
    for (const Carried& c : states)
      if (c.cost < best->cost) best = &c;
    return {frame.Bytes(best->node) + tail, best->state};
  }

  std::string Encode(const TextScreen& screen) {
    const std::size_t n = static_cast<std::size_t>(screen.Rows()) * kCols;
    std::vector<Look> want(n);
    for (std::size_t i = 0; i < n; ++i) want[i] = LookOf(screen.Cells()[i]);
    if (shown.size() != n) {
      shown.assign(n, Look{});
      known.assign(n, false);
    }
    Result best = EncodeFrame(screen, want, shown, known, term, "");
    // Clearing the screen first in a background: worth trying when much
    // has changed.
    std::size_t changed = 0;
    for (std::size_t i = 0; i < n; ++i) changed += !(known[i] && shown[i].SameAs(want[i], glyphs));
    if (!caps.clearScreen.empty() && changed * 2 > n) {
      std::vector<std::pair<int, int>> counts;  // blank value, cells
      for (const Look& l : want) {
        if (!l.blank || !ErasableBlank(l.value)) continue;
        auto it = std::find_if(counts.begin(), counts.end(),
                               [&](const auto& c) { return c.first == l.value; });
        if (it == counts.end()) {
          counts.push_back({l.value, 1});
        } else {
          ++it->second;
        }
      }
      std::sort(counts.begin(), counts.end(),
                [](const auto& a, const auto& b) { return a.second > b.second; });
      if (counts.size() > 3) counts.resize(3);
      std::vector<int> rowStates;
      for (const Look& l : want)
        if (std::find(rowStates.begin(), rowStates.end(), l.full) == rowStates.end())
          rowStates.push_back(l.full);
      std::vector<int> targets;
      for (const auto& [value, count] : counts) {
        Look blank;
        blank.blank = true;
        blank.value = value;
        blank.full = value;
        blank.mask = caps.colour ? 0xF0 : (kUnderline | kReverse);
        Targets(blank, term.sgr, rowStates, targets);
        for (const int t : targets) {
          if (!Erasable(t)) continue;
          TermState start = term;
          start.sgr = t;
          Look cleared = blank;
          std::vector<Look> old(n, cleared);
          const std::vector<bool> all(n, true);
          Result r =
              EncodeFrame(screen, want, old, all, start, Sgr(term.sgr, t) + caps.clearScreen);
          if (r.bytes.size() < best.bytes.size()) best = std::move(r);
        }
      }
    }
    term = best.state;
    shown = std::move(want);
    known.assign(n, true);
    visibleKnown = true;
    visible = screen.cursorShape != CursorShape::Hidden;
    if (visible) shape = static_cast<int>(screen.cursorShape);
    return best.bytes;
  }
};

IdealEncoder::IdealEncoder(EncoderCaps caps) : impl_(std::make_unique<Impl>(std::move(caps))) {}
IdealEncoder::~IdealEncoder() = default;

std::string IdealEncoder::Encode(const TextScreen& screen) { return impl_->Encode(screen); }

void IdealEncoder::Forget() {
  impl_->term = {};
  impl_->visibleKnown = false;
  impl_->shape = -1;
  impl_->known.assign(impl_->known.size(), false);
}

const EncoderCaps& IdealEncoder::caps() const { return impl_->caps; }

}  // namespace drx::bench
