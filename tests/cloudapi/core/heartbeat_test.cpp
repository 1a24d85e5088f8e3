// The heartbeat thread against the test farm: registration, what each beat
// sends and counts, the answer's flags (reconnect, disconnect, end of the
// process), and the staleness of silent sessions. The thread is the one
// zqvCloudInit started; its sessions outlive single tests, so the suite keeps
// one farm for all of them and gives each test a KXD name of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <strings.h>
#include <mutex>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/heartbeat.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/message_server.h"
#include "testfarm/service/service.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace {

// What the callbacks saw: their names in order, and for each the number of
// heartbeats the farm had received from the watched session by then. Lives
// as long as the process: the heartbeat thread may call in at any time.
struct Calls {
  std::mutex mutex;
  std::vector<std::string> names;
  std::vector<uint32_t> beatsAtCall;
  std::string watched;
  TestFarmService* service = nullptr;
};
Calls& calls() {
  static Calls* c = new Calls;
  return *c;
}

uint32_t beatsOf(TestFarmService* service, const std::string& kxd) {
  return service ? service->with([&](TestFarmServiceState& s) { return s.heartbeats[kxd]; }) : 0;
}

void record(const char* name) {
  Calls& c = calls();
  std::lock_guard<std::mutex> lock(c.mutex);
  c.names.push_back(name);
  c.beatsAtCall.push_back(beatsOf(c.service, c.watched));
}
void onReconnect(void*) { record("reconnect"); }
void onDisconnect(void*) { record("disconnect"); }

std::vector<std::string> callNames() {
  std::lock_guard<std::mutex> lock(calls().mutex);
  return calls().names;
}

class Heartbeat : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ++run_;
    farm_ = new TestFarmTlsServer;
    service_ = new TestFarmService(*farm_);
    // Tests make sessions stale by writing old times; live ones never are.
    hlvSettingOverride(HLV_SETTING_CLOUDAPI_HEARTBEAT_STALE_SECONDS, "100000");
  }
  static void TearDownTestSuite() {
    // The sessions stay registered for the life of the process: park them
    // on port 0 so that they knock on no later test's farm.
    HLV_LIST* list = zqvCloudHeartbeatList();
    hlvListLockAlways(list);
    HLV_LIST_POS cursor = nullptr;
    while (void* r = hlvListNext(list, &cursor)) hlvContainerSet(static_cast<HLV_CONTAINER*>(r), ZQV_HEARTBEAT_PORT, 0u);
    hlvListUnlock(list);
    hlvSettingOverride(HLV_SETTING_CLOUDAPI_HEARTBEAT_STALE_SECONDS, nullptr);
    delete farm_;
    delete service_;
  }
  void SetUp() override {
    ASSERT_TRUE(farm_->running());
    farm_->trustForClient();
    std::lock_guard<std::mutex> lock(calls().mutex);
    calls().names.clear();
    calls().beatsAtCall.clear();
    calls().watched.clear();
    calls().service = service_;
  }
  void TearDown() override {
    zqvCloudSetReconnectCallback(nullptr, nullptr);
    zqvCloudSetDisconnectCallback(nullptr, nullptr);
    hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
  }
  void add(const std::string& kxd) {
    zqvCloudAddHeartbeat(farm_->host(), farm_->port(), ("cid-" + kxd).c_str(), kxd.c_str(), ("lid-" + kxd).c_str());
  }
  static uint32_t beats(const std::string& kxd) { return beatsOf(service_, kxd); }
  template <typename Fn>
  static void script(Fn&& fn) {
    service_->with([&](TestFarmServiceState& s) {
      fn(s);
      return 0;
    });
  }
  // The list's record of the KXD name (it stays the list's), or null.
  static HLV_CONTAINER* registration(const std::string& kxd) {
    return hlvContainerListFindStr(zqvCloudHeartbeatList(), ZQV_HEARTBEAT_KXD, kxd.c_str(), 0);
  }
  static uint32_t slot(const std::string& kxd, HLV_CONTAINER_OID oid) {
    return hlvContainerInternalGetUint(registration(kxd), oid);
  }
  // The KXD name of this run of the suite: registrations outlive a run, so
  // a repeated run (--gtest_repeat) registers names of its own.
  static std::string kxdOf(const std::string& base) {
    return run_ == 1 ? base : base + "-run" + std::to_string(run_);
  }
  static TestFarmTlsServer* farm_;
  static TestFarmService* service_;
  static int run_;
};

int Heartbeat::run_ = 0;
TestFarmTlsServer* Heartbeat::farm_ = nullptr;
TestFarmService* Heartbeat::service_ = nullptr;

TEST_F(Heartbeat, OneRegistrationPerKxdNameTheFirstOneKept) {
  uint32_t before = hlvTimeSeconds();
  add(kxdOf("HB-Once"));
  zqvCloudAddHeartbeat("elsewhere.invalid", 1, "cid-other", kxdOf("hb-once").c_str(), "lid-other");
  for (const char* missing : {"host", "cid", "kxd", "lid"}) {
    auto pick = [&](const char* name, const char* value) { return std::string(missing) == name ? nullptr : value; };
    zqvCloudAddHeartbeat(pick("host", "h"), 1, pick("cid", "c"), pick("kxd", kxdOf("HB-Null").c_str()), pick("lid", "l"));
  }
  EXPECT_EQ(nullptr, registration(kxdOf("HB-Null"))) << "a null argument registers nothing";

  size_t same = 0;
  HLV_LIST* list = zqvCloudHeartbeatList();
  hlvListLockAlways(list);
  HLV_LIST_POS cursor = nullptr;
  while (void* r = hlvListNext(list, &cursor))
    same += strcasecmp(hlvContainerInternalGetStr(static_cast<HLV_CONTAINER*>(r), ZQV_HEARTBEAT_KXD), kxdOf("hb-once").c_str()) == 0;
  hlvListUnlock(list);
  EXPECT_EQ(1u, same);
  HLV_CONTAINER* r = registration(kxdOf("HB-Once"));
  ASSERT_NE(nullptr, r);
  EXPECT_STREQ(farm_->host(), hlvContainerInternalGetStr(r, ZQV_HEARTBEAT_HOST));
  EXPECT_EQ(farm_->port(), hlvContainerInternalGetUint(r, ZQV_HEARTBEAT_PORT));
  EXPECT_STREQ(("cid-" + kxdOf("HB-Once")).c_str(), hlvContainerInternalGetStr(r, ZQV_HEARTBEAT_CID));
  EXPECT_STREQ(("lid-" + kxdOf("HB-Once")).c_str(), hlvContainerInternalGetStr(r, ZQV_HEARTBEAT_LID));
  EXPECT_GE(hlvContainerInternalGetUint(r, ZQV_HEARTBEAT_LAST), before) << "registered now";
}

TEST_F(Heartbeat, EachBeatSendsTheRecordAndCountsSuccesses) {
  add(kxdOf("HB-Count"));
  ASSERT_TRUE(waitUntil([&] { return beats(kxdOf("HB-Count")) >= 2 && slot(kxdOf("HB-Count"), ZQV_HEARTBEAT_COUNT) >= 2; }));
  auto lastSent = [&]() {
    std::vector<TestFarmRequest> all = farm_->received();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
      if (it->header.type != TARVELON_MSG_TYPE_CLOUD_HEARTBEAT) continue;
      HLV_CONTAINER* sent = it->container();
      if (sent && std::string(hlvContainerInternalGetStr(sent, ZQV_HEARTBEAT_KXD)) == kxdOf("HB-Count")) return sent;
      if (sent) hlvContainerFree(sent);
    }
    return static_cast<HLV_CONTAINER*>(nullptr);
  };
  HLV_CONTAINER* sent = lastSent();
  ASSERT_NE(nullptr, sent);
  EXPECT_STREQ(("cid-" + kxdOf("HB-Count")).c_str(), hlvContainerInternalGetStr(sent, ZQV_HEARTBEAT_CID));
  EXPECT_STREQ(("lid-" + kxdOf("HB-Count")).c_str(), hlvContainerInternalGetStr(sent, ZQV_HEARTBEAT_LID));
  EXPECT_GE(hlvContainerInternalGetUint(sent, ZQV_HEARTBEAT_COUNT), 1u) << "the count so far travels along";
  EXPECT_FALSE(hlvContainerIsSet(sent, ZQV_HEARTBEAT_RESET)) << "no reconnect callback: never written";
  hlvContainerFree(sent);

  zqvCloudSetReconnectCallback(onReconnect, nullptr);
  uint32_t now = beats(kxdOf("HB-Count"));
  ASSERT_TRUE(waitUntil([&] { return beats(kxdOf("HB-Count")) >= now + 2; }));
  sent = lastSent();
  ASSERT_NE(nullptr, sent);
  EXPECT_TRUE(hlvContainerIsSet(sent, ZQV_HEARTBEAT_RESET));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(sent, ZQV_HEARTBEAT_RESET));
  hlvContainerFree(sent);
  EXPECT_TRUE(callNames().empty()) << "a live session asks for nothing";
}

TEST_F(Heartbeat, AnswerFlagsCallReconnectThenDisconnect) {
  zqvCloudSetReconnectCallback(onReconnect, nullptr);
  zqvCloudSetDisconnectCallback(onDisconnect, nullptr);
  script([](TestFarmServiceState& s) { s.heartbeatFlags[kxdOf("HB-Flags")] = ZQV_HEARTBEAT_RECONNECT | ZQV_HEARTBEAT_DISCONNECT; });
  add(kxdOf("HB-Flags"));
  ASSERT_TRUE(waitUntil([] { return callNames().size() >= 2; }));
  script([](TestFarmServiceState& s) { s.heartbeatFlags[kxdOf("HB-Flags")] = 0; });
  std::vector<std::string> names = callNames();
  EXPECT_EQ("reconnect", names[0]);
  EXPECT_EQ("disconnect", names[1]);
}

TEST_F(Heartbeat, EndFlagExitsWithZeroAfterTheOtherActions) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        zqvCloudSetReconnectCallback([](void*) { std::fputs("reconnect;", stderr); }, nullptr);
        zqvCloudSetDisconnectCallback([](void*) { std::fputs("disconnect;", stderr); }, nullptr);
        script([](TestFarmServiceState& s) { s.heartbeatFlags[kxdOf("HB-End")] = 7; });
        add(kxdOf("HB-End"));
        waitUntil([] { return false; });
        std::fputs("still running", stderr);
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "reconnect;disconnect;");
}

TEST_F(Heartbeat, SilentSessionAsksForReconnectionOncePerPass) {
  add(kxdOf("HB-Silent"));
  ASSERT_TRUE(waitUntil([] { return slot(kxdOf("HB-Silent"), ZQV_HEARTBEAT_COUNT) >= 1; }));
  script([](TestFarmServiceState& s) { s.heartbeatSilent.insert(kxdOf("HB-Silent")); });
  uint32_t silentFrom = beats(kxdOf("HB-Silent")) + 1;
  ASSERT_TRUE(waitUntil([&] { return beats(kxdOf("HB-Silent")) > silentFrom; })) << "a beat that found the farm silent";
  {
    std::lock_guard<std::mutex> lock(calls().mutex);
    calls().watched = kxdOf("HB-Silent");
  }
  zqvCloudSetReconnectCallback(onReconnect, nullptr);
  // Its last success, as if it were more than the limit ago.
  hlvContainerSet(registration(kxdOf("HB-Silent")), ZQV_HEARTBEAT_LAST, hlvTimeSeconds() - 100001);
  ASSERT_TRUE(waitUntil([] { return callNames().size() >= 3; }));
  zqvCloudSetReconnectCallback(nullptr, nullptr);
  {
    std::lock_guard<std::mutex> lock(calls().mutex);
    for (size_t i = 1; i < calls().beatsAtCall.size(); ++i)
      EXPECT_LT(calls().beatsAtCall[i - 1], calls().beatsAtCall[i]) << "one call per pass, call " << i;
  }
  // Answered again, it is live again.
  uint32_t count = slot(kxdOf("HB-Silent"), ZQV_HEARTBEAT_COUNT);
  script([](TestFarmServiceState& s) { s.heartbeatSilent.erase(kxdOf("HB-Silent")); });
  EXPECT_TRUE(waitUntil([&] { return slot(kxdOf("HB-Silent"), ZQV_HEARTBEAT_COUNT) > count; }));
  EXPECT_GE(slot(kxdOf("HB-Silent"), ZQV_HEARTBEAT_LAST) + 5, hlvTimeSeconds());
}

TEST_F(Heartbeat, SessionThatNeverSucceededNeverAsksForReconnection) {
  // Below the ephemeral range: no other test's farm takes it meanwhile.
  const uint32_t deadPort = testUnusedLoopbackPort();
  zqvCloudAddHeartbeat(farm_->host(), deadPort, "cid-never", kxdOf("HB-Never").c_str(), "lid-never");
  hlvContainerSet(registration(kxdOf("HB-Never")), ZQV_HEARTBEAT_LAST, hlvTimeSeconds() - 100001);
  zqvCloudSetReconnectCallback(onReconnect, nullptr);
  add(kxdOf("HB-Pace"));  // a live session to count passes by
  ASSERT_TRUE(waitUntil([] { return beats(kxdOf("HB-Pace")) >= 4; }));
  EXPECT_TRUE(callNames().empty());
  EXPECT_EQ(0u, slot(kxdOf("HB-Never"), ZQV_HEARTBEAT_COUNT));
}

}  // namespace
