/*
 * Runs whole project uploads over QUIC against a scripted farm, then checks the list reader and
 * the message writers by themselves. An upload reads the list into a queue, announces the
 * transfer, lets workers hydrate, send and ingest each file, retries failures, closes the transfer
 * and finally sends its log. The farm records every request, and the tests compare those records
 * with the returned counts and the log text. Hashes are kept in a database between runs, so a
 * second run of the same list takes a different path from the first.
 */
#include <sys/stat.h>
#include <sys/time.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/sync/client/cas_upload.h"
#include "halvex/core/digest.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/text/keyed_log.h"
#include "testfarm/quic/quic_cas_farm.h"
#include "tests/cloudapi/quic/client/quic_fixture.h"
#include "tests/cloudapi/sync/client/sync_fixture.h"

namespace {

class CasQuicUploadTest : public QuicClientTest {
 protected:
  static void SetUpTestSuite() {
    QuicClientTest::SetUpTestSuite();
    openSyncDatabaseOnce();
  }
  void SetUp() override {
    QuicClientTest::SetUp();
    // The farm is built on the server and the client connects to it, so this order matters. The
    // members are declared in the same order, which means the client is destroyed first and the
    // server last.
    server_ = startServer();
    farm_ = std::make_unique<QuicCasFarm>(*server_);
    client_ = connected(*server_);
  }

  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = files_.file(name);
    EXPECT_TRUE(writeTestFile(path, bytes));
    return path;
  }
  // Returned by value because a run may write into its request, as a cancel does with
  // cancelTransfer; each run in these tests therefore gets a fresh one.
  hlvJson request(const std::string& list, int casEnable = 1) {
    return {{"operation", "projectUpload"}, {"cid", "C1"},        {"qid", "Q1"},
            {"kxd", "kxd-user"},            {"jobId", "J1"},      {"syncList", list},
            {"serverPath", "/farm/proj"},   {"casEnable", casEnable}};
  }
  uint64_t run(hlvJson& object, zqvCloudCasUploadCounts* counts = nullptr) {
    return zqvCloudUdmSyncQuicUploadRun(client_.get(), object, nullptr, nullptr, &lines_, counts);
  }
  std::vector<std::string> uploadedPaths() {
    std::vector<std::string> out;
    for (const QuicTestUpload& upload : server_->uploads()) out.push_back(upload.meta.serverPath);
    // Several workers upload at once, so the order of arrival is not fixed; sorting makes the
    // result comparable.
    std::sort(out.begin(), out.end());
    return out;
  }
  // Gives the log text if exactly one transferLog has arrived. Otherwise it returns a marker,
  // which makes the text searches in the tests fail with a readable cause.
  std::string clientLog() {
    auto logs = farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "transferLog");
    return logs.size() == 1 ? logs[0]["clientLog"].get<std::string>() : std::string("<no single transferLog>");
  }

  TempDir files_;
  std::unique_ptr<QuicTestServer> server_;
  std::unique_ptr<QuicCasFarm> farm_;
  Client client_;
  hlvLogLines lines_;
};

TEST_F(CasQuicUploadTest, OnlyContentTheFarmLacksIsSentAndTheTransferIsClosedAndLogged) {
  std::string held = file("held.ma", "held content");
  std::string needed = file("needed.ma", "needed content");
  ASSERT_EQ(mkdir(files_.file("textures").c_str(), 0700), 0);
  ASSERT_TRUE(writeTestFile(files_.file("textures/wood.png"), "wood"));
  farm_->holdContent(sha1Of("held content"));
  // Mixes the forms a list may have: a comment, an empty line, a CRLF ending, blanks around the
  // folder, a surplus field, a folder to be walked and a missing file. It gives 4 entries, namely
  // held, needed, wood.png and missing.ma, of which 3 are usable.
  std::string list = "# project\n\n" + held + ",scenes\r\n" + needed + ", scenes ,extra\n" + files_.file("textures") +
                     ",tex\n" + files_.file("missing.ma") + ",scenes\n";
  // Set up after the files are written, so that only the upload's own opens are counted. Reading
  // with take() also starts the count again, which the second run relies on when it expects 0.
  OpenCounter heldOpens(held);
  OpenCounter neededOpens(needed);
  hlvJson object = request(list);
  zqvCloudCasUploadCounts counts;
  EXPECT_EQ(run(object, &counts), 3u);
  EXPECT_EQ(counts.usableEntries, 3u);
  EXPECT_EQ(counts.entries, 4u);

  auto announcements = farm_->requests(TARVELON_MSG_TYPE_QUIC_OPERATION, "projectUpload");
  ASSERT_EQ(announcements.size(), 1u);
  EXPECT_EQ(announcements[0]["fileCount"], 4) << "the missing file counts, without a size";
  // The sizes of "held content", "needed content" and "wood" add up to 30. The announcement covers
  // held files as well, since it goes out before the farm is asked about them.
  EXPECT_EQ(announcements[0]["byteCount"], 12 + 14 + 4);
  EXPECT_EQ(announcements[0]["qfaTransport"], 5);
  EXPECT_EQ(announcements[0]["id"], "J1");

  auto hydrates = farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "hydrate");
  ASSERT_EQ(hydrates.size(), 3u);
  for (const auto& hydrate : hydrates) {
    EXPECT_EQ(hydrate["transferId"], "transfer-1");
    EXPECT_EQ(hydrate["cid"], "C1");
    EXPECT_EQ(hydrate["kxd"], "kxd-user");
    EXPECT_EQ(hydrate["direction"], 1);
    EXPECT_EQ(hydrate["hash"].get<std::string>().size(), 40u);
  }
  EXPECT_EQ(uploadedPaths(), (std::vector<std::string>{"/farm/proj/scenes/needed.ma", "/farm/proj/tex/wood.png"}));
  auto ingests = farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "ingest");
  EXPECT_EQ(ingests.size(), 2u);
  EXPECT_TRUE(farm_->requestsFor("ingest", "/farm/proj/scenes/held.ma").empty());
  EXPECT_EQ(heldOpens.take(), 1) << "hashed once, never sent";
  EXPECT_EQ(neededOpens.take(), 2) << "hashed once, sent once";

  // Closing and log come last, in that order.
  auto messages = server_->messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_NE(messages[messages.size() - 2].payload.find("projectUploadDone"), std::string::npos);
  EXPECT_NE(messages.back().payload.find("transferLog"), std::string::npos);
  std::string log = clientLog();
  // The log counts the held file among the uploaded ones: 3 files and 30 bytes, though just 2
  // files and 18 bytes were really sent.
  for (const char* line : {"SUMMARY", "--------------------------------", "Server path        : /farm/proj",
                           "Threads used       : 5", "Files in synclist  : 4", "Using CAS          : Yes",
                           "File uploaded      : 3", "Bytes uploaded     : 30 (30 Bytes)"})
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;

  // The same project again: every hash comes from the database and the
  // farm now holds everything.
  hlvLogLines again;
  hlvJson second = request(list);
  EXPECT_EQ(zqvCloudUdmSyncQuicUploadRun(client_.get(), second, nullptr, nullptr, &again), 3u);
  EXPECT_EQ(heldOpens.take(), 0);
  EXPECT_EQ(neededOpens.take(), 0);
  // The server's records cover both runs, so 2 means that the second one sent nothing.
  EXPECT_EQ(server_->uploads().size(), 2u);
}

TEST_F(CasQuicUploadTest, AFileChangedSinceTheLastRunIsHashedAgain) {
  // The second run reads the stored hashes in one go: a row that no longer
  // matches the file must not lend it its old hash.
  struct Case {
    const char* name;
    std::string before, after;
    bool sameSize;
  } cases[] = {{"longer.ma", "first", "first and more", false}, {"same.ma", "aaaa", "bbbb", true}};
  // The first case goes from 5 to 14 bytes, so the size alone gives the change away. The second
  // stays at 4 bytes and could be rewritten within the same second, so its modification time is
  // moved by hand.
  for (const Case& c : cases) {
    std::string path = file(c.name, c.before);
    hlvJson first = request(path + ",s\n");
    ASSERT_EQ(run(first), 1u) << c.name;
    ASSERT_TRUE(writeTestFile(path, c.after));
    if (c.sameSize) {
      // The same size a minute later: only the modification time tells.
      struct timeval later[2] = {{time(nullptr) + 60, 0}, {time(nullptr) + 60, 0}};
      ASSERT_EQ(utimes(path.c_str(), later), 0);
    }
    hlvJson second = request(path + ",s\n");
    EXPECT_EQ(run(second), 1u) << c.name;
    auto hydrates = farm_->requestsFor("hydrate", std::string("/farm/proj/s/") + c.name);
    // One from each run, in order: the first must carry the hash of the old text and the second
    // that of the new.
    ASSERT_EQ(hydrates.size(), 2u) << c.name;
    EXPECT_EQ(hydrates[0]["hash"], sha1Of(c.before)) << c.name;
    EXPECT_EQ(hydrates[1]["hash"], sha1Of(c.after)) << c.name;
    EXPECT_EQ(farm_->requestsFor("ingest", std::string("/farm/proj/s/") + c.name).size(), 2u) << c.name;
  }
}

TEST_F(CasQuicUploadTest, WithoutCasEveryFileIsUploadedWithoutHydrateOrIngest) {
  std::string a = file("a.txt", "aaa");
  std::string b = file("b.txt", "bbbb");
  // The farm already has this content, yet the file must be sent all the same, since with
  // casEnable 0 the farm is not asked.
  farm_->holdContent(sha1Of("aaa"));
  hlvJson object = request(a + ",\n" + b + ",\n", 0);
  EXPECT_EQ(run(object), 2u);
  EXPECT_EQ(uploadedPaths(), (std::vector<std::string>{"/farm/proj//a.txt", "/farm/proj//b.txt"}))
      << "an empty relative folder gives two slashes";
  EXPECT_TRUE(farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "hydrate").empty());
  EXPECT_TRUE(farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "ingest").empty());
  EXPECT_NE(clientLog().find("Using CAS          : No"), std::string::npos);
}

TEST_F(CasQuicUploadTest, AListOfOnlyCommentsSendsOnlyTheLog) {
  hlvJson object = request("# nothing\n\n   \n#more\n");
  EXPECT_EQ(run(object), 0u);
  auto messages = server_->messages();
  size_t json = 0;
  // Counts by operation, so messages of other kinds do not matter. The single JSON request is the
  // log: an empty list is neither announced nor closed.
  for (const auto& message : messages) json += message.operation == HLV_MSQUIC_OP_GET_JSON;
  EXPECT_EQ(json, 1u);
  EXPECT_NE(clientLog().find("Files in synclist  : 0"), std::string::npos);
}

TEST_F(CasQuicUploadTest, ACancelEmptiesTheQueueAndMarksTheRequest) {
  std::string list;
  // There are 30 files, more than the 20 requests allowed below, so the bound can hold only if the
  // cancel keeps the workers from going through the whole list.
  for (int i = 0; i < 30; ++i) {
    std::string name = "f" + std::to_string(i) + ".bin";
    list += file(name, "content " + std::to_string(i)) + ",c\n";
    farm_->answerHydrate("/farm/proj/c/" + name, QuicCasFarm::Hydrate::Cancel);
  }
  hlvJson object = request(list);
  EXPECT_EQ(run(object), 0u);
  EXPECT_EQ(object.value("cancelTransfer", false), true);
  auto hydrates = farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "hydrate");
  // At most one entry per worker was in hand when the queue emptied, and
  // only those are asked about again in the retry rounds.
  EXPECT_LE(hydrates.size(), 5u * 4u);
  EXPECT_TRUE(server_->uploads().empty());
  // A canceled transfer is still closed, once.
  EXPECT_EQ(farm_->requests(TARVELON_MSG_TYPE_QUIC_OPERATION, "projectUploadDone").size(), 1u);
}

TEST_F(CasQuicUploadTest, AFileThatAlwaysFailsIsTriedInFourPassesWithGrowingPauses) {
  // 250 s steps under the tests' time scale: 250, 500 and 750 ms.
  override(HLV_SETTING_SYNC_CAS_RETRY_STEP_MS, "250000");
  std::string big = file("big.bin", std::string(4 << 20, 'b'));
  std::string fine = file("fine.txt", "fine");
  server_->refuseUploadsTo("/farm/proj/r/big.bin");
  hlvJson object = request(big + ",r\n" + fine + ",r\n");
  zqvCloudCasUploadCounts counts;
  EXPECT_EQ(run(object, &counts), 1u);
  EXPECT_EQ(counts.usableEntries, 2u) << "the failure is visible to the caller";
  std::vector<uint64_t> tries = farm_->arrivalMs("hydrate", "/farm/proj/r/big.bin");
  ASSERT_EQ(tries.size(), 4u);
  for (size_t round = 1; round < tries.size(); ++round)
    EXPECT_GE(tries[round] - tries[round - 1], 250u * round) << "before retry round " << round;
  EXPECT_TRUE(farm_->requestsFor("ingest", "/farm/proj/r/big.bin").empty());
  // A file that went through is not taken up again in the retry rounds.
  EXPECT_EQ(farm_->requestsFor("hydrate", "/farm/proj/r/fine.txt").size(), 1u);
  EXPECT_NE(clientLog().find("Bytes uploaded     : 4 (4 Bytes)"), std::string::npos) << clientLog();
}

TEST_F(CasQuicUploadTest, RepliesOfTheWrongKindFailTheirStepOnly) {
  std::string a = file("odd.txt", "odd");
  struct Case {
    const char* name;
    QuicCasFarm::Hydrate how;
  } cases[] = {{"no status", QuicCasFarm::Hydrate::NoStatus},
               {"status not boolean", QuicCasFarm::Hydrate::StatusNotBoolean},
               {"not JSON", QuicCasFarm::Hydrate::NotJson}};
  // One millisecond keeps the retry pauses negligible; this test counts the tries and not the
  // time.
  override(HLV_SETTING_SYNC_CAS_RETRY_STEP_MS, "1");
  size_t before = 0;
  for (const Case& c : cases) {
    farm_->answerHydrate("/farm/proj/w/odd.txt", c.how);
    hlvJson object = request(a + ",w\n");
    zqvCloudCasUploadCounts counts;
    EXPECT_EQ(run(object, &counts), 0u) << c.name;
    EXPECT_EQ(counts.usableEntries, 1u) << c.name;
    // The farm's records grow over all cases, so the tries of one case are the difference: the
    // totals run 4, 8, 12.
    size_t hydrates = farm_->requestsFor("hydrate", "/farm/proj/w/odd.txt").size();
    EXPECT_EQ(hydrates - before, 4u) << c.name << ": retried like any failure";
    before = hydrates;
  }
  EXPECT_TRUE(server_->uploads().empty());

  size_t closed = farm_->requests(TARVELON_MSG_TYPE_QUIC_OPERATION, "projectUploadDone").size();
  // A transferId of the wrong type, a reply that is not JSON and one without the member each leave
  // the run without a transfer. It then asks about no file and closes nothing, but still sends its
  // log.
  for (const char* reply : {R"({"transferId":7})", "not json", "{}"}) {
    farm_->setAnnouncementReply(reply);
    hlvJson object = request(a + ",w\n");
    EXPECT_EQ(run(object), 0u) << reply;
  }
  EXPECT_EQ(farm_->requestsFor("hydrate", "/farm/proj/w/odd.txt").size(), before) << "no file without a transfer";
  EXPECT_EQ(farm_->requests(TARVELON_MSG_TYPE_QUIC_OPERATION, "projectUploadDone").size(), closed);
  // Six runs in this test, three with odd hydrate replies and three with odd announcements, each
  // with one log.
  EXPECT_EQ(farm_->requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, "transferLog").size(), 6u);
}

// Compares a hand-written JSON text with the library's dump of an equal object. The order of the
// members, the escapes and the form of the numbers must all agree, so a member added to one side
// has to be added to the other.
TEST(CasHydrateTextTest, IsByteForByteTheDumpOfTheSameObject) {
  // Each case changes the members whose writing has a choice to make:
  // escapes, text beyond ASCII, the forms of a double, the widest numbers.
  struct Case {
    const char* name;
    std::string path, eta;
    double bitRate;
    uint64_t numbers;
    int64_t fileSize;
  } cases[] = {
      {"plain", "/farm/proj/shot57/frame.573.exr", "3 sec", 398034190.5, 57311, 4096},
      {"quote, backslash, control, DEL", "/a \"b\"\\c\n\t\x01\x1f\x7f", "-", 0.0, 0, 0},
      {"beyond ASCII", "/farm/caf\xc3\xa9/\xf0\x9f\x8e\xa5.exr", "Complete", 0.1, 1, -1},
      {"widest", "/x", "1.5 hr", 1e300, UINT64_MAX, INT64_MAX},
      {"whole double", "/y", "2.0 min", 64.0, 10, 10},
  };
  const std::string hash(40, 'f');
  for (const Case& c : cases) {
    zqvCloudCasHydrateFields fields;
    fields.operation = "hydrate";
    fields.qid = "Q1";
    fields.cid = "C\"1";
    fields.kxd = "";
    fields.id = "J1";
    fields.hash = hash;
    fields.path = c.path;
    fields.transferId = "transfer-1";
    fields.eta = c.eta;
    fields.numFilesUploaded = c.numbers;
    fields.numBytesUploaded = c.numbers;
    fields.totalBytes = c.numbers;
    // Keeps the percentage between 0 and 100 whatever the counter holds: 57311 gives 44.
    fields.pctComplete = c.numbers % 101;
    fields.bitRate = c.bitRate;
    fields.fileSize = c.fileSize;
    hlvJson object = {{"operation", "hydrate"},
                      {"direction", 1},
                      {"qid", "Q1"},
                      {"cid", "C\"1"},
                      {"kxd", ""},
                      {"id", "J1"},
                      {"hash", hash},
                      {"path", c.path},
                      {"transferId", "transfer-1"},
                      {"numFilesUploaded", c.numbers},
                      {"numBytesUploaded", c.numbers},
                      {"totalBytes", c.numbers},
                      {"pctComplete", c.numbers % 101},
                      {"ETA", c.eta},
                      {"bitRate", c.bitRate},
                      {"fileSize", c.fileSize}};
    EXPECT_EQ(zqvCloudCasHydrateText(fields), object.dump(-1, ' ', false, hlvJson::error_handler_t::strict))
        << c.name;
  }
  zqvCloudCasHydrateFields broken;
  // The byte 0xff cannot occur in UTF-8. The strict handler makes the library's dump throw on it,
  // so the writer must throw too instead of producing text.
  broken.path = "/not\xff" "utf8";
  EXPECT_ANY_THROW(zqvCloudCasHydrateText(broken)) << "refused as the library's dump refuses it";
}

TEST(CasHydrateTextTest, TransferLogIsByteForByteTheDumpOfTheSameObject) {
  // The log's lines are joined by line feeds; a line may carry any text a
  // path holds.
  const char* logs[] = {"",
                        "[2026-01-01 10:00:00] [Info] File already uploaded: /p/a.exr Size: 4096\n"
                        "[2026-01-01 10:00:00] [Info] Uploaded file: /p/b.exr Size: 1",
                        "trailing line feed\n\n",
                        "quote \" backslash \\ tab \t control \x01 DEL \x7f",
                        "caf\xc3\xa9 \xf0\x9f\x8e\xa5\nnext"};
  for (const char* log : logs) {
    hlvJson object = {{"operation", "transferLog"}, {"cid", "C\"1"}, {"qid", "Q1"}, {"clientLog", log}};
    EXPECT_EQ(zqvCloudCasTransferLogText("C\"1", "Q1", log),
              object.dump(-1, ' ', false, hlvJson::error_handler_t::strict))
        << log;
  }
  // The bad byte stands in the second line, so checking the first line alone would not be enough.
  EXPECT_ANY_THROW(zqvCloudCasTransferLogText("C1", "Q1", "line\nnot\xff utf8"))
      << "refused as the library's dump refuses it";
}

TEST(CasListTest, EveryFileOfALargeFolderKeepsItsOwnSize) {
  // The sizes are read on several threads: every file must get its own,
  // at the shares' edges too, and the list's order stays the walk's.
  TempDir folder;
  constexpr int kFiles = 5000;
  uint64_t expectedTotal = 0;
  for (int i = 0; i < kFiles; ++i) {
    // Sizes run from 0 to 96 and start over, so neighbours differ and a size given to the wrong
    // file is noticed. Empty files are among them and must come out as 0, not as
    // ZQV_CLOUD_SYNC_NO_SIZE.
    std::string bytes(static_cast<size_t>(i % 97), 'x');
    ASSERT_TRUE(writeTestFile(folder.file("f" + std::to_string(i)), bytes));
    expectedTotal += bytes.size();
  }
  zqvCloudSyncUploadQueue queue;
  // Starts above zero to show that the reader adds to the total and does not overwrite it.
  uint64_t total = 7;
  zqvCloudSyncListRead(folder.path() + ",r\n" + folder.file("missing") + ",r\n", queue, total);
  EXPECT_EQ(total, 7 + expectedTotal);
  // itemsLocked() is used with the queue's mutex held by the caller.
  std::lock_guard<std::mutex> lock(queue.mutex());
  ASSERT_EQ(queue.itemsLocked().size(), static_cast<size_t>(kFiles) + 1);
  std::string path, relative;
  for (const zqvCloudSyncListEntry& entry : queue.itemsLocked()) {
    ASSERT_TRUE(zqvCloudSyncEntrySplit(entry.line, path, relative));
    EXPECT_EQ(relative, "r");
    if (path == folder.file("missing")) {
      EXPECT_EQ(entry.size, ZQV_CLOUD_SYNC_NO_SIZE);
      continue;
    }
    // Skips the slash and the letter f, so a path ending in /f123 gives 123, whose expected size
    // is 123 % 97 = 26.
    int index = std::stoi(path.substr(path.rfind('/') + 2));
    EXPECT_EQ(entry.size, static_cast<uint64_t>(index % 97)) << path;
  }
  EXPECT_EQ(queue.itemsLocked().back().size, ZQV_CLOUD_SYNC_NO_SIZE) << "the missing file's line comes last";
}

TEST(CasListTest, ManyLinesKeepTheListsOrder) {
  // The lines are walked on several threads: their entries still come line
  // by line as the list has them: folders, single files and lines that
  // name nothing mixed.
  TempDir root;
  std::string list;
  std::vector<std::string> expectedRelatives;
  for (int line = 0; line < 40; ++line) {
    std::string relative = "r" + std::to_string(line);
    // Every fifth line, from 4 to 39, names a single file of one byte: 8 lines. The other 32 name
    // folders.
    if (line % 5 == 4) {
      ASSERT_TRUE(writeTestFile(root.file(relative + ".txt"), "x"));
      list += root.file(relative + ".txt") + "," + relative + "\n";
      expectedRelatives.push_back(relative);
      continue;
    }
    if (line % 7 == 0) {
      list += root.file("nothing-" + relative) + "," + relative + "\n";
      expectedRelatives.push_back(relative);
    }
    std::filesystem::create_directories(root.file(relative + "/deeper"));
    for (const char* name : {"a", "b", "deeper/c"}) {
      ASSERT_TRUE(writeTestFile(root.file(relative + "/" + name), "yy"));
      // The file below "deeper" is expected with the line's own relative folder as well. The three
      // entries of a folder thus look alike here, and the check concerns the order of the lines,
      // not that of the files within one.
      expectedRelatives.push_back(relative);
    }
    list += root.file(relative) + "," + relative + "\n";
  }
  zqvCloudSyncUploadQueue queue;
  uint64_t total = 0;
  zqvCloudSyncListRead(list, queue, total);
  std::vector<std::string> relatives;
  {
    std::lock_guard<std::mutex> lock(queue.mutex());
    std::string path, relative;
    for (const zqvCloudSyncListEntry& entry : queue.itemsLocked()) {
      ASSERT_TRUE(zqvCloudSyncEntrySplit(entry.line, path, relative));
      relatives.push_back(relative);
    }
  }
  // Compares 8 + 32 * 3 + 5 = 109 entries in sequence, so a line's share that lands out of place
  // fails the test even when nothing is lost.
  EXPECT_EQ(relatives, expectedRelatives);
  EXPECT_EQ(total, 32u * 3 * 2 + 8) << "32 folders of three 2-byte files, 8 files of one byte";
}

}  // namespace
