// The sending side of DIRECT downloads (576): one request, the file streamed
// from disk in pieces as a run of replies on the same connection.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/files/confined.h"
#include "testfarm/sync/sync_records.h"
#include "testfarm/sync/sync_server.h"

using namespace testfarm_sync;

namespace {

constexpr uint32_t kDirectLast = 0x2;

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// The next piece of the file, and whether it is the last.
struct Piece {
  std::vector<uint8_t> bytes;
  bool last = true;
};

Piece readPiece(FILE* file, size_t pieceBytes) {
  Piece piece;
  piece.bytes.resize(pieceBytes);
  size_t read = fread(piece.bytes.data(), 1, pieceBytes, file);
  piece.bytes.resize(read);
  piece.last = read < pieceBytes || std::feof(file) || std::ferror(file);
  if (!piece.last) {
    int next = std::fgetc(file);  // a file of whole pieces ends with this one
    if (next == EOF) piece.last = true; else std::ungetc(next, file);
  }
  return piece;
}

// The piece as a reply (status 1, flag 0x2 on the last).
TestFarmReply pieceReply(const Piece& piece) {
  hlvContainerPtr reply(tarvelonContainerUdmSyncRequest());
  hlvContainerSet(reply.get(), ZQV_SYNC_REQ_STATUS, uint32_t{1});
  hlvContainerBinarySet(reply.get(), ZQV_SYNC_REQ_PAYLOAD, piece.bytes.data(), piece.bytes.size());
  if (piece.last) hlvContainerSet(reply.get(), ZQV_SYNC_REQ_FLAGS, kDirectLast);
  return TestFarmReply::withContainer(reply.get());
}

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
  uint64_t size = fstat(fileno(opened), &info) == 0 ? static_cast<uint64_t>(info.st_size) : pieceBytes;
  size_t piece = std::max<size_t>(1, std::min<uint64_t>(pieceBytes, size));
  Piece head = readPiece(file.get(), piece);
  TestFarmReply first = pieceReply(head);
  if (cut && !head.last) {
    first.closeAfter = INT64_MAX;
    directEnded();
    return first;
  }
  // The file is read in order; the next two pieces are made into replies
  // while the last one is sent.
  first.follow = [this, file, piece, ended = head.last](const TestFarmReply::Sender& send) mutable {
    std::deque<std::future<TestFarmReply>> making;
    auto readNext = [&] {
      auto next = std::make_shared<Piece>(readPiece(file.get(), piece));
      ended = next->last;
      making.push_back(std::async(std::launch::async, [next] { return pieceReply(*next); }));
    };
    while (!ended && making.size() < 2) readNext();
    bool open = true;
    while (open && !making.empty()) {
      TestFarmReply reply = making.front().get();
      making.pop_front();
      if (!ended) readNext();
      open = send(reply);
    }
    for (std::future<TestFarmReply>& left : making) left.wait();
    if (open && ended && making.empty()) send(withStatusRecord(1));
    directEnded();
  };
  return first;
}
