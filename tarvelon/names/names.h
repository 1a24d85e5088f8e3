// The service's state and kind enumerations and their display names.
//
// Each enumeration is one table of rows X(member, value, display name);
// the enum and its name function are derived from it. Every name function
// returns a static text: the value's name, a decimal placeholder for a
// value inside the enumeration's range that has no known name, and the
// enumeration's own "unknown" text ("?", "??" or "???") outside it. The
// enums have a fixed 32-bit base, so a value read from a record converts
// with static_cast and keeps its number whatever it is.
#pragma once

#include <cstdint>

#define TARVELON_JOB_STATE_TABLE(X)                                                          \
  X(JOB_STATE_PREPARING, 0, "Preparing ...")                                                 \
  X(JOB_STATE_UPLOADING, 1, "Uploading  ...")                                                \
  X(JOB_STATE_SYNCING_PROJECT_FOLDER, 2, "Syncing project folder ...")                       \
  X(JOB_STATE_COMPRESSION_QUEUE, 3, "Waiting in compression queue ...")                      \
  X(JOB_STATE_COMPRESSING_PROJECT_FOLDER, 4, "Compressing project folder ...")               \
  X(JOB_STATE_UPLOAD_READY, 5, "Upload ready ...")                                           \
  X(JOB_STATE_UPLOADING_PROJECT, 6, "Uploading project ...")                                 \
  X(JOB_STATE_DECOMPRESSION_QUEUE, 7, "Decompression queue ...")                             \
  X(JOB_STATE_DECOMPRESSING, 8, "Decompressing ...")                                         \
  X(JOB_STATE_RENDER_QUEUE, 9, "Render queue")                                               \
  X(JOB_STATE_RENDER_QUEUE_ERROR, 10, "Render queue error")                                  \
  X(JOB_STATE_READY_FOR_DOWNLOAD, 11, "Ready for download")                                  \
  X(JOB_STATE_IMAGE_COMPRESSION_QUEUE, 12, "Waiting to compress images ...")                 \
  X(JOB_STATE_COMPRESSING_IMAGES, 13, "Compressing images ...")                              \
  X(JOB_STATE_IMAGE_DOWNLOAD_PENDING, 14, "Image Download pending ...")                      \
  X(JOB_STATE_DOWNLOADING_IMAGES, 15, "Downloading images...")                               \
  X(JOB_STATE_IMAGE_DOWNLOAD_COMPLETE, 16, "Image download complete ...")                    \
  X(JOB_STATE_DOWNLOADING_VIDEO, 17, "Downloading video...")                                 \
  X(JOB_STATE_VIDEO_DOWNLOAD_DONE, 18, "Download video done...")                             \
  X(JOB_STATE_FINISHED, 19, "Finished")

#define TARVELON_JOB_SYNC_STATE_TABLE(X)                                \
  X(JOB_SYNC_STATE_NONE, 0, "None")                                     \
  X(JOB_SYNC_STATE_SCANNING_LIST, 1, "Scannling list")                  \
  X(JOB_SYNC_STATE_HASHING_SYNC_LIST, 2, "Hashing sync list")           \
  X(JOB_SYNC_STATE_SERVER_SYNC_CHECK, 3, "Server sync check")           \
  X(JOB_SYNC_STATE_PACKING_FILES, 4, "Packing files")                   \
  X(JOB_SYNC_STATE_TRANSFERRING_PACKED_FILES, 5, "Transferring packed files") \
  X(JOB_SYNC_STATE_TRANSFERRING_FILES, 6, "Transferring files")         \
  X(JOB_SYNC_STATE_SLICE_DOWNLOAD_STARTED, 7, "Slice download started") \
  X(JOB_SYNC_STATE_SLICE_DOWNLOAD_PROGRESS, 8, "Slice download progress") \
  X(JOB_SYNC_STATE_SLICE_DOWNLOAD_COMPLETE, 9, "Slice download complete") \
  X(JOB_SYNC_STATE_JOB_DOWNLOAD_STARTED, 10, "Job download started")    \
  X(JOB_SYNC_STATE_JOB_DOWNLOAD_PROGRESS, 11, "Job download progress")  \
  X(JOB_SYNC_STATE_JOB_DOWNLOAD_COMPLETE, 12, "Job download complete")

#define TARVELON_SLICE_STATE_TABLE(X)                          \
  X(SLICE_STATE_OTHER, 0, "Other")                             \
  X(SLICE_STATE_QUEUED, 1, "Queued")                           \
  X(SLICE_STATE_RENDERING, 2, "Rendering")                     \
  X(SLICE_STATE_ERROR, 3, "Error")                             \
  X(SLICE_STATE_MISSING_IMAGES, 4, "Missing Images")           \
  X(SLICE_STATE_READY_FOR_DOWNLOAD, 5, "Ready for download")   \
  X(SLICE_STATE_DOWNLOAD_PENDING, 6, "Download pending")       \
  X(SLICE_STATE_DOWNLOADING, 7, "Downloading ...")             \
  X(SLICE_STATE_DOWNLOAD_ERROR, 8, "Download error ...")       \
  X(SLICE_STATE_DOWNLOAD_COMPLETE, 9, "Download complete")

// The service names its render states 0 to 13 itself; the job queue needs
// these four to tell the user what the render is doing.
#define TARVELON_RENDER_STATE_TABLE(X)       \
  X(RENDER_STATE_ERROR, 1, "Error")          \
  X(RENDER_STATE_RENDERING, 2, "Rendering")  \
  X(RENDER_STATE_SUSPENDED, 3, "Suspended")  \
  X(RENDER_STATE_DONE, 7, "Done")

#define TARVELON_JOB_EVENT_TYPE_TABLE(X)                                \
  X(JOB_EVENT_TYPE_SUBMIT, 0, "SUBMIT")                                 \
  X(JOB_EVENT_TYPE_QUEUED_FOR_COMPRESSION, 1, "QUEUED FOR COMPRESSION") \
  X(JOB_EVENT_TYPE_FATAL, 30, "FATAL")

// Rows X(member, value, display name, option key).
#define TARVELON_DELIVERY_METHOD_TABLE(X)                                                                   \
  X(DELIVERY_METHOD_ON_JOB_COMPLETION, 0, "On Job Completion", "job")                                     \
  X(DELIVERY_METHOD_ON_FRAME_COMPLETION, 1, "On Frame Completion", "frame")                               \
  X(DELIVERY_METHOD_FTP_UPLOAD, 2, "Upload to FTP Server", "ftpUpload")                                   \
  X(DELIVERY_METHOD_FTP_UPLOAD_ENCRYPTED, 3, "Upload to FTP Server Encrypted", "ftpUploadEncrypt")        \
  X(DELIVERY_METHOD_FTP_DOWNLOAD, 4, "Download from FTP server", "ftpDownload")                           \
  X(DELIVERY_METHOD_FTP_DOWNLOAD_ENCRYPTED, 5, "Download from FTP server Encrypted", "ftpDownloadEncrypt") \
  X(DELIVERY_METHOD_VIDEO_ONLY, 6, "Video From Image Sequence Only", "videoOnly")                         \
  X(DELIVERY_METHOD_MANUAL_DOWNLOAD, 7, "Manual Download", "manual")                                      \
  X(DELIVERY_METHOD_NO_DOWNLOAD, 8, "No Download", "none")                                                \
  X(DELIVERY_METHOD_EMAIL_NOTIFY, 9, "Email Notify", "emailNotify")

#define TARVELON_LEASE_TYPE_TABLE(X)         \
  X(LEASE_TYPE_ON_DEMAND, 0, "ON-DEMAND")    \
  X(LEASE_TYPE_RESERVED, 1, "RESERVED")

#define TARVELON_RENDER_FARM_STATE_TABLE(X)                          \
  X(RENDER_FARM_STATE_ONLINE, 1, "ONLINE")                           \
  X(RENDER_FARM_STATE_BUSY_PREVENT, 2, "FARM BUSY PREVENT")          \
  X(RENDER_FARM_STATE_BUSY_ALLOW, 3, "FARM BUSY ALLOW")              \
  X(RENDER_FARM_STATE_UPGRADE, 4, "RENDER FARM UPGRADE")             \
  X(RENDER_FARM_STATE_MAINTENANCE, 5, "RENDER FARM MAINTANANCE")     \
  X(RENDER_FARM_STATE_OFFLINE_OTHER, 6, "OFFLINE OTHER")

// Kinds 1 to 23; the service names the others.
#define TARVELON_BENCHMARK_TYPE_TABLE(X) \
  X(BENCHMARK_TYPE_PPI, 1, "PPI")        \
  X(BENCHMARK_TYPE_GPI, 2, "GPI")

#define TARVELON_GPU_RENDERER_TABLE(X)        \
  X(GPU_RENDERER_NONE, 0, "NONE")             \
  X(GPU_RENDERER_REDSHIFT, 1, "REDSHIFT")     \
  X(GPU_RENDERER_IRAY, 2, "IRAY")             \
  X(GPU_RENDERER_OCTANE, 3, "OCTANE")         \
  X(GPU_RENDERER_PRORENDER, 4, "PRORENDER")   \
  X(GPU_RENDERER_CYCLES, 5, "CYCLES")         \
  X(GPU_RENDERER_FURRYBALL, 6, "FURRYBALL")   \
  X(GPU_RENDERER_THEA, 7, "THEA")             \
  X(GPU_RENDERER_CYCLES4D, 8, "CYCLES4D")     \
  X(GPU_RENDERER_FSTORM, 9, "FSTORM")         \
  X(GPU_RENDERER_ARNOLD, 10, "ARNOLD")        \
  X(GPU_RENDERER_KRAY, 11, "KRAY")            \
  X(GPU_RENDERER_EEVEE, 12, "EEVEE")          \
  X(GPU_RENDERER_VRAY, 13, "VRAY")

#define TARVELON_RENDERER_TYPE_TABLE(X)         \
  X(RENDERER_TYPE_MENTALRAY, 1, "MentalRay")    \
  X(RENDERER_TYPE_SOFTWARE, 2, "Software")      \
  X(RENDERER_TYPE_VRAY, 3, "V-Ray")             \
  X(RENDERER_TYPE_BLENDER, 4, "Blender")        \
  X(RENDERER_TYPE_3DSMAX, 5, "3dsmax")          \
  X(RENDERER_TYPE_LIGHTWAVE, 6, "Lightwave")    \
  X(RENDERER_TYPE_TERRAGEN, 7, "Terragen")      \
  X(RENDERER_TYPE_MODO, 8, "Modo")              \
  X(RENDERER_TYPE_MAYA, 9, "Maya")              \
  X(RENDERER_TYPE_CINEMA4D, 10, "Cinema4d")     \
  X(RENDERER_TYPE_ARNOLD, 11, "Arnold")

#define TARVELON_ANALYSIS_STATE_TABLE(X)                              \
  X(ANALYSIS_STATE_UPLOADING, 1, "UPLOADING")                         \
  X(ANALYSIS_STATE_QUEUED, 2, "QUEUED")                               \
  X(ANALYSIS_STATE_ANALYSING, 3, "ANALYSING")                         \
  X(ANALYSIS_STATE_JOB_READY, 4, "JOB READY")                         \
  X(ANALYSIS_STATE_ERROR, 5, "ERROR")                                 \
  X(ANALYSIS_STATE_CLIENT_NOT_LOGGED_IN, 6, "CLIENT_NOT_LOGGED_IN")   \
  X(ANALYSIS_STATE_PROCESSING_SCENE, 7, "PROCESSING_SCENE")

#define TARVELON_CLOUD_EVENT_LEVEL_TABLE(X)     \
  X(CLOUD_EVENT_LEVEL_NONE, 0, "None")          \
  X(CLOUD_EVENT_LEVEL_INFO, 1, "Info")          \
  X(CLOUD_EVENT_LEVEL_WARNING, 2, "Warning")    \
  X(CLOUD_EVENT_LEVEL_ERROR, 3, "Error")        \
  X(CLOUD_EVENT_LEVEL_ALERT, 4, "Alert")

#define TARVELON_USER_ACTIVITY_TYPE_TABLE(X)                          \
  X(USER_ACTIVITY_TYPE_KSN_LOGIN, 0, "KSN LOGIN")                     \
  X(USER_ACTIVITY_TYPE_KSN_LOGOUT, 1, "KSN LOGOUT")                   \
  X(USER_ACTIVITY_TYPE_JOB_SUBMIT, 2, "JOB SUBMIT")                   \
  X(USER_ACTIVITY_TYPE_JOB_CANCEL, 3, "JOB CANCEL")                   \
  X(USER_ACTIVITY_TYPE_PROJECT_UPLOAD, 4, "PROJECT UPLOAD")           \
  X(USER_ACTIVITY_TYPE_RENDER_DOWNLOAD, 5, "RENDER DOWNLOAD")         \
  X(USER_ACTIVITY_TYPE_DOWNLOAD_ABORT, 6, "DOWNLOAD ABORT")           \
  X(USER_ACTIVITY_TYPE_USER_CREATE, 7, "USER CREATE")                 \
  X(USER_ACTIVITY_TYPE_USER_REMOVE, 8, "USER REMOVE")                 \
  X(USER_ACTIVITY_TYPE_LEASE_CREATE, 9, "LEASE CREATE")               \
  X(USER_ACTIVITY_TYPE_SYNC_ABORT, 10, "SYNC ABORT")                  \
  X(USER_ACTIVITY_TYPE_SYNC_CLONE, 11, "SYNC CLONE")                  \
  X(USER_ACTIVITY_TYPE_SYNC_COMPLETE, 12, "SYNC COMPLETE")            \
  X(USER_ACTIVITY_TYPE_SYNC_REMOVE, 13, "SYNC REMOVE")                \
  X(USER_ACTIVITY_TYPE_SYNC_CANCELED, 14, "SYNC CANCELED")            \
  X(USER_ACTIVITY_TYPE_LEASE_REMOVE, 15, "LEASE REMOVE")              \
  X(USER_ACTIVITY_TYPE_WEB_LOGIN, 16, "WEB LOGIN")                    \
  X(USER_ACTIVITY_TYPE_WEB_LOGOUT, 17, "WEB LOGOUT")                  \
  X(USER_ACTIVITY_TYPE_WEB_FAILED_LOGIN, 18, "WEB FAILED LOGIN")      \
  X(USER_ACTIVITY_TYPE_JOB_COMPLETE, 19, "JOB COMPLETE")              \
  X(USER_ACTIVITY_TYPE_ARCHIVED_JOB_REMOVED, 20, "ARCHIVED JOB REMOVED")

#define TARVELON_USER_ACTIVITY_LEVEL_TABLE(X) \
  X(USER_ACTIVITY_LEVEL_INFO, 0, "INFO")      \
  X(USER_ACTIVITY_LEVEL_WARN, 1, "WARN")

#define TARVELON_TQ_ERROR_TABLE(X)                        \
  X(TARVELON_TQ_ERROR_SUCCESS, 1, "SUCCESS")              \
  X(TARVELON_TQ_ERROR_AUTHENTICATION, 2, "AUTHENTICATION") \
  X(TARVELON_TQ_ERROR_WRITE, 3, "WRITE ERROR")            \
  X(TARVELON_TQ_ERROR_READ, 4, "READ ERROR")              \
  X(TARVELON_TQ_ERROR_MKDIR, 5, "MKDIR ERROR")            \
  X(TARVELON_TQ_ERROR_INTERNAL, 6, "INTERNAL ERROR")

#define TARVELON_PLUGIN_INSTALL_STATE_TABLE(X)                 \
  X(PLUGIN_INSTALL_STATE_UNKNOWN, 0, "<unknown>")              \
  X(PLUGIN_INSTALL_STATE_NOT_INSTALLED, 1, "NOT INSTALLED")    \
  X(PLUGIN_INSTALL_STATE_NEEDS_UPDATE, 2, "NEEDS_UPDATE")      \
  X(PLUGIN_INSTALL_STATE_INSTALLED, 3, "INSTALLED")

#define TARVELON_SYNC_STATE_TABLE(X)          \
  X(SYNC_STATE_SYNCED, 0, "SYNCED")           \
  X(SYNC_STATE_SYNCING, 1, "SYNCING...")      \
  X(SYNC_STATE_CLONING, 2, "CLONING...")      \
  X(SYNC_STATE_DELTA, 3, "DELTA...")          \
  X(SYNC_STATE_PATCHING, 4, "PATCHING...")    \
  X(SYNC_STATE_REMOVING, 5, "REMOVING...")

#define TARVELON_SYNC_TRANSFER_STATE_TABLE(X)                   \
  X(SYNC_TRANSFER_STATE_NONE, 0, "NONE")                        \
  X(SYNC_TRANSFER_STATE_COMPRESS_WAIT, 1, "COMPRESS WAIT")      \
  X(SYNC_TRANSFER_STATE_COMPRESSING, 2, "COMPRESSING")          \
  X(SYNC_TRANSFER_STATE_UPLOAD_WAIT, 3, "UPLOAD WAIT")          \
  X(SYNC_TRANSFER_STATE_UPLOADING, 4, "UPLOADING")              \
  X(SYNC_TRANSFER_STATE_DECOMPRESS_WAIT, 5, "DECOMPRESS WAIT")  \
  X(SYNC_TRANSFER_STATE_DECOMPRESSING, 6, "DECOMPRESSING")      \
  X(SYNC_TRANSFER_STATE_COMPLETE, 7, "COMPLETE")

// The service shows two of its node states as "Offline".
#define TARVELON_NODE_STATE_TABLE(X)                                  \
  X(NODE_STATE_OFFLINE, 0, "Offline")                                 \
  X(NODE_STATE_STARTING, 1, "Starting...")                            \
  X(NODE_STATE_IDLE, 2, "Idle")                                       \
  X(NODE_STATE_RENDERING, 3, "Rendering")                             \
  X(NODE_STATE_LOCKED, 4, "Locked")                                   \
  X(NODE_STATE_OFFLINE_OTHER, 5, "Offline")                           \
  X(NODE_STATE_DORMANT, 6, "Dormant")                                 \
  X(NODE_STATE_NOT_RESPONDING, 7, "Not Responding")                   \
  X(NODE_STATE_MULTIPLE_IP_DETECTION, 8, "Multiple IP Detection")     \
  X(NODE_STATE_SHUTTING_DOWN, 9, "Shutting down...")

// The service shows two of its health values as "Software Issue".
#define TARVELON_NODE_HEALTH_TABLE(X)                                 \
  X(NODE_HEALTH_NONE, 0, "-")                                         \
  X(NODE_HEALTH_NEEDS_ATTENTION, 1, "Needs Attention")                \
  X(NODE_HEALTH_SOFTWARE_ISSUE, 2, "Software Issue")                  \
  X(NODE_HEALTH_HARDWARE_ISSUE, 3, "Hardware Issue")                  \
  X(NODE_HEALTH_SOFTWARE_ISSUE_OTHER, 4, "Software Issue")

#define TARVELON_RESOURCE_TYPE_TABLE(X)      \
  X(RESOURCE_TYPE_RESOURCE, 0, "RESOURCE")   \
  X(RESOURCE_TYPE_PLUGIN, 1, "PLUGIN")

#define TARVELON_FTP_PROFILE_TYPE_TABLE(X)   \
  X(FTP_PROFILE_TYPE_NETCOPY, 1, "NETCOPY")  \
  X(FTP_PROFILE_TYPE_SCP, 2, "SCP")          \
  X(FTP_PROFILE_TYPE_SFTP, 3, "SFTP")        \
  X(FTP_PROFILE_TYPE_FTP, 4, "FTP")

#define TARVELON_XPORT_TYPE_TABLE(X)                          \
  X(XPORT_TYPE_NONE, 0, "NONE")                               \
  X(XPORT_TYPE_AWS_AUTO, 1, "AWS_AUTO")                       \
  X(XPORT_TYPE_AWS_S3, 2, "AWS_S3")                           \
  X(XPORT_TYPE_AWS_S3_ACCELERATED, 3, "AWS_S3_ACCELERATED")   \
  X(XPORT_TYPE_PVX, 4, "PVX")                                 \
  X(XPORT_TYPE_QUIC, 5, "QUIC")

#define TARVELON_TRANSFER_TYPE_TABLE(X)                         \
  X(TRANSFER_TYPE_NONE, 0, "NONE")                              \
  X(TRANSFER_TYPE_PROJECT, 1, "PROJECT")                        \
  X(TRANSFER_TYPE_SLICE, 2, "SLICE")                            \
  X(TRANSFER_TYPE_FILE, 3, "FILE")                              \
  X(TRANSFER_TYPE_DIR, 4, "DIR")                                \
  X(TRANSFER_TYPE_JOB, 5, "JOB")                                \
  X(TRANSFER_TYPE_ANALYSIS_ASSETS, 6, "ANALYSYS ASSETS")

// States 6 to 12, 15 and 16 belong to the server and are named by it.
#define TARVELON_UDM_TRANSFER_STATE_TABLE(X)                                  \
  X(UDM_TRANSFER_STATE_QUEUED, 0, "QUEUED")                                   \
  X(UDM_TRANSFER_STATE_CLIENT_COMPRESS_WAIT, 1, "CLIENT COMPRESS WAIT")       \
  X(UDM_TRANSFER_STATE_CLIENT_COMPRESSING, 2, "CLIENT COMPRESSING")           \
  X(UDM_TRANSFER_STATE_CLIENT_ENCRYPTING, 3, "CLIENT ENCRYPTING")             \
  X(UDM_TRANSFER_STATE_UPLOAD_READY, 4, "UPLOAD READY")                       \
  X(UDM_TRANSFER_STATE_UPLOADING, 5, "UPLOADING")                             \
  X(UDM_TRANSFER_STATE_DOWNLOAD_READY, 13, "DOWNLOAD READY")                  \
  X(UDM_TRANSFER_STATE_DOWNLOADING, 14, "DOWNLOADING")                        \
  X(UDM_TRANSFER_STATE_CLIENT_DECOMPRESS_WAIT, 17, "CLIENT DECOMPRESS WAIT")  \
  X(UDM_TRANSFER_STATE_CLIENT_DECOMPRESSING, 18, "CLIENT DECOMPRESSING")      \
  X(UDM_TRANSFER_STATE_ERROR, 19, "ERROR")                                    \
  X(UDM_TRANSFER_STATE_COMPLETE, 20, "COMPLETE")

#define TARVELON_UDM_ADMISSION_REASON_TABLE(X)                                      \
  X(UDM_ADMISSION_REASON_NONE, 0, "NONE")                                           \
  X(UDM_ADMISSION_REASON_STUDIO_LIMIT_REACHED, 1, "STUDIO_LIMIT_REACHE")            \
  X(UDM_ADMISSION_REASON_PING_THRESHOLD_EXCEEDED, 2, "PING_THRESHOLD_EXCEEDED")     \
  X(UDM_ADMISSION_REASON_SERVER_LIMIT_REACHED, 3, "SERVER_LIMIT_REACHED")           \
  X(UDM_ADMISSION_REASON_ZERO_FILE_SIZE, 4, "ZERO_FILE_SIZE")                       \
  X(UDM_ADMISSION_REASON_MISSING_FILE, 5, "MISSING_FILE")                           \
  X(UDM_ADMISSION_REASON_NOTHING_TO_TRANSFER, 6, "NOTHING_TO_TRANSFER")             \
  X(UDM_ADMISSION_REASON_SERVER_RETURNS_NOT_OK, 7, "SERVER_RETURNS_NOT_OK")         \
  X(UDM_ADMISSION_REASON_SERVER_CONNECTION_ERROR, 8, "SERVER_CONNECTION_ERROR")

#define TARVELON_UDM_TRANSFER_TYPE_TABLE(X)                   \
  X(UDM_TRANSFER_TYPE_FILES, 0, "FILES")                      \
  X(UDM_TRANSFER_TYPE_JOB_UPLOAD, 1, "JOB UPLOAD")            \
  X(UDM_TRANSFER_TYPE_JOB_IMAGES, 2, "JOB IMAGES")            \
  X(UDM_TRANSFER_TYPE_SLICE_IMAGES, 3, "SLICE IMAGES")        \
  X(UDM_TRANSFER_TYPE_JOB_VIDEO, 4, "JOB VIDEO")              \
  X(UDM_TRANSFER_TYPE_SYNC_CLONE, 5, "SYNC CLONE")            \
  X(UDM_TRANSFER_TYPE_SYNC_SIGNATURE, 6, "SYNC SIGNATURE")    \
  X(UDM_TRANSFER_TYPE_SYNC_DELTA, 7, "SYNC DELTA")

#define TARVELON_UDM_SYNC_OP_TABLE(X)                        \
  X(UDM_SYNC_OP_INIT, 0, "INIT")                             \
  X(UDM_SYNC_OP_UPLOAD_LIST, 1, "UPLOAD_LIST")               \
  X(UDM_SYNC_OP_UPLOAD, 2, "UPLOAD")                         \
  X(UDM_SYNC_OP_DOWNLOAD_LIST, 3, "DOWNLOAD_LIST")           \
  X(UDM_SYNC_OP_DOWNLOAD_DIR, 4, "DOWNLOAD_DIR")             \
  X(UDM_SYNC_OP_DOWNLOAD_FILE, 5, "DOWNLOAD_FILE")           \
  X(UDM_SYNC_OP_REMOVE_LIST, 6, "REMOVE_LIST")               \
  X(UDM_SYNC_OP_CLEANUP, 7, "CLEANUP")                       \
  X(UDM_SYNC_OP_COMPLETE, 8, "COMPLETE")                     \
  X(UDM_SYNC_OP_RENAME_LIST, 9, "RENAME_LIST")               \
  X(UDM_SYNC_OP_CHECK_LIST, 10, "CHECK_LIST")                \
  X(UDM_SYNC_OP_UPLOAD_FILE, 11, "UPLOAD_FILE")              \
  X(UDM_SYNC_OP_UPLOAD_CRC, 12, "UPLOAD_CRC")                \
  X(UDM_SYNC_OP_UPLOAD_NONE, 13, "UPLOAD_NONE")              \
  X(UDM_SYNC_OP_UPLOAD_PACK_FILE, 14, "UPLOAD_PACK_FILE")

#define TARVELON_ASPERA_CHECKSUM_TABLE(X)      \
  X(ASPERA_CHECKSUM_NONE, 0, "none")           \
  X(ASPERA_CHECKSUM_MD5, 1, "md5")             \
  X(ASPERA_CHECKSUM_SHA1, 2, "sha1")           \
  X(ASPERA_CHECKSUM_SHA512, 3, "sha-512")      \
  X(ASPERA_CHECKSUM_SHA384, 4, "sha-384")      \
  X(ASPERA_CHECKSUM_SHA256, 5, "sha-256")

#define TARVELON_ASPERA_CIPHER_TABLE(X)      \
  X(ASPERA_CIPHER_NONE, 0, "none")           \
  X(ASPERA_CIPHER_AES128, 1, "aes128")       \
  X(ASPERA_CIPHER_AES192, 2, "aes192")       \
  X(ASPERA_CIPHER_AES256, 3, "aes256")

#define TARVELON_ASPERA_POLICY_TABLE(X)      \
  X(ASPERA_POLICY_FIXED, 0, "fixed")         \
  X(ASPERA_POLICY_HIGH, 1, "high")           \
  X(ASPERA_POLICY_FAIR, 2, "fair")           \
  X(ASPERA_POLICY_LOW, 3, "low")

#define TARVELON_NAME_ENUMERATOR(member, value, ...) member = value,
enum JOB_STATE : uint32_t { TARVELON_JOB_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum JOB_SYNC_STATE : uint32_t { TARVELON_JOB_SYNC_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum SLICE_STATE : uint32_t { TARVELON_SLICE_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum RENDER_STATE : uint32_t { TARVELON_RENDER_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum JOB_EVENT_TYPE : uint32_t { TARVELON_JOB_EVENT_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum DELIVERY_METHOD : uint32_t { TARVELON_DELIVERY_METHOD_TABLE(TARVELON_NAME_ENUMERATOR) };
enum LEASE_TYPE : uint32_t { TARVELON_LEASE_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum RENDER_FARM_STATE : uint32_t { TARVELON_RENDER_FARM_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum BENCHMARK_TYPE : uint32_t { TARVELON_BENCHMARK_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum GPU_RENDERER : uint32_t { TARVELON_GPU_RENDERER_TABLE(TARVELON_NAME_ENUMERATOR) };
enum RENDERER_TYPE : uint32_t { TARVELON_RENDERER_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum ANALYSIS_STATE : uint32_t { TARVELON_ANALYSIS_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum CLOUD_EVENT_LEVEL : uint32_t { TARVELON_CLOUD_EVENT_LEVEL_TABLE(TARVELON_NAME_ENUMERATOR) };
enum USER_ACTIVITY_TYPE : uint32_t { TARVELON_USER_ACTIVITY_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum USER_ACTIVITY_LEVEL : uint32_t { TARVELON_USER_ACTIVITY_LEVEL_TABLE(TARVELON_NAME_ENUMERATOR) };
enum TARVELON_TQ_ERROR : uint32_t { TARVELON_TQ_ERROR_TABLE(TARVELON_NAME_ENUMERATOR) };
enum PLUGIN_INSTALL_STATE : uint32_t { TARVELON_PLUGIN_INSTALL_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum SYNC_STATE : uint32_t { TARVELON_SYNC_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum SYNC_TRANSFER_STATE : uint32_t { TARVELON_SYNC_TRANSFER_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum NODE_STATE : uint32_t { TARVELON_NODE_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum NODE_HEALTH : uint32_t { TARVELON_NODE_HEALTH_TABLE(TARVELON_NAME_ENUMERATOR) };
enum RESOURCE_TYPE : uint32_t { TARVELON_RESOURCE_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum FTP_PROFILE_TYPE : uint32_t { TARVELON_FTP_PROFILE_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum XPORT_TYPE : uint32_t { TARVELON_XPORT_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum TRANSFER_TYPE : uint32_t { TARVELON_TRANSFER_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum UDM_TRANSFER_STATE : uint32_t { TARVELON_UDM_TRANSFER_STATE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum UDM_ADMISSION_REASON : uint32_t { TARVELON_UDM_ADMISSION_REASON_TABLE(TARVELON_NAME_ENUMERATOR) };
enum UDM_TRANSFER_TYPE : uint32_t { TARVELON_UDM_TRANSFER_TYPE_TABLE(TARVELON_NAME_ENUMERATOR) };
enum UDM_SYNC_OP : uint32_t { TARVELON_UDM_SYNC_OP_TABLE(TARVELON_NAME_ENUMERATOR) };
enum ASPERA_CHECKSUM : uint32_t { TARVELON_ASPERA_CHECKSUM_TABLE(TARVELON_NAME_ENUMERATOR) };
enum ASPERA_CIPHER : uint32_t { TARVELON_ASPERA_CIPHER_TABLE(TARVELON_NAME_ENUMERATOR) };
enum ASPERA_POLICY : uint32_t { TARVELON_ASPERA_POLICY_TABLE(TARVELON_NAME_ENUMERATOR) };
#undef TARVELON_NAME_ENUMERATOR

const char* jobStateName(JOB_STATE state);                    // 0..19, else "?"
const char* jobSyncStateName(JOB_SYNC_STATE state);           // 0..12, else "?"
const char* sliceStateName(SLICE_STATE state);                // 0..9, else "?"
const char* renderStateName(RENDER_STATE state);              // 0..13, else "?"
const char* completionStatusName(uint32_t status);            // 1..19, else "?"
const char* jobEventTypeName(JOB_EVENT_TYPE type);            // 0..30, else "?"
const char* deliveryMethodName(DELIVERY_METHOD method);       // 0..9, else "?"
const char* deliveryMethodKey(DELIVERY_METHOD method);        // the same as option keys
const char* leaseTypeName(LEASE_TYPE type);                   // 0..1, else "???"
const char* renderFarmStateName(RENDER_FARM_STATE state);     // 1..6, else "?"
const char* benchmarkTypeName(BENCHMARK_TYPE type);           // 1..23, else "??"
const char* gpuRendererName(GPU_RENDERER renderer);           // 0..13, else "??"
const char* rendererName(RENDERER_TYPE renderer);             // 1..11, else "???"
const char* analysisStateName(ANALYSIS_STATE state);          // 1..7, else "??"
const char* eventLevelName(CLOUD_EVENT_LEVEL level);          // 0..4, else "??"
const char* activityTypeName(USER_ACTIVITY_TYPE type);        // 0..20, else "?"
const char* activityLevelName(USER_ACTIVITY_LEVEL level);     // 0..1, else "?"
const char* tqErrorName(TARVELON_TQ_ERROR result);            // 1..6, else "?"
const char* pluginStateName(PLUGIN_INSTALL_STATE state);      // 0..3, else "??"
const char* syncStateName(SYNC_STATE state);                  // 0..5, else "?"
const char* syncTransferStateName(SYNC_TRANSFER_STATE state);  // 0..7, else "?"
const char* nodeStateName(NODE_STATE state);                  // 0..9, else "???"
const char* nodeHealthName(NODE_HEALTH health);               // 0..4, else "???"
const char* resourceTypeName(RESOURCE_TYPE kind);             // 0..1, else "??"
const char* transferSessionStateName(uint32_t state);         // 1..3, else "?"
const char* ftpProfileTypeName(FTP_PROFILE_TYPE type);        // 1..4, else "?"
const char* xportTypeName(XPORT_TYPE type);                   // 0..5, else "??"
const char* transferTypeName(TRANSFER_TYPE type);             // 0..6, else "??"
const char* udmStateName(UDM_TRANSFER_STATE state);           // 0..20, else "?"
const char* udmAdmissionReasonName(UDM_ADMISSION_REASON reason);  // 0..8, else "??"
const char* udmTransferTypeName(UDM_TRANSFER_TYPE type);      // 0..7, else "?"
const char* udmSyncOpName(UDM_SYNC_OP op);                    // 0..14, else "?"
const char* asperaChecksumName(ASPERA_CHECKSUM checksum);     // 0..5, else "??"
const char* asperaCipherName(ASPERA_CIPHER cipher);           // 0..3, else "??"
const char* asperaPolicyName(ASPERA_POLICY policy);           // 0..3, else "??"
