// The demo run's loop with the real programs: the farm program in its demo
// mode renders its seeded jobs, and the real kestrin, started in the base
// folder that vantrel_demo_home wrote, shows a job move through "My Queue"
// and brings every frame into the job's output folder with the farm's bytes,
// writing nothing outside its base folder.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tarvelon/names/names.h"
#include "testfarm/service/demo_render.h"
#include "tests/kestrin/process/kestrin_process.h"
#include "tests/support/wait.h"

namespace {

// The client's waits and the farm's render step are scaled alike; one step
// (12 s scaled) outlasts the client's start and sign-in, a watch pass and a
// refresh of the queue tab, so that the tab shows each state.
const std::vector<std::string> kQuickerWorld = {"VANTREL_TIME_SCALE=0.2", "VANTREL_TESTFARM_DEMO_STEP_MS=60000"};
// A seeded job's six steps, with the sign-in and the last download, on a
// busy machine under the sanitizers.
constexpr std::chrono::milliseconds kRenderLimit{240000};
constexpr uint32_t kSeededFrames = 4;
const char* const kSeededJob = "shot_020_comp";

// What the queue tab showed for one job: each state text once, in the
// order the tab first showed it (from the client's table record).
class ShownStates {
 public:
  ShownStates(std::string record, std::string job) : record_(std::move(record)), job_(std::move(job)) {}
  // Reads the record as it stands now; true when the job's row was there.
  bool look() {
    const QStringList lines = QString::fromStdString(readTestFile(record_)).split('\n');
    int state = -1;
    bool found = false;
    for (int i = 0; i < lines.size(); ++i) {
      const QStringList cells = lines[i].split('\t');
      // A table's column titles follow its name; other records' titles end it.
      if (cells.value(0) == "Screen") state = cells.contains("Job Identifier") ? cells.indexOf("State") : -1;
      if (state < 0 || state >= cells.size() || !cells.contains(QString::fromStdString(job_))) continue;
      const std::string shown = cells[state].toStdString();
      if (seen_.empty() || seen_.back() != shown) seen_.push_back(shown);
      found = true;
    }
    return found;
  }
  const std::vector<std::string>& seen() const { return seen_; }
  // True when the texts were shown in that order, each one starting a
  // shown text (others may come between).
  bool showedInOrder(const std::vector<std::string>& starts) const {
    size_t next = 0;
    for (const std::string& shown : seen_)
      if (next < starts.size() && shown.rfind(starts[next], 0) == 0) ++next;
    return next == starts.size();
  }

 private:
  std::string record_, job_;
  std::vector<std::string> seen_;
};

// The state a finished job shows once the farm counts every frame it
// delivered frame by frame as downloaded.
std::string finishedAndHome() { return std::string(jobStateName(JOB_STATE_FINISHED)) + " - 100.0% of frames downloaded"; }

std::string frameName(uint32_t frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%04u.png", frame);
  return name;
}

bool framesHome(const std::string& folder, uint32_t frames) {
  for (uint32_t n = 1; n <= frames; ++n)
    if (readTestFile(folder + "/" + frameName(n)) != testFarmFramePng(n)) return false;
  return true;
}

// What the client writes outside its base folder by design, and the test
// seams' files: its window geometry in the user's Qt settings, the
// single-instance lock in the runtime folder, the record of message boxes.
const char* const kWrittenOutsideByDesign[] = {"home/.config", "home/.config/TarvelonSoftware",
                                               "home/.config/TarvelonSoftware/Kestrin.conf", "boxes.txt"};

// Every path below the root, relative, but those below the skipped folder.
std::set<std::string> listing(const std::string& root, const std::string& skipped) {
  std::set<std::string> paths;
  namespace fs = std::filesystem;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    const std::string path = fs::relative(it->path(), root).string();
    if (path == skipped || path.rfind(skipped + "/", 0) == 0) {
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    paths.insert(path);
  }
  return paths;
}

// The end of the client's log, which says why a download did not happen.
std::string logEnd(const KestrinHome& home) {
  const std::string log = readTestFile(home.base() + "/log/cloudApi.log");
  return log.substr(log.size() > 6000 ? log.size() - 6000 : 0);
}

void keepPicture(const std::string& picture, const char* name) {
  QDir(VANTREL_SCREENSHOT_DIR).mkpath(".");
  const QString kept = QString(VANTREL_SCREENSHOT_DIR) + "/" + name;
  QFile::remove(kept);
  EXPECT_TRUE(QFile::copy(QString::fromStdString(picture), kept)) << name;
}

}  // namespace

TEST(KestrinDemoRender, ASeededJobRendersAndItsFramesComeHome) {
  DemoFarmProgram demo(kQuickerWorld);
  ASSERT_TRUE(demo.ready()) << demo.farmOutput();
  const KestrinHome& home = demo.home();
  TempDir pictures;
  const std::string picture = pictures.file("kestrin.png");
  std::set<std::string> before = listing(home.root(), "base");
  before.insert(std::begin(kWrittenOutsideByDesign), std::end(kWrittenOutsideByDesign));
  before.insert("runtime/" + home.lockPath().substr(home.lockPath().rfind('/') + 1));
  std::vector<std::string> extra = kQuickerWorld;
  extra.insert(extra.end(), {"VANTREL_SHELL_SCREENSHOT=" + picture, "VANTREL_SHELL_VIEW_MS=200"});
  KestrinProcess run(home, {}, demo.clientEnvironment(extra), pictures.file("kestrin.txt"));

  ShownStates states(picture + ".txt", kSeededJob);
  const std::string folder = home.demoOutput() + "/" + kSeededJob;
  bool rendering = false;
  ASSERT_TRUE(waitUntil(
      [&] {
        if (states.look() && !rendering && states.showedInOrder({renderStateName(RENDER_STATE_RENDERING)})) {
          rendering = true;
          keepPicture(picture, "KestrinDemoRender_ASeededJobRendering.png");
        }
        return run.ended() ||
               (framesHome(folder, kSeededFrames) && states.showedInOrder({finishedAndHome()}));
      },
      kRenderLimit))
      << readTestFile(picture + ".txt") << logEnd(home);
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode() << "\n" << readTestFile(pictures.file("kestrin.txt"));

  EXPECT_TRUE(states.showedInOrder({jobStateName(JOB_STATE_RENDER_QUEUE), renderStateName(RENDER_STATE_RENDERING),
                                    jobStateName(JOB_STATE_READY_FOR_DOWNLOAD), jobStateName(JOB_STATE_FINISHED)}))
      << ::testing::PrintToString(states.seen());
  // Every frame, and nothing but the frames, in the job's output folder (a
  // fetch under way keeps its bytes under a name of its own until they are
  // whole).
  std::set<std::string> frames;
  for (uint32_t n = 1; n <= kSeededFrames; ++n) frames.insert(frameName(n));
  EXPECT_TRUE(waitUntil([&] { return listing(folder, "") == frames; }))
      << ::testing::PrintToString(listing(folder, ""));
  keepPicture(picture, "KestrinDemoRender_ASeededJobFinished.png");
  // Each frame was fetched once: the farm no longer offers a frame it counts
  // as downloaded.
  const std::string log = readTestFile(home.base() + "/log/cloudApi.log");
  for (uint32_t n = 1; n <= kSeededFrames; ++n) {
    const std::string fetched = "Downloading '" + testFarmSlicePicturePath(kSeededJob, n) + "'";
    size_t times = 0;
    for (size_t at = log.find(fetched); at != std::string::npos; at = log.find(fetched, at + 1)) ++times;
    EXPECT_EQ(times, 1u) << fetched;
  }

  run.signal(SIGTERM);
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.exitCode(), 0);
  std::set<std::string> written;
  for (const std::string& path : listing(home.root(), "base"))
    if (!before.count(path)) written.insert(path);
  EXPECT_TRUE(written.empty()) << ::testing::PrintToString(written);
}
