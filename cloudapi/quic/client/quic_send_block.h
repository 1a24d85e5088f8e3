// A send block: one allocation holding the buffer descriptor the stack is
// given, the header and the payload. It is the send's context, freed by the
// stream callback at SEND_COMPLETE (or at once when the send is refused).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "cloudapi/quic/transport/quic_transport.h"

struct _hlvMsQuicSendBlock;

// Upload chunks in flight: the sender waits here so that only a bounded
// number of chunks is held in memory. Acknowledged chunks come back as
// spares for the next ones: the same few blocks carry the whole file, so
// their pages are faulted in once, not once per chunk.
struct _hlvMsQuicSendWindow {
  std::mutex mutex;
  std::condition_variable cv;
  uint64_t inFlight = 0;
  bool canceled = false;  // a send was given back unacknowledged
  std::vector<_hlvMsQuicSendBlock*> spares;
  ~_hlvMsQuicSendWindow();
};

struct _hlvMsQuicSendBlock {
  HLV_QUIC_BUFFER buffer;
  std::shared_ptr<_hlvMsQuicSendWindow>* window;  // null outside uploads
  size_t capacity;
  // bytes follow
  uint8_t* data() { return reinterpret_cast<uint8_t*>(this + 1); }
};

// A block with room for `size` bytes, its descriptor covering all of them;
// null when it cannot be allocated.
_hlvMsQuicSendBlock* _hlvMsQuicBlockCreate(size_t size);
// A spare of the window when one is large enough, else a new block; its
// descriptor covers `size` bytes.
_hlvMsQuicSendBlock* _hlvMsQuicBlockTake(_hlvMsQuicSendWindow& window, size_t size);
// Counts the block in the window until it completes.
void _hlvMsQuicBlockAttach(_hlvMsQuicSendBlock* block,
                           const std::shared_ptr<_hlvMsQuicSendWindow>& window);
// SEND_COMPLETE (or a refused send): updates its window, and keeps it there
// as a spare when it was acknowledged, else frees it.
void _hlvMsQuicBlockComplete(_hlvMsQuicSendBlock* block, bool canceled);
