// Sync lists of folder trees, and direct uploads to the test farm's 581
// receiver: pieces, empty files, refusals, and a whole list.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/sync/sync_list.h"
#include "cloudapi/sync/sync_upload.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/utf.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "testfarm/sync/upload_receiver.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// The list call takes UTF-16 text, while the tests build their paths in UTF-8. The size is passed
// along, so the conversion does not depend on a terminator.
std::u16string wide(const std::string& text) {
  std::u16string out;
  hlvUtf8ToUtf16(text.data(), text.size(), &out);
  return out;
}

// A null list becomes an empty string here, so listOf cannot tell "no list" from "empty list". The
// test that expects null therefore calls the API itself.
std::string narrow(const char16_t* text) {
  std::string out;
  if (text) hlvUtf16ToUtf8(text, std::char_traits<char16_t>::length(text), &out);
  return out;
}

// The order of the lines in a list is not part of what is tested, so they are sorted before
// comparing. "b\na\n" gives {"a", "b"}; the final newline adds no empty line.
std::vector<std::string> sortedLines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    // Without a further newline, end is npos and the length is far too large, which substr cuts to
    // the rest of the text.
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The text is copied into a std::string while the store still exists, so callers need not keep a
// store alive for it.
std::string listOf(const std::string& folder) {
  CStore store;
  return narrow(zqvCloudUdmSyncListCreate(wide(folder).c_str(), &store));
}

}  // namespace

class SyncList : public HomeTest {};

TEST_F(SyncList, OneLinePerFileWithItsFolderBelowTheRoot) {
  TempDir tree;
  std::filesystem::create_directories(tree.file("sub/deep"));
  std::filesystem::create_directories(tree.file("empty/also"));
  for (const char* name : {"a.txt", "sub/b,c.txt", "sub/deep/d.txt"}) ASSERT_TRUE(writeTestFile(tree.file(name), "x"));
  std::string text = listOf(tree.path());
  // The last line ends with a newline too, which lets another list be appended directly, as the
  // list upload test does.
  EXPECT_EQ('\n', text.back());
  // A line is the full path, a comma and the folder below the root, which is empty for a file in
  // the root itself. The comma in "b,c.txt" is written as it stands, so a reader has to split at
  // the last one.
  EXPECT_EQ((std::vector<std::string>{tree.file("a.txt") + ",", tree.file("sub/b,c.txt") + ",sub",
                                      tree.file("sub/deep/d.txt") + ",sub/deep"}),
            sortedLines(text));

  // The folder "empty" holds just another folder, and folders alone produce no lines.
  EXPECT_EQ("", listOf(tree.file("empty")));
  CStore store;
  EXPECT_EQ(nullptr, zqvCloudUdmSyncListCreate(nullptr, &store));
}

TEST_F(SyncList, WaitsForTheMachineWideLock) {
  TempDir tree;
  ASSERT_TRUE(writeTestFile(tree.file("a.txt"), "x"));
  const char* lock = hlvSettingText(HLV_SETTING_SYNC_LIST_LOCK_NAME);
  ASSERT_STREQ("ClientSyncFileCreate", lock);
  // The lock is taken on this thread before the builder starts, so the builder is certain to find
  // it held.
  ASSERT_TRUE(hlvSystemMutexLock(lock));
  std::atomic<bool> done{false};
  std::string text;
  std::thread builder([&] {
    text = listOf(tree.path());
    done = true;
  });
  // Another holder of the lock keeps the builder waiting.
  EXPECT_FALSE(waitUntil([&] { return done.load(); }, std::chrono::milliseconds(300)));
  hlvSystemMutexUnlock(lock);
  EXPECT_EVENTUALLY(done.load());
  // The builder writes text without a lock; joining it first makes the read below well defined.
  builder.join();
  EXPECT_EQ(tree.file("a.txt") + ",\n", text);
}

class SyncUpload : public HomeTest {
 protected:
  void SetUp() override {
    HomeTest::SetUp();
    farm_.trustForClient();
    // The receiver stores files below received_ and counts through the pointer to counts_, so the
    // tests can compare both the result and the number of messages.
    testFarmInstallUploadReceiver(farm_, received_.path(), &counts_);
  }
  std::string serverFile(const std::string& name) { return readTestFile(received_.file(name)); }
  bool serverHas(const std::string& name) { return std::filesystem::exists(received_.file(name)); }

  TestFarmTlsServer farm_;
  TempDir received_;
  TempDir local_;
  TestFarmUploadCounts counts_;
};

TEST_F(SyncUpload, SendsAFileInPiecesOfAtMostTwentyMebibytes) {
  std::string bytes(45u << 20, '\0');
  // The bytes vary with their position, so a piece that is lost, repeated or written at the wrong
  // offset would show in the comparison at the end.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
  ASSERT_TRUE(writeTestFile(local_.file("big.bin"), bytes));
  std::vector<uint64_t> progress;
  // The lambda captures nothing because it is passed as a plain callback; the vector reaches it
  // through the user pointer.
  auto record = [](uint64_t done, uint64_t total, void* user) {
    EXPECT_EQ(45u << 20, total);
    static_cast<std::vector<uint64_t>*>(user)->push_back(done);
  };
  EXPECT_EQ(1, zqvCloudUdmSyncUploadFile(farm_.host(), farm_.port(), local_.file("big.bin").c_str(),
                                         "/projects/p1/big.bin", record, &progress));
  // Progress is cumulative and comes once per piece: 45 MiB is sent as 20 + 20 + 5, so the calls
  // report 20, 40 and 45 MiB.
  EXPECT_EQ((std::vector<uint64_t>{20u << 20, 40u << 20, 45u << 20}), progress);
  EXPECT_EQ(3u, counts_.pieces.load());
  EXPECT_EQ(1u, counts_.lastPieces.load());
  EXPECT_EQ(20u << 20, counts_.largestPiece.load());
  // Comparing inside EXPECT_TRUE keeps a failure from printing 45 MiB of content.
  EXPECT_TRUE(serverFile("projects/p1/big.bin") == bytes);
  for (const TestFarmRequest& kept : farm_.received())
    EXPECT_NE(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, kept.header.type) << "pieces stay out of the farm's record";
  // One announcement and three pieces use the same message type, which makes four. They are
  // counted even though the loop above finds none of them among the kept requests.
  EXPECT_EQ(4u, farm_.receivedCount(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE));
}

TEST_F(SyncUpload, AnEmptyFileIsOneLastPieceAndFailuresSendNothing) {
  ASSERT_TRUE(writeTestFile(local_.file("empty.bin"), ""));
  EXPECT_EQ(1, zqvCloudUdmSyncUploadFile(farm_.host(), farm_.port(), local_.file("empty.bin").c_str(),
                                         "/p/empty.bin", nullptr, nullptr));
  // With no bytes to send there is still one piece, marked as the last, and the server ends up
  // with the empty file.
  EXPECT_EQ(1u, counts_.pieces.load());
  EXPECT_EQ(1u, counts_.lastPieces.load());
  EXPECT_TRUE(serverHas("p/empty.bin"));

  EXPECT_EQ(0, zqvCloudUdmSyncUploadFile(farm_.host(), farm_.port(), local_.file("missing").c_str(), "/p/m",
                                         nullptr, nullptr));
  EXPECT_EQ(0, zqvCloudUdmSyncUploadFile(farm_.host(), farm_.port(), local_.file("empty.bin").c_str(), nullptr,
                                         nullptr, nullptr));
  // The count is still that of the first upload: a missing local file and a null target both fail
  // before anything is announced.
  EXPECT_EQ(1u, counts_.announcements.load());

  // This replaces the receiver with one that refuses the announcement. It shares counts_, so the
  // numbers below include the first upload.
  farm_.on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, testFarmUploadReceiver(received_.path(), &counts_, 5));
  EXPECT_EQ(0, zqvCloudUdmSyncUploadFile(farm_.host(), farm_.port(), local_.file("empty.bin").c_str(),
                                         "/p/refused", nullptr, nullptr));
  EXPECT_EQ(2u, counts_.announcements.load());
  EXPECT_EQ(1u, counts_.pieces.load()) << "a refused announcement sends no piece";
}

TEST_F(SyncUpload, ListUploadSendsEveryListedFileAndSkipsEmptyOnes) {
  std::filesystem::create_directories(local_.file("project/sub"));
  std::filesystem::create_directories(local_.file("extra/in"));
  ASSERT_TRUE(writeTestFile(local_.file("project/a.bin"), "aaaa"));
  ASSERT_TRUE(writeTestFile(local_.file("project/empty.bin"), ""));
  ASSERT_TRUE(writeTestFile(local_.file("project/sub/b.bin"), "bb"));
  ASSERT_TRUE(writeTestFile(local_.file("extra/c.bin"), "ccc"));
  ASSERT_TRUE(writeTestFile(local_.file("extra/in/d.bin"), "d"));
  // The list mixes what a hand-edited one may hold: a comment, a blank line, a missing file, CRLF
  // ends, spaces around the fields, and a folder in place of a file.
  std::string list = listOf(local_.file("project")) + "# a comment\r\n\n" + local_.file("missing.bin") +
                     ",x\n  " + local_.file("extra") + " , more \r\n";

  // Workers call back at once.
  struct Progress {
    std::mutex mutex;
    std::vector<uint64_t> done;
    uint64_t total = 0;
  } progress;
  auto record = [](uint64_t done, uint64_t total, void* user) {
    auto* p = static_cast<Progress*>(user);
    std::lock_guard<std::mutex> lock(p->mutex);
    p->done.push_back(done);
    p->total += total;
  };
  // The four are a.bin, b.bin, c.bin and d.bin; the empty file and the missing one are not
  // counted.
  EXPECT_EQ(4u, zqvCloudUdmSyncListUpload(farm_.host(), farm_.port(), list.c_str(), "/base", record, &progress));
  ASSERT_EQ(4u, progress.done.size());
  // The byte count runs over the whole list, 4 + 2 + 3 + 1 = 10. The maximum is taken because the
  // workers may report in any order.
  EXPECT_EQ(10u, *std::max_element(progress.done.begin(), progress.done.end()));
  EXPECT_EQ(0u, progress.total) << "lines are queued without sizes";
  EXPECT_EQ("aaaa", serverFile("base/a.bin"));  // "/base//a.bin" as sent
  EXPECT_EQ("bb", serverFile("base/sub/b.bin"));
  EXPECT_EQ("ccc", serverFile("base/more/c.bin"));
  // The files of a listed folder all land directly in the folder named on its line, so
  // extra/in/d.bin loses its "in".
  EXPECT_EQ("d", serverFile("base/more/d.bin"));
  EXPECT_FALSE(serverHas("base/empty.bin"));
  EXPECT_EQ(4u, counts_.announcements.load());

  // An empty target folder and a null list both return 0, even though this list was uploaded just
  // before.
  EXPECT_EQ(0u, zqvCloudUdmSyncListUpload(farm_.host(), farm_.port(), list.c_str(), "", nullptr, nullptr));
  EXPECT_EQ(0u, zqvCloudUdmSyncListUpload(farm_.host(), farm_.port(), nullptr, "/base", nullptr, nullptr));
}
