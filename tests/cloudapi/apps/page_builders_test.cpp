// The job builders of Terragen and Unreal Engine through the dispatcher:
// their records, their choice lists and their whole command lines.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/terragen.h"
#include "cloudapi/apps/unreal_engine.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

// A job of the application with the common fields a page writes and the
// options record filled with the texts.
hlvContainerPtr makeJob(uint32_t templateId, HLV_CONTAINER* (*create)(),
                        const std::vector<std::pair<HLV_CONTAINER_OID, const char*>>& texts) {
  hlvContainerPtr job(tarvelonContainerCloudJob());
  hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, templateId);
  // Appears in the line as "$ZQV(WIP_PROJECT_DIR)/scene.x": the path is put behind the project
  // folder's variable and the whole is quoted.
  hlvContainerSet(job.get(), CLOUD_JOB_SCENE_FILE, "/scene.x");
  hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, 1);
  hlvContainerSet(job.get(), CLOUD_JOB_END_FRAME, 10);
  hlvContainerSet(job.get(), CLOUD_JOB_STEP_FRAME, 1u);
  // This path is not in the expected line, which has $ZQV(WIP_OUTPUT_DIR) as the value of
  // --outputDir.
  hlvContainerSet(job.get(), CLOUD_JOB_USER_OUTPUT_DIR, "/out");
  hlvContainerPtr options(create());
  // Objects that are not in the list stay unset, which is how the cases below show which rows
  // disappear without a value.
  for (const auto& [oid, text] : texts) hlvContainerSet(options.get(), oid, text);
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  return job;
}

// Stands between the template's name and the application's own rows, hence the blank at its start
// and none at its end. It also holds rows for fields makeJob does not set, such as --priority 0
// and --maxCpuSlices 0.
const char* const kCommonLine =
    " --sceneFile \"$ZQV(WIP_PROJECT_DIR)/scene.x\" --startFrame 1 --endFrame 10 --stepFrame 1 --outputDir "
    "\"$ZQV(WIP_OUTPUT_DIR)\" --priority 0 --wolMaxNodes 0 --compAction remove --useAllCores --framePerSlice "
    "$ZQV(FRAMES-PER-SLICE) --maxCpuSlices 0 --dynSliceTime 0";

}  // namespace

TEST(PageJobBuilders, RecordsAndChoiceLists) {
  hlvContainerPtr terragen(zqvCloudTerragenJobCreate());
  ASSERT_NE(nullptr, terragen);
  // Terragen's record is anonymous, so its slot count is what identifies it here; Unreal's has a
  // name to check as well.
  EXPECT_EQ(nullptr, hlvContainerName(terragen.get()));
  EXPECT_EQ(7u, hlvContainerSlotCount(terragen.get()));
  hlvContainerPtr unreal(zqvCloudUnrealEngineJobCreate());
  ASSERT_NE(nullptr, unreal);
  EXPECT_STREQ("UNREAL_ENGINE JOB", hlvContainerName(unreal.get()));
  EXPECT_EQ(11u, hlvContainerSlotCount(unreal.get()));
  // Every object is a declared string.
  for (auto [record, count] : {std::pair{terragen.get(), 7u}, std::pair{unreal.get(), 11u}})
    for (uint32_t i = 0; i < count; ++i) EXPECT_TRUE(hlvContainerSet(record, 0x70000 + i, "x")) << i;

  const struct {
    const CLOUD_APP_OPTION_LIST* (*find)(int);
    const char* formats;
  } lists[] = {{zqvCloudTerragenOptionList, "bmp,rgb,sgi,exr,tif,tiff"},
               {zqvCloudUnrealEngineOptionList, "exr,png,bmp,jpg"}};
  for (const auto& l : lists) {
    // Ends the test on a missing row, because the next check reads its list.
    ASSERT_NE(nullptr, l.find(0));
    EXPECT_STREQ(l.formats, l.find(0)->list);
    // Key 0 is the formats' key; the key right after it must give null.
    EXPECT_EQ(nullptr, l.find(1));
  }
}

TEST(PageJobBuilders, WholeCommandLines) {
  // An empty text drops its row, while a zero does not: TERRAGEN_JOB_OUT_EX_FRAMES set to ""
  // leaves no --outExFrames, but the width "0" is written as --imageWidth 0. The long Unreal case
  // also expects --useGpu and --gpuPerSlice 1, which none of its texts names; the case with sizes
  // alone expects neither.
  const struct {
    const char* what;
    hlvContainerPtr job;
    // The complete line, quoting included. A value with a blank is put in quotes, as in "Render
    // 1", and quotes inside it get a backslash, while a value such as frames stays bare.
    std::string line;
  } cases[] = {
      {"Terragen: a profile with a blank is quoted, empty sizes read 0, no extra prefix",
       makeJob(14, zqvCloudTerragenJobCreate,
               {{TERRAGEN_JOB_RENDER_PROFILE, "Render 1"}, {TERRAGEN_JOB_OUT_FILENAME, "frames"},
                {TERRAGEN_JOB_OUT_FORMAT, "exr"}, {TERRAGEN_JOB_OUT_EX_FRAMES, ""},
                {TERRAGEN_JOB_OUT_NUM_DIGITS, "4"}, {TERRAGEN_JOB_IMAGE_WIDTH, "0"}, {TERRAGEN_JOB_IMAGE_HEIGHT, "0"}}),
       std::string("zqv --submit --template Terragen") + kCommonLine +
           " --renderProfile \"Render 1\" --outFilename frames --outFormat exr --outNumDigits 4 --imageWidth 0 "
           "--imageHeight 0"},
      {"Terragen: the extra prefix",
       makeJob(14, zqvCloudTerragenJobCreate, {{TERRAGEN_JOB_OUT_EX_FRAMES, "extra"}}),
       std::string("zqv --submit --template Terragen") + kCommonLine + " --outExFrames extra"},
      {"Unreal: a sequence holding a quote stays one value; the scan and the boxes have no row",
       makeJob(39, zqvCloudUnrealEngineJobCreate,
               {{UNREAL_JOB_LEVEL, "/Game/Maps/Main"}, {UNREAL_JOB_LEVEL_SEQUENCE, "/Game/Seq/\"Odd\" One"},
                {UNREAL_JOB_NUM_ZERO_DIGITS, "5"}, {UNREAL_JOB_FRAME_RATE, "24"},
                {UNREAL_JOB_IMAGE_PREFIX, "_{sequence_name}_{frame_number}"}, {UNREAL_JOB_IMAGE_FORMAT, "exr"},
                {UNREAL_JOB_IMAGE_WIDTH, ""}, {UNREAL_JOB_JSON_SCAN_DATA, "{\"maps\": []}"},
                {UNREAL_JOB_USE_CUSTOM_FRAMES, "TRUE"}, {UNREAL_JOB_USE_CUSTOM_RANGE, "TRUE"}}),
       std::string("zqv --submit --template Unreal") + kCommonLine +
           " --useGpu --gpuPerSlice 1 --level /Game/Maps/Main --levelSequence \"/Game/Seq/\\\"Odd\\\" One\" "
           "--numberOfDigits 5 --frameRate 24 --imagePrefix _{sequence_name}_{frame_number} --imageFormat exr"},
      {"Unreal: sizes when set", makeJob(39, zqvCloudUnrealEngineJobCreate,
                                         {{UNREAL_JOB_IMAGE_WIDTH, "1920"}, {UNREAL_JOB_IMAGE_HEIGHT, "1080"}}),
       std::string("zqv --submit --template Unreal") + kCommonLine + " --imageWidth 1920 --imageHeight 1080"},
  };
  for (const auto& c : cases) {
    // A new store for each case, so no line is built on top of an earlier one's text.
    CStore store;
    const char* line = zqvCloudAppRenderCommand(c.job.get(), &store);
    // Must come before the comparison, which would otherwise compare a std::string with a null
    // pointer.
    ASSERT_NE(nullptr, line) << c.what;
    // Compares the whole line, so an extra row, a missing one or a different order fails, not just
    // a wrong value.
    EXPECT_EQ(c.line, line) << c.what;
  }
  CStore store;
  // Calls the builder itself instead of the dispatcher, so the null job has to be handled there
  // too.
  EXPECT_EQ(nullptr, zqvCloudTerragenRenderCommand(nullptr, &store));
  // A job with no fields set and no options record: the builder must give null, not the common
  // rows alone.
  hlvContainerPtr bare(tarvelonContainerCloudJob());
  EXPECT_EQ(nullptr, zqvCloudUnrealEngineRenderCommand(bare.get(), &store));
}
