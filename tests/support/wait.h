// Bounded waits for tests: poll a condition until it holds or a deadline
// passes. A test checks what a peer, a thread or a file shows after an action
// through these, never through a fixed sleep or a single read, so that it
// passes on a busy machine.
#pragma once

#include <chrono>
#include <functional>

// The default limit of a wait (generous: the machine may be loaded).
constexpr std::chrono::milliseconds kTestWaitLimit{20000};

// Polls `condition` (every few milliseconds) until it returns true or `limit`
// has passed; returns its last answer.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds limit = kTestWaitLimit);

// Asserts inside a test body that a condition becomes true within the limit.
#define ASSERT_EVENTUALLY(condition) ASSERT_TRUE(waitUntil([&] { return (condition); })) << #condition
#define EXPECT_EVENTUALLY(condition) EXPECT_TRUE(waitUntil([&] { return (condition); })) << #condition
