// Message types of the service's protocol: numbers 0 to 605, most of them
// unnamed here (the service knows more than this client speaks).
#pragma once

#include <cstdint>

// X(name suffix, number)
#define TARVELON_MSG_TYPES(X)                        \
  X(JOB_RESTART, 47)                                 \
  X(JOBSLICE_RESTART_BY_INDEX, 60)                   \
  X(CLOUD_UDM_SYNC, 198)                             \
  X(SYNCTHING_PROJECT_STATUS, 215)                   \
  X(RESOURCE_LIST_GET, 226)                          \
  X(CLOUD_BANDWIDTH_SET, 227)                        \
  X(CLOUD_VIDEO_FILE_GET, 235)                       \
  X(CLOUD_CONNECT, 236)                              \
  X(CLOUD_UPDATE_SYNC_TIME, 241)                     \
  X(CLOUD_KXD_ADD, 242)                              \
  X(CLOUD_KXD_REMOVE, 243)                           \
  X(CLOUD_ONLINE_CHECK, 246)                         \
  X(CLOUD_QUEUE_LIST_FOR_USER, 247)                  \
  X(CLOUD_ADD_JOB, 250)                              \
  X(CLOUD_CHANGE_JOB_STATE, 255)                     \
  X(CLOUD_DOWNLOAD_JOB_IMAGES, 256)                  \
  X(CLOUD_CANCEL_JOBS, 257)                          \
  X(CLOUD_PPI_LIST, 258)                             \
  X(CLOUD_LEASE_LIST, 259)                           \
  X(CLOUD_GET_JOB_STATISTICS, 261)                   \
  X(CLOUD_SLICE_LIST_GET, 268)                       \
  X(CLOUD_DOWNLOAD_SLICE, 269)                       \
  X(CLOUD_SEARCH_HISTORY_FETCH, 270)                 \
  X(CLOUD_USER_ACTIVITY_LIST, 276)                   \
  X(CLOUD_SYNC_CREATE, 277)                          \
  X(CLOUD_SYNC_CLONE_COMPLETE, 278)                  \
  X(CLOUD_SYNC_SIGNATURE, 279)                       \
  X(CLOUD_SYNC_REMOVE, 281)                          \
  X(CLOUD_SYNC_LIST_USER, 282)                       \
  X(CLOUD_SEARCH_HISTORY, 284)                       \
  X(CLOUD_SYNC_PROFILE_FETCH, 285)                   \
  X(CLOUD_SYNC_START, 286)                           \
  X(CLOUD_SYNC_COMPLETE, 287)                        \
  X(CLOUD_JOBSLICE_LOG, 289)                         \
  X(CLOUD_SYNC_SIGNATURE_UPDATE, 290)                \
  X(CLOUD_CHANGE_STATE, 297)                         \
  X(CLOUD_CHANGE_PRIORITY, 298)                      \
  X(CLOUD_JOB_PROFILE_REQUEST, 299)                  \
  X(CLOUD_RENDER_RATE_GET, 300)                      \
  X(CLOUD_DOWNLOAD_CLIENT_UPDATE, 302)               \
  X(CLOUD_USER_RENDER_ACCOUNTS, 305)                 \
  X(CLOUD_CHANGE_PASSWORD, 306)                      \
  X(CLOUD_UDM_REQUEST, 308)                          \
  X(CLOUD_SPEED_TEST, 310)                           \
  X(CLOUD_FTP_TEST_CONNECTION, 311)                  \
  X(CLOUD_FTP_USER_LIST, 312)                        \
  X(CLOUD_MESSAGE, 313)                              \
  X(CLOUD_ARCHIVE_LIST_FOR_USER, 315)                \
  X(CLOUD_ARCHIVE_LIST_DELETE, 316)                  \
  X(CLOUD_OPERATION_REQUEST, 319)                    \
  X(CLOUD_PROGRESSIVE_GET, 322)                      \
  X(TILE_RENDER_PREVIEW_GET, 324)                    \
  X(EVENT_LIST_GET, 325)                             \
  X(CLOUD_RESET_DOWNLOAD_READY, 336)                 \
  X(CLOUD_UDM_FILE_UPLOAD, 337)                      \
  X(CLOUD_UDM_FILE_DOWNLOAD, 338)                    \
  X(CLOUD_KSN_PLUGIN_INFO, 341)                      \
  X(CLOUD_SET_USER_PLUGINS, 342)                     \
  X(CLOUD_HEARTBEAT, 346)                            \
  X(CLOUD_DISCONNECT, 353)                           \
  X(CLOUD_EXPORT_ARCHIVE_TO_DIR, 359)                \
  X(CLOUD_RENDER_ORDER, 362)                         \
  X(CLOUD_ARCHIVE_NAMES_FOR_USER, 363)               \
  X(CLOUD_FILE_CATALYST_BANDWIDTH, 388)              \
  X(CLOUD_HISTORY_SLICE_LIST, 394)                   \
  X(CLOUD_PREVIEW_IMAGE_SMALL_GET, 426)              \
  X(BRIDGE_UPDATE_SLICE_STATE, 454)                  \
  X(DEMO_ACCOUNT_GET, 455)                           \
  X(CLOUD_KSN_PLUGIN_FOLDER, 457)                    \
  X(CLOUD_SMART_SYNC, 459)                           \
  X(CLOUD_SMART_SYNC_LIST, 460)                      \
  X(CLOUD_SMART_SYNC_REMOVE, 461)                    \
  X(ROOT_PROJECT_REQUEST, 477)                       \
  X(CLIENT_RENDER_FARM_GET_LIST, 488)                \
  X(CLIENT_RENDER_FARM_CREATE_POOL, 489)             \
  X(CLOUD_HISTORY_SEARCH_REQUEST, 497)               \
  X(CLOUD_BRANDING_IMAGES_GET, 500)                  \
  X(CLOUD_BRANDING_IMAGES_SET, 501)                  \
  X(CLOUD_JOB_EVENT_MESSAGE, 520)                    \
  X(CLOUD_HISTORY_REQUEUE_REQUEST, 523)              \
  X(CLOUD_JOB_RESET, 524)                            \
  X(SSE_INIT, 539)                                   \
  X(SSE_INIT_ACK, 540)                               \
  X(CLOUD_LOCALE_CODEPAGE_GET, 547)                  \
  X(CLOUD_USER_EMAIL_NOTIFY_UPDATE, 555)             \
  X(ASIO_CONNECT, 556)                               \
  X(ASIO_CLIENT_TRANSFER_REQUEST, 560)               \
  X(ASIO_SYNC_CHECK, 561)                            \
  X(ASIO_SYNC_SET_STATE, 563)                        \
  X(ASIO_CLOUD_JOB_ACTION, 564)                      \
  X(ASIO_SERVER_DOWNLOAD_DIRECTORY, 566)             \
  X(CLOUD_UDM_SYNC_SERVER_JOB_STATS, 573)            \
  X(CLOUD_UDM_SYNC_DOWNLOAD_FILE, 576)               \
  X(CLOUD_DOWNLOAD_FILE, 580)                        \
  X(CLOUD_UDM_SYNC_UPLOAD_FILE, 581)                 \
  X(CLOUD_ANALYSIS_OPERATION, 582)                   \
  X(CLOUD_ANALYSIS_QUEUE, 583)                       \
  X(SSE_JSON_MESSAGE, 586)                           \
  X(SSE_CONTAINER_MESSAGE, 587)                      \
  X(CLOUD_CAS_UPLOAD_OPERATION, 590)                 \
  X(QUIC_OPERATION, 596)                             \
  X(QFA_TRACE_ROUTE, 603)

// Gives each entry of TARVELON_MSG_TYPES a named constant. The fixed 32-bit base matches the
// header's type field, so the constants pass straight to functions taking a uint32_t, and a number
// without a name can still be held in the enum. Such numbers can get through: tarvelonMsgRead
// refuses types from 606 up but not the gaps below, so 367 is accepted and code that branches on
// the type needs a default case. Type 0, found in a zeroed header, has no name either. The number
// travels in the header's first four bytes, so changing one changes the protocol.
enum TARVELON_MSG_TYPE : uint32_t {
// Pastes the suffix onto the common prefix: X(CLOUD_CONNECT, 236) becomes
// TARVELON_MSG_TYPE_CLOUD_CONNECT = 236 with its comma, and the comma left after the last entry is
// allowed in an enum. buildNames in msg_types.cpp expands the same list with a macro that makes a
// string of the suffix, so a constant and its text in the logs keep one spelling. The prefix
// itself is written out in both macros and must be changed in both. The helper is undefined right
// after use, so it does not reach the files that include this header.
#define TARVELON_MSG_TYPE_ENUM(name, number) TARVELON_MSG_TYPE_##name = number,
  // To add a type, add one X line to the list, ending in a backslash unless it is the last; the
  // constant and the name both follow. Its number must be below TARVELON_MSG_TYPE_COUNT: 606 would
  // index past the name table, which is built at compile time, and stop the build. A repeated
  // suffix does not compile, but a repeated number does: the enum accepts two constants of one
  // value, and msgTypeName then gives the later entry's name for both. A type that carries file
  // bytes also needs an entry in kBulkTypes before tarvelonMsgTypeIsBulk reports it.
  TARVELON_MSG_TYPES(TARVELON_MSG_TYPE_ENUM)
#undef TARVELON_MSG_TYPE_ENUM
};

// One past the highest message type; receivers refuse anything from here on.
constexpr uint32_t TARVELON_MSG_TYPE_COUNT = 606;

// "TARVELON_MSG_TYPE_CLOUD_CONNECT" for 236; "???" for a number without a
// name (367 among them) and for anything from 606 on.
const char* msgTypeName(uint32_t type);

// The bulk file-data messages, whose payloads are file bytes that zlib would
// only slow down: sent uncompressed over TLS.
bool tarvelonMsgTypeIsBulk(uint32_t type);
