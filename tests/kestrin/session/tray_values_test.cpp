// A tray client against the signed-in window: every request it sends comes
// back filled with the session's server, identity, limits, credits and
// choices; signed out it comes back refused, naming no server.
#include <cstring>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/local_request_hooks.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/tray/tray_client.h"
#include "kestrin/shell/tray/tray_server.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_records.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/qt_wait.h"

namespace {

constexpr uint32_t kNop = 1, kNoConnection = 3;
constexpr uint32_t kSignInFlags = 0x40 | SESSION_FLAG_HAS_CERTIFY_CODE;  // customer submit, certify code

struct Field {
  HLV_CONTAINER_OID oid;
  const char* expected;
};
// What the sign-in answer and the poll below hand out through the request.
const Field kTexts[] = {
    {CLOUD_MESSAGE_RENDER_FARM_NAME, "Loop Farm"},
    {CLOUD_MESSAGE_RENDER_FARM_ID, "farm-loop"},
    {CLOUD_MESSAGE_USERNAME, "tray-artist"},
    {CLOUD_MESSAGE_LEASE_NAME, "Tray nights"},
    {CLOUD_MESSAGE_APPLICATION_PROFILES, "Maya:Maya"},
    {CLOUD_MESSAGE_BRIDGE_PROFILES, "bridge-a"},
    {CLOUD_MESSAGE_RENDER_POOLS, "pool-a,pool-b"},
    {CLOUD_MESSAGE_STUDIO_PREFIX, "SP"},
    {CLOUD_MESSAGE_USER_PREFIX, "UP"},
    {CLOUD_MESSAGE_USER_PREFIX_PATH, "/prefix/up"},
    {CLOUD_MESSAGE_QUIC_SESSION_TOKEN, "token-7"},
    {CLOUD_MESSAGE_IN_APP_PLUGIN_INSTALLED, ""},
    {CLOUD_MESSAGE_IN_APP_PLUGIN_UPDATES, "None"},
    {CLOUD_MESSAGE_STUDIO_CERTIFY_CODE, "CERT-1"},
    {CLOUD_MESSAGE_DELIVERY_METHODS, "job,ftpUpload,emailNotify"},
    {CLOUD_MESSAGE_CID, "STUDIO-1"},
    {CLOUD_MESSAGE_LID, "lease-tray"},
    {CLOUD_MESSAGE_KXD, "TRAY-ARTIST"},
};

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) { return hlvContainerGetText(c, oid); }
uint32_t number(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(c, oid); }

void fillSignIn(HLV_CONTAINER* answer) {
  const std::pair<HLV_CONTAINER_OID, const char*> texts[] = {
      {ZQV_LOGIN_ANSWER_FARM_NAME, "Loop Farm"}, {0x70014, "farm-loop"},  {0x70002, "SP"},
      {0x70009, "UP"},                         {0x70018, "/prefix/up"}, {0x7005D, "bridge-a"},
      {0x70053, "100"},                        {0x70054, "200"},        {0x70061, "token-7"},
      {ZQV_LOGIN_ANSWER_CERTIFY_CODE, "CERT-1"}, {0x70020, "Nuke:Nuke"}};
  for (const auto& [oid, value] : texts) hlvContainerSet(answer, oid, value);
  hlvContainerSet(answer, 0x10031, 2u);
  hlvContainerSet(answer, 0x1005A, 4u);
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, kSignInFlags);
  hlvContainerSet(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_MASK, 0x5u);
  RENDER_QUEUE_NAMES names{};
  std::strcpy(names.name[0], "Night queue");
  hlvContainerBinarySet(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES, &names, sizeof names);
  testFarmSetTable(answer, ZQV_LOGIN_ANSWER_RENDER_POOLS,
                   {testFarmRecord(testFarmMake({{0x70000, "pool-a"}})),
                    testFarmRecord(testFarmMake({{0x70000, "pool-b"}}))});
  testFarmSetTable(answer, ZQV_LOGIN_ANSWER_RENDER_PLUGINS,
                   {testFarmRecord(testFarmMake({{0x10002, 5u}, {0x70001, "plug-in 5"}})),
                    testFarmRecord(testFarmMake({{0x10002, 6u}, {0x70001, "plug-in 6"}}))});
  testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES,
                   {testFarmRecord(testFarmMake({{0x70000, "lease-tray"}, {0x70002, "Tray nights"}}))});
}

// A request of that code through the window's own tray server.
HLV_CONTAINER* trayRequest(uint32_t code, uint32_t templateId = 0) {
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, std::to_string(trayServerBoundPort(false)).c_str());
  HLV_CONTAINER* request = tarvelonContainerCloudMessage();
  hlvContainerSet(request, CLOUD_MESSAGE_MSG_TYPE, code);
  if (templateId) hlvContainerSet(request, CLOUD_MESSAGE_TEMPLATE_ID, templateId);
  HLV_CONTAINER* reply = zqvCloudSysTrayRequest(request);
  hlvContainerFree(request);
  hlvSettingOverride(HLV_SETTING_PORT_TRAY, "0");
  return reply;
}

std::vector<std::string> pluginNames(HLV_CONTAINER* reply) {
  std::vector<std::string> names;
  HLV_LIST* list = hlvContainerBinaryTableGet(reply, CLOUD_MESSAGE_RENDER_PLUGIN_LIST);
  HLV_LIST_POS at = nullptr;
  if (hlvListLock(list)) {
    while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(list, &at))) names.push_back(text(entry, 0x70001));
    hlvListUnlock(list);
  }
  hlvContainerListDestroy(list);
  return names;
}

}  // namespace

class TrayValues : public SessionTest {};

TEST_F(TrayValues, ASignedInClientAnswersWithEveryValueOfItsSession) {
  addAccount("tray-artist", fillSignIn);
  // Every poll's answer carries them: the checks below come after several.
  service().with([](TestFarmServiceState& state) {
    state.queueAnswer = [](HLV_CONTAINER* answer) {
      const std::pair<HLV_CONTAINER_OID, TestFarmValue> values[] = {
          {0x7000c, "0,2,9"}, {0x70006, "Maya:Maya"}, {0x8001e, 12.5}, {0x10015, 50u}};
      for (const auto& [oid, value] : values) {
        hlvContainerDeclare(answer, oid);
        testFarmSet(answer, oid, value);
      }
    };
  });
  ASSERT_TRUE(signIn("tray-artist"));
  ASSERT_EVENTUALLY_QT(g_sessionCreditTotal == 50);
  // The first sign-in's link test replaces the farm's rates (100 and 200)
  // with its own once it ends.
  ASSERT_EVENTUALLY_QT(!window()->bandwidthTestThread().isRunning());

  HLV_CONTAINER* reply = trayRequest(kNop);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_STATUS), 1u);
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_RENDER_FARM_URL), farm().host());
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_RENDER_FARM_PORT_NO), farm().port());
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_SOFTWARE_VERSION), zqvCloudClientVersion());
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_STUDIO_NAME), g_sessionStudioName.toStdString());
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_TEMP_FOLDER), g_tempFolder.toStdString());
  EXPECT_FALSE(g_tempFolder.isEmpty());
  for (const Field& field : kTexts) EXPECT_EQ(text(reply, field.oid), field.expected) << std::hex << field.oid;
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_UPLOAD_RATE), g_sessionUploadRate.toStdString());
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_DOWNLOAD_RATE), g_sessionDownloadRate.toStdString());
  EXPECT_FALSE(g_sessionUploadRate.isEmpty());
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_TRANSFER_PROTOCOL), 2u);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_RENDER_QUEUE_MASK), 0x5u);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_NUM_WOL_NODES), 4u);
  EXPECT_DOUBLE_EQ(hlvContainerGetDouble(reply, CLOUD_MESSAGE_CURRENT_CREDITS), 12.5);
  EXPECT_DOUBLE_EQ(hlvContainerGetDouble(reply, CLOUD_MESSAGE_TOTAL_CREDITS), 50);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_APP_BUILD_DATE), g_programModTime);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_API_FEATURE_VERSION), 176u);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_LOGGED_IN_TIME), g_sessionStartTime);
  EXPECT_NE(g_sessionStartTime, 0u);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_FLAGS), 0x4u | 0x1u);  // certify code, customer submit; no asio control
  size_t length = 0;
  const char* names = static_cast<const char*>(hlvContainerBinaryGet(reply, CLOUD_MESSAGE_RENDER_QUEUE_NAMES, &length));
  ASSERT_EQ(length, sizeof(RENDER_QUEUE_NAMES));
  EXPECT_STREQ(names, "Night queue");
  HLV_LIST* pools = hlvContainerBinaryTableGet(reply, CLOUD_MESSAGE_RENDER_POOL_LIST);
  EXPECT_EQ(hlvListCount(pools), 2u);
  hlvContainerListDestroy(pools);
  hlvContainerFree(reply);

  // The plug-in list of the session, filtered by template.
  reply = trayRequest(CLOUD_TRAY_REQUEST_JOB_LIST, 6);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(pluginNames(reply), std::vector<std::string>{"plug-in 6"});
  hlvContainerFree(reply);

  signOut();
  reply = trayRequest(kNop);
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_STATUS), kNoConnection);
  EXPECT_EQ(text(reply, CLOUD_MESSAGE_RENDER_FARM_URL), "<no connection>");
  EXPECT_EQ(number(reply, CLOUD_MESSAGE_RENDER_FARM_PORT_NO), 0u);
  hlvContainerFree(reply);
}

// A new sign-in replaces the session's plug-in list while a tray connection
// may still hold what the hook handed out.
TEST_F(TrayValues, AHandedOutPluginListOutlivesANewSignIn) {
  addAccount("plugin-artist", fillSignIn);
  ASSERT_TRUE(signIn("plugin-artist"));
  HLV_LIST* handedOut = trayJobListHook(nullptr);
  ASSERT_NE(handedOut, nullptr);
  signOut();
  ASSERT_TRUE(signIn("plugin-artist"));
  std::vector<std::string> names;
  HLV_LIST_POS at = nullptr;
  ASSERT_TRUE(hlvListLock(handedOut));
  while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(handedOut, &at))) names.push_back(text(entry, 0x70001));
  hlvListUnlock(handedOut);
  hlvContainerListDestroy(handedOut);
  EXPECT_EQ(names, (std::vector<std::string>{"plug-in 5", "plug-in 6"}));
}
