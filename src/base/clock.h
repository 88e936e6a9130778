#pragma once
// Time for the program: delays, the system date, a monotonic clock for the
// Esc timeout.
#include <cstdint>

namespace drx {

struct Date {
  int year = 1990, month = 1, day = 1;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual void Sleep(int ms) = 0;
  virtual std::int64_t NowMs() = 0;
  virtual Date Today() = 0;
};

}  // namespace drx
