// The plug-in update checks of the main window against the test farm's
// plug-in list (341), with a fixture local list and a wizard stub in place
// of the plug-in manager.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <optional>
#include <utility>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/update/update_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

using Versions = std::vector<std::pair<uint32_t, const char*>>;  // template, version (null: none)

// Builds a local plug-in list with the template under 0x10000 and the version under 0x70001. A
// null version leaves the field out of the record altogether, while "" stores an empty text, so
// tests can tell the two apart.
HLV_LIST* localList(const Versions& versions) {
  HLV_LIST* list = hlvContainerListCreate();
  for (const auto& [id, version] : versions)
    hlvListAdd(list, version ? testFarmMake({{0x10000, id}, {0x70001, version}}) : testFarmMake({{0x10000, id}}));
  return list;
}

// Takes the same pairs as localList but puts the version under 0x70002, the field in which the
// farm's records carry it. A record built for one side therefore has no version where the other
// side's is read.
std::vector<TestFarmRecord> farmRecords(const Versions& versions) {
  std::vector<TestFarmRecord> records;
  for (const auto& [id, version] : versions)
    records.push_back(testFarmRecord(version ? testFarmMake({{0x10000, id}, {0x70002, version}})
                                             : testFarmMake({{0x10000, id}})));
  return records;
}

// Compared letter for letter by questions(), including the line breaks, so other message boxes are
// not counted as the plug-in question.
const char* const kQuestion = "One or more job submission plugins are available for an update.\n\nOpen plugin manager?\n";

class PluginCheckTest : public UpdateTest {
 public:
  void SetUp() override {
    UpdateTest::SetUp();
    // The studio may use plug-ins: "Plugins ..." shows while signed in.
    service().with([](TestFarmServiceState& state) { return state.signInFlags |= 0x4000; });
    // The first function reads `installed` at the time it is called, so a test can change the
    // local list in the middle of a session. An unset optional comes out as a null list, which is
    // not the same as an empty one.
    shellSetPluginManager({[this] { return installed ? localList(*installed) : nullptr; },
                           [this](const QString& text, HLV_LIST** plugins, QWidget*) {
                             wizardRuns.push_back({text, hlvListCount(*plugins)});
                           }},
                          window()->form()->actionPlugins);
  }
  void TearDown() override {
    // Both functions given in SetUp capture this fixture, so they are taken back before it is
    // destroyed. This comes before the base teardown because the window's action is still needed
    // here.
    shellSetPluginManager({}, window()->form()->actionPlugins);
    UpdateTest::TearDown();
  }
  void offer(const Versions& versions) {
    // The trailing 0 makes the lambda return a plain number; without it the return value would be
    // a copy of the whole record list.
    service().with([&](TestFarmServiceState& state) { return state.plugins = farmRecords(versions), 0; });
  }
  size_t questions() const {
    size_t count = 0;
    for (const RecordedBox& box : boxes) count += box.text == kQuestion;
    return count;
  }
  size_t pluginRequests() { return farm().receivedCount(TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO); }
  // The ten-minute check, run until the farm has answered `count` more
  // checks (a run still going lets the timer's slot pass).
  bool checksRun(size_t count) {
    // The farm's count includes requests from the sign-in and from earlier calls, so the goal is
    // relative: with 2 seen and a count of 3, the wait ends at 5 or more. The slot is called anew
    // on each poll, since a call made during a running check has no effect.
    const size_t seen = pluginRequests();
    return waitUntilQt([&] {
      window()->InAppPluginTimerSlot();
      return pluginRequests() >= seen + count;
    });
  }

  // Starts as a present but empty list. Reset it to stand for a client that has no local list at
  // all.
  std::optional<Versions> installed = Versions{};
  std::vector<std::pair<QString, size_t>> wizardRuns;  // text, records
};

}  // namespace

TEST(PluginVersions, AnUpdateIsAnInstalledTemplateWithAnotherVersionText) {
  struct Case {
    const char* name;
    Versions farm, local;
    bool localMissing, update;
  };
  // The version texts are compared for difference and not for order, which is why 1.9 offered over
  // an installed 1.10 counts as an update. The equal case lists its templates in opposite order on
  // the two sides, so records have to be matched by template and not by position. An installed
  // record with an empty or absent version gives no update, but an offered record without one
  // does.
  const std::vector<Case> cases = {
      {"1.10 installed, 1.9 offered", {{7, "1.9"}}, {{7, "1.10"}}, false, true},
      {"equal versions", {{7, "2.0"}, {8, "1.1"}}, {{8, "1.1"}, {7, "2.0"}}, false, false},
      {"template not installed", {{9, "3.0"}}, {{7, "3.1"}}, false, false},
      {"installed without a version", {{7, "1.0"}}, {{7, ""}, {7, nullptr}}, false, false},
      {"offered without a version", {{7, nullptr}}, {{7, "1.0"}}, false, true},
      {"later record differs", {{7, "1.0"}, {8, "2.0"}}, {{7, "1.0"}, {8, "2.1"}}, false, true},
      {"no local list", {{7, "1.0"}}, {}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The smart pointers own both lists, so each case frees its own, and a null local list is held
    // the same way.
    hlvContainerListPtr farm(testFarmList(farmRecords(c.farm)));
    hlvContainerListPtr local(c.localMissing ? nullptr : localList(c.local));
    EXPECT_EQ(shellPluginUpdateAvailable(farm.get(), local.get()), c.update);
  }
}

TEST_F(PluginCheckTest, TheQuestionComesOncePerSessionAndAgainAfterTheNextSignIn) {
  installed = Versions{{7, "1.10"}};
  offer({{7, "1.9"}});
  // Set before the sign-in because the box hook returns this value as soon as the question comes
  // up.
  boxAnswer = QMessageBox::No;
  addAccount("plugin-artist", oneLease);
  ASSERT_TRUE(signInAs("plugin-artist"));
  ASSERT_EVENTUALLY_QT(questions() == 1);
  EXPECT_EQ(boxes[0].title, window()->windowTitle());
  // The timer's checks go on finding the update; the question stays answered.
  ASSERT_TRUE(checksRun(3));
  // Lets events that are already queued run, so that a question posted by a finished check would
  // be counted below.
  QTest::qWait(0);
  EXPECT_EQ(questions(), 1u);
  EXPECT_TRUE(wizardRuns.empty());
  signOut();
  ASSERT_TRUE(signInAs("plugin-artist"));
  ASSERT_EVENTUALLY_QT(questions() == 2);
}

TEST_F(PluginCheckTest, ASessionWithoutALeaseListIsCheckedToo) {
  installed = Versions{{7, "1.10"}};
  offer({{7, "1.9"}});
  boxAnswer = QMessageBox::No;
  addAccount("leaseless-artist");  // the answer holds no lease list
  ASSERT_TRUE(signInAs("leaseless-artist"));
  ASSERT_EVENTUALLY_QT(questions() == 1);
  // Shows that the session really went without a lease, so the question above did not depend on
  // one.
  EXPECT_TRUE(g_sessionLid.isEmpty());
}

TEST_F(PluginCheckTest, NoQuestionWhenNothingInstalledDiffers) {
  struct Case {
    const char* name;
    Versions installed, offered;
  };
  const std::vector<Case> cases = {
      {"equal versions", {{7, "1.9"}}, {{7, "1.9"}}},
      {"template not installed", {{7, "1.9"}}, {{8, "2.0"}}},
      {"nothing offered", {{7, "1.9"}}, {}},
  };
  addAccount("quiet-artist", oneLease);
  ASSERT_TRUE(signInAs("quiet-artist"));
  // All cases share one session and `boxes` is not cleared between them, so the count of zero
  // covers every case up to the current one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    installed = c.installed;
    offer(c.offered);
    ASSERT_TRUE(checksRun(3));
    QTest::qWait(0);
    EXPECT_EQ(questions(), 0u);
  }
}

TEST_F(PluginCheckTest, YesFetchesTheFarmsListBehindTheSpinnerAndOpensTheWizard) {
  installed.reset();  // no local list: any offered plug-in is an update
  offer({{7, "1.9"}, {8, "2.0"}});
  boxAnswer = QMessageBox::Yes;
  addAccount("wizard-artist", oneLease);
  ASSERT_TRUE(signInAs("wizard-artist"));
  ASSERT_EVENTUALLY_QT(!wizardRuns.empty());
  EXPECT_EQ(questions(), 1u);
  EXPECT_EQ(wizardRuns[0].first, "plug-in installer");
  // Both offered records reach the wizard, which shows that it is handed the farm's list; the
  // local one does not exist here.
  EXPECT_EQ(wizardRuns[0].second, 2u);
  EXPECT_FALSE(g_spinner->isSpinning());
}

TEST_F(PluginCheckTest, PluginsTwiceQuicklyFetchesOnceAndAnEmptyListOpensNothing) {
  // The tests run their waits at a hundredth of the set value: 50000 / 100 gives 500 ms. That
  // leaves time to see the spinner and to trigger the action again during the fetch.
  hlvSettingOverride(HLV_SETTING_SHELL_PLUGIN_FETCH_WAIT_MS, "50000");  // 500 ms
  installed = Versions{{7, "1.9"}};
  offer({{7, "1.9"}});
  addAccount("menu-artist", oneLease);
  ASSERT_TRUE(signInAs("menu-artist"));
  QAction* plugins = window()->form()->actionPlugins;
  ASSERT_TRUE(plugins->isEnabled());
  plugins->trigger();
  EXPECT_TRUE(g_spinner->isSpinning());
  // Falls into the fetch started just before. If it began a second one, the wizard could run twice
  // and the exact count of 1 below would not hold.
  plugins->trigger();
  saveScreenshot(window(), "fetching");
  ASSERT_EVENTUALLY_QT(wizardRuns.size() == 1 && !g_spinner->isSpinning());
  EXPECT_EQ(wizardRuns[0].second, 1u);

  // With nothing offered the spinner still comes and goes, but the wizard count stays at the 1
  // from the first fetch. No question is counted either, because the menu opens the wizard without
  // asking and the installed version equals the offered one.
  offer({});
  plugins->trigger();
  EXPECT_TRUE(g_spinner->isSpinning());
  ASSERT_EVENTUALLY_QT(!g_spinner->isSpinning());
  EXPECT_EQ(wizardRuns.size(), 1u);
  EXPECT_EQ(questions(), 0u);
  hlvSettingOverride(HLV_SETTING_SHELL_PLUGIN_FETCH_WAIT_MS, nullptr);
}

TEST_F(PluginCheckTest, WithoutAPluginManagerTheChecksStayOff) {
  // Replaces the stub from SetUp. The studio's flag and a differing plug-in on the farm are both
  // still there, so the absent manager is what keeps the action disabled.
  shellSetPluginManager({}, window()->form()->actionPlugins);
  offer({{7, "1.9"}});
  addAccount("unmanaged-artist", oneLease);
  ASSERT_TRUE(signInAs("unmanaged-artist"));
  EXPECT_FALSE(window()->form()->actionPlugins->isEnabled());
  // The slots are called directly because triggering a disabled QAction does nothing and would not
  // reach the code under test.
  window()->on_actionPlugins_triggered();
  window()->InAppPluginTimerSlot();
  EXPECT_FALSE(g_spinner->isSpinning());
  EXPECT_EQ(pluginRequests(), 0u);
}
