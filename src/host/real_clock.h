#pragma once
// The host's clock: real delays, the local date, the monotonic time.
#include "base/clock.h"

namespace drx {

class RealClock : public Clock {
 public:
  void Sleep(int ms) override;
  std::int64_t NowMs() override;
  Date Today() override;
};

}  // namespace drx
