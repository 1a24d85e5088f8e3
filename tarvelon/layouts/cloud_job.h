// CLOUD_JOB: the job record of the service. A job travels in it from the
// submission dialog to the farm and back in every queue list; its 244 slots
// are the service's, of which the client names the ones it reads or writes.
#pragma once

#include "tarvelon/layouts/layout_macros.h"

// Slot 0x6002A holds the job's slice records; slot 0x100C6 starts at 1 in
// every new job (the service reads it as set unless told otherwise).
// OperationsID, ProjectFolderSize, clientType, Platform and PreFlightFrames
// sit in slots 14 to 19 that no other field uses; their ids must match the
// service's.
#define TARVELON_CLOUD_JOB_FIELDS(X) \
  X(CLOUD_JOB_QID, 0x70000, "QID", 16) \
  X(CLOUD_JOB_CID, 0x70001, "CID", 0) \
  X(CLOUD_JOB_UID, 0x70002, "UID", 0) \
  X(CLOUD_JOB_FLAGS, 0x10003, "Flags", 0) \
  X(CLOUD_JOB_SHOT_NAME, 0x70004, "ShotName", 0) \
  X(CLOUD_JOB_JOB_ID, 0x70005, "JobId", 0) \
  X(CLOUD_JOB_TEMPLATE_ID, 0x10006, "TemplateId", 0) \
  X(CLOUD_JOB_STATE, 0x10007, "State", 0) \
  X(CLOUD_JOB_PRIORITY, 0x10008, "Priority", 0) \
  X(CLOUD_JOB_FRAMES, 0x70009, "Frames", 0) \
  X(CLOUD_JOB_USER_NAME, 0x7000A, "UserName", 0) \
  X(CLOUD_JOB_ENQUEUE_TIME, 0x1000B, "EnqueueTime", 0) \
  X(CLOUD_JOB_QUEUE_POSTION, 0x1000C, "QueuePostion", 0) \
  X(CLOUD_JOB_FRAMES_PER_SLICE, 0x1000D, "FramesPerSlice", 0) \
  X(CLOUD_JOB_OPERATIONS_ID, 0x7000E, "OperationsID", 0) \
  X(CLOUD_JOB_PROJECT_FOLDER_SIZE, 0xA000F, "ProjectFolderSize", 0) \
  X(CLOUD_JOB_CLIENT_TYPE, 0x10010, "clientType", 0) \
  X(CLOUD_JOB_FTP_PROFILE, 0x60011, "FtpProfile", 0) \
  X(CLOUD_JOB_PLATFORM, 0x10012, "Platform", 0) \
  X(CLOUD_JOB_PRE_FLIGHT_FRAMES, 0x70013, "PreFlightFrames", 0) \
  X(CLOUD_JOB_SCENE_FILE, 0x70014, "SceneFile", 0) \
  X(CLOUD_JOB_USER_OUTPUT_DIR, 0x70015, "UserOutputDir", 0) \
  X(CLOUD_JOB_JOB_DESCRIPTION, 0x70016, "JobDescription", 0) \
  X(CLOUD_JOB_USER_PROJECT_FOLDER, 0x70017, "UserProjectFolder", 0) \
  X(CLOUD_JOB_RENDER_COMMAND, 0x7001D, "RenderCommand", 0) \
  X(CLOUD_JOB_START_FRAME, 0x0001E, "StartFrame", 0) \
  X(CLOUD_JOB_END_FRAME, 0x0001F, "EndFrame", 0) \
  X(CLOUD_JOB_STEP_FRAME, 0x10020, "StepFrame", 0) \
  X(CLOUD_JOB_DELIVERY_METHOD, 0x10021, "DeliveryMethod", 0) \
  X(CLOUD_JOB_DELETION_TIME, 0x10022, "DeletionTime", 0) \
  X(CLOUD_JOB_RENDER_STATE, 0x10023, "RenderState", 0) \
  X(CLOUD_JOB_PCT_COMPLETE, 0x10024, "PctComplete", 0) \
  X(CLOUD_JOB_UPLOAD_SIZE, 0xA0025, "UploadSize", 0) \
  X(CLOUD_JOB_DOWNLOAD_SIZE, 0xA0026, "DownloadSize", 0) \
  X(CLOUD_JOB_PROCESSING_TIME, 0x10027, "ProcessingTime", 0) \
  X(CLOUD_JOB_TEMPLATE_OPTIONS, 0x60028, "TemplateOptions", 0) \
  X(CLOUD_JOB_EVENT_LIST, 0x60029, "EventList", 0) \
  X(CLOUD_JOB_SLICE_LIST, 0x6002A, nullptr, 0) \
  X(CLOUD_JOB_HISTORY_IMAGE, 0x6002C, "HistoryImage", 0) \
  X(CLOUD_JOB_POOL, 0x7002D, "Pool", 0) \
  X(CLOUD_JOB_STUDIO_NAME, 0x7002E, "StudioName", 0) \
  X(CLOUD_JOB_APPLICATION_PROFILE, 0x7002F, "ApplicationProfile", 0) \
  X(CLOUD_JOB_FRAME_LIST, 0x70030, "FrameList", 0) \
  X(CLOUD_JOB_EXTRA_OPTIONS, 0x70031, "extraOptions", 0) \
  X(CLOUD_JOB_LID, 0x70033, "LID", 0) \
  X(CLOUD_JOB_SERVER_SLICE_WIP, 0x70034, "ServerSliceWIP", 0) \
  X(CLOUD_JOB_VIDEO_OUTPUT_DIR, 0x70036, "VideoOutputDir", 0) \
  X(CLOUD_JOB_VIDEO_FRAME_RATE, 0x70037, "VideoFrameRate", 0) \
  X(CLOUD_JOB_VIDEO_FRAME_RESOLUTION, 0x70038, "VideoFrameResolution", 0) \
  X(CLOUD_JOB_ROOT_USER_PROJECT_FOLDER, 0x70039, "RootUserProjectFolder", 0) \
  X(CLOUD_JOB_IMPERSONATED_CUSTOMER, 0x7003A, "ImpersonatedCustomer", 0) \
  X(CLOUD_JOB_SUBMIT_NODE, 0x7003C, "SubmitNode", 0) \
  X(CLOUD_JOB_NOTES, 0x7003D, "Notes", 0) \
  X(CLOUD_JOB_VIDEO_QUALITY, 0x7003F, "VideoQuality", 0) \
  X(CLOUD_JOB_USER_PROFILE_PROJECT_NAME, 0x70040, "UserProfileProjectName", 0) \
  X(CLOUD_JOB_PROFESSIVE_FILE, 0x70045, "ProfessiveFile", 0) \
  X(CLOUD_JOB_NUM_RENDER_NODES, 0x10047, "NumRenderNodes", 0) \
  X(CLOUD_JOB_TRANSFER_PCT_COMPLETE, 0x10048, "TransferPctComplete", 0) \
  X(CLOUD_JOB_NUM_SLICES_READY, 0x10049, "NumSlicesReady", 0) \
  X(CLOUD_JOB_NUM_SLICES_DOWNLOADED, 0x1004A, "NumSlicesDownloaded", 0) \
  X(CLOUD_JOB_NUM_SLICES, 0x1004B, "NumSlices", 0) \
  X(CLOUD_JOB_NUM_FRAMES, 0x1004C, "NumFrames", 0) \
  X(CLOUD_JOB_NUM_WOL_NODES, 0x1004D, "NumWolNodes", 0) \
  X(CLOUD_JOB_NUM_SLICES_DONE, 0x1004E, "NumSlicesDone", 0) \
  X(CLOUD_JOB_SUBMIT_TIME, 0x1004F, "SubmitTime", 0) \
  X(CLOUD_JOB_CORE_HRS, 0x80050, "CoreHrs", 0) \
  X(CLOUD_JOB_RENDER_CREDITS, 0x80051, "RenderCredits", 0) \
  X(CLOUD_JOB_RESOURCE_CREDITS, 0x80052, "ResourceCredits", 0) \
  X(CLOUD_JOB_COLOR_ID, 0x10055, "ColorID", 0) \
  X(CLOUD_JOB_QUEUE_REMOVAL_HRS, 0x10059, "QueueRemovalHrs", 0) \
  X(CLOUD_JOB_COMPLETION_TIME, 0x1005B, "CompletionTime", 0) \
  X(CLOUD_JOB_NUM_SLICES_DOWNLOAD_PENDING, 0x1005E, "NumSlicesDownloadPending", 0) \
  X(CLOUD_JOB_COMPLETION_STATUS, 0x10060, "CompletionStatus", 0) \
  X(CLOUD_JOB_REMOVAL_METHOD, 0x10063, "RemovalMethod", 0) \
  X(CLOUD_JOB_VIDEO_FILE_FORMAT, 0x70064, "VideoFileFormat", 0) \
  X(CLOUD_JOB_KXD_COMMAND, 0x70065, "KxdCommand", 0) \
  X(CLOUD_JOB_PROCESS_CREDITS, 0x80066, "ProcessCredits", 0) \
  X(CLOUD_JOB_IMPERSONATED_CID, 0x70069, "ImpersonatedCid", 0) \
  X(CLOUD_JOB_IMPERSONATED_CCL, 0x7006A, "ImpersonatedCcl", 0) \
  X(CLOUD_JOB_LEASE_TITLE, 0x7006C, "LeaseTitle", 0) \
  X(CLOUD_JOB_FLAGS2, 0x10073, "Flags2", 0) \
  X(CLOUD_JOB_AVG_PROCESSING_TIME, 0x10074, "AvgProcessingTime", 0) \
  X(CLOUD_JOB_USER_RENDER_ORDER, 0x10075, "UserRenderOrder", 0) \
  X(CLOUD_JOB_BATCH_ID, 0x7007D, "BatchId", 0) \
  X(CLOUD_JOB_SQL_LAST_UPDATE_TIME, 0xA007A, "SqlLastUpdateTime", 0) \
  X(CLOUD_JOB_COMMENT, 0x7007E, "Comment", 0) \
  X(CLOUD_JOB_RENDER_PLUGINS_USED, 0x70087, "RenderPluginsUsed", 0) \
  X(CLOUD_JOB_PREFLIGHT_CHECK_EMAIL, 0x70089, "PreflightCheckEmail", 0) \
  X(CLOUD_JOB_TAG_FOLDER_PATH, 0x7008E, "TagFolderPath", 0) \
  X(CLOUD_JOB_VM_PROFILE_NAME, 0x7008F, "VmProfileName", 0) \
  X(CLOUD_JOB_VM_INSTANCE_PREFIX, 0x70090, "VmInstancePrefix", 0) \
  X(CLOUD_JOB_MAX_CPU_SLICES, 0x10094, "MaxCpuSlices", 0) \
  X(CLOUD_JOB_TAG_MASK, 0x10097, "TagMask", 0) \
  X(CLOUD_JOB_VM_CREATION_COUNT, 0x10099, "VmCreationCount", 0) \
  X(CLOUD_JOB_FLAGS3, 0x1009B, "Flags3", 0) \
  X(CLOUD_JOB_REQUEUE_SLICE_CREDITS, 0x800A4, "RequeueSliceCredits", 0) \
  X(CLOUD_JOB_VM_POOL, 0x700A5, "VmPool", 0) \
  X(CLOUD_JOB_SYNC_LOG, 0x700A7, "SyncLog", 0) \
  X(CLOUD_JOB_TAKE_NAME, 0x700A8, "TakeName", 0) \
  X(CLOUD_JOB_GPU_INCLUDE_LIST, 0x700A9, "GpuIncludeList", 0) \
  X(CLOUD_JOB_GPU_EXCLUDE_LIST, 0x700AA, "GpuExcludeList", 0) \
  X(CLOUD_JOB_SYNC_UPLOAD_LIST, 0x600B1, "SyncUploadList", 0) \
  X(CLOUD_JOB_VIDEO_ENCODER, 0x700B5, "VideoEncoder", 0) \
  X(CLOUD_JOB_SYNC_LOG_CLIENT, 0x700B7, "SyncLogClient", 0) \
  X(CLOUD_JOB_REMAING_TIME, 0x100C4, "RemaingTime", 0) \
  X(CLOUD_JOB_SYNC_IGNORE_DIR_LIST, 0x700C5, "SyncIgnoreDirList", 0) \
  X(CLOUD_JOB_PRESET_C6, 0x100C6, nullptr, 0) \
  X(CLOUD_JOB_VIDEO_PRESET, 0x700C7, "VideoPreset", 0) \
  X(CLOUD_JOB_VIDEO_FILTER, 0x700C8, "VideoFilter", 0) \
  X(CLOUD_JOB_VIDEO_SPEED, 0x800C9, "VideoSpeed", 0) \
  X(CLOUD_JOB_VIDEO_TIMESTAMP, 0x700CA, "VideoTimestamp", 0) \
  X(CLOUD_JOB_DYN_SLICE_TIME, 0x100CC, "dynSliceTime", 0) \
  X(CLOUD_JOB_PRE_FLIGHT_FINAL_FRAME_LIST, 0x700D2, "PreFlightFinalFrameList", 0) \
  X(CLOUD_JOB_PRE_FLIGHT_EST_COST_CREDITS, 0x800D4, "PreFlightEstCostCredits", 0) \
  X(CLOUD_JOB_FLAGS4, 0x100D5, "Flags4", 0) \
  X(CLOUD_JOB_SYNC_STATE, 0x100E0, "syncState", 0) \
  X(CLOUD_JOB_SYNC_TOTAL_FILES, 0x100E1, "syncTotalFiles", 0) \
  X(CLOUD_JOB_SYNC_UPLOADED_FILES, 0x100E3, "syncUploadedFiles", 0) \
  X(CLOUD_JOB_ANALYSIS_PROFILE_KEY, 0x700E6, "analysisProfileKey", 0)
// Expands the list with TARVELON_OID_CONSTANT, so each row becomes one constexpr constant; the
// declared name and the flags are dropped here and count only where the same list is expanded into
// field rows. An id packs the type into the bits above the low 16 and the slot into the low 16:
// 0x70004 is type 7 in slot 4, 0xA0025 is type 10 in slot 37. Changing either half therefore makes
// a different object. The rows need not be in slot order: BatchId (slot 125) stands before
// SqlLastUpdateTime (slot 122). The alias below needs this expansion to come first.
TARVELON_CLOUD_JOB_FIELDS(TARVELON_OID_CONSTANT)
// The account a job was submitted for when its submitter impersonated
// another studio: the KXD name the download decision matches.
constexpr HLV_CONTAINER_OID CLOUD_JOB_IMPERSONATED_KXD = CLOUD_JOB_IMPERSONATED_CCL;
// Slots count from 0, so 244 covers slots 0 to 243 (0xF3). The highest slot the field list names
// is 0xE6, which is 230, so the record is larger than its named fields and the count can't be
// derived from the last row or from the number of rows. A new field must have a slot below this
// count. QID is the one row with a flag: 16, the value of TARVELON_FIELD_KEY, marks it as the key
// column.
constexpr uint32_t CLOUD_JOB_SLOT_COUNT = 244;
// A new, empty job record with 0x100C6 preset to 1; null on failure.
HLV_CONTAINER* tarvelonContainerCloudJob();
