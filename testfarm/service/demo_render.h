// The demo farm's render simulation: the demo run's jobs (two seeded ones
// and every job the farm accepted) go from the upload through the render
// queue, render their slices one after another, become ready for download
// and finish, one step per interval (4 s in the demo run, scaled by the
// time scale like every wait).
// Each slice done gets a small PNG of its own with the frame number in it,
// kept among the farm's files under the slice's folder.
//
// Test code only: never linked into the programs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "testfarm/service/service.h"

// The server folder of a job's slice, as the slice download names it.
std::string testFarmSliceFolder(const std::string& qid, uint32_t slice);
// The server path of a slice's picture.
std::string testFarmSlicePicturePath(const std::string& qid, uint32_t slice);
// A small grey PNG showing the frame number.
std::string testFarmFramePng(uint32_t frame);

// Takes in the accepted jobs not simulated yet and moves every simulated job
// one step; runs under the service's mutex.
void testFarmDemoRenderStep(TestFarmServiceState& state);

// Steps the simulation every hlvScaleMs(stepMs) on a thread of its own
// until destroyed; a step of 0 takes testfarm.demo_step_ms.
class TestFarmDemoRender {
 public:
  explicit TestFarmDemoRender(TestFarmService& service, uint64_t stepMs = 0);
  ~TestFarmDemoRender();
  TestFarmDemoRender(const TestFarmDemoRender&) = delete;
  TestFarmDemoRender& operator=(const TestFarmDemoRender&) = delete;

 private:
  void run();
  TestFarmService& service_;
  const uint64_t stepMs_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};
