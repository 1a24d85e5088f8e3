// Bounded waits for Qt tests: the same polls as tests/support/wait.h, with
// the GUI thread's events (timers, posted and deferred deletes) processed
// between the checks, so that widgets move on while the test waits.
#pragma once

#include <functional>

#include "tests/support/wait.h"

bool waitUntilQt(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = kTestWaitLimit);

#define ASSERT_EVENTUALLY_QT(condition) \
  ASSERT_TRUE(waitUntilQt([&] { return (condition); })) << #condition
#define EXPECT_EVENTUALLY_QT(condition) \
  EXPECT_TRUE(waitUntilQt([&] { return (condition); })) << #condition
