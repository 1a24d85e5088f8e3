// The sending side of folder-sync downloads: the file list, the start of
// one file and its pieces, with the CRC faults a test scripts.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "halvex/container/container_list.h"
#include "halvex/core/digest.h"
#include "testfarm/sync/sync_records.h"
#include "testfarm/sync/sync_server.h"

using namespace testfarm_sync;

namespace {

std::string folderOf(const std::string& folder, const std::string& serverPath) {
  return serverPath.empty() ? folder : folder + "/" + serverPath;
}

void addListed(HLV_LIST* list, std::string relative, uint64_t size) {
  auto* record = tarvelonContainerUdmSyncFile();
  // The length includes the terminating zero.
  hlvContainerBinarySet(record, UDM_SYNC_FILE_REF_PATH_UTF8, relative.c_str(), relative.size() + 1);
  hlvContainerSet(record, UDM_SYNC_FILE_SIZE, size);
  hlvListAdd(list, record);
}

}  // namespace

void TestFarmSync::setPieceBytes(size_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  pieceBytes_ = bytes;
}

// The name need not exist on disk; a download of one that does not is answered with status 2.
void TestFarmSync::listExtra(const std::string& relative, uint64_t size) {
  std::lock_guard<std::mutex> lock(mutex_);
  extraNames_.emplace_back(relative, size);
}

void TestFarmSync::wrongCrc(const std::string& relative, uint32_t times) {
  std::lock_guard<std::mutex> lock(mutex_);
  wrongCrc_[relative] = times;
}

void TestFarmSync::zeroCrc(const std::string& relative) {
  std::lock_guard<std::mutex> lock(mutex_);
  zeroCrc_.insert(relative);
}

TestFarmReply TestFarmSync::downloadList(const std::string& serverPath) {
  namespace fs = std::filesystem;
  hlvContainerListPtr list(hlvContainerListCreate());
  fs::path base = folderOf(folder_, serverPath);
  std::error_code error;
  // The error code replaces exceptions here: a folder that does not exist gives a list with just
  // the extra names, still with status 1, and a failing step ends the walk.
  for (auto it = fs::recursive_directory_iterator(base, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    // Only files are listed, so an empty folder does not show up.
    if (!it->is_regular_file()) continue;
    std::string relative = fs::relative(it->path(), base).generic_string();
    std::replace(relative.begin(), relative.end(), '/', '\\');  // the server's form
    addListed(list.get(), relative, it->file_size());
  }
  for (const auto& [name, size] : extraNames_) addListed(list.get(), name, size);
  return withStatusRecord(1, list.get());
}

TestFarmReply TestFarmSync::downloadStart(const TestFarmRequest& request, HLV_CONTAINER* container,
                                          const std::string& serverPath) {
  hlvContainerPtr record(hlvContainerBinaryGetCon(container, ZQV_SYNC_REQ_PAYLOAD));
  if (!record) return withStatusRecord(2);
  std::string relative = relativeOf(record.get());
  seen_.downloadsAsked.push_back(relative);
  std::ifstream in(folderOf(folder_, serverPath) + "/" + relative, std::ios::binary);
  if (!in) return withStatusRecord(2);
  Download download;
  // The whole file is read now, so the pieces and the CRC belong to the same bytes even if the
  // file changes on disk during the download.
  download.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  download.crc = hlvCrc32Update(0, download.bytes.data(), download.bytes.size());
  // A zero CRC takes precedence and leaves the count of wrong ones untouched. With a count of 2,
  // two starts of the file get a wrong CRC and the third the right one; XOR with a nonzero
  // constant is sure to differ from the true value.
  if (zeroCrc_.count(relative)) {
    download.crc = 0;
  } else if (auto wrong = wrongCrc_.find(relative); wrong != wrongCrc_.end() && wrong->second > 0) {
    --wrong->second;
    download.crc ^= 0x5A5A5A5A;
  }
  // One download per connection: a new start replaces one that was not finished.
  downloads_[request.connection] = std::move(download);
  return withStatusRecord(1);
}

TestFarmReply TestFarmSync::downloadPiece(uint64_t connection) {
  Download& download = downloads_[connection];
  // With pieces of 4 bytes a file of 10 goes out as 4, 4 and 2. An empty file still gets one
  // piece, of length 0, which is also its last.
  size_t length = std::min(pieceBytes_, download.bytes.size() - download.sent);
  hlvContainerPtr piece(tarvelonContainerFileChunk());
  hlvContainerBinarySet(piece.get(), ZQV_SYNC_PIECE_DATA, download.bytes.data() + download.sent, length);
  download.sent += length;
  bool last = download.sent == download.bytes.size();
  // The CRC travels with the last piece alone, marked by flag 0x1.
  if (last) {
    hlvContainerSet(piece.get(), ZQV_SYNC_PIECE_FLAGS, uint32_t{0x1});
    hlvContainerSet(piece.get(), ZQV_SYNC_PIECE_CRC, download.crc);
    // Must come after the CRC is set: download refers into the map and is gone from here on.
    downloads_.erase(connection);
  }
  return TestFarmReply::withContainer(piece.get());
}
