// The sending side of DIRECT downloads (576): one request, the file streamed
// from disk in pieces as a run of replies on the same connection.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/stream_view.h"
#include "halvex/files/confined.h"
#include "tarvelon/protocol/message.h"
#include "testfarm/sync/sync_records.h"
#include "testfarm/sync/sync_server.h"

using namespace testfarm_sync;

namespace {

constexpr uint32_t kDirectLast = 0x2;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// One piece of the file as it goes out: the message header with the stream
// before the data, the data as read from the file, and the stream after it.
// The data is never copied: it is sent from where it was read.
struct WirePiece {
  std::vector<uint8_t> head;
  std::unique_ptr<uint8_t[]> data;
  size_t length = 0;
  std::vector<uint8_t> tail;
  bool last = true;
  bool made = false;

  TestFarmReply reply() const {
    TestFarmReply reply;
    reply.inPlace = {head, {data.get(), length}, tail};
    return reply;
  }
};

// The pieces of one file: read at their own offsets, so that the next ones
// are made while the last one is sent, each into memory of its own that
// goes round.
class DirectPieces {
 public:
  static constexpr size_t kSlots = 3;  // one sent, two made ahead

  DirectPieces(std::shared_ptr<FILE> file, uint64_t size, size_t pieceBytes, uint32_t type)
      : file_(std::move(file)), size_(size), pieceBytes_(pieceBytes), type_(type) {}

  // Piece `index` into its slot (the slot's earlier piece was sent).
  WirePiece& make(uint64_t index) {
    WirePiece& piece = slots_[index % kSlots];
    if (!piece.data) piece.data = std::make_unique_for_overwrite<uint8_t[]>(pieceBytes_);
    uint64_t offset = index * pieceBytes_;
    size_t want = static_cast<size_t>(std::min<uint64_t>(pieceBytes_, size_ > offset ? size_ - offset : 0));
    piece.length = readAt(piece.data.get(), want, offset);
    // A file that shrank ends with what is there.
    piece.last = piece.length < want || offset + piece.length >= size_;
    piece.made = frame(piece);
    return piece;
  }
  // Pieces of the file as it was when opened (one for an empty file).
  uint64_t count() const { return std::max<uint64_t>(1, (size_ + pieceBytes_ - 1) / pieceBytes_); }
  std::future<WirePiece*> makeLater(uint64_t index) {
    return std::async(std::launch::async, [this, index] { return &make(index); });
  }

 private:
  size_t readAt(uint8_t* into, size_t want, uint64_t offset) const {
    size_t got = 0;
    while (got < want) {
      ssize_t n = pread(fileno(file_.get()), into + got, want - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    return got;
  }
  // The reply around the data: status 1, flag 0x2 on the last.
  bool frame(WirePiece& piece) const {
    hlvContainerPtr reply(tarvelonContainerUdmSyncRequest());
    hlvContainerSet(reply.get(), ZQV_SYNC_REQ_STATUS, uint32_t{1});
    if (piece.last) hlvContainerSet(reply.get(), ZQV_SYNC_REQ_FLAGS, kDirectLast);
    HLV_STREAM_AROUND around;
    if (!hlvContainerStreamAround(reply.get(), ZQV_SYNC_REQ_PAYLOAD, piece.length, &around)) return false;
    TARVELON_MSG_PART parts[] = {{around.before.data(), around.before.size()},
                                 {piece.data.get(), piece.length},
                                 {around.after.data(), around.after.size()}};
    piece.head.resize(TARVELON_MSG_HEADER_SIZE);
    if (!tarvelonMsgEncodeParts(type_, 1, 0, parts, std::size(parts), piece.head.data())) return false;
    piece.head.insert(piece.head.end(), around.before.begin(), around.before.end());
    piece.tail = std::move(around.after);
    return true;
  }

  std::shared_ptr<FILE> file_;
  uint64_t size_;
  size_t pieceBytes_;
  uint32_t type_;
  WirePiece slots_[kSlots];
};

}  // namespace

void TestFarmSync::holdDirect(size_t together) {
  std::lock_guard<std::mutex> lock(mutex_);
  directHold_ = together;
}

void TestFarmSync::cutDirect(const std::string& relative) {
  std::lock_guard<std::mutex> lock(mutex_);
  cutDirect_.insert(relative);
}

void TestFarmSync::directEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  --directInFlight_;
}

TestFarmReply TestFarmSync::directFile(const TestFarmRequest& request) {
  hlvContainerPtr container(request.container());
  std::string asked =
      container ? hlvContainerGetText(container.get(), ZQV_SYNC_REQ_SERVER_PATH) : std::string();
  std::string name = asked;
  std::replace(name.begin(), name.end(), '\\', '/');
  name.erase(0, name.find_first_not_of('/'));
  size_t pieceBytes = 0;
  bool cut = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const std::string& relative : cutDirect_)
      cut = cut || (name.size() > relative.size() && name.ends_with("/" + relative));
    seen_.directAsked.push_back(asked);
    seen_.directPeak = std::max(seen_.directPeak, ++directInFlight_);
    pieceBytes = pieceBytes_;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Once that many ran together, the rest go at once.
      if (directInFlight_ >= directHold_ || seen_.directPeak >= directHold_) break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  HLV_CONFINED* root = nullptr;
  FILE* opened = nullptr;
  if (hlvConfinedOpenRoot(folder_.c_str(), 0, &root) == HLV_CONFINED_OK) {
    opened = hlvConfinedFopen(root, name, HLV_CONFINED_READ);
    hlvConfinedClose(root);
  }
  if (!opened) {
    directEnded();
    return withStatusRecord(2);
  }
  std::shared_ptr<FILE> file(opened, FileCloser());
  // No larger than the file: a small file must not cost a whole piece.
  struct stat info{};
  uint64_t size = fstat(fileno(opened), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
  size_t piece = std::max<size_t>(1, std::min<uint64_t>(pieceBytes, size));
  auto pieces = std::make_shared<DirectPieces>(file, size, piece, request.header.type);
  const WirePiece& head = pieces->make(0);
  if (!head.made) {
    directEnded();
    return withStatusRecord(2);
  }
  TestFarmReply first = head.reply();
  first.holds = pieces;
  if (cut && !head.last) {
    first.closeAfter = INT64_MAX;
    directEnded();
    return first;
  }
  // The next two pieces are made while the last one is sent.
  first.follow = [this, pieces, headLast = head.last](const TestFarmReply::Sender& send) {
    std::deque<std::future<WirePiece*>> making;
    uint64_t next = 1;
    auto makeAhead = [&] {
      while (next < pieces->count() && making.size() < DirectPieces::kSlots - 1)
        making.push_back(pieces->makeLater(next++));
    };
    bool open = true, sentLast = headLast;
    if (!sentLast) makeAhead();
    while (open && !sentLast && !making.empty()) {
      WirePiece* made = making.front().get();
      making.pop_front();
      if (!made->last) makeAhead();
      open = made->made && send(made->reply());
      sentLast = made->last;
    }
    for (std::future<WirePiece*>& left : making) left.wait();
    if (open && sentLast) send(withStatusRecord(1));
    directEnded();
  };
  return first;
}
