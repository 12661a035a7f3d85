#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>

#include "platform/interrupt.h"

namespace tovrik::launcher {
namespace {

// Inside a scope a signal only raises the flag; the process ends as the signal asked when the
// outermost scope closes, after the work had its chance to clean up.
TEST(InterruptScopeDeathTest, SignalsAreHeldUntilTheWorkHasCleanedUp) {
  for (const int signalNumber : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          {
            InterruptScope outer;
            {
              InterruptScope inner;
              ::raise(signalNumber);
              if (!interruptRequested()) std::_Exit(3);
            }
            // The inner scope's end must not end the process yet.
            std::fputs("cleaned up\n", stderr);
          }
          std::_Exit(4);  // not reached: the outer scope re-raised the signal
        },
        ::testing::KilledBySignal(signalNumber), "cleaned up");
  }
}

}  // namespace
}  // namespace tovrik::launcher
