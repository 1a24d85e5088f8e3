// The Blender job builder through the dispatcher: whole command lines,
// numbers under a decimal-comma locale, and the same lines from eight
// threads at once.
#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/blender.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

using Texts = std::vector<std::pair<HLV_CONTAINER_OID, const char*>>;

// A Blender job: /shots/a.blend, frames 1 to 10 step 1, queue id Q-1, and a
// Blender record holding the texts.
hlvContainerPtr blenderJob(const Texts& texts = {}) {
  hlvContainerPtr job(tarvelonContainerCloudJob());
  hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 2u);
  hlvContainerSet(job.get(), CLOUD_JOB_QID, "Q-1");
  hlvContainerSet(job.get(), CLOUD_JOB_SCENE_FILE, "/shots/a.blend");
  hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, 1);
  hlvContainerSet(job.get(), CLOUD_JOB_END_FRAME, 10);
  hlvContainerSet(job.get(), CLOUD_JOB_STEP_FRAME, 1u);
  hlvContainerPtr options(zqvCloudBlenderJobCreate());
  for (const auto& [oid, text] : texts) hlvContainerSet(options.get(), oid, text);
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  return job;
}

std::string line(HLV_CONTAINER* job) {
  CStore store;
  const char* text = zqvCloudAppRenderCommand(job, &store);
  return text ? text : "<null>";
}

const char kBlenderHead[] =
    "zqv --submit --template Blender --cloudQueueId Q-1 --sceneFile \"$ZQV(WIP_PROJECT_DIR)/shots/a.blend\" "
    "--startFrame 1 --endFrame 10 --stepFrame 1 --priority 0 --wolMaxNodes 0 --compAction remove --useAllCores "
    "--framePerSlice $ZQV(FRAMES-PER-SLICE) --maxCpuSlices 0 --dynSliceTime 0";

// Switches the C library's locale for a scope, as a user's LANG does.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name) : old_(std::setlocale(LC_ALL, nullptr)) {
    applied_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, old_.c_str()); }
  bool applied() const { return applied_; }

 private:
  std::string old_;
  bool applied_ = false;
};

}  // namespace

TEST(BlenderJobBuilder, RecordAndChoiceLists) {
  hlvContainerPtr record(zqvCloudBlenderJobCreate());
  ASSERT_NE(nullptr, record);
  EXPECT_STREQ("BLENDER JOB", hlvContainerName(record.get()));
  EXPECT_EQ(15u, hlvContainerSlotCount(record.get()));
  for (auto [oid, name] : {std::pair{BLENDER_JOB_GPU_RENDERER, "GPURenderer"},
                           std::pair{BLENDER_JOB_CPU_RENDERER, "CPURenderer"},
                           std::pair{BLENDER_JOB_GPU_PER_SLICE, "gpuPerSlice"}})
    EXPECT_STREQ(name, hlvContainerLayoutOidName(oid, zqvCloudBlenderJobCreate));
  const struct {
    int key, value;
    const char* list;
  } lists[] = {
      {0, 55, "BMP,IRIS,IRIZ,PNG,JPEG,JPEG2000,JP2,TGA,RAWTGA,CINEON,DPX,OPEN_EXR_MULTILAYER,OPEN_EXR,HDR,TIFF"},
      {1, 53, "BLENDER_EEVEE,CYCLES,PRORENDER"},
      {7, 143, "Redshift,ProRender,CYCLES,octane,eevee"},
  };
  for (const auto& l : lists) {
    const CLOUD_APP_OPTION_LIST* row = zqvCloudBlenderOptionList(l.key);
    ASSERT_NE(nullptr, row) << l.key;
    EXPECT_EQ(l.value, row->value);
    EXPECT_STREQ(l.list, row->list);
  }
  EXPECT_EQ(nullptr, zqvCloudBlenderOptionList(2));
}

TEST(BlenderJobBuilder, WholeLines) {
  const struct {
    const char* what;
    Texts texts;
    const char* tail;  // after the common rows
  } cases[] = {
      {"no settings: the common rows alone", {}, ""},
      // The prefix with a blank: one pair of quotes in the first option
      // (the template's), its own pair in the second; the mask stays for the
      // farm in a tile job.
      {"tile job, prefix with a blank",
       {{BLENDER_JOB_IMAGE_PREFIX, "my p"}, {BLENDER_JOB_TILE_SUBMIT, "true"}, {BLENDER_JOB_IMAGE_WIDTH, "640"},
        {BLENDER_JOB_IMAGE_HEIGHT, "480"}, {BLENDER_JOB_TILE_ROWS, "4"}},
       " --imagePrefix \"my p$(REG_MASK)\"   --tileImagePrefix \"my p\" --imageWidth 640 --imageHeight 480 "
       "--tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove --tileRows 4"},
      {"no tile job: the mask goes, the template's quotes stay",
       {{BLENDER_JOB_IMAGE_PREFIX, "my p"}, {BLENDER_JOB_RENDER_ENGINE, "<default>"},
        {BLENDER_JOB_IS_BAKE_JOB, "true"}, {BLENDER_JOB_GPU_PER_SLICE, "2"}},
       " --imagePrefix \"my p\"   --tileImagePrefix \"my p\" --singleSlice --gpuPerSlice 2"},
  };
  for (const auto& c : cases) {
    hlvContainerPtr job = blenderJob(c.texts);
    EXPECT_EQ(std::string(kBlenderHead) + c.tail, line(job.get())) << c.what;
  }
}

// A German process locale writes 1.5 as "1,500000"; the farm reads a point.
TEST(BlenderJobBuilder, DoublesIgnoreTheProcessLocale) {
  hlvContainerPtr job = blenderJob();
  hlvContainerSetDouble(job.get(), CLOUD_JOB_VIDEO_SPEED, 1.5);
  ScopedLocale german("de_DE.UTF-8");
  if (!german.applied()) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  char probe[16];
  snprintf(probe, sizeof probe, "%f", 1.5);
  ASSERT_STREQ("1,500000", probe) << "the locale is in force";
  const std::string text = line(job.get());
  EXPECT_NE(std::string::npos, text.find(" --videoSpeed 1.500000 --")) << text;
}

// Test jobs and profile resubmissions build lines on workers while the
// dialog builds its own: the same jobs give the same lines on eight threads.
TEST(AppRenderCommand, EightThreadsGiveOneThreadsLines) {
  std::vector<hlvContainerPtr> jobs;
  jobs.push_back(blenderJob({{BLENDER_JOB_IMAGE_PREFIX, "my p"}, {BLENDER_JOB_TILE_SUBMIT, "true"}}));
  jobs.push_back(blenderJob({{BLENDER_JOB_IMAGE_PREFIX, "a\"b\\c"}, {BLENDER_JOB_RENDER_ENGINE, "CYCLES"}}));
  hlvContainerSetDouble(jobs.back().get(), CLOUD_JOB_VIDEO_SPEED, 0.25);
  jobs.push_back(blenderJob());
  hlvContainerSet(jobs.back().get(), CLOUD_JOB_TEMPLATE_ID, 9u);
  std::vector<std::string> expected;
  for (const hlvContainerPtr& job : jobs) expected.push_back(line(job.get()));

  constexpr int kThreads = 8, kRounds = 200;
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round)
        for (size_t i = 0; i < jobs.size(); ++i)
          if (line(jobs[i].get()) != expected[i]) ++mismatches[t];
    });
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(0, mismatches[t]) << t;
}
