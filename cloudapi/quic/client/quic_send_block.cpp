#include "cloudapi/quic/client/quic_send_block.h"

#include <new>

#include "halvex/core/alloc.h"

_hlvMsQuicSendBlock* _hlvMsQuicBlockCreate(size_t size) {
  if (size > UINT32_MAX) return nullptr;
  void* memory = hlvMalloc(sizeof(_hlvMsQuicSendBlock) + size);
  if (!memory) return nullptr;
  auto* block = new (memory) _hlvMsQuicSendBlock;
  block->buffer.length = static_cast<uint32_t>(size);
  block->buffer.buffer = block->data();
  block->window = nullptr;
  block->capacity = size;
  return block;
}

namespace {

void _free(_hlvMsQuicSendBlock* block) {
  block->~_hlvMsQuicSendBlock();
  hlvFree(block);
}

}  // namespace

_hlvMsQuicSendWindow::~_hlvMsQuicSendWindow() {
  for (_hlvMsQuicSendBlock* spare : spares) _free(spare);
}

_hlvMsQuicSendBlock* _hlvMsQuicBlockTake(_hlvMsQuicSendWindow& window, size_t size) {
  {
    std::lock_guard<std::mutex> lock(window.mutex);
    if (!window.spares.empty() && window.spares.back()->capacity >= size) {
      _hlvMsQuicSendBlock* block = window.spares.back();
      window.spares.pop_back();
      block->buffer.length = static_cast<uint32_t>(size);
      return block;
    }
  }
  return _hlvMsQuicBlockCreate(size);
}

void _hlvMsQuicBlockAttach(_hlvMsQuicSendBlock* block,
                           const std::shared_ptr<_hlvMsQuicSendWindow>& window) {
  {
    std::lock_guard<std::mutex> lock(window->mutex);
    ++window->inFlight;
  }
  block->window = new std::shared_ptr<_hlvMsQuicSendWindow>(window);
}

void _hlvMsQuicBlockComplete(_hlvMsQuicSendBlock* block, bool canceled) {
  if (!block) return;
  if (block->window) {
    std::shared_ptr<_hlvMsQuicSendWindow> window = *block->window;
    delete block->window;
    block->window = nullptr;
    {
      std::lock_guard<std::mutex> lock(window->mutex);
      --window->inFlight;
      if (canceled) window->canceled = true;
      if (!canceled) {
        window->spares.push_back(block);
        block = nullptr;
      }
    }
    window->cv.notify_all();
  }
  if (block) _free(block);
}
