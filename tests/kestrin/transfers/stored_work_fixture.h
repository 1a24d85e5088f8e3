// The transfers, synced projects and archives tabs over a signed-in session
// of the shared main window, with the farm's UDM server admitting nothing
// (so a queued download stays listed). The tabs are the main window's own:
// a helper makes one current, opening it unless the start-up already did.
// Message boxes are answered and recorded; opened folders are recorded.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <string>
#include <vector>

#include "kestrin/shell/window/dialog_factories.h"
#include "tests/kestrin/jobs/jobs_fixture.h"

class QAction;

struct SeenMessage {
  QString title, text;
};

// Records the local paths the desktop is asked to open.
class OpenedPaths : public QObject {
  Q_OBJECT
 public:
  OpenedPaths();
  ~OpenedPaths() override;
  QStringList paths;
 public slots:
  void open(const QUrl& url) { paths << url.toLocalFile(); }
};

// The session's QUIC client: connected; shut down (it stays held).
bool sessionQuicConnected();
void shutSessionQuic();

class StoredWorkTest : public JobsTest {
 public:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  // The tab's page, made current (opened when it is not open).
  QWidget* showTab(ShellDialog dialog);
  template <typename Page>
  Page* showPage(ShellDialog dialog) {
    return qobject_cast<Page*>(showTab(dialog));
  }
  // Closes the tab when it is open.
  void closeTab(ShellDialog dialog);

  // Queues a UDM download for a job of this test; TearDown cancels it.
  void queueDownload(const std::string& jobId, const std::string& source, const std::string& target);
  // Job ids whose downloads the window under test queues; TearDown cancels
  // them.
  void queuedJobsForCancel(std::initializer_list<const char*> jobs) { queuedJobs_.insert(queuedJobs_.end(), jobs.begin(), jobs.end()); }

  // The QUIC test server serves these files (name, content) in the server
  // folder and lists them there.
  void serveByQuic(const std::string& serverFolder, const std::vector<std::pair<std::string, std::string>>& files);

  std::vector<SeenMessage> boxes;
  QMessageBox::StandardButton boxAnswer = QMessageBox::Yes;

 private:
  std::vector<std::string> queuedJobs_;
  TempDir served_;
};
