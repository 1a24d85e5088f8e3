// The job submission dialog's tests over the settings dialogs' fixture: a
// signed-in stand-in session on the TLS test farm, the demo studio's ids,
// a temporary folder, pickers answered from a queue. On top: the session
// values the dialog reads reset to a plain studio, message boxes recorded
// and answered from a queue (Ok, else No, when it is empty), an FTP profile
// store of the test's own, and the dialog's opener: a stand-in that opens
// it with itself as parent and keeps what the dialog hands it.
#pragma once

#include <QMessageBox>
#include <QStringList>
#include <QWidget>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "tests/kestrin/settings/settings_fixture.h"

class DialogJobSubmit;

// The verification application's profile entry, as the session lists it.
inline const QString kVerificationProfile = "TARVELON:Tarvelon Verification";

// Opens the dialog as the job-profiles window does and takes its results.
class StandInOpener : public QWidget {
  Q_OBJECT
 public:
  ~StandInOpener() override;
  // A dialog over the record (or none), shown, with this as parent.
  DialogJobSubmit* open(HLV_CONTAINER* job, const QStringList& profiles = {kVerificationProfile},
                        const QStringList& shots = {"shot-a"});

  std::vector<HLV_CONTAINER*> savedProfiles;  // owned
  int reloads = 0;

 public slots:
  void SaveProjectProfileSlot(HLV_CONTAINER* job) { savedProfiles.push_back(job); }
  void LoadProjectJobs() { ++reloads; }
};

struct SubmissionBox {
  QString title, text;
  QMessageBox::StandardButtons buttons;
};

class SubmissionTest : public SettingsTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The jobs of the farm's 250 requests so far (the caller frees them).
  std::vector<hlvContainerPtr> submittedJobs();
  size_t submissionCount();
  // A verification job record as a saved profile holds it, its project and
  // output folders made under the base folder.
  hlvContainerPtr savedJob(const std::string& jobId);
  // Clicks the dialog's button and waits until the dialog has ended or the
  // farm has seen `requests` submissions in all and the buttons are back.
  void clickAndSettle(DialogJobSubmit* dialog, const char* button, size_t requests);

  // The texts of the boxes seen (titles too, with "|" between).
  QStringList boxTexts() const;

  StandInOpener opener;
  std::vector<SubmissionBox> seen;
  std::deque<QMessageBox::StandardButton> answers;
  // The FTP profile store: name -> plain password.
  std::map<std::string, std::string> ftpProfiles;
};
