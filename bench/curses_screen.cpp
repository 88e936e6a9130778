#define _XOPEN_SOURCE_EXTENDED 1
#include "bench/curses_screen.h"

#include <curses.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "base/cp437.h"

namespace drx::bench {
namespace {

// PC colour order to the library's: blue and red, cyan and brown swap.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

short Colour(int pc) { return static_cast<short>(kCursesColour[pc & 7] + (pc & 8)); }

}  // namespace

struct CursesScreen::State {
  int pipeRead = -1;
  FILE* out = nullptr;
  FILE* in = nullptr;
  SCREEN* screen = nullptr;
  int rows = 25;
  bool ended = false;
};

CursesScreen::CursesScreen(int rows, const std::string& term) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.rows = rows;
  std::setlocale(LC_ALL, "C.UTF-8");
  int fds[2];
  if (pipe(fds) != 0) throw std::runtime_error("pipe");
  // Room for the largest screen, so a refresh never waits for the reader.
  fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  s.pipeRead = fds[0];
  s.out = fdopen(fds[1], "w");
  s.in = std::fopen("/dev/null", "r");
  // A pipe has no size of its own: the library takes it from these.
  setenv("LINES", std::to_string(rows).c_str(), 1);
  setenv("COLUMNS", "80", 1);
  s.screen = newterm(term.c_str(), s.out, s.in);
  if (!s.screen) throw std::runtime_error("newterm");
  set_term(s.screen);
  // What a careful full-screen program asks for: raw keys, no echo, line
  // feeds as plain cursor moves, scrolling by the terminal where it pays.
  raw();
  noecho();
  nonl();
  idlok(stdscr, TRUE);
  start_color();
  for (int attr = 0; attr < 256; ++attr)
    init_pair(static_cast<short>(attr + 1), Colour(attr & 0x0F), Colour(attr >> 4));
  startBytes_ = Drain();
}

CursesScreen::~CursesScreen() {
  End();
  if (state_->screen) delscreen(state_->screen);
  if (state_->out) std::fclose(state_->out);
  if (state_->in) std::fclose(state_->in);
  if (state_->pipeRead >= 0) close(state_->pipeRead);
}

std::size_t CursesScreen::Drain() {
  std::fflush(state_->out);
  std::size_t total = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(state_->pipeRead, buffer, sizeof buffer);
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
    if (capture) capture->append(buffer, static_cast<std::size_t>(n));
  }
  return total;
}

std::size_t CursesScreen::Draw(const TextScreen& screen) {
  const int rows = std::min(screen.Rows(), state_->rows);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= TextScreen::kColumns; ++c) {
      const Cell& cell = screen.At(c, r);
      wchar_t text[2] = {cell.ch == 0 ? L' ' : static_cast<wchar_t>(Cp437ToUnicode(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, text, A_NORMAL, static_cast<short>(cell.attr + 1), nullptr);
      // The bottom right cell is stored even though the cursor cannot
      // move past it, so the error is of no interest.
      mvwadd_wch(stdscr, r - 1, c - 1, &cc);
    }
  if (screen.cursorShape == CursorShape::Hidden) {
    curs_set(0);
  } else {
    curs_set(screen.cursorShape == CursorShape::Normal ? 1 : 2);
    wmove(stdscr, screen.cursorRow - 1, screen.cursorCol - 1);
  }
  wrefresh(stdscr);
  return Drain();
}

std::size_t CursesScreen::End() {
  if (state_->ended || !state_->screen) return 0;
  state_->ended = true;
  endwin();
  return Drain();
}

}  // namespace drx::bench
