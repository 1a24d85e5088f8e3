/*
 * Drives the shared main window's tabs for the transfer and sync tests, on top of the jobs
 * fixture. Each test starts with a message box hook that records boxes and answers them, and ends
 * by emptying the UDM client. The job ids collected in queuedJobs_ are what the tear-down cancels,
 * through the session, before the base fixture is taken down. Tabs open and close through the main
 * window's own actions, so the tests take the same route as a user.
 */
#include "tests/kestrin/transfers/stored_work_fixture.h"

#include <QAction>
#include <QDesktopServices>
#include <QTabWidget>
#include <fstream>

#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/udm/udm_client.h"
#include "kestrin/admin/admin_dialogs.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/message_box.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/support/qt/qt_wait.h"

bool sessionQuicConnected() {
  const std::shared_ptr<hlvMsQuicClient> client = g_quicSession.share();
  return client && client->isConnected();
}

void shutSessionQuic() {
  if (const std::shared_ptr<hlvMsQuicClient> client = g_quicSession.share()) client->shutdown();
}

OpenedPaths::OpenedPaths() { QDesktopServices::setUrlHandler("file", this, "open"); }
OpenedPaths::~OpenedPaths() { QDesktopServices::unsetUrlHandler("file"); }

void StoredWorkTest::SetUpTestSuite() {
  adminRegisterDialogs();
  JobsTest::SetUpTestSuite();
}

void StoredWorkTest::SetUp() {
  JobsTest::SetUp();
  uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons) {
    boxes.push_back({title, text});
    // The chosen answer counts only if the box offers it: with the default Yes, a Yes/No box gets
    // Yes and a box with just Ok gets Ok.
    return (buttons & boxAnswer) ? boxAnswer : QMessageBox::Ok;
  });
}

void StoredWorkTest::TearDown() {
  // A download still staged is cancelled only once it is listed.
  EXPECT_EVENTUALLY_QT(zqvCloudUdmClientDownloadStagingCount() == 0);
  if (const ShellSessionRef session = g_cloudSession.share())
    for (const std::string& job : queuedJobs_) zqvCloudUdmClientCancelJob(session->ssl, job.c_str());
  EXPECT_EVENTUALLY_QT(zqvCloudUdmClientDownloadCount() == 0 && zqvCloudUdmClientDownloadStagingCount() == 0);
  // The hook captures this fixture, so it must go before the object does.
  uiSetMessageBoxHook(nullptr);
  JobsTest::TearDown();
}

QWidget* StoredWorkTest::showTab(ShellDialog dialog) {
  // The action toggles the tab, as closeTab uses the same one to close it; triggering it for an
  // open tab would close it.
  if (!window()->tabDialog(dialog)) (window()->form()->*shellDialogRow(dialog).action)->trigger();
  QWidget* page = window()->tabDialog(dialog);
  if (page) window()->form()->tabWidgetMain->setCurrentWidget(page);
  return page;
}

void StoredWorkTest::closeTab(ShellDialog dialog) {
  if (window()->tabDialog(dialog)) (window()->form()->*shellDialogRow(dialog).action)->trigger();
}

void StoredWorkTest::queueDownload(const std::string& jobId, const std::string& source, const std::string& target) {
  const ShellSessionRef session = g_cloudSession.share();
  ASSERT_TRUE(session);
  queuedJobs_.push_back(jobId);
  ASSERT_EQ(zqvCloudUdmDownload(session->host.c_str(), session->port, g_sessionCid.toUtf8().constData(),
                                g_sessionUid.toUtf8().constData(), g_sessionLid.toUtf8().constData(), jobId.c_str(),
                                source.c_str(), target.c_str(), nullptr, nullptr),
            ZQV_CLOUD_STATUS_OK);
}

void StoredWorkTest::serveByQuic(const std::string& serverFolder,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
  std::string list;
  for (const auto& [name, content] : files) {
    const std::string local = served_.path() + "/" + name;
    // The temporary stream closes at the end of this statement, so the content is written out
    // before the server is told of the path.
    std::ofstream(local) << content;
    quic().serveFile(serverFolder + "/" + name, {local});
    list += (list.empty() ? "[\"" : ",\"") + name + "\"";
  }
  quic().setFileList(serverFolder, list + "]");
}
