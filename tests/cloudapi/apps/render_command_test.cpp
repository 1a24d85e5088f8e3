// The render command builder over small tables and the verification
// application's job builder with the dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/morwe_ver.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

struct JobFree {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
using JobPtr = std::unique_ptr<HLV_CONTAINER, JobFree>;

// A verification job with an options record; processing time "15".
JobPtr makeJob() {
  JobPtr job(tarvelonContainerCloudJob());
  hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, 9u);
  HLV_CONTAINER* options = zqvCloudMorweVerJobCreate();
  hlvContainerSet(options, ZQV_JOB_PROCESSING_TIME, "15");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options);
  hlvContainerFree(options);
  return job;
}

std::string build(HLV_CONTAINER* job, const std::vector<CLOUD_RENDER_OPTION>& rows) {
  CStore store;
  const char* line = zqvCloudBuildSubmitCommand(job, rows.data(), static_cast<uint32_t>(rows.size()), &store);
  return line ? line : "<null>";
}

CLOUD_RENDER_OPTION jobRow(HLV_CONTAINER_OID oid, const char* format) {
  return {CLOUD_RENDER_OPTION_JOB, oid, 0, format};
}
CLOUD_RENDER_OPTION literal(const char* format) { return {CLOUD_RENDER_OPTION_LITERAL, 0, 0, format}; }

struct BuilderCase {
  const char* name;
  HLV_CONTAINER_OID oid;  // a string object set to value, unless 0
  const char* value;
  std::vector<CLOUD_RENDER_OPTION> rows;
  const char* expected;
};

}  // namespace

TEST(RenderCommandBuilder, ExpandsRowsByTheirRules) {
  const BuilderCase cases[] = {
      {"blank in a value quotes it", CLOUD_JOB_SHOT_NAME, "My Shot",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--sceneName $(VALUE)")}, "zqv --submit --sceneName \"My Shot\""},
      {"relative scene with a blank: slash, never quoted", CLOUD_JOB_SCENE_FILE, "shots/a b.ma",
       {jobRow(CLOUD_JOB_SCENE_FILE, "--sceneFile \"$ZQV(WIP_PROJECT_DIR)$(VALUE)\"")},
       "zqv --submit --sceneFile \"$ZQV(WIP_PROJECT_DIR)/shots/a b.ma\""},
      {"extra options: backslash doubled, quote escaped", CLOUD_JOB_EXTRA_OPTIONS, "a\\b \"c\"",
       {jobRow(CLOUD_JOB_EXTRA_OPTIONS, "--extraArgs $(VALUE)")}, "zqv --submit --extraArgs \"a\\\\b \\\"c\\\"\""},
      {"<default> in capitals adds nothing", CLOUD_JOB_JOB_DESCRIPTION, "<DEFAULT>",
       {jobRow(CLOUD_JOB_JOB_DESCRIPTION, "--jobDesc $(VALUE)"), literal("--useAllCores")},
       "zqv --submit --useAllCores"},
      {"empty text adds nothing", CLOUD_JOB_POOL, "", {jobRow(CLOUD_JOB_POOL, "--pools $(VALUE)")}, "zqv --submit"},
      {"literals only, one blank before each", 0, nullptr,
       {literal("--useAllCores"), literal("--framePerSlice $ZQV(FRAMES-PER-SLICE)")},
       "zqv --submit --useAllCores --framePerSlice $ZQV(FRAMES-PER-SLICE)"},
      {"both placeholders", CLOUD_JOB_POOL, "GpuPool",
       {jobRow(CLOUD_JOB_POOL, "--pools $(VALUE) --lower $(VALUE_LOWERCASE)")},
       "zqv --submit --pools GpuPool --lower gpupool"},
      {"REG_MASK removed without a tile request", 0, nullptr, {literal("--region $(REG_MASK)x")},
       "zqv --submit --region x"},
      {"REG_MASK kept for a tiled job", 0, nullptr, {literal("--region $(REG_MASK)x"), literal("--tileRequest 4")},
       "zqv --submit --region $(REG_MASK)x --tileRequest 4"},
      {"adjacent template quotes collapse", 0, nullptr, {literal("--x \"\"y\"\"")}, "zqv --submit --x \"y\""},
      {"a value in template quotes", CLOUD_JOB_POOL, "a b", {jobRow(CLOUD_JOB_POOL, "--pools \"$(VALUE)\"")},
       "zqv --submit --pools \"a b\""},
      // A blank inside the template's own quotes adds none: one argument.
      {"application path inside its quotes", CLOUD_JOB_APPLICATION_PROFILE, "my p",
       {jobRow(CLOUD_JOB_APPLICATION_PROFILE, "--appPath \"$APP($(VALUE))\"")}, "zqv --submit --appPath \"$APP(my p)\""},
      {"tile prefix: inside quotes once, quoted after", CLOUD_JOB_SHOT_NAME, "my p",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--imagePrefix \"$(VALUE)$(REG_MASK)\"  --tileImagePrefix $(VALUE)"),
        literal("--tileRequest")},
       "zqv --submit --imagePrefix \"my p$(REG_MASK)\"  --tileImagePrefix \"my p\" --tileRequest"},
      {"work path after a macro", CLOUD_JOB_SHOT_NAME, "my p",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--workPath \"$ZQV(WIP_PROJECT_DIR)$(VALUE)\"")},
       "zqv --submit --workPath \"$ZQV(WIP_PROJECT_DIR)my p\""},
      {"a quote with no partner encloses nothing", CLOUD_JOB_SHOT_NAME, "my p",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--n \"x $(VALUE)")}, "zqv --submit --n \"x \"my p\""},
      // Values never reshape the line.
      {"a quoted value stays one argument", CLOUD_JOB_SHOT_NAME, "x\" --evil \"y",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--sceneName $(VALUE)")}, "zqv --submit --sceneName \"x\\\" --evil \\\"y\""},
      {"a value ending in a quote keeps its closing quote", CLOUD_JOB_SHOT_NAME, "say \"hi\"",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--n \"$(VALUE)\"")}, "zqv --submit --n \"say \\\"hi\\\"\""},
      {"a value's placeholder text is not expanded", CLOUD_JOB_SHOT_NAME, "$(VALUE_LOWERCASE)",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--n $(VALUE) $(VALUE_LOWERCASE)")},
       "zqv --submit --n $(VALUE_LOWERCASE) $(value_lowercase)"},
      {"a value's REG_MASK survives", CLOUD_JOB_SHOT_NAME, "$(REG_MASK)",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--n $(VALUE)")}, "zqv --submit --n $(REG_MASK)"},
      {"a value's tile request keeps no template REG_MASK", CLOUD_JOB_SHOT_NAME, "--tileRequest",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--n $(VALUE)"), literal("--r $(REG_MASK)")},
       "zqv --submit --n --tileRequest --r "},
      {"a value's doubled quotes are not collapsed", CLOUD_JOB_SHOT_NAME, "\"\"",
       {jobRow(CLOUD_JOB_SHOT_NAME, "--n $(VALUE)")}, "zqv --submit --n \\\"\\\""},
  };
  for (const BuilderCase& c : cases) {
    JobPtr job = makeJob();
    if (c.oid) hlvContainerSet(job.get(), c.oid, c.value);
    EXPECT_EQ(c.expected, build(job.get(), c.rows)) << c.name;
  }
}

TEST(RenderCommandBuilder, NumbersFlagsOptionsAndSpecialObjects) {
  JobPtr job = makeJob();
  hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, -5);
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS3, 0x1000000u);
  std::vector<CLOUD_RENDER_OPTION> rows = {
      jobRow(CLOUD_JOB_TEMPLATE_ID, "--template $(VALUE)"),
      jobRow(CLOUD_JOB_START_FRAME, "--startFrame $(VALUE)"),
      jobRow(CLOUD_JOB_PRIORITY, "--priority $(VALUE)"),      // unset: 0
      jobRow(CLOUD_JOB_VIDEO_SPEED, "--videoSpeed $(VALUE)"),  // unset double: nothing
      {CLOUD_RENDER_OPTION_FLAG, CLOUD_JOB_FLAGS3, 0x1000000, "--videoSkipBframe"},
      {CLOUD_RENDER_OPTION_FLAG, CLOUD_JOB_FLAGS3, 0x2000000, "--videoUseGpu"},
      {CLOUD_RENDER_OPTION_APP, ZQV_JOB_PROCESSING_TIME, 0, "--procTime $(VALUE)"},
      {CLOUD_RENDER_OPTION_APP, ZQV_JOB_SAMPLE_SIZE, 0, "--sampleSize $(VALUE)"},  // unset
      {CLOUD_RENDER_OPTION_APP, 0x10009, 0, "--notDeclared $(VALUE)"},
      {7, CLOUD_JOB_PRIORITY, 0, "--unknownKind $(VALUE)"},  // read as kind 0
      jobRow(CLOUD_JOB_REMOVAL_METHOD, "--compAction $(VALUE)"),
  };
  EXPECT_EQ(
      "zqv --submit --template Tarvelon --startFrame -5 --priority 0 --videoSkipBframe --procTime 15 "
      "--unknownKind 0 --compAction remove",
      build(job.get(), rows));

  const std::pair<uint32_t, const char*> removal[] = {{1, "leave"}, {2, "after"}, {3, "restart"}, {7, "7"}};
  for (const auto& [method, shown] : removal) {
    hlvContainerSet(job.get(), CLOUD_JOB_REMOVAL_METHOD, method);
    EXPECT_EQ(std::string("zqv --submit --compAction ") + shown,
              build(job.get(), {jobRow(CLOUD_JOB_REMOVAL_METHOD, "--compAction $(VALUE)")}));
  }
  hlvContainerSetDouble(job.get(), CLOUD_JOB_VIDEO_SPEED, 1.5);
  EXPECT_EQ("zqv --submit --videoSpeed 1.500000", build(job.get(), {jobRow(CLOUD_JOB_VIDEO_SPEED, "--videoSpeed $(VALUE)")}));
}

TEST(RenderCommandBuilder, NeedsAJobWithAnOptionsRecord) {
  CStore store;
  CLOUD_RENDER_OPTION row = literal("--useAllCores");
  EXPECT_EQ(nullptr, zqvCloudBuildSubmitCommand(nullptr, &row, 1, &store));
  JobPtr bare(tarvelonContainerCloudJob());
  EXPECT_EQ(nullptr, zqvCloudBuildSubmitCommand(bare.get(), &row, 1, &store));
  hlvContainerBinarySet(bare.get(), CLOUD_JOB_TEMPLATE_OPTIONS, "junk", 4);
  EXPECT_EQ(nullptr, zqvCloudBuildSubmitCommand(bare.get(), &row, 1, &store));
}

TEST(RenderCommandBuilder, ChoiceListLookupTakesTheFirstEqualKey) {
  const CLOUD_APP_OPTION_LIST rows[] = {{55, 0, "a,b"}, {53, 2, "c"}, {58, 2, "d"}};
  EXPECT_EQ(&rows[1], zqvCloudAppTableFind(2, rows, 3));
  EXPECT_EQ(&rows[0], zqvCloudAppTableFind(0, rows, 3));
  EXPECT_EQ(nullptr, zqvCloudAppTableFind(1, rows, 3));
  EXPECT_EQ(nullptr, zqvCloudAppTableFind(2, rows, 1));
}

TEST(VerificationJobBuilder, CommonRowsThenItsOwnInTableOrder) {
  JobPtr job = makeJob();
  HLV_CONTAINER* options = zqvCloudMorweVerJobCreate();
  ASSERT_NE(nullptr, options);
  EXPECT_STREQ("ZQV JOB", hlvContainerName(options));
  hlvContainerSet(options, ZQV_JOB_PROCESSING_TIME, "15");
  hlvContainerSet(options, ZQV_JOB_MAX_PROCESSING_TIME, "60");
  hlvContainerSet(options, ZQV_JOB_SAMPLE_SIZE, "1");
  hlvContainerSet(options, ZQV_JOB_RANDOM_EXIT_CODE, "");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options);
  hlvContainerFree(options);
  hlvContainerSet(job.get(), CLOUD_JOB_QID, "QID-1");
  hlvContainerSet(job.get(), CLOUD_JOB_SCENE_FILE, "/s/a.dat");
  hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, 1);
  hlvContainerSet(job.get(), CLOUD_JOB_END_FRAME, 10);
  hlvContainerSet(job.get(), CLOUD_JOB_STEP_FRAME, 1u);
  hlvContainerSet(job.get(), CLOUD_JOB_USER_OUTPUT_DIR, "/out");

  CStore store;
  const char* line = zqvCloudAppRenderCommand(job.get(), &store);
  ASSERT_NE(nullptr, line);
  EXPECT_STREQ(
      "zqv --submit --template Tarvelon --cloudQueueId QID-1 --sceneFile \"$ZQV(WIP_PROJECT_DIR)/s/a.dat\" "
      "--startFrame 1 --endFrame 10 --stepFrame 1 --outputDir \"$ZQV(WIP_OUTPUT_DIR)\" --priority 0 "
      "--wolMaxNodes 0 --compAction remove --useAllCores --framePerSlice $ZQV(FRAMES-PER-SLICE) "
      "--maxCpuSlices 0 --dynSliceTime 0 --procTime 15 --procMax 60 --sampleSize 1",
      line);
  EXPECT_STREQ(line, zqvCloudMorweVerRenderCommand(job.get(), &store));
}

TEST(VerificationJobBuilder, DispatcherServesOnlyWiredApplications) {
  CStore store;
  JobPtr job = makeJob();
  for (uint32_t id : {0u, 4u, 24u, 40u, 41u}) {
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, id);
    EXPECT_EQ(nullptr, zqvCloudAppRenderCommand(job.get(), &store)) << id;
  }
  EXPECT_EQ(nullptr, zqvCloudAppRenderCommand(nullptr, &store));
  JobPtr bare(tarvelonContainerCloudJob());
  hlvContainerSet(bare.get(), CLOUD_JOB_TEMPLATE_ID, 9u);
  EXPECT_EQ(nullptr, zqvCloudAppRenderCommand(bare.get(), &store));
}
