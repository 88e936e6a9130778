#pragma once
// The services a host gives the program: its terminal, clock, file layer
// and heap. The program, and a test, are built on one; only pointers, so
// that every layer can name it.
namespace drx {

class Terminal;
class Clock;
class DosFiles;
class Heap;

struct HostServices {
  Terminal* terminal = nullptr;
  Clock* clock = nullptr;
  DosFiles* files = nullptr;
  Heap* heap = nullptr;
};

}  // namespace drx
