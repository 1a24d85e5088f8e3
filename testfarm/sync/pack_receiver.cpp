// The receiving side of pack files: a pack is read while it arrives. Each
// piece goes to a thread of the pack's own, which cuts the bytes into the
// container-list file's records (a record may span pieces) and writes every
// entry's file where its own upload would have put it; the answer to a piece
// does not wait for its files, the answer to the last one waits for all.
// Memory holds at most two pieces waiting and one record.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/files/confined.h"
#include "testfarm/sync/sync_records.h"
#include "testfarm/sync/sync_server.h"

using namespace testfarm_sync;

namespace {

constexpr uint32_t kEntryZlib = 0x1;
constexpr size_t kPiecesWaiting = 2;

struct BlockFree {
  void operator()(uint8_t* block) const { hlvFree(block); }
};

bool writeWhole(int fd, const uint8_t* bytes, size_t length) {
  while (length) {
    ssize_t n = ::write(fd, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    length -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

class TestFarmPackUnpacker {
 public:
  TestFarmPackUnpacker(const std::string& folder, std::string serverPath, std::string name)
      : serverPath_(std::move(serverPath)) {
    pack_.name = std::move(name);
    HLV_CONFINED* root = nullptr;
    if (hlvConfinedOpenRoot(folder.c_str(), 1, &root) == HLV_CONFINED_OK) root_.reset(root);
    thread_ = std::thread([this] { run(); });
  }
  ~TestFarmPackUnpacker() { finish(nullptr); }

  // Takes the piece (whose data object holds the bytes); waits while two wait.
  void add(hlvContainerPtr piece) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return waiting_.size() < kPiecesWaiting; });
    waiting_.push_back(std::move(piece));
    changed_.notify_all();
  }

  // Waits for every piece added; the pack as read, the hashes of the files written.
  TestFarmSync::Pack finish(std::vector<std::string>* hashes) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      ended_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    // Bytes left over are a record cut short.
    if (!carry_.empty()) bad_ = true;
    pack_.wellFormed = pack_.wellFormed && !bad_ && root_;
    if (hashes) *hashes = std::move(hashes_);
    return pack_;
  }

 private:
  void run() {
    for (;;) {
      hlvContainerPtr piece;
      {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
        if (waiting_.empty()) return;
        piece = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
      }
      size_t length = 0;
      const auto* bytes = static_cast<const uint8_t*>(hlvContainerBinaryGet(piece.get(), ZQV_SYNC_PIECE_DATA, &length));
      feed(bytes, length);
    }
  }

  // Cuts the bytes into records (a u32 length, then an entry's stream); the
  // start of a record that goes on in the next piece is kept.
  void feed(const uint8_t* bytes, size_t length) {
    while (length && !bad_) {
      if (!carry_.empty() || length < 4) {
        size_t want = carry_.size() < 4 ? 4 : 4 + recordLength(carry_.data());
        size_t take = std::min(want - carry_.size(), length);
        carry_.insert(carry_.end(), bytes, bytes + take);
        bytes += take;
        length -= take;
        if (carry_.size() >= 4 && carry_.size() == 4 + recordLength(carry_.data())) {
          entry(carry_.data() + 4, carry_.size() - 4);
          carry_.clear();
        }
        continue;
      }
      size_t record = recordLength(bytes);
      if (length - 4 < record) {
        carry_.assign(bytes, bytes + length);
        return;
      }
      entry(bytes + 4, record);
      bytes += 4 + record;
      length -= 4 + record;
    }
  }

  static size_t recordLength(const uint8_t* at) {
    uint32_t length = 0;
    std::memcpy(&length, at, 4);
    return length;
  }

  void entry(const uint8_t* stream, size_t length) {
    hlvContainerPtr entry(hlvContainerFromStreamBuf(stream, length));
    if (!entry) {
      bad_ = true;
      return;
    }
    hlvContainerPtr record(hlvContainerBinaryGetCon(entry.get(), ZQV_SYNC_PACK_RECORD));
    std::string relative = hlvContainerGetText(entry.get(), ZQV_SYNC_PACK_PATH);
    size_t stored = 0;
    const void* content = hlvContainerBinaryGet(entry.get(), ZQV_SYNC_PACK_CONTENT, &stored);
    uint32_t flags = hlvContainerInternalGetUint(entry.get(), ZQV_SYNC_PACK_FLAGS);
    uint64_t size = record ? hlvContainerGetUint64(record.get(), UDM_SYNC_FILE_SIZE) : 0;
    pack_.paths.push_back(relative);
    pack_.flags.push_back(flags);
    pack_.stored.push_back(stored);
    pack_.sizes.push_back(size);
    std::unique_ptr<uint8_t, BlockFree> inflated;
    if (flags & kEntryZlib) inflated.reset(hlvInflateExact(content, stored, size, 0));
    const void* bytes = flags & kEntryZlib ? inflated.get() : content;
    bool whole = record && !relative.empty() && (flags & kEntryZlib ? inflated != nullptr : stored == size);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    std::string path = serverPath_.empty() ? relative : serverPath_ + "/" + relative;
    if (!whole || !writeFile(path, static_cast<const uint8_t*>(bytes), size)) {
      pack_.wellFormed = false;
      return;
    }
    hashes_.push_back(hlvContainerGetText(record.get(), UDM_SYNC_FILE_SHA1));
  }

  bool writeFile(const std::string& path, const uint8_t* bytes, size_t length) {
    int fd = -1;
    if (!root_ || hlvConfinedOpenFile(root_.get(), path, HLV_CONFINED_WRITE, &fd) != HLV_CONFINED_OK) return false;
    bool written = writeWhole(fd, bytes, length);
    return ::close(fd) == 0 && written;
  }

  hlvConfinedRootPtr root_;
  std::string serverPath_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<hlvContainerPtr> waiting_;
  bool ended_ = false;
  // The unpacking thread's own until it is joined.
  std::vector<uint8_t> carry_;
  bool bad_ = false;
  TestFarmSync::Pack pack_;
  std::vector<std::string> hashes_;
  std::thread thread_;
};

std::shared_ptr<TestFarmPackUnpacker> TestFarmSync::startUnpacking(const std::string& packPath,
                                                                   const std::string& serverPath) {
  return std::make_shared<TestFarmPackUnpacker>(folder_, serverPath,
                                                std::filesystem::path(packPath).filename().string());
}

void TestFarmSync::unpackPiece(TestFarmPackUnpacker& unpacker, hlvContainerPtr piece) { unpacker.add(std::move(piece)); }

void TestFarmSync::unpacked(TestFarmPackUnpacker& unpacker) {
  std::vector<std::string> hashes;
  Pack pack = unpacker.finish(&hashes);
  std::lock_guard<std::mutex> lock(mutex_);
  hashes_.insert(hashes.begin(), hashes.end());
  seen_.packs.push_back(std::move(pack));
}
