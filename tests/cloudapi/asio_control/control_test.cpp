/*
 * Starts a real control against a test server whose replies each case sets, then checks what the
 * control makes of them. A connect reply decides whether it starts and how many channels it opens,
 * and a transfer reply decides which file server a queue entry uses. Replies have to be set before
 * the step that asks for them, since constructing the control already sends the connect request
 * and waits for the answer or the limit. The last test fills the sync database before the start
 * and watches the old row disappear.
 */
#include <chrono>

#include "cloudapi/asio_control/control.h"
#include "halvex/core/clock.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/cloudapi/asio_control/control_fixture.h"
#include "tests/support/wait.h"

namespace {

// A connect reply and the state expected after it. The channel count is what the control opens,
// which can differ from what the reply announces, and is 0 when the start fails.
struct ConnectCase {
  const char* reply;
  bool started;
  uint64_t channels;
  bool downloadSupport;
  uint32_t fileCheckBits;
};
// Test names show the reply, not the bytes of the case.
void PrintTo(const ConnectCase& c, std::ostream* os) { *os << c.reply; }

class ConnectReplies : public AsioControlTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectReplies, OpenTheAnnouncedChannels) {
  const ConnectCase& c = GetParam();
  // Has to come before startControl, whose constructor call sends the request this reply answers.
  server_->setConnectReply(c.reply);
  cloudAsioControl& control = startControl();
  EXPECT_EQ(control.isStarted(), c.started);
  auto stats = server_->stats();
  ASSERT_EQ(stats.connectRequests.size(), 1u);
  hlvJson hello = hlvJsonParse(stats.connectRequests[0]);
  EXPECT_EQ(hello["cid"], "cid-1");
  EXPECT_EQ(hello["lid"], "lid-1");
  EXPECT_EQ(hello["kxd"], "kxd-1");
  // The value is the first argument the fixture passes to the control.
  EXPECT_EQ(hello["clientType"], 7);
  EXPECT_TRUE(hello["clientId"].is_number_integer());
  EXPECT_GE(hello["clientId"].get<int64_t>(), 500);
  EXPECT_FALSE(hlvJsonGetStr(hello, "hostname").empty());
  std::vector<unsigned> open(3, 0);
  // The server is expected to see the total count on each open channel and 0 on the rest: two
  // channels give {2, 2, 0}, three give {3, 3, 3}, and a failed start {0, 0, 0}.
  for (unsigned ch = 0; ch < 3; ++ch) open[ch] = c.started && ch < c.channels ? static_cast<unsigned>(c.channels) : 0;
  // The server counts a connection as open only after it sent the client id.
  EXPECT_TRUE(server_->waitFor([&](const ControlTestStats& s) { return s.channelOpen == open; }))
      << testing::PrintToString(server_->stats().channelOpen);
  EXPECT_EQ(control.downloadSupport(), c.downloadSupport);
  EXPECT_EQ(control.fileCheckBits(), c.fileCheckBits);
  // Called after a failed start as well: it then has to do nothing, which isRunning confirms
  // below.
  control.startWorker();
  if (c.started) {
    EXPECT_EQ(control.numTransferChannels(), c.channels);
    EXPECT_NE(control.syncTable(), nullptr);
  } else {
    EXPECT_FALSE(control.isRunning());
    EXPECT_EQ(control.channel(0), nullptr);
    // Nothing can run on it, and nobody is left waiting.
    auto result = control.startSync(wide(work_.path()), u"/srv", 3, "{}");
    // With no worker to finish the job, the result must already be marked done, or this wait would
    // not end.
    hlvJson answer = awaitResult(result);
    EXPECT_FALSE(result->success);
    EXPECT_EQ(answer["result"], "error");
  }
}

// An announced count of 1 and a missing count both end up as 2 channels, so 2 is the least a
// started control opens. A missing downloadSupport reads as false and missing fileCheckBits as 3.
// Status 0 outweighs the 3 channels announced beside it, and text that can't be parsed counts as a
// refusal.
INSTANTIATE_TEST_SUITE_P(
    Variants, ConnectReplies,
    ::testing::Values(ConnectCase{R"({"status":1,"numTransferChannels":1})", true, 2, false, 3},
                      ConnectCase{R"({"status":1})", true, 2, false, 3},
                      ConnectCase{R"({"status":1,"numTransferChannels":3,"downloadSupport":true,"fileCheckBits":1})",
                                  true, 3, true, 1},
                      ConnectCase{R"({"status":0,"numTransferChannels":3})", false, 0, false, 3},
                      ConnectCase{"not json", false, 0, false, 3}, ConnectCase{"", false, 0, false, 3}));

TEST_F(AsioControlTest, StalledStartCountsAsNotReadyAfterItsLimit) {
  server_->setStallConnect(true);
  hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS, "300000");  // 300 ms at the test's time scale
  uint64_t before = hlvTickMs64();
  cloudAsioControl& control = startControl();
  uint64_t took = hlvTickMs64() - before;
  // The lower bound shows that the constructor waited out its limit and didn't fail for some other
  // reason; the upper one shows that it did give up, with room for a slow machine.
  EXPECT_GE(took, 300u);
  EXPECT_LT(took, 10000u);
  EXPECT_FALSE(control.isStarted());
  control.startWorker();
  EXPECT_FALSE(control.isRunning());
  auto result = control.startSync(wide(work_.path()), u"/srv", 3, "{}");
  EXPECT_EQ(awaitResult(result)["result"], "error");
  // The start goes on after its limit: the request may reach the server later.
  ASSERT_TRUE(server_->waitFor([](const ControlTestStats& s) { return !s.connectRequests.empty(); }));
  // The one request is the delayed first try. Reaching the limit must not send a second, and
  // neither must startWorker or startSync.
  EXPECT_EQ(server_->stats().connectRequests.size(), 1u);
}

struct FileServerCase {
  const char* reply;
  uint64_t channel;
  const char* host;        // "fileServerHost" afterwards; null: JSON left as it was
  const char* fileServer;  // null: no "fileServer"
};
// The test library finds this overload by the type's namespace, so it has to stay beside the
// struct. Without it a case would be printed as raw bytes, pointer values included.
void PrintTo(const FileServerCase& c, std::ostream* os) { *os << c.reply; }

class FileServerChoice : public AsioControlTest, public ::testing::WithParamInterface<FileServerCase> {};

TEST_P(FileServerChoice, FollowsTheReply) {
  const FileServerCase& c = GetParam();
  // Two channels make 0 and 1 valid and 2 the first index out of range, which one of the replies
  // tests.
  server_->setConnectReply(R"({"status":1,"numTransferChannels":2})");
  cloudAsioControl& control = startControl();
  ASSERT_TRUE(control.isStarted());
  server_->setTransferReply(c.reply);
  // Filled in by hand and passed straight to the call, so no worker has to run. The call changes
  // the entry itself, both its JSON and its log.
  cloudAsioControl::QueueEntry entry;
  entry.kind = ASIO_ENTRY_SERVER_DOWNLOAD;
  entry.id = "entry-1";
  entry.json = R"({"syncProfile":"p"})";
  EXPECT_EQ(control.selectFileServer(entry), c.channel);
  // The kind of the entry reaches the server as transferType, 5 for a server download.
  EXPECT_EQ(hlvJsonParse(server_->stats().transferRequests.back())["transferType"], 5);
  hlvJson json = hlvJsonParse(entry.json);
  EXPECT_EQ(json["syncProfile"], "p");
  if (!c.host) {
    // Compares the text, not the parsed value: after a refusal the JSON may not even be written
    // out anew.
    EXPECT_EQ(entry.json, R"({"syncProfile":"p"})");
    return;
  }
  EXPECT_EQ(json["fileServerHost"], c.host);
  if (c.fileServer) {
    EXPECT_EQ(json["fileServer"], c.fileServer);
    // The entry's own id is put in as directoryUid, the member under which a later failure to
    // reach the file server is reported.
    EXPECT_EQ(json["directoryUid"], "entry-1");
    EXPECT_NE(entry.log.keyText("FileServer").find(std::string("Using: '") + c.fileServer + "'"), std::string::npos);
  } else {
    EXPECT_FALSE(json.contains("fileServer"));
    EXPECT_FALSE(json.contains("directoryUid"));
  }
  EXPECT_NE(entry.log.keyText("FileServer").find(std::string("File Server host: '") + c.host + "'"),
            std::string::npos);
}

// The index counts only with usePrimaryServer true and a channel that exists: 1 gives channel 1,
// while 2 falls back to 0. A file server with all three fields gives its name in capitals as the
// host. With a field missing the host becomes CONTROLLER, though the text is still passed on as it
// came.
INSTANTIATE_TEST_SUITE_P(
    Replies, FileServerChoice,
    ::testing::Values(FileServerCase{R"({"status":0,"usePrimaryServer":true,"serverIndex":1})", 0, nullptr, nullptr},
                      FileServerCase{"", 0, nullptr, nullptr},
                      FileServerCase{R"({"status":1,"usePrimaryServer":false,"serverIndex":1})", 0, "CONTROLLER",
                                     nullptr},
                      FileServerCase{R"({"status":1,"usePrimaryServer":true,"serverIndex":1})", 1, "CONTROLLER",
                                     nullptr},
                      FileServerCase{R"({"status":1,"usePrimaryServer":true,"serverIndex":2})", 0, "CONTROLLER",
                                     nullptr},
                      FileServerCase{R"({"status":1,"fileServer":"fs01.farm|127.0.0.1|9"})", 0, "FS01.FARM",
                                     "fs01.farm|127.0.0.1|9"},
                      FileServerCase{R"({"status":1,"fileServer":"fs01|127.0.0.1"})", 0, "CONTROLLER",
                                     "fs01|127.0.0.1"}));

TEST_F(AsioControlTest, StartPrunesRowsNotRewrittenWithinTheAge) {
  std::string folder = home() + "/sqldb";
  runTestCommand("mkdir -p '" + folder + "'");
  // The database is filled through a connection of the test's own before the control exists,
  // because the pruning belongs to the start.
  hlvSqliteCtx* db = hlvSqliteCtxOpen("SEED", (folder + "/tarvelon_asio_sync_client.db").c_str(), 3);
  hlvSqliteTable* seed = hlvSqliteTableOpen(db, "ASIO_SYNC_CLIENT_TABLE", tarvelonContainerUdmSyncClientFile, 0);
  ASSERT_NE(seed, nullptr);
  uint32_t now = hlvTimeSeconds();
  // 2592000 seconds are 30 days. OLD is a minute past that age and FRESH a minute old, so the time
  // the test itself takes can't move either across the line.
  for (auto [key, stamp] : {std::pair{"OLD", now - 2592000u - 60u}, std::pair{"FRESH", now - 60u}}) {
    HLV_CONTAINER* row = tarvelonContainerUdmSyncClientFile();
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_KEY, key);
    hlvContainerSet(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, stamp);
    ASSERT_EQ(hlvSqliteTableInsert(seed, row), 1);
    // The insert leaves the row with the caller, who has to free it.
    hlvContainerFree(row);
  }
  hlvSqliteCtxClose(db);

  cloudAsioControl& control = startControl();
  hlvSqliteTable* table = control.syncTable();
  ASSERT_NE(table, nullptr);
  // The pruning may still be going on when the constructor returns, so the row is given time to
  // go.
  EXPECT_EVENTUALLY(!hlvSqliteTableKeyExists(table, "OLD"));
  // Checked only once OLD is gone. Before that, finding FRESH would prove nothing, as the pruning
  // might not have run yet.
  EXPECT_TRUE(hlvSqliteTableKeyExists(table, "FRESH"));
}

}  // namespace
