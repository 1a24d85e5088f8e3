// The job profile store and its workers on a projects folder of the test's
// own: the project listing, loading, the save queue, copy and move, hostile
// names, and against the farm the restore (299) and the submission of saved
// profiles (250).
#include <QSignalSpy>
#include <filesystem>
#include <sys/stat.h>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/job_profile_store.h"
#include "kestrin/jobs/job_profile_workers.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/job_profiles_fixture.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"

namespace fs = std::filesystem;

namespace {

// Runs the worker's command and takes its one result (the caller frees it);
// `signalled` tells whether a result came at all.
HLV_CONTAINER* runCommand(CLOUD_JOB_PROFILE_CMD command, const QString& project = {},
                          const QStringList& jobIds = {}, bool* signalled = nullptr) {
  // The worker lives in the calling thread, where no event loop runs during wait(). The direct
  // connection makes the lambda run in the emitting thread instead; a queued call would never
  // arrive before the results are read. The vector needs no lock, as it is read only after wait()
  // returned.
  JobProfilesThread worker;
  std::vector<HLV_CONTAINER*> results;
  QObject::connect(
      &worker, &JobProfilesThread::JobProfilesThreadSignal, &worker,
      [&](CLOUD_JOB_PROFILE_CMD, HLV_CONTAINER* result) { results.push_back(result); }, Qt::DirectConnection);
  // All inputs are in place before start(), since the thread may read them from its first moment.
  worker.command = command;
  worker.project = project;
  worker.jobIds = jobIds;
  worker.start();
  worker.wait();
  // A null return can mean that no signal came or that the signal carried null; this flag tells
  // the two apart.
  if (signalled) *signalled = !results.empty();
  if (results.empty()) return nullptr;
  // Claimed while the worker still exists, because the worker goes away with this function and the
  // pointer outlives it.
  worker.results.claim(results.front());
  return results.front();
}

// Sorts the ids so that a comparison does not depend on the order in which the files were met. A
// null result and a result without a table both give an empty list.
QStringList jobIdsOf(HLV_CONTAINER* result) {
  QStringList ids;
  hlvContainerListPtr table(result ? hlvContainerBinaryTableGet(result, JOB_PROFILE_REQUEST_PROFILES) : nullptr);
  if (!table) return ids;
  // A popped record belongs to this loop and is freed here; the list pointer frees what remains of
  // the table itself.
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(table.get()))) {
    ids << QString::fromStdString(hlvContainerGetText(job, CLOUD_JOB_JOB_ID));
    hlvContainerFree(job);
  }
  ids.sort();
  return ids;
}

}  // namespace

// Each case gets a projects folder of its own, so the folders of one case cannot show up in the
// next.
TEST(JobProfileStore, ListsTheProjectFoldersAsProjectNames) {
  struct Case {
    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::vector<std::string> links;
    QStringList projects;
  };
  // The answer is one text with commas between the names, so a single folder "a,b" reads back as
  // the two projects "a" and "b". Folders that differ only in letter case count as one project.
  // Plain files and links to folders are not listed, so the last case yields just "SHOTS".
  const Case cases[] = {
      {{}, {}, {}, {}},
      {{"a,b"}, {}, {}, {"a", "b"}},
      {{"X", "x"}, {}, {}, {"?"}},  // one of the two, whichever the scan met first
      {{"SHOTS"}, {"notes.txt"}, {"elsewhere"}, {"SHOTS"}},
  };
  for (const Case& c : cases) {
    ProjectsFolder projects;
    for (const std::string& folder : c.folders) fs::create_directories(projects.path() + "/" + folder);
    for (const std::string& file : c.files) writeTestFile(projects.path() + "/" + file, "text");
    for (const std::string& link : c.links) fs::create_directory_symlink(projects.outside(), projects.path() + "/" + link);
    hlvContainerPtr list(runCommand(CLOUD_JOB_PROFILE_CMD_LIST_PROJECTS));
    ASSERT_NE(list, nullptr);
    // An empty answer must become an empty list. Without SkipEmptyParts the split would give one
    // empty name, and the first case would fail.
    const QStringList names = QString::fromStdString(hlvContainerGetText(list.get(), JOB_PROFILE_REQUEST_PROJECT))
                                  .split(',', Qt::SkipEmptyParts);
    // "?" is a marker of this table and no project name: either "X" or "x" is right, but not both.
    if (c.projects == QStringList{"?"}) {
      ASSERT_EQ(names.size(), 1);
      EXPECT_EQ(names.front().toUpper(), "X");
    } else {
      EXPECT_EQ(names, c.projects);
    }
  }
  // A projects folder that cannot be listed gives no answer at all.
  ProjectsFolder missing(false);
  // Starts as true, so that the false checked below must have been written by runCommand.
  bool signalled = true;
  EXPECT_EQ(runCommand(CLOUD_JOB_PROFILE_CMD_LIST_PROJECTS, {}, {}, &signalled), nullptr);
  EXPECT_FALSE(signalled);
}

// The project holds two profiles, a text file and a subfolder, and only the two profiles may come
// back. An empty project and a missing one look the same to the caller: both give null.
TEST(JobProfileStore, LoadsOnlyContainerFilesOfTheProject) {
  ProjectsFolder projects;
  hlvContainerPtr one = profileRecord("ONE", projects.outside()), two = profileRecord("TWO", projects.outside());
  projects.addProject("SHOW", {one.get(), two.get()});
  writeTestFile(projects.path() + "/SHOW/readme.txt", "not a profile");
  fs::create_directories(projects.path() + "/SHOW/sub");
  projects.addProject("EMPTY");

  hlvContainerPtr loaded(runCommand(CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT, "SHOW"));
  EXPECT_EQ(jobIdsOf(loaded.get()), QStringList({"ONE", "TWO"}));
  EXPECT_EQ(runCommand(CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT, "EMPTY"), nullptr);
  EXPECT_EQ(runCommand(CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT, "MISSING"), nullptr);

  // Deleting profiles, one already gone, reloads the project all the same.
  hlvContainerPtr after(runCommand(CLOUD_JOB_PROFILE_CMD_DELETE_PROFILES, "SHOW", {"ONE", "GONE"}));
  EXPECT_EQ(jobIdsOf(after.get()), QStringList({"TWO"}));
  // The reloaded list alone would not prove the deletion, so the file is looked for on disk as
  // well.
  EXPECT_FALSE(fs::exists(projects.file("SHOW", "ONE")));
}

// The save queue writes owner-only files, makes a missing project folder,
// and writes what is still queued when the tab closes.
TEST(JobProfileStore, SaveQueueWritesEverythingItWasGiven) {
  ProjectsFolder projects;
  projects.addProject("KEPT");
  JobSaveProfileThread saver;
  QSignalSpy written(&saver, &JobSaveProfileThread::UpdateJobProfilesSignal);
  saver.startSaving();
  // release() gives the record up to the queue; the test neither frees nor reads it afterwards.
  saver.append(profileRecord("EXISTING", projects.outside(), {.project = "KEPT"}).release());
  // Once the first write is reported, the thread is known to be running. The next two records are
  // then queued directly before stopSaving(), so they may still be waiting when the stop is asked
  // for.
  ASSERT_EVENTUALLY_QT(written.count() >= 1);
  saver.append(profileRecord("NEW-FOLDER", projects.outside(), {.project = "NOT-YET"}).release());
  saver.append(profileRecord("LAST", projects.outside(), {.project = "KEPT"}).release());
  saver.stopSaving();
  saver.wait();
  // Read after wait(), when the thread has ended and no write can still be under way. NOT-YET had
  // no folder before, so its file also proves that the folder was made.
  for (const auto& [project, jobId] : {std::pair{"KEPT", "EXISTING"}, {"NOT-YET", "NEW-FOLDER"}, {"KEPT", "LAST"}}) {
    hlvContainerPtr stored = projects.load(project, jobId);
    ASSERT_NE(stored, nullptr) << project << "/" << jobId;
    EXPECT_EQ(hlvContainerGetText(stored.get(), CLOUD_JOB_JOB_ID), jobId);
    struct stat info {};
    ASSERT_EQ(::stat(projects.file(project, jobId).c_str(), &info), 0);
    // The mask 0777 drops the file type bits of st_mode and leaves the permissions; 0600 is read
    // and write for the owner and nothing for group and others.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << jobId;
  }

  // A write that fails (a file in the project's place) is not reported as
  // a written profile.
  writeTestFile(projects.path() + "/BLOCKED", "a file");
  JobSaveProfileThread blocked;
  QSignalSpy none(&blocked, &JobSaveProfileThread::UpdateJobProfilesSignal);
  blocked.startSaving();
  blocked.append(profileRecord("NOWHERE", projects.outside(), {.project = "BLOCKED"}).release());
  blocked.stopSaving();
  blocked.wait();
  // Events still posted to this thread run first, so that a late report would be counted before
  // the zero is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(none.count(), 0);
  EXPECT_EQ(readTestFile(projects.path() + "/BLOCKED"), "a file");
}

// Hostile project names and job ids, from the farm or typed, write and
// delete nothing outside the projects folder; a link in a project's place
// leads nowhere.
TEST(JobProfileStore, HostileNamesStayInsideTheProjectsFolder) {
  ProjectsFolder projects;
  const std::string outside = projects.outside();
  fs::create_directories(outside + "/victim");
  writeTestFile(outside + "/victim/keep.dat", "keep");
  writeTestFile(outside + "/x.dat", "keep");
  // The link leads to a real folder that holds keep.dat. A removal of "keep" in project LINK that
  // followed the link would therefore delete a file that the test checks at the end.
  fs::create_directory_symlink(outside + "/victim", projects.path() + "/LINK");
  projects.addProject("SAFE");
  // The projects folder lies below outside(), so this listing covers both: anything left behind or
  // lost inside the projects folder also shows in the final comparison.
  const std::vector<std::string> before = ProjectsFolder::entries(outside);

  // Each text is tried as a project and as a job id. Joined without a check, project "../victim"
  // and job "keep" would name victim/keep.dat outside the projects folder.
  const char* const hostile[] = {"../x", "..", "a/b", "..\\victim", "../victim", ".", "", "tab\tname", "LINK"};
  for (const char* name : hostile) {
    const QString text = QString::fromUtf8(name);
    hlvContainerPtr job = profileRecord("job", projects.outside() + "/scenes");
    // Here the job id is harmless, so a refusal can come only from the project name.
    EXPECT_FALSE(profileStoreSave(job.get(), text)) << name;
    hlvContainerSet(job.get(), CLOUD_JOB_JOB_ID, name);
    // "LINK" is a plain file name: only as a project does it lead to a link.
    EXPECT_EQ(profileStoreSave(job.get(), "SAFE"), text == "LINK") << name;
    profileStoreRemove(text, "keep");
    // For "LINK" this also takes away SAFE/LINK.dat, which was just stored; left there, it would
    // make the final listing differ from the first.
    profileStoreRemove("SAFE", text);
    runCommand(CLOUD_JOB_PROFILE_CMD_MAKE_PROJECT, text);
    runCommand(CLOUD_JOB_PROFILE_CMD_DELETE_PROJECT, text);
    hlvContainerPtr loaded(runCommand(CLOUD_JOB_PROFILE_CMD_DELETE_PROFILES, text, {"keep"}));
    // Deleting profiles normally answers with the reloaded project, so null here means that none
    // of these names was loaded either.
    EXPECT_EQ(loaded, nullptr) << name;
  }
  std::vector<std::string> after = ProjectsFolder::entries(outside);
  // Only the scene folders of the records were added.
  after.erase(std::remove_if(after.begin(), after.end(), [](const std::string& e) { return e.rfind("scenes", 0) == 0; }),
              after.end());
  // The listing compares names only; the content of the file is checked separately below.
  EXPECT_EQ(after, before);
  EXPECT_EQ(readTestFile(outside + "/victim/keep.dat"), "keep");
}

// The same profile A is sent to three targets in turn. The order matters: the successful move
// takes A out of FROM, so it has to come after the cases that expect A to be there still.
TEST(JobProfileStore, MoveDeletesTheSourceOnlyAfterAGoodWrite) {
  ProjectsFolder projects;
  hlvContainerPtr a = profileRecord("A", projects.outside(), {.project = "FROM"});
  hlvContainerPtr b = profileRecord("B", projects.outside(), {.project = "FROM"});
  projects.addProject("FROM", {a.get(), b.get()});
  // A file in the target's place: nothing can be written there.
  writeTestFile(projects.path() + "/BLOCKED", "a file");

  // `finished` is the number of signals expected. A move signals once even when its write failed,
  // while a copy does not signal at all.
  struct Case {
    const char* target;
    bool move;
    bool targetHolds, sourceKept;
    int finished;
  };
  const Case cases[] = {
      {"BLOCKED", true, false, true, 1},
      {"COPY", false, true, true, 0},
      {"MOVED", true, true, false, 1},
  };
  for (const Case& c : cases) {
    JobProfilesCopyMoveThread mover;
    QSignalSpy moved(&mover, &JobProfilesCopyMoveThread::JobProfilesCopyMoveThreadSignal);
    mover.profiles = hlvContainerListCreate();
    // The worker gets a duplicate, so the record `a` stays usable for the following cases.
    hlvListAdd(mover.profiles, _hlvContainerDup(a.get()));
    mover.sourceProject = "FROM";
    mover.targetProject = c.target;
    mover.move = c.move;
    mover.start();
    mover.wait();
    QCoreApplication::processEvents();
    // For BLOCKED the path runs through a plain file, so nothing loads and the pointer is null.
    hlvContainerPtr written = projects.load(c.target, "A");
    EXPECT_EQ(written != nullptr, c.targetHolds) << c.target;
    if (written) {
      // The stored record must name the new project, although the record handed in said "FROM".
      EXPECT_EQ(hlvContainerGetText(written.get(), CLOUD_JOB_USER_PROFILE_PROJECT_NAME), c.target);
    }
    EXPECT_EQ(fs::exists(projects.file("FROM", "A")), c.sourceKept) << c.target;
    EXPECT_EQ(moved.count(), c.finished) << c.target;
  }
  // B was never in the worker's list, so a move must leave it alone even though it shares the
  // source folder.
  EXPECT_TRUE(fs::exists(projects.file("FROM", "B")));
}

// --- against the farm -------------------------------------------------------------

class JobProfileFarm : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    // The mask is a global: TearDown sets it to 0 again, before the base fixture is taken down, so
    // that it does not carry over into later tests.
    g_renderQueueMask = 0xff;
  }
  void TearDown() override {
    g_renderQueueMask = 0;
    JobsTest::TearDown();
  }
  // Builds the answer that the farm keeps for one project: a request record whose table holds
  // duplicates of the profiles. The caller keeps its own records and may serve one of them under
  // several projects.
  void serveProject(const std::string& project, const std::vector<HLV_CONTAINER*>& profiles) {
    HLV_CONTAINER* holder = tarvelonContainerJobProfileRequest();
    HLV_LIST* table = hlvContainerListCreate();
    for (HLV_CONTAINER* job : profiles) hlvListAdd(table, _hlvContainerDup(job));
    hlvContainerBinaryTableSet(holder, JOB_PROFILE_REQUEST_PROFILES, table);
    hlvContainerListDestroy(table);
    service().with([&](TestFarmServiceState& state) {
      // The key joins cid and project with a bar, so a project is served to this cid alone.
      state.profiles[cid() + "|" + project] = testFarmRecord(holder);
      return 0;
    });
  }
  // The commands of the 299s the farm received, in order.
  std::vector<uint32_t> profileCommands() {
    std::vector<uint32_t> commands;
    for (const TestFarmRequest& request : farm().received()) {
      // The farm also receives requests of other types; skipping them keeps the list to profile
      // requests.
      if (request.header.type != TARVELON_MSG_TYPE_CLOUD_JOB_PROFILE_REQUEST) continue;
      hlvContainerPtr record(request.container());
      hlvContainerUpdateConInPlace(record.get(), tarvelonContainerJobProfileRequest);
      commands.push_back(hlvContainerInternalGetUint(record.get(), JOB_PROFILE_REQUEST_COMMAND));
    }
    return commands;
  }
};

TEST_F(JobProfileFarm, RestoresTheFarmsProjectsOnlyWithoutAProjectsFolder) {
  TempDir scenes;
  hlvContainerPtr shot = profileRecord("SHOT-1", scenes.path()), other = profileRecord("SHOT-2", scenes.path());
  serveProject("ALPHA", {shot.get(), other.get()});
  serveProject("BETA", {other.get()});
  // The hostile project has a profile to give, so its absence later shows that it was refused and
  // not merely that the farm had nothing for it.
  serveProject("../evil", {shot.get()});
  service().with([&](TestFarmServiceState& state) {
    state.projects[cid()] = {"ALPHA", "", "BETA", "../evil", "a/b", ".."};
    return 0;
  });
  {
    // A projects folder that exists is left as it is: nothing is asked.
    ProjectsFolder existing;
    // Both objects end with this block, which puts the old g_projectsFolder back before the next
    // fixture saves and replaces it.
    ProjectsThread restore;
    restore.start();
    restore.wait();
    EXPECT_TRUE(profileCommands().empty());
    EXPECT_TRUE(ProjectsFolder::entries(existing.path()).empty());
  }
  ProjectsFolder missing(false);
  ProjectsThread restore;
  int complete = 0;
  // Connected without a receiver object, the lambda runs in whichever thread emits the signal.
  QObject::connect(&restore, &ProjectsThread::ProjectsCompleteSignal, [&] { ++complete; });
  restore.start();
  restore.wait();
  // One request of command 1 comes first, then one of command 6 for each name accepted. Of the six
  // names offered, only ALPHA and BETA pass; the empty one, "../evil", "a/b" and ".." cause no
  // request.
  EXPECT_EQ(profileCommands(), (std::vector<uint32_t>{1, 6, 6}));
  EXPECT_EQ(ProjectsFolder::entries(missing.path()),
            (std::vector<std::string>{"ALPHA", "ALPHA/SHOT-1.dat", "ALPHA/SHOT-2.dat", "BETA", "BETA/SHOT-2.dat"}));
  // The six are the projects folder itself and the five entries checked above. The scene folders
  // lie in another temporary folder and do not count.
  EXPECT_EQ(ProjectsFolder::entries(missing.outside()).size(), 6u) << "nothing beside the projects folder";
  EXPECT_EVENTUALLY_QT(complete == 1);
}

// Three profiles, one whose project folder is missing: two are sent as new
// jobs of this session, the third comes back with 98; a profile of a
// farm-held project is sent and makes no local folder.
TEST_F(JobProfileFarm, SubmitsSavedProfilesAsNewJobs) {
  TempDir scenes;
  const std::string farmOutput = scenes.file("farm-output");
  hlvContainerPtr first = profileRecord("FIRST", scenes.path(), {.cid = "someone-else"});
  // A folder named by the caller is not made by profileRecord, so "gone" does not exist.
  hlvContainerPtr missing = profileRecord("MISSING", scenes.path(), {.projectFolder = scenes.file("gone")});
  // This project folder is not made here either, yet the job is sent. The flags2 value is set in
  // this record and not in MISSING, whose absent folder is reported.
  hlvContainerPtr server =
      profileRecord("SERVER", scenes.path(),
                    {.flags2 = 0x20000000, .projectFolder = "/farm/projects/server", .outputFolder = farmOutput});
  // The bit 0x10 is set in the saved profile so that the check of the sent flags can show that it
  // was cleared.
  hlvContainerSet(first.get(), CLOUD_JOB_FLAGS, 0x10u);
  // Ensures that the output folder is absent, so that finding it at the end proves that the
  // submission made it.
  fs::remove_all(scenes.file("renders-FIRST"));

  SubmitFromPathThread submitter;
  std::vector<std::pair<HLV_CONTAINER*, ZQV_CLOUD_STATUS>> reports;
  QObject::connect(
      &submitter, &SubmitFromPathThread::SubmitFromPathThreadSignal, &submitter,
      [&](HLV_CONTAINER* job, ZQV_CLOUD_STATUS status) { reports.emplace_back(job, status); }, Qt::DirectConnection);
  submitter.profiles = hlvContainerListCreate();
  for (HLV_CONTAINER* job : {first.get(), missing.get(), server.get()}) hlvListAdd(submitter.profiles, _hlvContainerDup(job));
  submitter.start();
  submitter.wait();

  // Three profiles give two reports: the failed one, and a closing report with a null job and the
  // OK status. The jobs that were sent get no report of their own. The assertion stops the test
  // before the indexes below could run past the end.
  ASSERT_EQ(reports.size(), 2u);
  HLV_CONTAINER* reported = reports[0].first;
  submitter.results.claim(reported);
  hlvContainerPtr owned(reported);
  EXPECT_EQ(hlvContainerGetText(reported, CLOUD_JOB_JOB_ID), "MISSING");
  EXPECT_EQ(reports[0].second, ZQV_CLOUD_STATUS_USER_PROJECT_NOT_FOUND);
  EXPECT_EQ(reports[1].first, nullptr);
  EXPECT_EQ(reports[1].second, ZQV_CLOUD_STATUS_OK);

  std::vector<std::string> sent;
  service().with([&](TestFarmServiceState& state) {
    for (const TestFarmRecord& request : state.submissions) {
      hlvContainerPtr job(hlvContainerBinaryGetCon(request.get(), ZQV_JOB_TRANSFER_JOB));
      hlvContainerUpdateConInPlace(job.get(), tarvelonContainerCloudJob);
      HLV_CONTAINER* j = job.get();
      sent.push_back(hlvContainerGetText(j, CLOUD_JOB_JOB_ID));
      EXPECT_EQ(hlvContainerGetText(j, CLOUD_JOB_QID).rfind("QID", 0), 0u);
      // profileRecord stored "QID-saved-FIRST" and the like; the job must carry a new id that
      // still begins with "QID".
      EXPECT_NE(hlvContainerGetText(j, CLOUD_JOB_QID), "QID-saved-" + sent.back());
      EXPECT_EQ(hlvContainerGetText(j, CLOUD_JOB_CID), g_sessionCid.toStdString());
      EXPECT_EQ(hlvContainerGetText(j, CLOUD_JOB_UID), g_sessionUid.toStdString());
      EXPECT_EQ(hlvContainerGetText(j, CLOUD_JOB_LID), g_sessionLid.toStdString());
      EXPECT_EQ(hlvContainerGetText(j, CLOUD_JOB_USER_NAME), g_sessionUserName.toStdString());
      EXPECT_NE(hlvContainerGetText(j, CLOUD_JOB_RENDER_COMMAND), "stale command");
      EXPECT_FALSE(hlvContainerGetText(j, CLOUD_JOB_RENDER_COMMAND).empty());
      const uint32_t flags = hlvContainerInternalGetUint(j, CLOUD_JOB_FLAGS);
      // The mask 0x90 looks at 0x80 and 0x10 together. FIRST was saved with 0x10; had that bit
      // survived, the result would be 0x90 and not 0x80.
      EXPECT_EQ(flags & 0x90u, 0x80u) << "submitted, replacing nothing";
    }
    return 0;
  });
  // MISSING is absent, and the other two arrive in the order of the list.
  EXPECT_EQ(sent, (std::vector<std::string>{"FIRST", "SERVER"}));
  EXPECT_TRUE(fs::is_directory(scenes.file("renders-FIRST")));
  EXPECT_FALSE(fs::exists(farmOutput));
}
