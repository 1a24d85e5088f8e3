// The receiving side of pack files: a pack is read while it arrives. Each
// piece goes to a thread of the pack's own, which cuts the bytes into the
// container-list file's records (a record may span pieces) and hands every
// entry's file to a few writing threads, which write it where its own upload
// would have put it, from the piece's bytes. The answer to a piece does not
// wait for its files; the answer to the last one waits for all. Memory holds
// the pieces waiting and those the waiting files lie in.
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
#include "halvex/container/stream_view.h"
#include "halvex/core/alloc.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/files/confined.h"
#include "testfarm/sync/sync_records.h"
#include "testfarm/sync/sync_server.h"

using namespace testfarm_sync;

namespace {

constexpr uint32_t kEntryZlib = 0x1;
constexpr size_t kPiecesWaiting = 2;
constexpr size_t kFilesWaiting = 64;
constexpr unsigned kWriters = 4;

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

// One entry's file to write: its content where it lies (in the bytes that
// owner keeps alive), zlib-packed or not.
struct EntryFile {
  std::shared_ptr<const void> owner;
  const uint8_t* content = nullptr;
  size_t stored = 0;
  uint64_t size = 0;
  bool zlib = false;
  std::string path;
  std::string hash;
};

// The threads that write a pack's files below the root.
class EntryWriters {
 public:
  explicit EntryWriters(HLV_CONFINED* root) : root_(root) {
    for (unsigned i = 0; i < kWriters; ++i) threads_.emplace_back([this] { run(); });
  }
  ~EntryWriters() { finish(); }

  // Waits while kFilesWaiting wait.
  void add(EntryFile file) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return waiting_.size() < kFilesWaiting; });
    waiting_.push_back(std::move(file));
    changed_.notify_all();
  }
  // Waits for every file; false when one could not be written. The hashes
  // of those written go to *hashes.
  bool finish(std::vector<std::string>* hashes = nullptr) {
    {
      std::lock_guard<std::mutex> lock(lock_);
      ended_ = true;
      changed_.notify_all();
    }
    for (std::thread& thread : threads_)
      if (thread.joinable()) thread.join();
    if (hashes) *hashes = std::move(hashes_);
    return whole_;
  }

 private:
  void run() {
    for (;;) {
      EntryFile file;
      {
        std::unique_lock<std::mutex> lock(lock_);
        changed_.wait(lock, [this] { return !waiting_.empty() || ended_; });
        if (waiting_.empty()) return;
        file = std::move(waiting_.front());
        waiting_.pop_front();
        changed_.notify_all();
      }
      bool written = write(file);
      std::lock_guard<std::mutex> lock(lock_);
      if (written) hashes_.push_back(std::move(file.hash));
      whole_ = whole_ && written;
    }
  }

  bool write(const EntryFile& file) {
    std::unique_ptr<uint8_t, BlockFree> inflated;
    if (file.zlib) inflated.reset(hlvInflateExact(file.content, file.stored, file.size, 0));
    const uint8_t* bytes = file.zlib ? inflated.get() : file.content;
    if (file.zlib ? !inflated : file.stored != file.size) return false;
    int fd = -1;
    if (!root_ || hlvConfinedOpenFile(root_, file.path, HLV_CONFINED_WRITE, &fd) != HLV_CONFINED_OK) return false;
    bool written = writeWhole(fd, bytes, static_cast<size_t>(file.size));
    return ::close(fd) == 0 && written;
  }

  HLV_CONFINED* root_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<EntryFile> waiting_;
  bool ended_ = false;
  bool whole_ = true;
  std::vector<std::string> hashes_;
  std::vector<std::thread> threads_;
};

}  // namespace

class TestFarmPackUnpacker {
 public:
  TestFarmPackUnpacker(const std::string& folder, std::string serverPath, std::string name)
      : serverPath_(std::move(serverPath)) {
    pack_.name = std::move(name);
    HLV_CONFINED* root = nullptr;
    if (hlvConfinedOpenRoot(folder.c_str(), 1, &root) == HLV_CONFINED_OK) root_.reset(root);
    writers_ = std::make_unique<EntryWriters>(root_.get());
    thread_ = std::thread([this] { run(); });
  }
  ~TestFarmPackUnpacker() { finish(nullptr); }

  // Takes the piece (whose data object holds the bytes); waits while two wait.
  void add(hlvContainerPtr piece) {
    std::unique_lock<std::mutex> lock(lock_);
    changed_.wait(lock, [this] { return waiting_.size() < kPiecesWaiting; });
    waiting_.push_back(std::shared_ptr<HLV_CONTAINER>(std::move(piece)));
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
    bool written = writers_->finish(hashes);
    // Bytes left over are a record cut short.
    if (!carry_.empty()) bad_ = true;
    pack_.wellFormed = pack_.wellFormed && written && !bad_ && root_;
    return pack_;
  }

 private:
  void run() {
    for (;;) {
      std::shared_ptr<HLV_CONTAINER> piece;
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
      feed(bytes, length, piece);
    }
  }

  // Cuts the bytes into records (a u32 length, then an entry's stream); the
  // start of a record that goes on in the next piece is kept.
  void feed(const uint8_t* bytes, size_t length, const std::shared_ptr<const void>& owner) {
    while (length && !bad_) {
      if (!carry_.empty() || length < 4) {
        size_t want = carry_.size() < 4 ? 4 : 4 + recordLength(carry_.data());
        size_t take = std::min(want - carry_.size(), length);
        carry_.insert(carry_.end(), bytes, bytes + take);
        bytes += take;
        length -= take;
        if (carry_.size() >= 4 && carry_.size() == 4 + recordLength(carry_.data())) {
          auto whole = std::make_shared<std::vector<uint8_t>>(std::move(carry_));
          carry_.clear();
          entry(whole->data() + 4, whole->size() - 4, whole);
        }
        continue;
      }
      size_t record = recordLength(bytes);
      if (length - 4 < record) {
        carry_.assign(bytes, bytes + length);
        return;
      }
      entry(bytes + 4, record, owner);
      bytes += 4 + record;
      length -= 4 + record;
    }
  }

  static size_t recordLength(const uint8_t* at) {
    uint32_t length = 0;
    std::memcpy(&length, at, 4);
    return length;
  }

  // The entry's facts go to the pack in file order, its file to the writers.
  void entry(const uint8_t* stream, size_t length, const std::shared_ptr<const void>& owner) {
    HLV_STREAM_LEFT content;
    hlvContainerPtr entry(hlvContainerFromStreamLeaving(stream, length, ZQV_SYNC_PACK_CONTENT, &content));
    if (!entry) {
      bad_ = true;
      return;
    }
    hlvContainerPtr record(hlvContainerBinaryGetCon(entry.get(), ZQV_SYNC_PACK_RECORD));
    std::string relative = hlvContainerGetText(entry.get(), ZQV_SYNC_PACK_PATH);
    uint32_t flags = hlvContainerInternalGetUint(entry.get(), ZQV_SYNC_PACK_FLAGS);
    uint64_t size = record ? hlvContainerGetUint64(record.get(), UDM_SYNC_FILE_SIZE) : 0;
    pack_.paths.push_back(relative);
    pack_.flags.push_back(flags);
    pack_.stored.push_back(content.length);
    pack_.sizes.push_back(size);
    if (!record || relative.empty()) {
      pack_.wellFormed = false;
      return;
    }
    std::replace(relative.begin(), relative.end(), '\\', '/');
    EntryFile file;
    file.owner = owner;
    file.content = static_cast<const uint8_t*>(content.bytes);
    file.stored = content.length;
    file.size = size;
    file.zlib = (flags & kEntryZlib) != 0;
    file.path = serverPath_.empty() ? relative : serverPath_ + "/" + relative;
    file.hash = hlvContainerGetText(record.get(), UDM_SYNC_FILE_SHA1);
    writers_->add(std::move(file));
  }

  hlvConfinedRootPtr root_;
  std::string serverPath_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<HLV_CONTAINER>> waiting_;
  bool ended_ = false;
  // The unpacking thread's own until it is joined.
  std::vector<uint8_t> carry_;
  bool bad_ = false;
  TestFarmSync::Pack pack_;
  std::unique_ptr<EntryWriters> writers_;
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
