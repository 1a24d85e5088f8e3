// The session's extension lists, and the pack unit's record and log channel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/pack.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"

TEST(UdmExtensions, DotsGoAndEachExtensionIsKeptOnce) {
  struct Step {
    bool replace;  // zqvCloudSetCompressedExtensions, else zqvCloudAddExtensionFilter
    const char* given;
    const char* compressed;
    const char* filter;
  };
  // The steps build on each other. In the first, ".ZIP" repeats "zip" in other letter case and the
  // empty item is dropped, while "tar.gz" also loses its inner dot and becomes "targz". Setting
  // replaces the compressed list, and null empties it; adding extends the filter.
  const Step steps[] = {
      {true, ".zip, rar,.ZIP,, tar.gz", "zip,rar,targz", ""},
      {true, "7z", "7z", ""},
      {false, ".tmp,bak", "7z", "tmp,bak"},
      {false, "BAK, .log", "7z", "tmp,bak,log"},
      {true, nullptr, "", "tmp,bak,log"},
  };
  zqvCloudClearExtensionLists();  // as the end of an earlier session leaves them
  for (const Step& s : steps) {
    SCOPED_TRACE(s.given ? s.given : "null");
    if (s.replace)
      zqvCloudSetCompressedExtensions(s.given);
    else
      zqvCloudAddExtensionFilter(s.given);
    // Both lists are compared after every step, so a call that touched the wrong one would show.
    EXPECT_EQ(s.compressed, zqvCloudCompressedExtensions());
    EXPECT_EQ(s.filter, zqvCloudExtensionFilter());
  }
  zqvCloudSetCompressedExtensions("zip");
  zqvCloudClearExtensionLists();
  EXPECT_EQ("", zqvCloudCompressedExtensions());
  EXPECT_EQ("", zqvCloudExtensionFilter());
}

TEST(UdmPackUnit, IndexRecordAndAChannelThatFollowsTheLevels) {
  HLV_CONTAINER* entry = hlvPackCreateContainer();
  ASSERT_NE(nullptr, entry);
  EXPECT_EQ(3u, hlvContainerSlotCount(entry));
  EXPECT_EQ(1, hlvContainerSet(entry, HLV_PACK_NAME, "scenes/a.ma"));
  EXPECT_EQ(1, hlvContainerSetUint64(entry, HLV_PACK_SIZE, 12));
  EXPECT_EQ(1, hlvContainerSet(entry, HLV_PACK_INNER_NAME, "scenes/a.ma"));
  hlvContainerFree(entry);

  // The cloud API's log set-up registered the channel.
  ASSERT_EQ(zqvCloudLog(), hlvPackLog());
  ASSERT_GE(hlvPackLogChannel(), 0);
  EXPECT_STREQ("PACK", hlvLogChannelName(zqvCloudLog(), hlvPackLogChannel()));
  HLV_LIST* lines = hlvListCreate(nullptr);
  zqvCloudSetLogQueue(lines);
  // Empties the queue even after a match, so a later look cannot find an old line. The list was
  // created without a free function, hence each line is freed here.
  auto written = [&](const char* text) {
    bool found = false;
    while (auto* line = static_cast<char*>(hlvListPopHead(lines))) {
      found = found || std::string(line).find(text) != std::string::npos;
      hlvFree(line);
    }
    return found;
  };
  // The channel was registered once, but whether it writes is decided anew by each change of
  // levels: 0 silences it and 1 opens it, with the second value unchanged.
  zqvCloudSetLogLevels(0, 63);
  hlvLogPrint(zqvCloudLog(), hlvPackLogChannel(), HLV_LOG_INFO, "while off\n");
  EXPECT_FALSE(written("while off"));
  zqvCloudSetLogLevels(1, 63);
  hlvLogPrint(zqvCloudLog(), hlvPackLogChannel(), HLV_LOG_INFO, "while on\n");
  EXPECT_TRUE(written("while on"));
  // The log has to let go of the queue before the list is destroyed, or the next line would be
  // added to freed memory.
  zqvCloudSetLogQueue(nullptr);
  hlvListDestroy(lines);
}
