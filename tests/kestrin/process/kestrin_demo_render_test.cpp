// The demo run's loop with the real programs: the farm program in its demo
// mode renders its seeded jobs, and the real kestrin, started in the base
// folder that vantrel_demo_home wrote, shows a job move through "My Queue"
// and brings every frame into the job's output folder with the farm's bytes,
// writing nothing outside its base folder. On an X screen the test also
// submits the verification job through the submission dialog, as a user
// does with xdotool, and sees it come home the same way.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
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

// What the temporary root holds outside the base folder, with what the client
// writes there by design: the same before and after a run.
std::set<std::string> outsideTheBase(const KestrinHome& home) {
  std::set<std::string> paths = listing(home.root(), "base");
  paths.insert(std::begin(kWrittenOutsideByDesign), std::end(kWrittenOutsideByDesign));
  paths.insert("runtime/" + home.lockPath().substr(home.lockPath().rfind('/') + 1));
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

// The controls the view record lists for one window (by object name, and
// by text for those without one of their own, as menu titles): where a
// click reaches each ("-" when covered) and its text.
struct Control {
  std::string position, text;
};
std::map<std::string, Control> controlsOf(const std::string& record, const std::string& window) {
  std::map<std::string, Control> controls;
  bool inWindow = false;
  for (const QString& line : QString::fromStdString(readTestFile(record)).split('\n')) {
    const QStringList cells = line.split('\t');
    if (cells.value(0) == "Controls") inWindow = cells.value(1).toStdString() == window;
    if (!inWindow || cells.size() < 4 || cells[0] == "Screen" || cells[0] == "Controls") continue;
    const Control control{cells[0].toStdString(), cells[3].toStdString()};
    controls.emplace(cells[2].toStdString(), control);
    controls.emplace("text:" + cells[3].toStdString(), control);
  }
  return controls;
}

// The user's hand on an X screen: clicks and keys through xdotool, at the
// positions the client's view record gives.
class Hand {
 public:
  Hand(std::string display, std::string record) : display_(std::move(display)), record_(std::move(record)) {}
  void xdotool(const std::string& arguments) const {
    runTestCommand("DISPLAY=" + display_ + " xdotool " + arguments + " 2>/dev/null");
  }
  // Closes every window but the main one (the whole screen's width) with
  // Escape, as a user would: a new user meets the plug-in wizard and its
  // question first.
  void closeOtherWindows() const {
    runTestCommand("export DISPLAY=" + display_ +
                   "; for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do "
                   "xdotool getwindowgeometry $id | grep -q 'Geometry: 1366x' && "
                   "continue; "
                   "xdotool windowfocus --sync $id key Escape 2>/dev/null; done");
  }
  // Clicks the control of that window (again every second, a window that
  // came up meanwhile may have taken the click) until the next thing holds.
  bool clickUntil(const std::string& window, const std::string& control, const std::function<bool()>& next,
                  std::chrono::milliseconds limit = kTestWaitLimit, bool clearFirst = false) const {
    auto last = std::chrono::steady_clock::now() - std::chrono::seconds(2);
    return waitUntil(
        [&] {
          if (next()) return true;
          const auto now = std::chrono::steady_clock::now();
          if (now - last < std::chrono::seconds(1)) return false;
          if (!shows(window, control)) return false;
          last = now;
          if (clearFirst) closeOtherWindows();
          click(window, control);
          return false;
        },
        limit);
  }
  // One click on the control, when it is shown.
  bool click(const std::string& window, const std::string& control) const {
    const auto controls = controlsOf(record_, window);
    const auto it = controls.find(control);
    if (it == controls.end() || it->second.position == "-") return false;
    clickAt(it->second.position);
    return true;
  }
  void clickAt(const std::string& at) const {
    xdotool("mousemove " + at.substr(0, at.find(',')) + " " + at.substr(at.find(',') + 1) + " click 1");
  }
  bool shows(const std::string& window, const std::string& control) const {
    const auto controls = controlsOf(record_, window);
    const auto it = controls.find(control);
    return it != controls.end() && it->second.position != "-";
  }
  std::string text(const std::string& window, const std::string& control) const {
    const auto controls = controlsOf(record_, window);
    const auto it = controls.find(control);
    return it == controls.end() ? "" : it->second.text;
  }

 private:
  std::string display_, record_;
};

}  // namespace

TEST(KestrinDemoRender, ASeededJobRendersAndItsFramesComeHome) {
  DemoFarmProgram demo(kQuickerWorld);
  ASSERT_TRUE(demo.ready()) << demo.farmOutput();
  const KestrinHome& home = demo.home();
  TempDir pictures;
  const std::string picture = pictures.file("kestrin.png");
  const std::set<std::string> before = outsideTheBase(home);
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
  EXPECT_EQ(outsideTheBase(home), before);
}

TEST(KestrinDemoRender, AJobSubmittedThroughTheDialogRendersAndItsFramesComeHome) {
  if (runTestCommand("command -v Xvfb xdotool").empty()) GTEST_SKIP() << "Xvfb or xdotool is not installed";
  DemoFarmProgram demo(kQuickerWorld);
  ASSERT_TRUE(demo.ready()) << demo.farmOutput();
  const KestrinHome& home = demo.home();
  XScreen screen(1366, 768);
  ASSERT_TRUE(screen.ready()) << screen.trayLines();
  TempDir pictures;
  const std::string picture = pictures.file("kestrin.png"), record = picture + ".txt";
  const std::set<std::string> before = outsideTheBase(home);
  std::vector<std::string> extra = kQuickerWorld;
  extra.insert(extra.end(), {"VANTREL_SHELL_SCREENSHOT=" + picture, "VANTREL_SHELL_VIEW_MS=200", "QT_QPA_PLATFORM=xcb",
                             "DISPLAY=" + screen.display()});
  KestrinProcess run(home, {}, demo.clientEnvironment(extra), pictures.file("kestrin.txt"));
  ASSERT_EVENTUALLY(signedInToTheDemoFarm(home) || run.ended());
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode() << "\n" << readTestFile(pictures.file("kestrin.txt"));
  Hand hand(screen.display(), record);

  // View > Job Profiles opens the profiles tab; a new project makes one
  // current, and "New Job" opens the submission dialog. The first click
  // closes the new user's wizard first.
  struct Step {
    const char *window, *control, *nextWindow, *nextControl;
  };
  const Step toProjectName[] = {
      {"MainWindow", "text:View", "menuView", "actionProject_Job_Submissions"},
      {"menuView", "actionProject_Job_Submissions", "MainWindow", "text:My Profiles"},
      {"MainWindow", "text:My Profiles", "MainWindow", "pushButtonNewProject"},
      {"MainWindow", "pushButtonNewProject", "DialogProjectNew", "lineEditProjectName"},
  };
  const Step toSubmission[] = {
      {"DialogProjectNew", "pushButtonApply", "MainWindow", "pushButtonNewJob"},
      {"MainWindow", "pushButtonNewJob", "DialogJobSubmit", "pushButtonSubmit"},
  };
  auto follow = [&](const auto& steps, bool clearFirst) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.control);
      if (!hand.clickUntil(
              step.window, step.control, [&] { return hand.shows(step.nextWindow, step.nextControl); },
              std::chrono::milliseconds(60000), clearFirst))
        return false;
      clearFirst = false;
    }
    return true;
  };
  ASSERT_TRUE(follow(toProjectName, true)) << readTestFile(record);
  ASSERT_TRUE(hand.click("DialogProjectNew", "lineEditProjectName"));
  hand.xdotool("type --delay 50 demo");
  ASSERT_EVENTUALLY(hand.text("DialogProjectNew", "lineEditProjectName") == "demo") << readTestFile(record);
  ASSERT_TRUE(follow(toSubmission, false)) << readTestFile(record);
  keepPicture(picture.substr(0, picture.size() - 4) + "-DialogJobSubmit.png",
              "KestrinDemoRender_TheSubmissionDialog.png");
  const std::string job = hand.text("DialogJobSubmit", "lineEditJobId");
  const std::string output = hand.text("DialogJobSubmit", "lineEditOutputDir");
  ASSERT_FALSE(job.empty()) << readTestFile(record);
  ASSERT_EQ(output.rfind(home.base() + "/", 0), 0u) << output;
  ShownStates states(record, job);
  ASSERT_TRUE(hand.clickUntil(
      "DialogJobSubmit", "pushButtonSubmit", [&] { return !hand.shows("DialogJobSubmit", "pushButtonSubmit"); },
      std::chrono::milliseconds(60000)))
      << readTestFile(record) << logEnd(home);
  ASSERT_TRUE(hand.clickUntil(
      "MainWindow", "text:My Queue", [&] { return states.look(); }, std::chrono::milliseconds(60000)))
      << readTestFile(record) << logEnd(home);
  EXPECT_NE(readTestFile(home.base() + "/log/cloudApi.log").find(job), std::string::npos);
  // The project is packed by the packing tool the demo home installed (its
  // stand-in records each call beside itself) and goes up.
  EXPECT_TRUE(waitUntil([&] { return readTestFile(home.base() + "/kxd.calls").find("[--zip]") != std::string::npos; }))
      << logEnd(home);

  ASSERT_TRUE(waitUntil(
      [&] {
        states.look();
        return run.ended() || states.showedInOrder({finishedAndHome()});
      },
      kRenderLimit))
      << ::testing::PrintToString(states.seen()) << readTestFile(record) << logEnd(home);
  ASSERT_FALSE(run.ended()) << "exit " << run.exitCode();
  EXPECT_TRUE(states.showedInOrder({jobStateName(JOB_STATE_RENDER_QUEUE), renderStateName(RENDER_STATE_RENDERING),
                                    jobStateName(JOB_STATE_FINISHED)}))
      << ::testing::PrintToString(states.seen());
  // The farm's frames, numbered from 1 with its bytes, and nothing else in
  // the folder the job was submitted with (a fetch under way keeps its bytes
  // under a name of its own until they are whole).
  auto onlyFrames = [&] {
    const std::set<std::string> found = listing(output, "");
    std::set<std::string> frames;
    for (uint32_t n = 1; n <= found.size(); ++n) frames.insert(frameName(n));
    return !found.empty() && found == frames;
  };
  EXPECT_TRUE(waitUntil(onlyFrames)) << ::testing::PrintToString(listing(output, ""));
  EXPECT_TRUE(framesHome(output, static_cast<uint32_t>(listing(output, "").size())));
  keepPicture(picture, "KestrinDemoRender_ASubmittedJobFinished.png");

  run.signal(SIGTERM);
  ASSERT_TRUE(run.waitForEnd());
  EXPECT_EQ(run.exitCode(), 0);
  EXPECT_EQ(outsideTheBase(home), before);
}
