#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "tarvelon/layouts/layouts.h"

namespace {

struct ContainerDeleter {
  void operator()(HLV_CONTAINER* container) const { hlvContainerFree(container); }
};
using Container = std::unique_ptr<HLV_CONTAINER, ContainerDeleter>;

uint32_t declaredCount(HLV_CONTAINER* container) {
  uint32_t count = 0;
  HLV_CONTAINER_SLOT_INFO info{};
  for (uint32_t i = 0; hlvContainerSlotInfo(container, i, &info); ++i) count += info.declared ? 1 : 0;
  return count;
}

struct SizeCase {
  HLV_CONTAINER_BUILDER builder;
  const char* layoutName;  // null: anonymous
  uint32_t slots;
  uint32_t declared;       // 0: not every slot's object is known
};

TEST(TarvelonLayouts, StatedSlotCountsAndNames) {
  const SizeCase cases[] = {
      {tarvelonContainerCloudJob, "CLOUD_JOB", 244, 0},
      {tarvelonContainerCloudMessage, "CLOUD_MESSAGE", 58, 0},
      {tarvelonContainerConnection, nullptr, 98, 0},
      {tarvelonContainerQueueListRequest, nullptr, 59, 0},
      {tarvelonContainerUdmTransfer, "UDM_TRANSFER", 95, 0},
      {tarvelonContainerRenderAccount, "RENDER_ACCOUNT", 63, 0},
      {tarvelonContainerBenchmarkOid, "BENCHMARK_OID", 25, 0},
      {tarvelonContainerUdmServer, "UDM_SERVER_ENTRY", 12, 0},
      {tarvelonContainerUdmStats, nullptr, 23, 0},
      {tarvelonContainerFtpTest, nullptr, 30, 0},
      {tarvelonContainerJobTransferRequest, nullptr, 31, 0},
      {tarvelonContainerSseInit, nullptr, 4, 3},
      {tarvelonContainerCloudArchive, "CLOUD_ARCHIVE", 17, 17},
      {tarvelonContainerKsnLocalPlugin, "CLOUD_KSN_LOCAL_PLUGIN", 16, 16},
      {tarvelonContainerUdmSyncFile, "UDM_SYNC_FILE", 9, 9},
      {tarvelonContainerUdmSyncClientFile, "UDM_SYNC_CLIENT_FILE", 6, 6},
      {tarvelonContainerRequest, nullptr, 48, 48},
      {tarvelonContainerJobSearch, nullptr, 54, 54},
      {tarvelonContainerJobSearchRequest, nullptr, 11, 11},
      {tarvelonContainerUdmSyncRequest, nullptr, 17, 17},
      {tarvelonContainerUserEvent, nullptr, 15, 15},
      {tarvelonContainerUserTransfer, nullptr, 17, 17},
      {tarvelonContainerRequeueRequest, nullptr, 14, 14},
      {tarvelonContainerRootProjectRequest, nullptr, 9, 9},
      {tarvelonContainerJobProfileRequest, nullptr, 8, 8},
      {tarvelonContainerQueueStatusRequest, nullptr, 8, 8},
      {tarvelonContainerRenderPoolRequest, nullptr, 8, 8},
      {tarvelonContainerFtpProfile, nullptr, 8, 8},
      {tarvelonContainerHeartbeat, nullptr, 10, 10},
      {tarvelonContainerEventNotify, nullptr, 10, 10},
      {tarvelonContainerOperationRequest, nullptr, 9, 9},
      {tarvelonContainerFileCatalystBandwidth, nullptr, 9, 9},
      {tarvelonContainerPpiResult, nullptr, 6, 6},
      {tarvelonContainerSyncFile, nullptr, 5, 5},
      {tarvelonContainerSyncFileList, nullptr, 4, 4},
      {tarvelonContainerFileChunk, nullptr, 4, 4},
      {tarvelonContainerPackEntry, nullptr, 4, 4},
      {tarvelonContainerRateSample, nullptr, 3, 3},
  };
  for (const SizeCase& c : cases) {
    const TARVELON_LAYOUT_ENTRY* entry = tarvelonLayoutFindBuilder(c.builder);
    ASSERT_NE(entry, nullptr);
    SCOPED_TRACE(entry->builderName);
    Container container(c.builder());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(hlvContainerSlotCount(container.get()), c.slots);
    if (c.layoutName)
      EXPECT_STREQ(hlvContainerName(container.get()), c.layoutName);
    else
      EXPECT_EQ(hlvContainerName(container.get()), nullptr);
    if (c.declared) {
      EXPECT_EQ(declaredCount(container.get()), c.declared);
    }
  }
}

// Every layout of the table: the container its builder makes declares
// exactly the table's fields, each once, with the type its id carries and
// the name and flags the table gives.
TEST(TarvelonLayouts, EveryBuilderDeclaresItsTableOnce) {
  auto table = tarvelonLayoutTable();
  ASSERT_GE(table.size(), 41u);
  std::set<std::string> builderNames;
  for (const TARVELON_LAYOUT_ENTRY& entry : table) {
    SCOPED_TRACE(entry.builderName);
    EXPECT_TRUE(builderNames.insert(entry.builderName).second) << "listed twice";
    const HLV_CONTAINER_LAYOUT& layout = *entry.layout;

    std::set<uint32_t> slots;
    for (size_t i = 0; i < layout.fieldCount; ++i) {
      const HLV_CONTAINER_FIELD& field = layout.fields[i];
      EXPECT_TRUE(slots.insert(hlvContainerOidIndex(field.oid)).second)
          << std::hex << "slot of 0x" << field.oid << " declared twice";
      EXPECT_LE(hlvContainerOidType(field.oid), HLV_TYPE_LAST) << std::hex << field.oid;
    }

    Container container(entry.builder());
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(declaredCount(container.get()), layout.fieldCount);
    if (layout.slotCount) {
      EXPECT_EQ(hlvContainerSlotCount(container.get()), layout.slotCount);
    }
    for (size_t i = 0; i < layout.fieldCount; ++i) {
      const HLV_CONTAINER_FIELD& field = layout.fields[i];
      HLV_CONTAINER_SLOT_INFO info{};
      ASSERT_TRUE(hlvContainerSlotInfo(container.get(), hlvContainerOidIndex(field.oid), &info));
      EXPECT_TRUE(info.declared);
      EXPECT_EQ(info.oid, field.oid);
      EXPECT_EQ(info.flags, field.flags);
      if (field.name) {
        EXPECT_STREQ(info.name, field.name);
        EXPECT_STREQ(hlvContainerLayoutOidName(field.oid, entry.builder), field.name);
      } else {
        EXPECT_EQ(hlvContainerLayoutOidName(field.oid, entry.builder), nullptr);
      }
    }
    // Named layouts carry names only; anonymous ones none at all.
    if (!layout.name) {
      for (size_t i = 0; i < layout.fieldCount; ++i) EXPECT_EQ(layout.fields[i].name, nullptr);
    }
  }
}

TEST(TarvelonLayouts, ConstantsCarryTypeBitsAndNamesResolve) {
  struct Case {
    HLV_CONTAINER_OID oid;
    uint32_t type;
    HLV_CONTAINER_BUILDER builder;
    const char* name;
  } cases[] = {
      {CLOUD_JOB_START_FRAME, HLV_TYPE_INT32, tarvelonContainerCloudJob, "StartFrame"},
      {CLOUD_JOB_STATE, HLV_TYPE_UINT32, tarvelonContainerCloudJob, "State"},
      {CLOUD_JOB_TEMPLATE_OPTIONS, HLV_TYPE_BINARY, tarvelonContainerCloudJob, "TemplateOptions"},
      {CLOUD_JOB_SYNC_IGNORE_DIR_LIST, HLV_TYPE_STRING, tarvelonContainerCloudJob,
       "SyncIgnoreDirList"},
      {CLOUD_JOB_VIDEO_SPEED, HLV_TYPE_DOUBLE, tarvelonContainerCloudJob, "VideoSpeed"},
      {CLOUD_JOB_UPLOAD_SIZE, HLV_TYPE_UINT64, tarvelonContainerCloudJob, "UploadSize"},
      {CLOUD_MESSAGE_QUIC_SESSION_TOKEN, HLV_TYPE_STRING, tarvelonContainerCloudMessage,
       "QuicSessionToken"},
      {CLOUD_MESSAGE_CURRENT_CREDITS, HLV_TYPE_DOUBLE, tarvelonContainerCloudMessage,
       "CurrentCredits"},
      {CLOUD_CLIENT_EMAIL_HEADER_BITMAP, HLV_TYPE_BINARY, tarvelonContainerCloudClient,
       "EmailHeaderBitmap"},
      {RENDER_ACCOUNT_RENDER_CREDITS, HLV_TYPE_DOUBLE, tarvelonContainerRenderAccount,
       "RenderCredits"},
      {UDM_TRANSFER_COMPLETION_CALLBACK, HLV_TYPE_POINTER, tarvelonContainerUdmTransfer,
       "CompletionCallback"},
      {UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, HLV_TYPE_UINT32,
       tarvelonContainerUdmSyncClientFile, "LastAccessTime"},
      {CLOUD_KSN_LOCAL_PLUGIN_APP_PROFILE, HLV_TYPE_STRING, tarvelonContainerKsnLocalPlugin,
       "AppProfile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hlvContainerOidType(c.oid), c.type);
    EXPECT_STREQ(hlvContainerLayoutOidName(c.oid, c.builder), c.name);
  }
  EXPECT_EQ(UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, 0x10005u);
  EXPECT_EQ(CLOUD_JOB_STATE, 0x10007u);
  EXPECT_EQ(UDM_TRANSFER_THREAD_LAST_UPDATE, 0x1004Au);
  // An id of the right slot but another type is not the layout's object.
  EXPECT_EQ(hlvContainerLayoutOidName(0x70007, tarvelonContainerCloudJob), nullptr);
}

TEST(TarvelonLayouts, NewJobPresetsAndKeyFlags) {
  Container job(tarvelonContainerCloudJob());
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(hlvContainerIsSet(job.get(), CLOUD_JOB_PRESET_C6));
  EXPECT_EQ(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_PRESET_C6), 1u);
  EXPECT_FALSE(hlvContainerIsSet(job.get(), CLOUD_JOB_QID));

  struct KeyCase {
    HLV_CONTAINER_BUILDER builder;
    HLV_CONTAINER_OID key;
  } keys[] = {
      {tarvelonContainerCloudJob, CLOUD_JOB_QID},
      {tarvelonContainerCloudArchive, CLOUD_ARCHIVE_ARCHIVE_ID},
      {tarvelonContainerCloudSync, CLOUD_SYNC_SID},
      {tarvelonContainerUdmSyncHead, UDM_SYNC_HEAD_KEY},
      {tarvelonContainerUdmSyncClientFile, UDM_SYNC_CLIENT_FILE_KEY},
      {tarvelonContainerRenderAccount, RENDER_ACCOUNT_USER_NAME},
      {tarvelonContainerUdmTransfer, UDM_TRANSFER_UID},
  };
  for (const KeyCase& k : keys) {
    const TARVELON_LAYOUT_ENTRY* entry = tarvelonLayoutFindBuilder(k.builder);
    ASSERT_NE(entry, nullptr);
    SCOPED_TRACE(entry->builderName);
    int keyCount = 0;
    for (size_t i = 0; i < entry->layout->fieldCount; ++i) {
      const HLV_CONTAINER_FIELD& field = entry->layout->fields[i];
      if (field.flags & TARVELON_FIELD_KEY) {
        ++keyCount;
        EXPECT_EQ(field.oid, k.key);
      }
    }
    EXPECT_EQ(keyCount, 1);
  }
  Container file(tarvelonContainerUdmSyncClientFile());
  HLV_CONTAINER_SLOT_INFO info{};
  ASSERT_TRUE(hlvContainerSlotInfo(file.get(), 1, &info));
  EXPECT_EQ(info.flags, TARVELON_FIELD_INDEX);
}

TEST(TarvelonLayouts, FindByLayoutName) {
  const TARVELON_LAYOUT_ENTRY* job = tarvelonLayoutFind("CLOUD_JOB");
  ASSERT_NE(job, nullptr);
  EXPECT_EQ(job->builder, tarvelonContainerCloudJob);
  ASSERT_NE(tarvelonLayoutFind("UDM_SYNC_HEAD"), nullptr);
  EXPECT_EQ(tarvelonLayoutFind("cloud_job"), nullptr);
  EXPECT_EQ(tarvelonLayoutFind("NO_SUCH_LAYOUT"), nullptr);
  EXPECT_EQ(tarvelonLayoutFind(nullptr), nullptr);
  EXPECT_EQ(tarvelonLayoutFindBuilder(nullptr), nullptr);
}

// A job that went over the wire comes back anonymous; bringing it back to
// its layout restores the names without losing values.
TEST(TarvelonLayouts, StreamedJobRegainsItsLayout) {
  Container job(tarvelonContainerCloudJob());
  ASSERT_TRUE(hlvContainerSet(job.get(), CLOUD_JOB_QID, "Q-1"));
  ASSERT_TRUE(hlvContainerSet(job.get(), CLOUD_JOB_START_FRAME, -5));
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(job.get(), &length);
  ASSERT_NE(stream, nullptr);
  Container back(hlvContainerFromStreamBuf(stream, length));
  hlvContainerStreamFree(stream);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(hlvContainerUpdateConInPlace(back.get(), tarvelonContainerCloudJob));
  EXPECT_STREQ(hlvContainerName(back.get()), "CLOUD_JOB");
  EXPECT_EQ(hlvContainerSlotCount(back.get()), CLOUD_JOB_SLOT_COUNT);
  EXPECT_STREQ(hlvContainerInternalGetStr(back.get(), CLOUD_JOB_QID), "Q-1");
  EXPECT_EQ(static_cast<int32_t>(hlvContainerInternalGetUint(back.get(), CLOUD_JOB_START_FRAME)),
            -5);
  EXPECT_EQ(hlvContainerInternalGetUint(back.get(), CLOUD_JOB_PRESET_C6), 1u);
}

}  // namespace
