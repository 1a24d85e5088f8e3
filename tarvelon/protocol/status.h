// ZQV_CLOUD_STATUS: the status of every request and answer, 0 to 156. An
// answer carries it in parameter 1 of its header. 1 is success.
//
// Codes the service gives no name here get a generated one
// ("ZQV_CLOUD_STATUS_146"), so every code of the range prints as something.
#pragma once

#include <cstdint>

class CStore;

// X(name suffix, code, message text or nullptr to derive it from the name)
#define ZQV_CLOUD_STATUS_TABLE(X)                                                        \
  X(OK, 1, nullptr)                                                                      \
  X(ERROR, 2, nullptr)                                                                   \
  X(NO_CONNECTION, 3, nullptr)                                                           \
  X(FARM_OFFLINE, 9, nullptr)                                                            \
  X(SOFTWARE_MISMATCH, 10, nullptr)                                                      \
  X(TARGET_FILE_WRITE_ERROR, 20, nullptr)                                                \
  X(UNKNOWN_OPENSSL_MESSAGE, 23, nullptr)                                                \
  X(DUPLICATE_QUEUE_JOB_ID, 25, nullptr)                                                 \
  X(LOCAL_COMPRESSION_ERROR, 29, nullptr)                                                \
  X(LOCAL_ENCRYPTION_ERROR, 33, nullptr)                                                 \
  X(LEASE_ID_NOT_FOUND, 47, nullptr)                                                     \
  X(PATH_NOT_FOUND, 53, nullptr)                                                         \
  X(FOLDER_ALREADY_SYNCED, 58, nullptr)                                                  \
  X(FOLDER_ALREADY_SYNCING, 59, nullptr)                                                 \
  X(SYNC_PROFILE_EXISTS, 60, nullptr)                                                    \
  X(TRANSFER_ABORT, 61, nullptr)                                                         \
  X(LOW_DISK_SPACE, 63, nullptr)                                                         \
  X(TRANSFER_ID_NOT_FOUND, 69, nullptr)                                                  \
  X(TRANSFER_DONE, 70, nullptr)                                                          \
  X(SYNC_PROFILE_NOT_FOUND, 72, nullptr)                                                 \
  X(INVALID_FRAME_RANGE, 78, nullptr)                                                    \
  X(SYNC_ACCESS_DENIED, 83, nullptr)                                                     \
  X(REQUEUE_TRANSFER, 86, nullptr)                                                       \
  X(TRANSFER_ALREADY_STARTED, 88, nullptr)                                               \
  X(NO_FILES_FOUND, 89, nullptr)                                                         \
  X(SYNC_PARENT_FOLDER_ERROR, 92, nullptr)                                               \
  X(SYNC_BASE_PATH_NOT_FOUND, 93, nullptr)                                               \
  X(SERVER_TOO_BUSY_WARNING, 95, nullptr)                                                \
  X(USER_PROJECT_NOT_FOUND, 98, nullptr)                                                 \
  X(PROJECT_UPLOAD_SIZE_EXCEEDED, 99, nullptr)                                           \
  X(SYNC_STORAGE_SIZE_EXCEEDED, 100, nullptr)                                            \
  X(LOCAL_COPY_SUCCESS, 106, nullptr)                                                    \
  X(MAX_SLICES_LIMIT_REACHED, 113, nullptr)                                              \
  X(DUPLICATE_ENTRY, 114, nullptr)                                                       \
  X(SCENE_PATH_NOT_FOUND, 115, nullptr)                                                  \
  X(OUTPUT_PATH_NOT_FOUND, 116, nullptr)                                                 \
  X(DUPLICATE_FILE, 131, nullptr)                                                        \
  X(FILE_NOT_FOUND, 134, nullptr)                                                        \
  X(SLICE_ALREADY_DOWNLOADING, 136, nullptr)                                             \
  X(SLICE_ALREADY_DOWNLOAD_PENDING, 137, nullptr)                                        \
  X(ACTIVE_DIRECTORY_NEED_ACCOUNT, 138, nullptr)                                         \
  X(ACTIVE_DIRECTORY_INVALID_CREDS, 139, "Invalid user name or password.")                \
  X(CONNECTION_RETRY, 140, nullptr)                                                      \
  X(SOFTWARE_UPDATE_OPTION, 141, nullptr)                                                \
  X(NO_CONTAINER, 148, nullptr)                                                          \
  X(OUTPUT_DIR_CANT_WRITE, 149, nullptr)                                                 \
  X(PROJECT_UPLOAD_DISABLED, 150, nullptr)                                               \
  X(INVALID_CHARACTERS, 151, nullptr)

// Codes that have a text but no name of their own.
#define ZQV_CLOUD_STATUS_TEXT_ONLY(X) \
  X(41, "One or more jobs have output folders set to the same path.")

enum ZQV_CLOUD_STATUS : uint32_t {
#define ZQV_CLOUD_STATUS_ENUM(name, code, text) ZQV_CLOUD_STATUS_##name = code,
  ZQV_CLOUD_STATUS_TABLE(ZQV_CLOUD_STATUS_ENUM)
#undef ZQV_CLOUD_STATUS_ENUM
};

constexpr uint32_t ZQV_CLOUD_STATUS_LAST = 156;
// The transport's result for a write that failed before any byte went out
// (a short write gives ZQV_CLOUD_STATUS_ERROR).
constexpr uint32_t ZQV_CLOUD_STATUS_WRITE_FAILED = 146;

// "ZQV_CLOUD_STATUS_NO_CONNECTION" for 3; "?" outside 0 to 156.
const char* zqvCloudStatusName(uint32_t status);
// "Error   3: No connection" (the code as "%3u"), owned by the store; for a
// code outside 0 to 156 "Unknown error code:%u". Null for a null store.
const char* zqvCloudStatusText(uint32_t status, CStore* store);
