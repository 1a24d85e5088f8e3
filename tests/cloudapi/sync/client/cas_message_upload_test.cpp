/*
 * Uploads the files of a sync list through the message client to a TLS test farm and checks which
 * requests and bytes arrive. Each usable file is asked about with a hydrate request carrying its
 * hash; content the farm lacks is then sent and confirmed with an ingest request. The fixture's
 * receiver answers these on the farm's side and stores what it gets, so tests set its answers
 * first, call run() and then read its records.
 */
#include <atomic>
#include <string>

#include "cloudapi/sync/client/cas_upload.h"
#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/util/text/keyed_log.h"
#include "testfarm/message_server.h"
#include "testfarm/sync/cas_receiver.h"
#include "tests/cloudapi/sync/client/sync_fixture.h"

namespace {

class CasMessageUploadTest : public SyncClientTest {
 protected:
  void SetUp() override {
    SyncClientTest::SetUp();
    farm_.trustForClient();
  }
  std::string file(const std::string& name, const std::string& bytes) {
    std::string path = files_.file(name);
    EXPECT_TRUE(writeTestFile(path, bytes));
    return path;
  }
  uint64_t run(const std::string& list, zqvCloudCasUploadCounts* counts = nullptr) {
    return zqvCloudUdmSyncCasUpload(farm_.host(), farm_.port(), "C1", list.c_str(), "/farm/p", onProgress, &calls_,
                                    &lines_, counts);
  }
  // Counts calls and ignores the amounts. The counter is atomic so that calls from several threads
  // are not lost.
  static void onProgress(uint64_t, uint64_t, void* user) { *static_cast<std::atomic<int>*>(user) += 1; }

  TestFarmTlsServer farm_;
  TempDir received_;
  // Built from farm_ and received_, so it has to stay declared after both.
  TestFarmCasReceiver cas_{farm_, received_.path()};
  hlvLogLines lines_;
  std::atomic<int> calls_{0};
};

TEST_F(CasMessageUploadTest, OnlyContentTheFarmLacksTravelsAndIsIngested) {
  std::string held = file("held.ma", "held bytes");
  std::string needed = file("needed.ma", "needed bytes");
  cas_.holdContent(sha1Of("held bytes"));
  OpenCounter heldOpens(held);
  zqvCloudCasUploadCounts counts;
  EXPECT_EQ(run("#c\n" + held + ",s\n" + needed + ",s\n" + files_.file("gone") + ",s\n", &counts), 2u);
  EXPECT_EQ(counts.usableEntries, 2u);
  // "held bytes" is 10 bytes and "needed bytes" 12. The held file counts as done although it never
  // travels; the missing one counts nowhere.
  EXPECT_EQ(counts.bytesDone, 10u + 12u);
  auto hydrates = cas_.requests("hydrate");
  ASSERT_EQ(hydrates.size(), 2u);
  for (const auto& hydrate : hydrates) {
    EXPECT_EQ(hydrate["cid"], "C1");
    EXPECT_EQ(hydrate.size(), 4u) << hydrate.dump();
  }
  auto ingests = cas_.requests("ingest");
  ASSERT_EQ(ingests.size(), 1u);
  EXPECT_EQ(ingests[0]["path"], "/farm/p/s/needed.ma");
  EXPECT_EQ(ingests[0]["hash"], sha1Of("needed bytes"));
  EXPECT_EQ(readTestFile(received_.file("farm/p/s/needed.ma")), "needed bytes");
  EXPECT_EQ(cas_.uploads().announcements.load(), 1u) << "the held file was not sent";
  // The single open is the one for hashing.
  EXPECT_EQ(heldOpens.take(), 1);
  EXPECT_EQ(calls_.load(), 2);
}

TEST_F(CasMessageUploadTest, RepliesWithoutAUsableStatusCountNothingButReportProgress) {
  std::string odd = file("odd.ma", "odd bytes");
  struct Case {
    const char* name;
    TestFarmCasReceiver::Hydrate how;
  } cases[] = {{"no status", TestFarmCasReceiver::Hydrate::NoStatus},
               {"status not boolean", TestFarmCasReceiver::Hydrate::StatusNotBoolean},
               {"not JSON", TestFarmCasReceiver::Hydrate::NotJson}};
  for (const Case& c : cases) {
    cas_.answerHydrate("/farm/p/o/odd.ma", c.how);
    // Cleared for each case, so every bad reply must yield its own single progress call.
    calls_ = 0;
    EXPECT_EQ(run(odd + ",o\n"), 0u) << c.name;
    EXPECT_EQ(calls_.load(), 1) << c.name;
  }
  EXPECT_TRUE(cas_.requests("ingest").empty());
  EXPECT_EQ(cas_.uploads().announcements.load(), 0u);
}

}  // namespace
