#pragma once
// The same screens drawn by the curses library: a terminal of its own on a
// pipe (xterm-256color unless told otherwise), one colour pair for each of the 256 PC
// attributes, the code page 437 glyphs as wide characters. Each Draw tells
// how many bytes the library sent for that screen.
#include <cstddef>
#include <memory>
#include <string>

#include "terminal/screen.h"

namespace drx::bench {

class CursesScreen {
 public:
  explicit CursesScreen(int rows, const std::string& term = "xterm-256color");
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  std::size_t startBytes() const { return startBytes_; }  // set-up, before any screen
  std::size_t Draw(const TextScreen& screen);
  std::size_t End();               // endwin: the terminal given back
  std::string* capture = nullptr;  // when set, every byte sent is appended

 private:
  std::size_t Drain();
  struct State;
  std::unique_ptr<State> state_;
  std::size_t startBytes_ = 0;
};

}  // namespace drx::bench
