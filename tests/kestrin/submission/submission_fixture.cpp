/*
 * Puts the submission dialog tests into a known state and undoes it afterwards. SetUp resets the
 * session globals, starts the operation client and installs hooks for message boxes and FTP
 * profiles; both hooks capture the fixture, so TearDown removes them once the remaining dialogs
 * are deleted. A test opens a dialog through the opener, drives it with clickAndSettle, then reads
 * the jobs back from the farm's recorded requests and the messages from the recorded boxes. The
 * farm's state is reached only inside service().with.
 */
#include "tests/kestrin/submission/submission_fixture.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "cloudapi/apps/morwe_ver.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/op_client.h"
#include "halvex/core/alloc.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/submission_seams.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/support/qt/qt_wait.h"

namespace fs = std::filesystem;

namespace {

// Everything the dialog reads of the session, as a plain studio has it.
void resetSessionValues() {
  // Runs in SetUp and again in TearDown, so a test may change these globals without passing the
  // change on. A global the dialog comes to read belongs here too; g_defaultOutputFolder is not
  // reset, so a test that sets it has to clear it.
  g_sessionJobIdPrefix = "VT";
  g_sessionStudioName = "Studio One";
  g_sessionLid = "lease-1";
  g_sessionUserName = "Artist One";
  g_uiSettingsFlags = 0;
  g_allowedDeliveryMethods.clear();
  g_fixedOutputFolder.clear();
  g_impersonationCustomers.clear();
  g_currentProfileProject.clear();
  g_canImpersonate = g_jobCompletionOptions = g_emailNotifyDelivery = g_fixedRenderQueue = false;
  g_hideFramesPerNode = g_showFramesPerNode = g_emailReportAllowed = false;
  g_serverProjectsAllowed = g_leaseNeedsPreflight = false;
  g_maxJobFrames = 0;
  g_sessionNumWolNodes = 0;
  g_renderQueueMask = 0;
}

}  // namespace

StandInOpener::~StandInOpener() {
  // SaveProjectProfileSlot stores the bare pointer and nothing else, so a test that frees one of
  // these must also take it out of the vector, or it is freed twice.
  for (HLV_CONTAINER* job : savedProfiles) hlvContainerFree(job);
}

DialogJobSubmit* StandInOpener::open(HLV_CONTAINER* job, const QStringList& profiles, const QStringList& shots) {
  // The opener is passed as parent so that TearDown can find the dialog with findChildren. With
  // WA_DeleteOnClose the returned pointer dangles once the dialog has closed.
  auto* dialog = new DialogJobSubmit(true, shots, profiles, job, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->show();
  // The scroll area lays its page out once the window is shown.
  QCoreApplication::processEvents();
  return dialog;
}

void SubmissionTest::SetUp() {
  SettingsTest::SetUp();
  resetSessionValues();
  zqvCloudSetTempPath(g_tempFolder.toUtf8().constData());
  // A submission opens an operation for its upload, as after start-up.
  ASSERT_EQ(1, zqvCloudOpClientInit());
  // Answers are used in the order the boxes appear, whatever buttons a box offers, so a test has
  // to queue one for each box up to the last it cares about.
  uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                             QMessageBox::StandardButtons buttons) {
    seen.push_back({title, text, buttons});
    if (!answers.empty()) {
      QMessageBox::StandardButton answer = answers.front();
      answers.pop_front();
      return answer;
    }
    // With no answer queued, an Ok|Cancel box gets Ok and a Yes|No box gets No, so an unplanned
    // question is declined.
    return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
  });
  submissionSetFtpProfiles({[this] {
                              // Both functions read the map at call time, so a test can add or
                              // remove profiles after SetUp.
                              QStringList names;
                              for (const auto& [name, password] : ftpProfiles) names << QString::fromStdString(name);
                              return names;
                            },
                            [this](const QString& name) -> HLV_CONTAINER* {
                              auto found = ftpProfiles.find(name.toStdString());
                              // An unknown name gives null; a known one gives a newly built
                              // container on each call, to which the fixture keeps no pointer.
                              if (found == ftpProfiles.end()) return nullptr;
                              HLV_CONTAINER* profile = tarvelonContainerFtpProfile();
                              hlvContainerSet(profile, ZQV_FTP_PROFILE_NAME, found->first.c_str());
                              hlvContainerSet(profile, ZQV_FTP_PROFILE_PASSWORD, found->second.c_str());
                              return profile;
                            }});
}

void SubmissionTest::TearDown() {
  // Dialogs still open go before the farm does.
  for (DialogJobSubmit* dialog : opener.findChildren<DialogJobSubmit*>()) delete dialog;
  submissionSetFtpProfiles({});
  uiSetMessageBoxHook(nullptr);
  resetSessionValues();
  SettingsTest::TearDown();
}

std::vector<hlvContainerPtr> SubmissionTest::submittedJobs() {
  std::vector<hlvContainerPtr> jobs;
  service().with([&](TestFarmServiceState& state) {
    for (const TestFarmRecord& request : state.submissions) {
      // A request without a job still adds a null entry, so index n here is submission n on the
      // farm.
      HLV_CONTAINER* job = hlvContainerBinaryGetCon(request.get(), ZQV_JOB_TRANSFER_JOB);
      if (job) hlvContainerUpdateConInPlace(job, tarvelonContainerCloudJob);
      jobs.emplace_back(job);
    }
    return 0;
  });
  return jobs;
}

size_t SubmissionTest::submissionCount() {
  return service().with([](TestFarmServiceState& state) { return state.submissions.size(); });
}

hlvContainerPtr SubmissionTest::savedJob(const std::string& jobId) {
  // The output folder lies beside the project, its name starting with the project's.
  const std::string project = folder("saved-project"), output = folder("saved-project-renders");
  fs::create_directories(project);
  fs::create_directories(output);
  writeTestFile(project + "/scene.dat", "scene");
  hlvContainerPtr job(tarvelonContainerCloudJob());
  HLV_CONTAINER* j = job.get();
  hlvContainerSet(j, CLOUD_JOB_TEMPLATE_ID, 9u);
  hlvContainerSet(j, CLOUD_JOB_APPLICATION_PROFILE, "TARVELON");
  hlvContainerSet(j, CLOUD_JOB_JOB_ID, jobId.c_str());
  hlvContainerSet(j, CLOUD_JOB_UID, "artist");
  hlvContainerSet(j, CLOUD_JOB_SHOT_NAME, "shot-saved");
  hlvContainerSet(j, CLOUD_JOB_USER_PROJECT_FOLDER, project.c_str());
  // The scene is stored relative to the project folder with a leading slash: project +
  // "/scene.dat" is the file written above.
  hlvContainerSet(j, CLOUD_JOB_SCENE_FILE, "/scene.dat");
  hlvContainerSet(j, CLOUD_JOB_USER_OUTPUT_DIR, output.c_str());
  hlvContainerSet(j, CLOUD_JOB_START_FRAME, 1);
  hlvContainerSet(j, CLOUD_JOB_END_FRAME, 10);
  hlvContainerSet(j, CLOUD_JOB_STEP_FRAME, 1u);
  HLV_CONTAINER* options = zqvCloudMorweVerJobCreate();
  hlvContainerSet(options, ZQV_JOB_PROCESSING_TIME, "30");
  hlvContainerBinarySetCon(j, CLOUD_JOB_TEMPLATE_OPTIONS, options);
  hlvContainerFree(options);
  return job;
}

void SubmissionTest::clickAndSettle(DialogJobSubmit* dialog, const char* button, size_t requests) {
  // The click may close the dialog, which then deletes itself; the QPointer turns null instead of
  // leaving the wait below to read a freed object.
  QPointer<DialogJobSubmit> alive(dialog);
  auto* push = dialog->findChild<QPushButton*>(button);
  ASSERT_NE(nullptr, push) << button;
  QTest::mouseClick(push, Qt::LeftButton);
  // The count runs from the start of the test, so a second submission needs requests = 2. With 0
  // the count is met at once and the Cancel button alone decides. A failure here leaves only this
  // helper, not the calling test.
  ASSERT_EVENTUALLY_QT(!alive || !alive->isVisible() ||
                       (submissionCount() >= requests &&
                        alive->findChild<QPushButton*>("pushButtonCancel")->isEnabled()));
}

QStringList SubmissionTest::boxTexts() const {
  QStringList texts;
  for (const SubmissionBox& box : seen) texts << box.title + "|" + box.text;
  return texts;
}
