// The job builders of After Effects, Maxwell and Redshift: their records
// and Redshift's choice list. Their command lines are checked through the
// pages (tests/kestrin/pages).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudapi/apps/after_effects.h"
#include "cloudapi/apps/maxwell.h"
#include "cloudapi/apps/redshift.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"

namespace {

// Looks the slot up by the index derived from the oid. A failed lookup and an undeclared slot both
// give "<undeclared>", and a declared slot with a null name gives "<no name>", so no std::string
// is built from null.
std::string slotName(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  if (!hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info) || !info.declared) return "<undeclared>";
  return info.name ? info.name : "<no name>";
}

// The lookup's result is not looked at here. The info starts zeroed, so a lookup that writes
// nothing reads as flags 0; the slotName check on the same oid is what catches a missing slot.
uint32_t slotFlags(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  HLV_CONTAINER_SLOT_INFO info{};
  hlvContainerSlotInfo(record, hlvContainerOidIndex(oid), &info);
  return info.flags;
}

// One expected slot of a named record. The flags are compared as a whole value, not as a mask, so
// an extra bit fails too.
struct Field {
  HLV_CONTAINER_OID oid;
  const char* name;
  uint32_t flags;
};

}  // namespace

TEST(AeMaxwellRedshiftBuilders, NamedRecords) {
  const struct {
    HLV_CONTAINER* (*create)();
    const char* layout;
    std::vector<Field> fields;
  } cases[] = {
      {zqvCloudAEJobCreate,
       "AE JOB",
       {{AE_JOB_OUTPUT_FILENAME, "outputFilename", 2},
        {AE_JOB_COMP_NAME, "compName", 2},
        {AE_JOB_RENDER_QUEUE_INDEX, "renderQueueIndex", 0},
        {AE_JOB_OSX_USERNAME, "osxUsername", 0},
        {AE_JOB_RS_TEMPLATE, "rsTemplate", 2},
        {AE_JOB_OM_TEMPLATE, "omTemplate", 2},
        {AE_JOB_VIDEO_FILE_GEN, "videoFileGen", 0}}},
      {zqvCloudRedshiftJobCreate,
       "REDSHIFT JOB",
       {{REDSHIFT_JOB_NONE, "None", 0},
        {REDSHIFT_JOB_IMAGE_FORMAT, "imageFormat", 2},
        {REDSHIFT_JOB_IMAGE_WIDTH, "imageWidth", 0},
        {REDSHIFT_JOB_IMAGE_HEIGHT, "imageHeight", 0},
        {REDSHIFT_JOB_AUTO_DETECT, "autoDetect", 0}}},
  };
  for (const auto& c : cases) {
    hlvContainerPtr record(c.create());
    ASSERT_NE(nullptr, record) << c.layout;
    EXPECT_STREQ(c.layout, hlvContainerName(record.get()));
    // Ties the record to exactly the listed fields: AE JOB has seven rows, so an eighth slot fails
    // here even if the seven still match.
    EXPECT_EQ(c.fields.size(), hlvContainerSlotCount(record.get())) << c.layout;
    for (const Field& f : c.fields) {
      EXPECT_EQ(f.name, slotName(record.get(), f.oid));
      EXPECT_EQ(f.flags, slotFlags(record.get(), f.oid)) << f.name;
    }
  }
  // Maxwell's twelve strings have no names.
  hlvContainerPtr maxwell(zqvCloudMaxwellJobCreate());
  ASSERT_NE(nullptr, maxwell);
  EXPECT_EQ(nullptr, hlvContainerName(maxwell.get()));
  EXPECT_EQ(12u, hlvContainerSlotCount(maxwell.get()));
  // Counts through the oids from the first to the last, which relies on the constants having no
  // gaps between them.
  for (HLV_CONTAINER_OID oid = MAXWELL_JOB_CAMERA; oid <= MAXWELL_JOB_MERGED_LEVEL; ++oid) {
    EXPECT_EQ("<no name>", slotName(maxwell.get(), oid)) << oid;
    EXPECT_TRUE(hlvContainerSet(maxwell.get(), oid, "x")) << oid;
  }
  // The oid right after the last slot must be refused, so a write does not make the record grow.
  EXPECT_FALSE(hlvContainerSet(maxwell.get(), MAXWELL_JOB_MERGED_LEVEL + 1, "x"));
}

TEST(AeMaxwellRedshiftBuilders, RedshiftImageFormats) {
  const CLOUD_APP_OPTION_LIST* row = zqvCloudRedshiftOptionList(0);
  ASSERT_NE(nullptr, row);
  EXPECT_EQ(55, row->value);
  EXPECT_STREQ("exr,jpg,png,tga,tif", row->list);
  // Key 7 has a row in Cinema 4D's list but none here, and a negative key must give null as well.
  for (int key : {1, 7, -1}) EXPECT_EQ(nullptr, zqvCloudRedshiftOptionList(key)) << key;
}
