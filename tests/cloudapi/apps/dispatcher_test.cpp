// The dispatcher from a job's application id to its job builder: every id
// with a builder reaches its own, every other id gives no command line.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/after_effects.h"
#include "cloudapi/apps/arnold.h"
#include "cloudapi/apps/blender.h"
#include "cloudapi/apps/cinema4d.h"
#include "cloudapi/apps/daz3d.h"
#include "cloudapi/apps/houdini.h"
#include "cloudapi/apps/keyshot.h"
#include "cloudapi/apps/lightwave.h"
#include "cloudapi/apps/max3ds.h"
#include "cloudapi/apps/maxwell.h"
#include "cloudapi/apps/maya.h"
#include "cloudapi/apps/modo.h"
#include "cloudapi/apps/morwe_ver.h"
#include "cloudapi/apps/nuke.h"
#include "cloudapi/apps/octane.h"
#include "cloudapi/apps/redshift.h"
#include "cloudapi/apps/synchro.h"
#include "cloudapi/apps/terragen.h"
#include "cloudapi/apps/unreal_engine.h"
#include "cloudapi/apps/vray.h"
#include "cloudapi/apps/vue.h"
#include "cloudapi/apps/xsi.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/names/app_types.h"

namespace {

using RenderCommand = const char* (*)(HLV_CONTAINER* job, CStore* store);

// A job of the application whose options record holds a distinct text in
// each of its first twenty string objects, so that every builder's own rows
// show what they read.
hlvContainerPtr jobOf(uint32_t templateId, bool withOptions = true) {
  hlvContainerPtr job(tarvelonContainerCloudJob());
  hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, templateId);
  hlvContainerSet(job.get(), CLOUD_JOB_SCENE_FILE, "/a.x");
  // Leaves a job with an id and a scene file but no TemplateOptions, the case in which even an id
  // with a builder gets no line.
  if (!withOptions) return job;
  // A plain record of twenty slots instead of an application's own layout, so the same contents
  // can be handed to whichever builder is under test.
  hlvContainerPtr options(hlvContainerCreate(20));
  for (uint32_t i = 0; i < 20; ++i) {
    // The objects run from 0x70000 to 0x70013, and each is declared before it is filled. Object
    // 0x70003 holds "v3", so a builder that reads the wrong object shows a different number in its
    // line.
    hlvContainerDeclare(options.get(), 0x70000 + i);
    hlvContainerSet(options.get(), 0x70000 + i, ("v" + std::to_string(i)).c_str());
  }
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
  return job;
}

// The applications with a builder, each with its own and its own record.
const struct {
  // The value stored in CLOUD_JOB_TEMPLATE_ID, from which the dispatcher chooses the builder.
  uint32_t id;
  // Called directly in the first test, to give the line the dispatcher has to match.
  RenderCommand builder;
  // Makes the application's own record, which the second test leaves empty.
  HLV_CONTAINER* (*create)();
} kBuilt[] = {
    {1, zqvCloudMayaRenderCommand, zqvCloudMayaJobCreate},
    {2, zqvCloudBlenderRenderCommand, zqvCloudBlenderJobCreate},
    {3, zqvCloud3DSMAXRenderCommand, zqvCloud3DSMAXJobCreate},
    {8, zqvCloudAERenderCommand, zqvCloudAEJobCreate},
    {9, zqvCloudMorweVerRenderCommand, zqvCloudMorweVerJobCreate},
    {14, zqvCloudTerragenRenderCommand, zqvCloudTerragenJobCreate},
    {16, zqvCloudMaxwellRenderCommand, zqvCloudMaxwellJobCreate},
    {17, zqvCloudC4DRenderCommand, zqvCloudC4DJobCreate},
    {18, zqvCloudVrayRenderCommand, zqvCloudVrayJobCreate},
    {20, zqvCloudVueRenderCommand, zqvCloudVueJobCreate},
    {21, zqvCloudXSIRenderCommand, zqvCloudXSIJobCreate},
    {22, zqvCloudModoRenderCommand, zqvCloudModoJobCreate},
    {23, zqvCloudNukeRenderCommand, zqvCloudNukeJobCreate},
    {28, zqvCloudLightwaveRenderCommand, zqvCloudLightwaveJobCreate},
    {30, zqvCloudArnoldRenderCommand, zqvCloudArnoldJobCreate},
    {31, zqvCloudSynchroRenderCommand, zqvCloudSynchroJobCreate},
    {32, zqvCloudRedshiftRenderCommand, zqvCloudRedshiftJobCreate},
    {33, zqvCloudHoudiniRenderCommand, zqvCloudHoudiniJobCreate},
    {34, zqvCloudKeyShotRenderCommand, zqvCloudKeyShotJobCreate},
    {35, zqvCloudDaz3dRenderCommand, zqvCloudDaz3dJobCreate},
    {36, zqvCloudOctaneRenderCommand, zqvCloudOctaneJobCreate},
    {39, zqvCloudUnrealEngineRenderCommand, zqvCloudUnrealEngineJobCreate},
};
// Checked at compile time, so adding or dropping a row means changing this number too. It counts
// rows, not distinct ids; a repeated id shows up in the size check of the last test, where 21
// distinct ids would leave 22 unbuilt ones instead of 21.
static_assert(std::size(kBuilt) == 22, "every application of the farm has its builder");

// Searches the table instead of testing a range, because the ids have gaps: 3 is followed by 8,
// and 36 by 39.
bool isBuilt(uint32_t id) {
  for (const auto& b : kBuilt)
    if (b.id == id) return true;
  return false;
}

}  // namespace

TEST(AppRenderDispatcher, EachBuiltApplicationReachesItsOwnBuilder) {
  for (const auto& b : kBuilt) {
    hlvContainerPtr job = jobOf(b.id);
    CStore store;
    const char* line = zqvCloudAppRenderCommand(job.get(), &store);
    ASSERT_NE(nullptr, line) << b.id;
    // The direct call puts its line in the same store while the dispatcher's line is still being
    // read, so building a second line must leave the first one intact.
    EXPECT_STREQ(b.builder(job.get(), &store), line) << b.id;
    // The closing blank ends the name, so a longer name that merely starts with the expected one
    // does not pass. Position 0 also rules out a match further along the line.
    const std::string begins = std::string("zqv --submit --template ") + appTypeShortName(b.id) + " ";
    EXPECT_EQ(0u, std::string(line).find(begins)) << line;
    hlvContainerPtr bare = jobOf(b.id, false);
    // A job without options must give null, not a line made of the common rows alone.
    EXPECT_EQ(nullptr, zqvCloudAppRenderCommand(bare.get(), &store)) << "no TemplateOptions: " << b.id;
  }
}

// A job with the application's own, empty record: its line begins with
// the application's short name.
TEST(AppRenderDispatcher, EachApplicationsOwnRecordGivesItsLine) {
  for (const auto& b : kBuilt) {
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_TEMPLATE_ID, b.id);
    // Nothing is set in this record, so the builder has to cope with empty objects and with its
    // own slot count, which can be far below the twenty of jobOf: Nuke's record has a single slot.
    hlvContainerPtr options(b.create());
    ASSERT_NE(nullptr, options) << b.id;
    hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    CStore store;
    const char* line = zqvCloudAppRenderCommand(job.get(), &store);
    // Stops before the line is turned into a std::string, which must not be built from null.
    ASSERT_NE(nullptr, line) << b.id;
    const std::string begins = std::string("zqv --submit --template ") + appTypeShortName(b.id) + " ";
    EXPECT_EQ(0u, std::string(line).find(begins)) << line;
  }
}

// Every other id from 0 to 41, and the largest.
TEST(AppRenderDispatcher, ApplicationsWithoutABuilderGiveNoLine) {
  std::vector<uint32_t> unbuilt;
  for (uint32_t id = 0; id <= 41; ++id)
    if (!isBuilt(id)) unbuilt.push_back(id);
  // The largest 32-bit id lies far beyond the ids in the table, so a dispatcher that indexes by id
  // has to check its upper bound.
  unbuilt.push_back(0xFFFFFFFF);
  // The ids 0 to 41 are 42 values, and the largest id makes 43. Less the 22 rows of the table that
  // leaves 21, provided each row has a different id of at most 41.
  ASSERT_EQ(43u - std::size(kBuilt), unbuilt.size());
  CStore store;
  for (uint32_t id : unbuilt) {
    // These jobs do carry options, so the null below comes from the id and not from a missing
    // record.
    hlvContainerPtr job = jobOf(id);
    EXPECT_EQ(nullptr, zqvCloudAppRenderCommand(job.get(), &store)) << id;
  }
  // A null job gives null as well, before there is an id to choose by.
  EXPECT_EQ(nullptr, zqvCloudAppRenderCommand(nullptr, &store));
}
