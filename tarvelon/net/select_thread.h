// The "NETWORK_SELECT" thread: one poll over every socket a caller of the
// plain-TCP transport is waiting on.
#pragma once

#include <cstdint>

// Starts the thread once per process (later calls do nothing).
void _tarvelonNetSelectStart();
// Blocks until the socket has data, is closed by the peer or fails (true),
// or timeoutMs passes (false).
bool _tarvelonNetWaitReadable(int fd, uint32_t timeoutMs);
