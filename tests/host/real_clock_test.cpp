/*
 * Runs the host clock against the real machine: a sleep that timer signals keep interrupting must
 * still last its full time, and today's date must have plausible fields.
 */
#include "host/real_clock.h"

#include <signal.h>
#include <sys/time.h>

#include <gtest/gtest.h>

#include <cstring>

namespace drx {
namespace {

extern "C" void Ignore(int) {}

TEST(RealClock, SignalsDoNotCutADelayShort) {
  // A timer signal every 5 ms, with a handler that does not restart calls.
  struct sigaction sa, old;
  // Zeroed flags leave SA_RESTART off, so a blocking call that a signal hits returns early with
  // EINTR.
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = Ignore;
  sigemptyset(&sa.sa_mask);
  ASSERT_EQ(sigaction(SIGALRM, &sa, &old), 0);
  itimerval timer{{0, 5000}, {0, 5000}}, none{};
  setitimer(ITIMER_REAL, &timer, nullptr);

  RealClock clock;
  const std::int64_t start = clock.NowMs();
  clock.Sleep(60);
  const std::int64_t slept = clock.NowMs() - start;

  // The timer stops before the old handler returns, because SIGALRM's default action ends the
  // process.
  setitimer(ITIMER_REAL, &none, nullptr);
  sigaction(SIGALRM, &old, nullptr);
  EXPECT_GE(slept, 60);
  EXPECT_LT(slept, 1000);
}

TEST(RealClock, TodayIsADate) {
  const Date d = RealClock().Today();
  EXPECT_GE(d.year, 2024);
  EXPECT_GE(d.month, 1);
  EXPECT_LE(d.month, 12);
  EXPECT_GE(d.day, 1);
  EXPECT_LE(d.day, 31);
}

}  // namespace
}  // namespace drx
