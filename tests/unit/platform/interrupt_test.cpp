/*
 * Checks that requestInterrupt raises the flag inside an InterruptScope without ending the
 * process, and that the flag stays raised until clearInterrupt.
 */
#include <gtest/gtest.h>

#include "platform/interrupt.h"

namespace tovrik::launcher {
namespace {

TEST(InterruptScope, RequestsWithoutASignalLeaveTheProcessRunning) {
  {
    InterruptScope scope;
    EXPECT_FALSE(interruptRequested());
    requestInterrupt();
    EXPECT_TRUE(interruptRequested());
  }
  EXPECT_TRUE(interruptRequested());
  clearInterrupt();
  EXPECT_FALSE(interruptRequested());
}

}  // namespace
}  // namespace tovrik::launcher
