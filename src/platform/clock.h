#pragma once
// Time for the program: delays, the system date, a monotonic clock for the
// Esc timeout. The fake one returns at once and records what was asked.
#include <cstdint>
#include <vector>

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

class RealClock : public Clock {
 public:
  void Sleep(int ms) override;
  std::int64_t NowMs() override;
  Date Today() override;
};

class FakeClock : public Clock {
 public:
  Date today{2026, 12, 22};
  std::int64_t now = 0;
  std::vector<int> sleeps;  // every delay asked for, in order
  void Sleep(int ms) override {
    sleeps.push_back(ms);
    now += ms;
  }
  std::int64_t NowMs() override { return now; }
  Date Today() override { return today; }
};

}  // namespace drx
