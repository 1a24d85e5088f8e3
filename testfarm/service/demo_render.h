// The demo farm's render simulation: the demo run's jobs (two seeded ones
// and every job the farm accepted) go from the upload through the render
// queue, render their slices one after another, become ready for download
// and finish, one step per interval (4 s in the demo run, scaled by the
// time scale like every wait).
// Each slice done gets a small PNG of its own with the frame number in it,
// kept among the farm's files under the slice's folder; a job ready for
// download gets the archive of all its frames (a tar) beside its output.
// Every step leaves an event (325) and every rendered slice a resource row
// (226) for the job; its slice logs (289) follow the slices' states. The
// slices the client fetched are marked downloaded, so that it fetches each
// once and the queue counts them. The
// simulation's jobs download into their own output folders (the farm names
// no local target for them).
//
// Test code only: never linked into the programs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testfarm/service/service.h"

// The server folder of a job's slice, as the slice download names it.
std::string testFarmSliceFolder(const std::string& qid, uint32_t slice);
// The server path of a slice's picture.
std::string testFarmSlicePicturePath(const std::string& qid, uint32_t slice);
// A small grey PNG showing the frame number.
std::string testFarmFramePng(uint32_t frame);
// The server path of the archive of a job's frames.
std::string testFarmJobImagesArchive(const std::string& qid);
// A tar archive (ustar) of the files, by name, in order.
std::string testFarmTar(const std::vector<std::pair<std::string, std::string>>& files);
// The render log of one slice of a simulated job.
std::string testFarmDemoSliceLog(const TestFarmDemoJob& job, uint32_t slice);

// What the client's downloads of a simulated job's slices make of them, as
// the service records it; each change is published at once. A rendered
// slice the client asks for (269) is download pending; one whose UDM
// download the client ended is downloaded and counts among the job's; the
// pending slices of a job the client sends back (336) are ready again.
void testFarmDemoSliceAsked(TestFarmServiceState& state, const std::string& qid, uint32_t slice);
void testFarmDemoSliceDownloaded(TestFarmServiceState& state, const std::string& qid, uint32_t slice);
void testFarmDemoSlicesReset(TestFarmServiceState& state, const std::string& qid);

// Takes in the accepted jobs not simulated yet and moves every simulated job
// one step; runs under the service's mutex.
void testFarmDemoRenderStep(TestFarmServiceState& state);

// Steps the simulation every hlvScaleMs(stepMs) on a thread of its own
// until destroyed; a step of 0 takes testfarm.demo_step_ms. afterStep runs
// after each step under the same lock (the farm's other servers take what
// the step made from there).
using TestFarmDemoAfterStep = std::function<void(TestFarmServiceState&)>;
class TestFarmDemoRender {
 public:
  explicit TestFarmDemoRender(TestFarmService& service, uint64_t stepMs = 0, TestFarmDemoAfterStep afterStep = {});
  ~TestFarmDemoRender();
  TestFarmDemoRender(const TestFarmDemoRender&) = delete;
  TestFarmDemoRender& operator=(const TestFarmDemoRender&) = delete;

 private:
  void run();
  TestFarmService& service_;
  const uint64_t stepMs_;
  const TestFarmDemoAfterStep afterStep_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};
