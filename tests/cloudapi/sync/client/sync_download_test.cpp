// Folder-sync downloads from the farm's sync server: real TLS, pieces a few
// bytes long, the CRC faults and hostile names the farm is told to send.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/util/sync/machine.h"
#include "tests/cloudapi/sync/client/sync_farm_fixture.h"

namespace {

// Runs whole folder downloads against the farm's sync server. Files put in place with serve()
// should arrive below target_, and the tests then compare the transfer record, the delivered files
// and what the server saw.
class SyncDownloadTest : public SyncFarmTest {
 protected:
  void SetUp() override {
    SyncFarmTest::SetUp();
    // Seven bytes make even short contents span several pieces: the 30 bytes of "frame one, longer
    // than a piece" need five, the last one holding 2 bytes.
    sync_->setPieceBytes(7);
    target_ = files_.path() + "/target";
  }

  // A file the farm holds below the job's output folder.
  void serve(const std::string& relative, const std::string& bytes) {
    std::string path = serverFolder_.path() + "/renders/J1/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(writeTestFile(path, bytes));
  }

  // A folder download record of the job's output into the target folder.
  hlvContainerPtr downloadRecord() {
    hlvContainerPtr r = record("renders/J1");
    // The record starts out granted and started, as a download about to run. A completed run has
    // to clear the started flag and set the done flags.
    hlvContainerSet(r.get(), UDM_TRANSFER_TARGET_PATH, target_.c_str());
    hlvContainerSet(r.get(), UDM_TRANSFER_USER_ID1, "QID-9");
    hlvContainerSet(r.get(), UDM_TRANSFER_FLAGS_OID,
                    uint32_t{ZQV_UDM_FLAG_GRANTED | ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_DOWNLOAD | ZQV_UDM_FLAG_FOLDER});
    return r;
  }

  std::string target(const std::string& relative) { return readTestFile(target_ + "/" + relative); }
  // Tests existence rather than content, which suits empty files and files that must not have been
  // delivered.
  bool landed(const std::string& relative) { return std::filesystem::exists(target_ + "/" + relative); }

  size_t asked(const std::string& relative) {
    // One copy is taken so that both iterators belong to the same vector. Only requests made by
    // the list method are counted here; direct ones are kept in directAsked.
    std::vector<std::string> all = sync_->seen().downloadsAsked;
    return static_cast<size_t>(std::count(all.begin(), all.end(), relative));
  }

  // A failed download shows in three places: the error state, a last status other than the 1 of a
  // success, and a failed command as the last one sent.
  void expectFailed(HLV_CONTAINER* r) {
    EXPECT_EQ(number(r, UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_ERROR});
    EXPECT_NE(number(r, UDM_TRANSFER_LAST_STATUS), 1u);
    EXPECT_EQ(commands(r).back(), uint32_t{ZQV_UDM_COMMAND_FAILED});
  }

  void offerDirect(uint32_t serverVersion, uint32_t threadPercent) {
    TestFarmSyncInit init;
    init.serverVersion = serverVersion;
    init.threadPercent = threadPercent;
    sync_->setInit(init);
  }

  std::string target_;
};

// Covers a file of several pieces, one of exactly one piece in a subfolder, an empty one, and one
// whose CRC is sent as zero. The zero must be taken as no CRC given, not as a mismatch.
TEST_F(SyncDownloadTest, FolderDownloadBringsEveryFileInPiecesAndCompletes) {
  serve("beauty.0001.exr", "frame one, longer than a piece");
  serve("passes/diffuse/d.0001.exr", "diffuse");
  serve("empty.txt", "");
  serve("nocrc.bin", "last piece without a crc");
  sync_->zeroCrc("nocrc.bin");
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_LAST_STATUS), 1u);
  EXPECT_TRUE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE));
  EXPECT_TRUE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE_SENT));
  EXPECT_FALSE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_STARTED));
  std::vector<uint32_t> sent = commands(r.get());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), uint32_t{ZQV_UDM_COMMAND_STARTED});
  EXPECT_EQ(sent.back(), uint32_t{ZQV_UDM_COMMAND_COMPLETE});
  EXPECT_EQ(target("beauty.0001.exr"), "frame one, longer than a piece");
  EXPECT_EQ(target("passes/diffuse/d.0001.exr"), "diffuse");
  EXPECT_TRUE(landed("empty.txt"));
  EXPECT_EQ(target("nocrc.bin"), "last piece without a crc");
  // Four files give four requests, so the count goes by file and not by piece.
  EXPECT_EQ(sync_->count(ZQV_SYNC_OP_DOWNLOAD_DIR), 4u);

  // Just two reports are expected, state 10 with the number of files at the start and state 12 at
  // the end. The direct test sets the state interval to 0 and then also sees state 11 in between.
  std::vector<std::string> states = sync_->seen().jobStates;
  ASSERT_EQ(states.size(), 2u);
  EXPECT_NE(states[0].find("\"state\": 10"), std::string::npos) << states[0];
  EXPECT_NE(states[0].find("\"numFiles\": 4"), std::string::npos) << states[0];
  EXPECT_NE(states[1].find("\"state\": 12"), std::string::npos) << states[1];
  EXPECT_NE(states[1].find("\"pctComplete\": 100"), std::string::npos) << states[1];
}

// A file gets two attempts. With one wrong CRC the second attempt delivers it; with two it is
// given up and nothing stays under its name. The remaining files are still fetched, but one lost
// file is enough to fail the whole download.
TEST_F(SyncDownloadTest, CrcMismatchRetriesOnceThenGivesTheFileUpAndFails) {
  serve("once.exr", "wrong crc the first time");
  serve("twice.exr", "wrong crc both times");
  serve("good.exr", "fine");
  sync_->wrongCrc("once.exr", 1);
  sync_->wrongCrc("twice.exr", 2);
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(asked("once.exr"), 2u);
  EXPECT_EQ(target("once.exr"), "wrong crc the first time");
  EXPECT_EQ(asked("twice.exr"), 2u);
  EXPECT_FALSE(landed("twice.exr"));  // nothing that looks delivered
  EXPECT_EQ(target("good.exr"), "fine");
  expectFailed(r.get());
}

TEST_F(SyncDownloadTest, ServerNamesOutsideTheTargetAreRefused) {
  serve("inside.exr", "kept");
  // The last name starts with an ordinary folder and still leaves the target:
  // target/a/../../up.txt is up.txt beside the target folder. Looking at the first part of a name
  // alone would miss it.
  const char* hostile[] = {"..\\..\\escape.txt", "/tmp/absolute.txt", "C:\\Windows\\evil.dll", "a\\..\\..\\up.txt"};
  for (const char* name : hostile) sync_->listExtra(name, 4);
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(target("inside.exr"), "kept");
  // The refused names are never requested at all, so refusal comes before any data is transferred.
  // The download still ends as failed, although the good file is kept.
  EXPECT_EQ(sync_->seen().downloadsAsked, std::vector<std::string>{"inside.exr"});
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "/escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "/up.txt"));
  expectFailed(r.get());
}

// A start answered with a status other than success ends the run before any file arrives, and the
// server's own number, here 7, is kept as the last status.
TEST_F(SyncDownloadTest, RefusedStartIsReportedAsFailed) {
  serve("a.exr", "a");
  TestFarmSyncInit init;
  init.status = 7;
  sync_->setInit(init);
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  expectFailed(r.get());
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_LAST_STATUS), 7u);
  EXPECT_FALSE(landed("a.exr"));
}

TEST_F(SyncDownloadTest, DirectMethodStreamsFilesOverParallelConnections) {
  hlvSettingOverride(HLV_SETTING_SYNC_CLIENT_DOWNLOAD_STATE_MS, "0");
  unsigned workers = zqvCloudUdmSyncDirectWorkers(100);
  ASSERT_EQ(workers, hlvHardwareThreads());
  offerDirect(301, 100);
  // The 2 is cut down to the number of workers, because a single worker has only one connection at
  // a time and could never reach two.
  sync_->holdDirect(std::min(workers, 2u));
  serve("beauty.0001.exr", "frame one, streamed in several replies");
  serve("passes/diffuse/d.0001.exr", "diffuse");
  serve("whole.bin", "14 bytes exact");  // ends exactly at a piece boundary
  serve("empty.txt", "");
  for (int i = 0; i < 6; ++i) serve("more/m" + std::to_string(i) + ".exr", "more " + std::to_string(i));
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_LAST_STATUS), 1u);
  EXPECT_EQ(target("beauty.0001.exr"), "frame one, streamed in several replies");
  EXPECT_EQ(target("passes/diffuse/d.0001.exr"), "diffuse");
  EXPECT_EQ(target("whole.bin"), "14 bytes exact");
  EXPECT_TRUE(landed("empty.txt"));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(target("more/m" + std::to_string(i) + ".exr"), "more " + std::to_string(i));
  TestFarmSync::Seen seen = sync_->seen();
  EXPECT_TRUE(seen.downloadsAsked.empty());  // nothing went the LIST way
  // Four named files and six in the loop make ten. Each is asked for by its full server path, with
  // a leading slash added to the record's "renders/J1".
  ASSERT_EQ(seen.directAsked.size(), 10u);
  EXPECT_NE(std::find(seen.directAsked.begin(), seen.directAsked.end(), "/renders/J1/passes/diffuse/d.0001.exr"),
            seen.directAsked.end());
  EXPECT_LE(seen.directPeak, size_t{workers});
  EXPECT_GE(seen.directPeak, size_t{std::min(workers, 2u)});
  // Reports in state 11 depend on how the run is timed, so only the minimum of three is fixed: the
  // first, one in progress and the last.
  ASSERT_GE(seen.jobStates.size(), 3u);
  EXPECT_NE(seen.jobStates.front().find("\"state\": 10"), std::string::npos);
  EXPECT_NE(seen.jobStates[1].find("\"state\": 11"), std::string::npos) << seen.jobStates[1];
  EXPECT_NE(seen.jobStates.back().find("\"state\": 12"), std::string::npos);
}

// The direct method needs a server version of at least 301 and no list option on the record. The
// thread percent never changes the method, only the number of workers.
TEST_F(SyncDownloadTest, ServerVersionOptionAndThreadPercentPickTheMethod) {
  struct Case {
    uint32_t serverVersion;
    uint32_t threadPercent;
    uint32_t options;
    bool direct;
  } cases[] = {
      {300, 100, 0, false},
      {301, 100, ZQV_UDM_OPTION_SYNC_LIST_DOWNLOAD, false},
      {301, 0, 0, true},  // one worker still runs
      {302, 50, 0, true},
      {302, 4000000000u, 0, true},  // a hostile farm's percent: capped at the hardware threads
  };
  for (const Case& c : cases) {
    // Packs both numbers into one trace value: version 300 with 100 percent reads 300100. The
    // largest case gives 4000302000, which still fits in 32 bits.
    SCOPED_TRACE(c.serverVersion * 1000 + c.threadPercent);
    // The server's lists grow over the whole loop, so each case is judged by the difference from
    // these counts.
    size_t directBefore = sync_->seen().directAsked.size();
    size_t listBefore = sync_->seen().downloadsAsked.size();
    offerDirect(c.serverVersion, c.threadPercent);
    // One file carries the percent and the other the version, so at least one changes from case to
    // case. The other may already lie in the target with the same bytes, and both must be
    // requested all the same.
    serve("a.exr", "a" + std::to_string(c.threadPercent));
    serve("b.exr", "b" + std::to_string(c.serverVersion));
    hlvContainerPtr r = downloadRecord();
    hlvContainerSet(r.get(), UDM_TRANSFER_OPTIONS_OID, c.options);

    zqvCloudUdmSyncDownload(r.get());

    EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
    EXPECT_EQ(target("a.exr"), "a" + std::to_string(c.threadPercent));
    EXPECT_EQ(target("b.exr"), "b" + std::to_string(c.serverVersion));
    EXPECT_EQ(sync_->seen().directAsked.size() - directBefore, c.direct ? 2u : 0u);
    EXPECT_EQ(sync_->seen().downloadsAsked.size() - listBefore, c.direct ? 0u : 2u);
  }
  EXPECT_EQ(zqvCloudUdmSyncDirectWorkers(0), 1u);
  unsigned hardware = std::max(1u, hlvHardwareThreads());
  // Multiplying the largest of these by the thread count would overflow 64 bits, so the percent
  // has to be limited before it is used.
  for (uint64_t percent : {uint64_t{100}, uint64_t{4000000000u}, uint64_t{UINT32_MAX}, UINT64_MAX})
    EXPECT_EQ(zqvCloudUdmSyncWorkersFor(percent), hardware) << percent;
  // Halves round down but never below one worker: 8 threads give 4, 5 give 2 and 1 still gives 1.
  EXPECT_EQ(zqvCloudUdmSyncWorkersFor(50), std::max(1u, hardware / 2));
}

// Files can fail here in two more ways: ghost.exr is listed but the server does not have it, and
// cut.exr loses its connection after the first 7 bytes. Both are requested, unlike the refused
// names, and neither may leave a file behind.
TEST_F(SyncDownloadTest, DirectRunRefusesHostileNamesAndFailsOnFilesLackingOrCut) {
  offerDirect(301, 100);
  serve("inside.exr", "kept");
  for (const char* name : {"..\\..\\escape.txt", "/tmp/absolute.txt", "C:\\Windows\\evil.dll"}) sync_->listExtra(name, 4);
  sync_->listExtra("ghost.exr", 5);
  serve("cut.exr", "the connection ends after the first piece");
  sync_->cutDirect("cut.exr");
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(target("inside.exr"), "kept");
  std::vector<std::string> asked = sync_->seen().directAsked;
  // Parallel workers ask in no fixed order, so the list is sorted before it is compared.
  std::sort(asked.begin(), asked.end());
  EXPECT_EQ(asked, (std::vector<std::string>{"/renders/J1/cut.exr", "/renders/J1/ghost.exr", "/renders/J1/inside.exr"}));
  EXPECT_FALSE(landed("ghost.exr"));
  EXPECT_FALSE(landed("cut.exr"));  // nothing that looks delivered
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "/escape.txt"));
  expectFailed(r.get());
}

// A drive letter or a backslash in the folder makes the whole path use backslashes, the relative
// part included, so "D:/out" becomes "D:\out\x.exr". Otherwise all separators become forward
// slashes and a missing leading slash is added, so "renders/out" becomes "/renders/out/x.exr". The
// relative name's own separators decide nothing.
TEST(SyncServerFilePathTest, FolderFormDecidesTheSeparators) {
  struct Case {
    const char* folder;
    const char* relative;
    const char* expected;
  } cases[] = {
      {"C:\\renders\\J1", "beauty\\b.exr", "C:\\renders\\J1\\beauty\\b.exr"},
      {"D:/out", "x.exr", "D:\\out\\x.exr"},
      {"\\\\farm\\share", "x.exr", "\\\\farm\\share\\x.exr"},
      {"renders\\J1", "x.exr", "renders\\J1\\x.exr"},
      {"/mnt/renders", "passes\\d.exr", "/mnt/renders/passes/d.exr"},
      {"renders/out", "x.exr", "/renders/out/x.exr"},
  };
  for (const Case& c : cases) EXPECT_EQ(zqvCloudUdmSyncServerFilePath(c.folder, c.relative), c.expected) << c.folder;
}

}  // namespace
