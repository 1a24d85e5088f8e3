// The sending side of DIRECT downloads (576): one request, the file streamed
// from disk in pieces as a run of replies on the same connection.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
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

// The next piece of the file as a reply (status 1, flag 0x2 on the last).
TestFarmReply pieceReply(FILE* file, std::vector<uint8_t>& buffer, bool* last) {
  size_t read = fread(buffer.data(), 1, buffer.size(), file);
  *last = read < buffer.size() || std::feof(file) || std::ferror(file);
  if (!*last) {
    int next = std::fgetc(file);  // a file of whole pieces ends with this one
    if (next == EOF) *last = true; else std::ungetc(next, file);
  }
  hlvContainerPtr reply(tarvelonContainerUdmSyncRequest());
  hlvContainerSet(reply.get(), ZQV_SYNC_REQ_STATUS, uint32_t{1});
  hlvContainerBinarySet(reply.get(), ZQV_SYNC_REQ_PAYLOAD, buffer.data(), read);
  if (*last) hlvContainerSet(reply.get(), ZQV_SYNC_REQ_FLAGS, kDirectLast);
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
  auto buffer = std::make_shared<std::vector<uint8_t>>(std::max<size_t>(1, std::min<uint64_t>(pieceBytes, size)));
  bool last = false;
  TestFarmReply first = pieceReply(file.get(), *buffer, &last);
  if (cut && !last) {
    first.closeAfter = INT64_MAX;
    directEnded();
    return first;
  }
  // The next piece is read while the last one is sent.
  first.follow = [this, file, buffer, last](const TestFarmReply::Sender& send) {
    bool open = true, ended = last;
    auto readNext = [&file, &buffer](bool* atEnd) { return pieceReply(file.get(), *buffer, atEnd); };
    bool nextLast = false;
    std::future<TestFarmReply> ahead;
    if (!ended) ahead = std::async(std::launch::async, readNext, &nextLast);
    while (open && ahead.valid()) {
      TestFarmReply piece = ahead.get();
      ended = nextLast;
      if (!ended) ahead = std::async(std::launch::async, readNext, &nextLast);
      open = send(piece);
    }
    if (ahead.valid()) ahead.wait();
    if (open && ended) send(withStatusRecord(1));
    directEnded();
  };
  return first;
}
