// Session set-up: what a sign-in answer of the farm becomes in the session
// state, the services the set-up starts for the session, the lease choice
// and the tabs of the last run.
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/push/quic_session.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

struct TextCase {
  HLV_CONTAINER_OID oid;
  const char* sent;
  const QString* kept;
};
const TextCase kTextCases[] = {
    {0x70011, "Studio North", &g_sessionStudioName},
    {0x70013, "Farm North", &g_sessionFarmName},
    {0x70014, "farm-north", &g_sessionFarmId},
    {0x70006, "every-artist", &g_sessionUserName},
    {0x70002, "SN", &g_sessionStudioPrefix},
    {0x70009, "EA", &g_sessionUserPrefix},
    {0x70018, "SN/EA", &g_sessionUserPrefixPath},
    {0x70020, "Maya 2024:Maya,Blender 4:Blender", &g_appProfileList},
    {0x7005D, "bridge-a", &g_sessionBridgeProfiles},
    {0x70032, "Customer A,Customer B", &g_sessionCustomerList},
    {0x70015, "https://north.example/logo", &g_sessionLogoUrl},
    {0x7001C, "https://north.example/support", &g_sessionSupportUrl},
    {0x7002C, "https://north.example/credits", &g_sessionPurchaseCreditsUrl},
    {0x7003A, "https://north.example/forum", &g_sessionForumUrl},
    {0x7002D, "https://north.example/calculator", &g_sessionCreditCalculatorUrl},
    {0x70012, "https://north.example/installer.run", &g_updateUrl},
    {0x7005E, "stamp-1", &g_installerModDate},
    {0x70053, "12.5 MB/s", &g_sessionUploadRate},
    {0x70054, "40 MB/s", &g_sessionDownloadRate},
    {0x70057, "de_DE", &g_localeName},
    {0x70059, "en_US,de_DE", &g_localeList},
    {0x70061, "token-every", &g_quicSessionToken},
    {0x7005C, "CERT-7", &g_sessionStudioCertifyCode},
};

struct NumberCase {
  HLV_CONTAINER_OID oid;
  uint32_t sent;
  const uint32_t* kept;
};
const NumberCase kNumberCases[] = {
    {0x10031, 8, &g_sessionTransferProtocol},     {0x10042, 75, &g_sessionLowCreditPercent},
    {0x10043, 12, &g_sessionLowCreditRemaining},  {0x10048, 3, &g_sessionBenchmarkType1},
    {0x10049, 4, &g_sessionBenchmarkType2},       {0x1005A, 6, &g_sessionWolNodes},
    {0x1005B, 9, &g_sessionCoopNodeLimit},
};

struct FlagCase {
  uint32_t bit;
  const bool* kept;
};
const FlagCase kFlagCases[] = {
    {0x1, &g_sessionStudioAdmin},           {0x2, &g_sessionShowCredits},
    {0x8, &g_sessionManageAllJobs},         {0x20, &g_sessionNoLocalPathCheck},
    {0x40, &g_sessionCustomerSubmitAllowed}, {0x80, &g_sessionNodeAllocationAllowed},
    {0x100, &g_sessionBrandingAllowed},     {0x800, &g_sessionDirectoryAccount},
    {0x2000, &g_sessionJobReportEmailAllowed}, {0x4000, &g_sessionPluginsAllowed},
    {0x8000, &g_sessionDropSubmitDisabled}, {0x10000, &g_sessionJobSubmitDisabled},
    {0x40000, &g_sessionEmailNotifyAllowed}, {0x80000, &g_sessionHasCertifyCode},
    {0x100000, &g_sessionAsioControl},      {0x200000, &g_sessionHideCreditBalance},
    {0x400000, &g_sessionQuicEnabled},
};
// The directory-account bit makes the sign-in check a directory of its own;
// the QUIC bit has a test of its own.
constexpr uint32_t kFarmFlags = 0x1 | 0x2 | 0x8 | 0x20 | 0x40 | 0x80 | 0x100 | 0x2000 | 0x4000 | 0x8000 |
                                0x10000 | 0x40000 | 0x80000 | 0x100000 | 0x200000;

// Every other name a value is known by, with the value itself.
struct AliasCase {
  const char* name;
  const void* alias;
  const void* value;
};
const AliasCase kAliases[] = {
    {"g_sessionJobIdPrefix", &g_sessionJobIdPrefix, &g_sessionFarmId},
    {"g_impersonationCustomers", &g_impersonationCustomers, &g_sessionCustomerList},
    {"g_userProjectList", &g_userProjectList, &g_sessionProjectNames},
    {"g_sessionLeaseTitle", &g_sessionLeaseTitle, &g_sessionLeaseName},
    {"g_benchmarkColumnType1", &g_benchmarkColumnType1, &g_sessionBenchmarkType1},
    {"g_benchmarkColumnType2", &g_benchmarkColumnType2, &g_sessionBenchmarkType2},
    {"g_sessionNumWolNodes", &g_sessionNumWolNodes, &g_sessionWolNodes},
    {"g_coopNodeLimit", &g_coopNodeLimit, &g_sessionCoopNodeLimit},
    {"g_sessionManagesJobs", &g_sessionManagesJobs, &g_sessionStudioAdmin},
    {"g_renderCreditsVisible", &g_renderCreditsVisible, &g_sessionShowCredits},
    {"g_sessionManagesJobs2", &g_sessionManagesJobs2, &g_sessionManageAllJobs},
    {"g_serverProjectsAllowed", &g_serverProjectsAllowed, &g_sessionNoLocalPathCheck},
    {"g_rootProjectsEnabled", &g_rootProjectsEnabled, &g_sessionNoLocalPathCheck},
    {"g_canImpersonate", &g_canImpersonate, &g_sessionCustomerSubmitAllowed},
    {"g_showExecCommands", &g_showExecCommands, &g_sessionCustomerSubmitAllowed},
    {"g_sessionPoolManagement", &g_sessionPoolManagement, &g_sessionNodeAllocationAllowed},
    {"g_emailReportAllowed", &g_emailReportAllowed, &g_sessionJobReportEmailAllowed},
    {"g_vmProfileList", &g_vmProfileList, &g_sessionVmProfiles},
    {"g_leaseNeedsPreflight", &g_leaseNeedsPreflight, &g_sessionLeasePreflight},
    {"g_sessionQuicClient", &g_sessionQuicClient, &g_quicSession},
    {"g_compressProgressBar", &g_compressProgressBar, &g_statusProgressBars[0]},
    {"g_uploadProgressBar", &g_uploadProgressBar, &g_statusProgressBars[1]},
    {"g_myJobsProgressBar", &g_myJobsProgressBar, &g_statusProgressBars[2]},
    {"g_downloadProgressBar", &g_downloadProgressBar, &g_statusProgressBars[3]},
    {"g_myPreparingJobCount", &g_myPreparingJobCount, &g_jobsInTransfer},
};

// The translation the farm sends: the one the window already uses.
const char* const kTranslation = R"({"locale": "de-DE.UTF-8", "utf8": [
  {"string": "My Queue", "i18n": "Meine Warteschlange"},
  {"string": "My Analysis", "i18n": "Meine Analyse"},
  {"string": "Logout", "i18n": "Abmelden"}]})";

QString digestOf(const char* text) {
  char digest[41] = {};
  hlvSha1HexBuf(text, strlen(text), digest, sizeof digest);
  return QString::fromLatin1(digest).toUpper();
}

QString registryText(const char* name) {
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  const char* text = hlvRegistryGetString(g_registryRoot, name, buffer);
  return text ? QString::fromUtf8(text) : QString();
}

TestFarmRecord lease(const char* id, const char* name, uint32_t type, uint32_t flags) {
  return testFarmRecord(testFarmMake({{0x70000, id}, {0x70002, name}, {0x10003, type}, {0x10005, flags}}));
}

struct Box {
  QString title, text;
};

// Records every message box and answers with `answer`.
class BoxRecorder {
 public:
  explicit BoxRecorder(QMessageBox::StandardButton answer = QMessageBox::Ok) {
    uiSetMessageBoxHook([this, answer](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons) {
      boxes.push_back({title, text});
      return answer;
    });
  }
  ~BoxRecorder() { uiSetMessageBoxHook(nullptr); }
  std::vector<Box> boxes;
};

}  // namespace

class SessionSetUp : public SessionTest {};

TEST_F(SessionSetUp, EveryObjectOfTheAnswerBecomesItsSessionValue) {
  // Heartbeats, push channels and asio controls are kept per account for
  // the life of the process: a repeated run signs in an account of its own.
  static int run = 0;
  const std::string kxd = "every-artist-" + std::to_string(++run);
  hlvRegistrySetString(g_registryRoot, "LocaleSha1", "0000");
  hlvRegistrySetString(g_registryRoot, "KsnModDate", "");
  addAccount(kxd, [kxd](HLV_CONTAINER* answer) {
    for (const TextCase& text : kTextCases) hlvContainerSet(answer, text.oid, text.sent);
    for (const NumberCase& number : kNumberCases) hlvContainerSet(answer, number.oid, number.sent);
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, kFarmFlags);
    hlvContainerSet(answer, 0x70005, "studio-north");
    hlvContainerSet(answer, 0x70004, kxd.c_str());
    hlvContainerSet(answer, 0x7002F, "shot-a,,shot-b,");
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_MASK, uint32_t{0x15});
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_TRANSLATION, kTranslation);
    testFarmSetTable(answer, ZQV_LOGIN_ANSWER_VM_PROFILES,
                     {testFarmRecord(testFarmMake({{0x7001B, "vm-large"}}))});
    testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES, {lease("lease-north", "North nights", 1, 0x1000)});
  });
  BoxRecorder boxes;
  ASSERT_TRUE(signIn(kxd));

  for (const TextCase& text : kTextCases) EXPECT_EQ(*text.kept, text.sent) << std::hex << text.oid;
  for (const NumberCase& number : kNumberCases) EXPECT_EQ(*number.kept, number.sent) << std::hex << number.oid;
  for (const FlagCase& flag : kFlagCases)
    EXPECT_EQ(*flag.kept, (kFarmFlags & flag.bit) != 0) << std::hex << flag.bit;
  for (const AliasCase& alias : kAliases) EXPECT_EQ(alias.alias, alias.value) << alias.name;
  EXPECT_EQ(g_sessionCid, "STUDIO-NORTH");
  EXPECT_EQ(g_sessionUid, QString::fromStdString(kxd).toUpper());
  EXPECT_EQ(g_sessionProjectNames, QStringList({"shot-a", "shot-b"}));
  EXPECT_EQ(g_renderQueueMask.load(), 0x15u);
  ASSERT_NE(g_sessionVmProfiles, nullptr);
  EXPECT_EQ(hlvListCount(g_sessionVmProfiles), 1u);
  EXPECT_EQ(g_lastRenderServiceConnect, "farm-north");
  EXPECT_EQ(registryText("LastRenderServiceConnect"), "farm-north");

  // One lease is chosen without asking.
  EXPECT_EQ(g_sessionLid, "lease-north");
  EXPECT_EQ(g_sessionLeaseName, "North nights");
  EXPECT_EQ(g_sessionLeaseType, 1u);
  EXPECT_TRUE(g_sessionLeasePreflight);
  EXPECT_EQ(std::string(hlvSslGetHost(g_cloudSession)), farm().host());
  EXPECT_EQ(hlvSslGetPort(g_cloudSession), farm().port());

  EXPECT_EQ(window()->windowTitle(),
            QString("Farm North Render Farm Service - Quenvar User Interface - v5.02.176   Build: %1")
                .arg(g_programChecksum));
  EXPECT_FALSE(g_programChecksum.isEmpty());
  EXPECT_EQ(window()->form()->lineEditStudioName->text(), "Studio North");
  // A changed translation is taken and announced; the installer stamp is
  // remembered, not offered.
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "\nLocale has changed.\n\nSettings will take effect on next restart.\n");
  EXPECT_EQ(registryText("LocaleSha1"), digestOf(kTranslation));
  EXPECT_EQ(QString::fromStdString(readTestFile((g_settingsFolder + "/locale.dat").toStdString())), kTranslation);
  EXPECT_EQ(registryText("KsnModDate"), "stamp-1");
  EXPECT_FALSE(window()->updateButton()->isVisible());

  // The tab file of the last run names one known tab.
  EXPECT_EQ(tabActionsFired("My Events"), 1);
  for (const char* other : {"My Transfers", "My Archives", "My Profiles", "My Reports"})
    EXPECT_EQ(tabActionsFired(other), 0) << other;

  // The session's machinery runs at the farm: heartbeats, the push channel
  // over the message connection, the asio control.
  EXPECT_EVENTUALLY_QT(heartbeatsOf(kxd) > 0);
  EXPECT_EVENTUALLY_QT(requestsNaming(TARVELON_MSG_TYPE_SSE_INIT, kxd) > 0);
  EXPECT_EVENTUALLY_QT(asioControlStarted(kxd));
  EXPECT_TRUE(g_quicSession == nullptr);
  saveScreenshot(window());
}

TEST_F(SessionSetUp, ALaterSignInTakesDefaultsAndKeepsWhatItDoesNotSend) {
  addAccount("first-visit", [](HLV_CONTAINER* answer) {
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, uint32_t{0x80000});
    hlvContainerSet(answer, 0x7005C, "CERT-FIRST");
    hlvContainerSet(answer, 0x7005E, "stamp-first");
  });
  addAccount("second-visit", [](HLV_CONTAINER* answer) {
    hlvContainerSet(answer, 0x7005C, "CERT-IGNORED");
    hlvContainerSet(answer, 0x7005E, "stamp-second");
  });
  BoxRecorder boxes;
  ASSERT_TRUE(signIn("first-visit"));
  EXPECT_EQ(g_sessionStudioCertifyCode, "CERT-FIRST");
  signOut();
  ASSERT_TRUE(signIn("second-visit"));
  EXPECT_EQ(g_sessionLowCreditPercent, 90u);
  EXPECT_EQ(g_sessionLowCreditRemaining, 30u);
  EXPECT_FALSE(g_sessionHasCertifyCode);
  EXPECT_EQ(g_sessionStudioCertifyCode, "CERT-FIRST");
  // No lease list: none is chosen, and the user hears of it.
  EXPECT_TRUE(g_sessionLid.isEmpty());
  // Another installer stamp than the remembered one offers the update.
  EXPECT_TRUE(window()->updateButton()->isVisible());
  // The tabs of the last run open once per process.
  EXPECT_LE(tabActionsFired("My Events"), 1);
  EXPECT_EQ(tabActionsFired("My Transfers"), 0);
  window()->updateButton()->hide();
}

TEST_F(SessionSetUp, TheQuicBitChoosesQuicAndLogOutStopsIt) {
  const std::string kxd = "quic-artist";
  addAccount(kxd, [](HLV_CONTAINER* answer) {
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, uint32_t{0x400000});
    hlvContainerSet(answer, 0x70061, "token-quic-artist");
  });
  ASSERT_TRUE(signIn(kxd));
  EXPECT_TRUE(g_sessionQuicEnabled);
  ASSERT_TRUE(g_quicSession);
  EXPECT_TRUE(zqvCloudQuicFindClient("token-quic-artist"));
  EXPECT_FALSE(asioControlStarted(kxd));
  signOut();
  EXPECT_TRUE(g_quicSession == nullptr);
  EXPECT_FALSE(zqvCloudQuicFindClient("token-quic-artist"));
  EXPECT_EQ(disconnectsOf(kxd), 1u);
  // The push channel over the message connection never started.
  EXPECT_EQ(requestsNaming(TARVELON_MSG_TYPE_SSE_INIT, kxd), 0u);
}

TEST(SessionLocale, AReceivedTranslationIsTakenOnlyOverAnotherStoredOne) {
  const QString text = "{\"locale\": \"fr-FR.UTF-8\", \"utf8\": []}";
  const QString digest = digestOf(text.toUtf8().constData());
  struct Case {
    const char* name;
    QString text, locale, stored;
    bool take;
  };
  const Case cases[] = {
      {"no stored digest: never chosen in the preferences", text, "fr_FR", "", false},
      {"the same digest", text, "fr_FR", digest, false},
      {"another digest", text, "fr_FR", "0000", true},
      {"English needs no translation", text, "en_US", "0000", false},
      {"no text", "", "fr_FR", "0000", false},
  };
  for (const Case& c : cases) {
    ShellLocaleDecision decision = shellLocaleDecision(c.text, c.locale, c.stored);
    EXPECT_EQ(decision.take, c.take) << c.name;
    if (decision.take) {
      EXPECT_EQ(decision.digest, digest) << c.name;
    }
  }
}
