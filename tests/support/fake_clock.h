#pragma once
// A clock for tests: returns at once and records every delay asked for.
#include <cstdint>
#include <vector>

#include "base/clock.h"

namespace drx {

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
