// The job builders of Maya, 3ds Max and Cinema 4D: their records' layouts
// and their choice lists by key. Their command lines are checked through the
// pages (tests/kestrin/pages).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cloudapi/apps/cinema4d.h"
#include "cloudapi/apps/max3ds.h"
#include "cloudapi/apps/maya.h"
#include "cloudapi/render_command/render_command.h"
#include "halvex/container/container.h"

namespace {

// Each row checks the name of one oid. The record's name and slot count are repeated in each row
// of an application, so every row can be checked without the others.
struct LayoutCase {
  HLV_CONTAINER* (*create)();
  const char* name;
  uint32_t slots;
  HLV_CONTAINER_OID oid;
  const char* oidName;
};

}  // namespace

TEST(FirstGroupBuilders, RecordsHaveTheirNamedLayouts) {
  // The last column is the layout's text letter for letter, even where the constant reads
  // differently: MAX3DS_JOB_TILE_AUTO is named "tileCols", and "gamaCorrection" has a single m.
  const LayoutCase cases[] = {
      {zqvCloudMayaJobCreate, "MAYA JOB", 20, MAYA_JOB_IMAGE_PREFIX_ORIG, "imagePrefixOrig"},
      {zqvCloudMayaJobCreate, "MAYA JOB", 20, MAYA_JOB_USE_GPU, "useGpu"},
      // The farm reads 0x7000d and 0x7000e by these names.
      {zqvCloud3DSMAXJobCreate, "3DSMAX JOB", 19, MAX3DS_JOB_TILE_AUTO, "tileCols"},
      {zqvCloud3DSMAXJobCreate, "3DSMAX JOB", 19, MAX3DS_JOB_MAXWELL, "tileAuto"},
      {zqvCloud3DSMAXJobCreate, "3DSMAX JOB", 19, MAX3DS_JOB_GAMMA_CORRECTION, "gamaCorrection"},
      {zqvCloudC4DJobCreate, "C4D JOB", 16, C4D_JOB_IGNORE_OPTIONS, "ignoreOptions"},
      {zqvCloudC4DJobCreate, "C4D JOB", 16, C4D_JOB_USE_GPU, "useGPU"},
  };
  for (const LayoutCase& c : cases) {
    hlvContainerPtr record(c.create());
    ASSERT_NE(nullptr, record) << c.name;
    EXPECT_STREQ(c.name, hlvContainerName(record.get()));
    EXPECT_EQ(c.slots, hlvContainerSlotCount(record.get())) << c.name;
    // The name is looked up through the create function, which stands for the layout; the record
    // made above serves the name and slot count checks.
    EXPECT_STREQ(c.oidName, hlvContainerLayoutOidName(c.oid, c.create)) << c.name;
  }
}

TEST(FirstGroupBuilders, ChoiceListsByKey) {
  struct Case {
    const CLOUD_APP_OPTION_LIST* (*find)(int);
    int key;
    // Compared with the row's value. Where no row is expected it is 0 and goes unused.
    int word;
    const char* begins;  // null: no row
  } cases[] = {
      {zqvCloudMayaOptionList, 0, 55, "sgi,alias,"},
      {zqvCloudMayaOptionList, 1, 53, "3delightOSL,3delight,"},
      {zqvCloudMayaOptionList, 6, 82, "name,name.ext,"},
      {zqvCloudMayaOptionList, 2, 0, nullptr},
      {zqvCloud3DSMAXOptionList, 0, 55, "PNG Image File,"},
      {zqvCloud3DSMAXOptionList, 2, 58, "CGA (320 x 200),"},
      {zqvCloud3DSMAXOptionList, 1, 0, nullptr},
      {zqvCloudC4DOptionList, 0, 55, "TIFF,EXR,"},
      {zqvCloudC4DOptionList, 7, 143, "Redshift,ProRender,"},
      {zqvCloudC4DOptionList, 8, 154, "VRay,C4D_Physical,"},
      {zqvCloudC4DOptionList, 6, 0, nullptr},
  };
  for (const Case& c : cases) {
    const CLOUD_APP_OPTION_LIST* row = c.find(c.key);
    // A case without a row ends here, because the checks below read through the row pointer.
    if (!c.begins) {
      EXPECT_EQ(nullptr, row) << c.key;
      continue;
    }
    ASSERT_NE(nullptr, row) << c.key;
    EXPECT_EQ(c.word, row->value);
    // Only the start of the list is compared, so items added at its end do not fail here.
    EXPECT_EQ(0u, std::string(row->list).find(c.begins)) << row->list;
  }
  // Reading through key 2 without a check relies on the loop above, whose ASSERT ends the test if
  // that row is null.
  const std::string sizes = zqvCloud3DSMAXOptionList(2)->list;
  // 49 commas separate 50 sizes, the same number the XSI and Modo lists have for key 2.
  EXPECT_EQ(49, std::count(sizes.begin(), sizes.end(), ','));
  // The leading comma makes sure the last item is matched whole, not just the end of a longer one.
  EXPECT_TRUE(sizes.ends_with(",65mm 15 PERF 4K (4096 x 3060)"));
}
