#include "host/real_clock.h"

#include <time.h>

#include <cerrno>
#include <chrono>

namespace drx {

void RealClock::Sleep(int ms) {
  if (ms <= 0) return;
  timespec left{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  // A signal (a window size change) must not cut the delay short.
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

std::int64_t RealClock::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Date RealClock::Today() {
  const time_t now = time(nullptr);
  tm local{};
  if (localtime_r(&now, &local) == nullptr) return Date{};
  return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace drx
