// The job builders of Octane, Softimage XSI and Modo: their records, their
// choice lists, and an Octane record beside Cinema 4D's record of the same
// layout name. Their command lines are checked through the pages
// (tests/kestrin/pages).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/cinema4d.h"
#include "cloudapi/apps/image_sizes.h"
#include "cloudapi/apps/modo.h"
#include "cloudapi/apps/octane.h"
#include "cloudapi/apps/xsi.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

// A missing or undeclared slot and a declared slot without a name give different texts, so the
// anonymous records below are shown to have real slots and not just absent names.
std::string slotName(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  if (!hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info) || !info.declared) return "<undeclared>";
  return info.name ? info.name : "<no name>";
}

// Ignores whether the lookup succeeded and reads from a zeroed info, so the flags mean something
// only together with the slotName check on the same oid.
uint32_t slotFlags(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info);
  return info.flags;
}

// The choice list's items as the pages split it: runs of commas count as one.
size_t itemCount(const char* list) {
  // An item is counted at its first character, when the scan steps from a comma or from the start
  // into text. "a,,b," gives 2, and an empty list gives 0.
  size_t items = 0;
  bool inItem = false;
  for (const char* c = list; *c; ++c) {
    if (*c != ',' && !inItem) ++items;
    inItem = *c != ',';
  }
  return items;
}

}  // namespace

TEST(LastFirstGroupBuilders, RecordLayouts) {
  hlvContainerPtr octane(zqvCloudOctaneJobCreate());
  ASSERT_NE(nullptr, octane);
  // Octane's layout has the same name as Cinema 4D's. The slot count tells them apart: 4 here
  // against 16 there.
  EXPECT_STREQ("C4D JOB", hlvContainerName(octane.get()));
  EXPECT_EQ(4u, hlvContainerSlotCount(octane.get()));
  const std::pair<HLV_CONTAINER_OID, const char*> names[] = {{OCTANE_JOB_RENDER_TARGET, "renderTarget"},
                                                             {OCTANE_JOB_IMAGE_FORMAT, "imageFormat"},
                                                             {OCTANE_JOB_USE_GPU, "useGPU"},
                                                             {OCTANE_JOB_GPU_PER_SLICE, "gpuPerSlice"}};
  for (const auto& [oid, name] : names) {
    EXPECT_EQ(name, slotName(octane.get(), oid));
    // useGPU is the one slot with a flag set, 0x8; the other three must read 0.
    EXPECT_EQ(oid == OCTANE_JOB_USE_GPU ? 0x8u : 0u, slotFlags(octane.get(), oid)) << name;
  }

  const struct {
    HLV_CONTAINER* (*create)();
    // The number of slots, each of which must accept a text; the first oid after them must not.
    uint32_t strings;
  } anonymous[] = {{zqvCloudXSIJobCreate, 6}, {zqvCloudModoJobCreate, 16}};
  for (const auto& a : anonymous) {
    hlvContainerPtr record(a.create());
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(nullptr, hlvContainerName(record.get()));
    EXPECT_EQ(a.strings, hlvContainerSlotCount(record.get()));
    for (uint32_t i = 0; i < a.strings; ++i) {
      EXPECT_EQ("<no name>", slotName(record.get(), 0x70000 + i)) << i;
      EXPECT_TRUE(hlvContainerSet(record.get(), 0x70000 + i, "x")) << i;
    }
    EXPECT_FALSE(hlvContainerSet(record.get(), 0x70000 + a.strings, "x")) << "no slot beyond the record";
  }
}

TEST(LastFirstGroupBuilders, ChoiceListsByKey) {
  struct Case {
    const CLOUD_APP_OPTION_LIST* (*find)(int);
    int key;
    int word;
    // Counted with itemCount, so Modo's 26 formats do not include an empty item after the list's
    // trailing comma.
    size_t items;  // 0: no row
  } cases[] = {
      {zqvCloudOctaneOptionList, 0, 55, 6},  {zqvCloudOctaneOptionList, 2, 0, 0},
      {zqvCloudXSIOptionList, 2, 58, 50},    {zqvCloudXSIOptionList, 0, 0, 0},
      {zqvCloudModoOptionList, 0, 55, 26},   {zqvCloudModoOptionList, 2, 58, 50},
      {zqvCloudModoOptionList, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const CLOUD_APP_OPTION_LIST* row = c.find(c.key);
    // Leaves before the row is read, since it is null in these cases.
    if (!c.items) {
      EXPECT_EQ(nullptr, row) << c.key;
      continue;
    }
    ASSERT_NE(nullptr, row) << c.key;
    EXPECT_EQ(c.word, row->value) << c.key;
    EXPECT_EQ(c.items, itemCount(row->list)) << row->list;
  }
  EXPECT_STREQ("PNG8,PNG16,EXR16,EXR16TONEMAPPED,EXR,EXRTONEMAPPED", zqvCloudOctaneOptionList(0)->list);
  // Compares the text, not the pointer, with the shared list of image sizes.
  EXPECT_STREQ(kZqvCloudImageSizes, zqvCloudXSIOptionList(2)->list);
  const std::string formats = zqvCloudModoOptionList(0)->list;
  EXPECT_EQ(0u, formats.find("png,bmp,exr,"));
  EXPECT_TRUE(formats.ends_with(",tif16Big,")) << "the list's own trailing comma";
}

// The layout name is no key: each record keeps its own objects through a
// job list, and each job its own command line.
TEST(LastFirstGroupBuilders, OctaneAndCinema4DRecordsInOneJobList) {
  // Builds a job with one text in its options record. The job is returned as a raw pointer because
  // it goes straight into the list and the test does not free it itself; the options record has a
  // hlvContainerPtr that ends with the lambda.
  auto job = [](uint32_t templateId, HLV_CONTAINER* (*create)(), HLV_CONTAINER_OID oid, const char* text) {
    HLV_CONTAINER* j = tarvelonContainerCloudJob();
    hlvContainerSet(j, CLOUD_JOB_TEMPLATE_ID, templateId);
    hlvContainerSet(j, CLOUD_JOB_SCENE_FILE, "/a.x");
    hlvContainerPtr options(create());
    hlvContainerSet(options.get(), oid, text);
    hlvContainerBinarySetCon(j, CLOUD_JOB_TEMPLATE_OPTIONS, options.get());
    return j;
  };
  HLV_LIST* list = hlvContainerListCreate();
  // 36 and 17 are the ids by which the dispatcher finds the Octane and Cinema 4D builders, so each
  // job's id has to fit its record.
  hlvListAdd(list, job(36, zqvCloudOctaneJobCreate, OCTANE_JOB_RENDER_TARGET, "beauty"));
  hlvListAdd(list, job(17, zqvCloudC4DJobCreate, C4D_JOB_TAKE, "main"));
  size_t length = 0;
  uint8_t* stream = hlvContainerListStreamCreate(list, &length);
  // The list is destroyed before the stream is read back, so the jobs checked below can come from
  // the stream alone.
  hlvContainerListDestroy(list);
  ASSERT_NE(nullptr, stream);
  CHlvContainerList jobs(hlvContainerListFromStream(stream, length), true);
  // Freed while the jobs are still to be read, so they must not depend on the stream's memory.
  hlvContainerStreamFree(stream);
  // Checked before the loop, because expected has two entries and is indexed by the job's
  // position.
  ASSERT_EQ(2u, jobs.size());

  const struct {
    // Shows which layout the record came back with, since the name "C4D JOB" would fit both.
    uint32_t slots;
    HLV_CONTAINER_OID oid;
    const char* text;
    // The application's own part of the line, with a leading blank so that the option starts
    // there. The take is written in quotes, the render target without.
    const char* own;
  } expected[] = {{4, OCTANE_JOB_RENDER_TARGET, "beauty", " --renderTarget beauty"},
                  {16, C4D_JOB_TAKE, "main", " --take \"main\""}};
  // Relies on the stream keeping the order in which the jobs were added: Octane first, then Cinema
  // 4D.
  for (size_t i = 0; i < jobs.size(); ++i) {
    hlvContainerPtr options(hlvContainerBinaryGetCon(jobs[i], CLOUD_JOB_TEMPLATE_OPTIONS));
    ASSERT_NE(nullptr, options) << i;
    EXPECT_EQ(expected[i].slots, hlvContainerSlotCount(options.get())) << i;
    EXPECT_EQ(expected[i].text, std::string(hlvContainerGetText(options.get(), expected[i].oid))) << i;
    CStore store;
    const std::string line = zqvCloudAppRenderCommand(jobs[i], &store);
    // Looks for the part anywhere in the line, because the common rows come before it.
    EXPECT_NE(std::string::npos, line.find(expected[i].own)) << line;
  }
}
