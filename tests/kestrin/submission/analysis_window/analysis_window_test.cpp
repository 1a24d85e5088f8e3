// Scene analysis in the shared main window: a dropped Maya scene opens the
// real profile chooser and analyser, and a sign-in lists an open "My
// Analysis" tab at once.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QUrl>
#include <filesystem>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/submission/dialog_analysis.h"
#include "kestrin/submission/dialog_app_profile_select.h"
#include "kestrin/submission/dialog_scene_analysis_single.h"
#include "kestrin/submission/submission_register.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/sync/upload_receiver.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

class AnalysisWindowTest : public SessionTest {
 public:
  static void SetUpTestSuite() {
    SessionTest::SetUpTestSuite();
    // Registers the real dialogs once for the suite, after the base class has done its set-up.
    submissionRegisterDialogs();
  }

 protected:
  void signInWithProfiles(const std::string& kxd) {
    // The login answer is edited before it is given out, so the session starts with one
    // application profile for the chooser to offer.
    addAccount(kxd, [](HLV_CONTAINER* answer) {
      hlvContainerSet(answer, ZQV_LOGIN_ANSWER_APP_PROFILES, "render:Autodesk Maya");
    });
    // A failed ASSERT ends this helper alone; the calling test goes on.
    ASSERT_TRUE(signIn(kxd));
    // As the sign-in dialog does when the farm answers.
    if (g_spinner) g_spinner->stop();
  }
  TestFarmAnalysis analysis() {
    return service().with([](TestFarmServiceState& state) { return state.analysis; });
  }
  // Null while the tab isn't open, which the sign-in test uses to decide whether to trigger the
  // action.
  DialogAnalysis* analysisTab() { return qobject_cast<DialogAnalysis*>(window()->tabDialog(ShellDialog::Analysis)); }
};

void drop(MainWindow* window, const std::string& path) {
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  // sendEvent runs the handlers before it returns, so the mime data can live on the stack. The
  // enter event goes first, as in a real drag, where a drop follows an accepted enter.
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &enter);
  QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(window, &event);
}

}  // namespace

TEST_F(AnalysisWindowTest, ADroppedSceneIsAnalysedThroughTheRealWindows) {
  TempDir files;
  const std::string scene = files.file("scene.ma");
  ASSERT_TRUE(writeTestFile(scene, std::string(4096, 'm')));
  TestFarmUploadCounts counts;
  // In place before the drop, since the upload follows once a profile is chosen.
  testFarmInstallUploadReceiver(farm(), files.file("farm"), &counts);
  signInWithProfiles("dropping-artist");

  EXPECT_TRUE(driveModal([&] { drop(window(), scene); },
                         [] { return qobject_cast<DialogAppProfileSelect*>(activeModal()); },
                         [](QWidget* chooser) {
                           saveScreenshot(chooser, "chooser");
                           chooser->findChild<QPushButton*>("pushButtonSelect")->click();
                         }));
  // "create" comes first and "transferComplete" last, so fewer than two operations means the
  // upload is still on its way.
  ASSERT_EVENTUALLY_QT(analysis().operations.size() >= 2);
  // The analyser closes itself when it is done; the operations are read after that, when the last
  // one is in.
  ASSERT_EVENTUALLY_QT(window()->findChildren<DialogSceneAnalysisSingle*>().isEmpty());
  const std::vector<std::string> operations = analysis().operations;
  EXPECT_NE(std::string::npos, operations[0].find("\"operation\": \"create\""));
  EXPECT_NE(std::string::npos, operations[0].find("\"appProfile\": \"render\""));
  EXPECT_NE(std::string::npos, operations[0].find(scene));
  EXPECT_NE(std::string::npos, operations.back().find("\"transferComplete\""));
  // The 4096 bytes written above must arrive whole, under the scene's own file name.
  EXPECT_EQ(4096u, fs::file_size(files.file("farm") + "/analysis/analysis-1/scene.ma"));
  signOut();
}

TEST_F(AnalysisWindowTest, ASignInListsAnOpenAnalysisTabAtOnce) {
  // The tab's own refresh is far away: only the sign-in can list it now.
  hlvSettingOverride(HLV_SETTING_ANALYSIS_LIST_REFRESH_MS, "60000000");
  QAction* action = window()->form()->actionAnalysis;
  // The action toggles the tab, so triggering it with the tab open would close it; the end of the
  // test uses it that way.
  if (!analysisTab()) action->trigger();
  DialogAnalysis* tab = analysisTab();
  ASSERT_NE(nullptr, tab);
  // A tab behind another is hidden and doesn't list, so it has to be the current one.
  window()->form()->tabWidgetMain->setCurrentWidget(tab);
  ASSERT_FALSE(tab->isHidden());
  EXPECT_TRUE(analysis().listRequests.empty());

  signInWithProfiles("tab-artist");
  ASSERT_EVENTUALLY_QT(!analysis().listRequests.empty());
  hlvContainerPtr request(_hlvContainerDup(analysis().listRequests[0].get()));
  // The request carries the user id in capitals, "TAB-ARTIST", though the account was added in
  // small letters.
  EXPECT_EQ(upperCase("tab-artist"), hlvContainerGetText(request.get(), ZQV_REQUEST_TEXT3));
  saveScreenshot(window(), "window");
  signOut();
  // The first sign-in of the process restores the tabs of the last run,
  // which may have closed this one already.
  if (analysisTab()) action->trigger();
  hlvSettingOverride(HLV_SETTING_ANALYSIS_LIST_REFRESH_MS, nullptr);
}
