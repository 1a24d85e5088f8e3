// A stream's send queue: first in, first out, and a long transfer that never
// empties it holds no more than about twice what is outstanding.
#include <gtest/gtest.h>

#include "cloudapi/quic/transport/quic_internal.h"

namespace {

_QuicSend sendEndingAt(uint64_t offset) {
  _QuicSend send;
  send.endOffset = offset;
  return send;
}

}  // namespace

TEST(QuicSendQueueTest, KeepsItsOrderAndGivesBackPoppedSlotsWhileNeverEmpty) {
  constexpr size_t kOutstanding = 40;
  _QuicSendQueue queue;
  EXPECT_TRUE(queue.empty());
  uint64_t pushed = 0, popped = 0;
  size_t mostHeld = 0;
  for (size_t i = 0; i < kOutstanding; ++i) queue.push_back(sendEndingAt(++pushed));
  for (int i = 0; i < 100000; ++i) {
    queue.push_back(sendEndingAt(++pushed));
    ASSERT_EQ(queue.front().endOffset, ++popped);
    queue.pop_front();
    mostHeld = std::max(mostHeld, queue.slotsHeld());
  }
  EXPECT_LE(mostHeld, 2 * (kOutstanding + 1) + 32);
  while (!queue.empty()) {
    ASSERT_EQ(queue.front().endOffset, ++popped);
    queue.pop_front();
  }
  EXPECT_EQ(popped, pushed);
  EXPECT_EQ(queue.slotsHeld(), 0u);
  // Emptied, it takes sends again from the start.
  queue.push_back(sendEndingAt(7));
  EXPECT_FALSE(queue.empty());
  EXPECT_EQ(queue.front().endOffset, 7u);
}
