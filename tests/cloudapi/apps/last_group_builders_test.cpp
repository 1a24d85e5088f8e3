// The job builders of Nuke, Arnold, Daz 3D, Synchro and Vue: their records
// and their choice lists. Their command lines are checked through the
// pages (tests/kestrin/pages).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudapi/apps/arnold.h"
#include "cloudapi/apps/daz3d.h"
#include "cloudapi/apps/nuke.h"
#include "cloudapi/apps/synchro.h"
#include "cloudapi/apps/vue.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"

namespace {

// The slot's name and flags, or "<undeclared>".
std::string slotOf(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  // The && order matters: declared is read only after the lookup has succeeded.
  if (!hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info) || !info.declared) return "<undeclared>";
  // Joins both properties into one text, so a single comparison covers them: "imageFormat/2" is a
  // named slot with flags 2, "<no name>/0" an anonymous one.
  return std::string(info.name ? info.name : "<no name>") + "/" + std::to_string(info.flags);
}

}  // namespace

TEST(LastGroupBuilders, RecordLayouts) {
  const struct {
    HLV_CONTAINER* (*create)();
    const char* name;  // null: anonymous
    // The position is the oid's offset from 0x70000, so the order counts: Arnold's "imageFormat/2"
    // must be at 0x70002.
    std::vector<std::string> slots;
  } records[] = {
      {zqvCloudNukeJobCreate, "NUKE JOB", {"writeNodes/0"}},
      {zqvCloudArnoldJobCreate,
       "ARNOLD JOB",
       {"pluginDir/0", "logVerbosity/0", "imageFormat/2", "SceneFiles/0", "ImageFilename/0"}},
      {zqvCloudDaz3dJobCreate,
       "DAZ3D JOB",
       {"imagePrefix/0", "imageFormat/0", "imageWidth/0", "imageHeight/0", "camera/0"}},
      {zqvCloudSynchroJobCreate, "C4D JOB", {"imagePrefix/2", "imageFormat/2", "animationName/2"}},
      {zqvCloudVueJobCreate, nullptr, {"<no name>/0", "<no name>/0"}},
  };
  for (const auto& r : records) {
    hlvContainerPtr record(r.create());
    ASSERT_NE(nullptr, record);
    // EXPECT_STREQ accepts null on either side, and null equals only null. Vue's record must
    // therefore have no name at all, not an empty one.
    EXPECT_STREQ(r.name, hlvContainerName(record.get()));
    // Has to hold before the loop, which takes the expected list's length as the record's.
    ASSERT_EQ(r.slots.size(), hlvContainerSlotCount(record.get()));
    for (uint32_t i = 0; i < r.slots.size(); ++i) {
      EXPECT_EQ(r.slots[i], slotOf(record.get(), 0x70000 + i)) << i;
      EXPECT_TRUE(hlvContainerSet(record.get(), 0x70000 + i, "x")) << i;
    }
    // Synchro's three slots end at 0x70002, for example, so a write to 0x70003 must fail.
    EXPECT_FALSE(hlvContainerSet(record.get(), 0x70000 + r.slots.size(), "x")) << "no slot beyond the record";
  }
}

TEST(LastGroupBuilders, ChoiceListsByKey) {
  const struct {
    const CLOUD_APP_OPTION_LIST* (*find)(int);
    const char* list;
  } lists[] = {{zqvCloudArnoldOptionList, "exr,jpg,png,tif"},
               {zqvCloudDaz3dOptionList, "png,bmp,exr,jpg,tga,tif"},
               {zqvCloudSynchroOptionList, "png,jpg"}};
  for (const auto& l : lists) {
    // An ASSERT, because the two checks after it read through the row for key 0.
    ASSERT_NE(nullptr, l.find(0)) << l.list;
    EXPECT_EQ(55, l.find(0)->value);
    EXPECT_STREQ(l.list, l.find(0)->list);
    EXPECT_EQ(nullptr, l.find(1)) << l.list;
    // A negative key must be turned down too, not used as an index.
    EXPECT_EQ(nullptr, l.find(-1)) << l.list;
  }
}
