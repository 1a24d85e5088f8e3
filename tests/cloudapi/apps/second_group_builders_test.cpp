// The job builders of V-Ray, Houdini, LightWave and KeyShot: their records
// and their choice lists. Their command lines are checked through the
// pages (tests/kestrin/pages).
#include <gtest/gtest.h>

#include <string>

#include "cloudapi/apps/houdini.h"
#include "cloudapi/apps/keyshot.h"
#include "cloudapi/apps/lightwave.h"
#include "cloudapi/apps/vray.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"

namespace {

std::string slotName(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  if (!hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info) || !info.declared) return "<undeclared>";
  return info.name ? info.name : "<no name>";
}

uint32_t slotFlags(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info);
  return info.flags;
}

// The items as the pages split a list: runs of commas count as one.
size_t itemCount(const char* list) {
  size_t items = 0;
  bool inItem = false;
  for (const char* c = list; *c; ++c) {
    if (*c != ',' && !inItem) ++items;
    inItem = *c != ',';
  }
  return items;
}

}  // namespace

TEST(SecondGroupBuilders, RecordLayouts) {
  const struct {
    HLV_CONTAINER* (*create)();
    const char* name;  // null: anonymous
    uint32_t strings;
  } records[] = {{zqvCloudVrayJobCreate, nullptr, 17},
                 {zqvCloudLightwaveJobCreate, nullptr, 6},
                 {zqvCloudHoudiniJobCreate, "C4D JOB", 12},
                 {zqvCloudKeyShotJobCreate, "KEYSHOT JOB", 18}};
  for (const auto& r : records) {
    hlvContainerPtr record(r.create());
    ASSERT_NE(nullptr, record);
    EXPECT_STREQ(r.name, hlvContainerName(record.get()));
    EXPECT_EQ(r.strings, hlvContainerSlotCount(record.get()));
    for (uint32_t i = 0; i < r.strings; ++i) {
      EXPECT_NE("<undeclared>", slotName(record.get(), 0x70000 + i)) << r.strings << " " << i;
      EXPECT_TRUE(hlvContainerSet(record.get(), 0x70000 + i, "x")) << i;
    }
    EXPECT_FALSE(hlvContainerSet(record.get(), 0x70000 + r.strings, "x")) << "no slot beyond the record";
  }

  // The names the farm reads, the sample limit's spelling and the GPU flag.
  hlvContainerPtr houdini(zqvCloudHoudiniJobCreate());
  EXPECT_EQ("driver", slotName(houdini.get(), HOUDINI_JOB_DRIVER));
  EXPECT_EQ("imagePrefix", slotName(houdini.get(), HOUDINI_JOB_IMAGE_PREFIX));
  EXPECT_EQ(8u, slotFlags(houdini.get(), HOUDINI_JOB_USE_GPU));
  EXPECT_EQ(0u, slotFlags(houdini.get(), HOUDINI_JOB_GPU_RENDERER));
  hlvContainerPtr keyshot(zqvCloudKeyShotJobCreate());
  EXPECT_EQ("maxSampleRenderng", slotName(keyshot.get(), KEYSHOT_JOB_MAX_SAMPLES));
  EXPECT_EQ("maxTimeRenderingMins", slotName(keyshot.get(), KEYSHOT_JOB_MAX_TIME));
  EXPECT_EQ("globalIlluminationCache", slotName(keyshot.get(), KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE));
  hlvContainerPtr vray(zqvCloudVrayJobCreate());
  EXPECT_EQ("<no name>", slotName(vray.get(), VRAY_JOB_IMAGE_FORMAT));
}

TEST(SecondGroupBuilders, ChoiceListsByKey) {
  struct Case {
    const CLOUD_APP_OPTION_LIST* (*find)(int);
    int key;
    int word;
    size_t items;  // 0: no row
  } cases[] = {
      {zqvCloudVrayOptionList, 0, 55, 9},       {zqvCloudVrayOptionList, 1, 53, 4},
      {zqvCloudVrayOptionList, 2, 0, 0},        {zqvCloudVrayOptionList, 3, 1005, 6},
      {zqvCloudVrayOptionList, 4, 1006, 3},     {zqvCloudVrayOptionList, 5, 1011, 3},
      {zqvCloudHoudiniOptionList, 0, 55, 25},   {zqvCloudHoudiniOptionList, 7, 143, 2},
      {zqvCloudHoudiniOptionList, 1, 0, 0},     {zqvCloudLightwaveOptionList, 0, 55, 43},
      {zqvCloudLightwaveOptionList, 2, 58, 51}, {zqvCloudLightwaveOptionList, 1, 0, 0},
      {zqvCloudKeyShotOptionList, 0, 55, 6},    {zqvCloudKeyShotOptionList, 7, 0, 0},
  };
  for (const Case& c : cases) {
    const CLOUD_APP_OPTION_LIST* row = c.find(c.key);
    if (!c.items) {
      EXPECT_EQ(nullptr, row) << c.key;
      continue;
    }
    ASSERT_NE(nullptr, row) << c.key;
    EXPECT_EQ(c.word, row->value) << c.key;
    EXPECT_EQ(c.items, itemCount(row->list)) << row->list;
  }
  EXPECT_STREQ("png,bmp,exr,jpg,tga,tif", zqvCloudKeyShotOptionList(0)->list);
  EXPECT_STREQ("Redshift,Octane", zqvCloudHoudiniOptionList(7)->list);
}
