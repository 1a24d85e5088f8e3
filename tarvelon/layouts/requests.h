// Anonymous request and answer layouts: containers without a layout name
// whose objects are known by id only. Each builder returns a new container
// owned by the caller (free it with hlvContainerFree), or null.
#pragma once

#include "halvex/container/container.h"

// The objects of each layout that the client and the test farm read or
// write are named beside its builder; an object serves the request and the
// answer alike unless its name says otherwise.

// The general request record (48 slots) that most service requests fill.
HLV_CONTAINER* tarvelonContainerRequest();
constexpr HLV_CONTAINER_OID ZQV_REQUEST_NEW_STATE = 0x10003;  // new job state; a bridge report's slice state
constexpr HLV_CONTAINER_OID ZQV_REQUEST_JOB_ID = 0x70004;     // job id (or QID)
constexpr HLV_CONTAINER_OID ZQV_REQUEST_PRIORITY = 0x10005;   // new priority
constexpr HLV_CONTAINER_OID ZQV_REQUEST_SLICE = 0x10009;      // slice index
constexpr HLV_CONTAINER_OID ZQV_REQUEST_IMAGE = 0x60019;      // answers: image bytes or a table
constexpr HLV_CONTAINER_OID ZQV_REQUEST_NUMBER1 = 0x10021;    // two numbers of the caller
constexpr HLV_CONTAINER_OID ZQV_REQUEST_NUMBER2 = 0x10022;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT = 0x70024;       // the main text: an id, a name, a list
constexpr HLV_CONTAINER_OID ZQV_REQUEST_FLAGS = 0x10025;      // flags or a number of the caller
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TABLE = 0x60026;      // a binary table; answers: bytes
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT2 = 0x70027;      // further texts (often CID, KXD)
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT3 = 0x70028;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT4 = 0x70029;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_VALUE1 = 0x8002C;     // two measured values
constexpr HLV_CONTAINER_OID ZQV_REQUEST_VALUE2 = 0x8002D;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_BYTES = 0xA002F;      // a byte count (bridge report)

// Connection and login record (98 slots): the login request, the sign-in
// answer, the stored login and the demo-account request.
HLV_CONTAINER* tarvelonContainerConnection();
// ... as the sign-in dialog fills the login ...
constexpr HLV_CONTAINER_OID ZQV_LOGIN_HOST = 0x70000;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_PORT = 0x10001;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_KXD = 0x70004;           // also the disconnect request's
constexpr HLV_CONTAINER_OID ZQV_LOGIN_CID = 0x70005;           // also the disconnect request's
constexpr HLV_CONTAINER_OID ZQV_LOGIN_USER_NAME = 0x70006;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_PASSWORD_MD5 = 0x70007;  // MD5 hexadecimal; answers: the server's hash
constexpr HLV_CONTAINER_OID ZQV_LOGIN_BRANDING = 0x7000F;      // branding identity of the last farm
constexpr HLV_CONTAINER_OID ZQV_LOGIN_STUDIO = 0x70011;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_COMPUTER = 0x70019;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_PASSWORD = 0x70050;      // plain text
constexpr HLV_CONTAINER_OID ZQV_LOGIN_LOCALE = 0x70057;
// ... what sign-in adds before sending it ...
constexpr HLV_CONTAINER_OID ZQV_LOGIN_CLIENT_VERSION = 0x70003;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_API_VERSION = 0x70041;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_CLIENT_TYPE = 0x10040;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_BUILD = 0x10055;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_FREE_BYTES = 0xA002E;  // of the temporary folder's volume, 0 unknown
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ONE = 0x1000C;         // always 1
constexpr HLV_CONTAINER_OID ZQV_LOGIN_FLAGS = 0x1000B;
// ... and the sign-in answer's own objects.
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_FLAGS = 0x1000B;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_STUDIO_PREFIX = 0x70002;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_SERVER_VERSION = 0x70003;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_ADMIN_MESSAGE = 0x70008;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_USER_PREFIX = 0x70009;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LEASES = 0x6000D;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_FARM_STATE = 0x1000E;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_UPDATE_URL = 0x70012;  // source of the client installer
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_FARM_NAME = 0x70013;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_FARM_ID = 0x70014;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LOGO_URL = 0x70015;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_BRANDING = 0x60017;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_USER_PREFIX_PATH = 0x70018;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_COMPRESSED_EXTENSIONS = 0x7001A;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_EXTENSION_FILTER = 0x7001B;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_SUPPORT_URL = 0x7001C;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LID = 0x7001D;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_APP_PROFILES = 0x70020;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_PURCHASE_CREDITS_URL = 0x7002C;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_CREDIT_CALCULATOR_URL = 0x7002D;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_PROJECT_NAMES = 0x7002F;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_TRANSFER_PROTOCOL = 0x10031;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_CUSTOMERS = 0x70032;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_FORUM_URL = 0x7003A;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_VM_PROFILES = 0x6003B;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_RENDER_POOLS = 0x6003C;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_RENDER_PLUGINS = 0x6003E;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LOW_CREDIT_PERCENT = 0x10042;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LOW_CREDIT_REMAINING = 0x10043;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_STATUS = 0x60044;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_BENCHMARK_TYPE1 = 0x10048;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_BENCHMARK_TYPE2 = 0x10049;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_RENDER_QUEUE_MASK = 0x1004C;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES = 0x6004D;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_DIRECTORY_HOST = 0x7004F;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_UPLOAD_RATE = 0x70053;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_DOWNLOAD_RATE = 0x70054;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LOGIN_NOTICE = 0x60056;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_TRANSLATION = 0x70058;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_LOCALES = 0x70059;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_WOL_NODES = 0x1005A;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_COOP_NODE_LIMIT = 0x1005B;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_CERTIFY_CODE = 0x7005C;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_BRIDGE_PROFILES = 0x7005D;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_INSTALLER_STAMP = 0x7005E;
constexpr HLV_CONTAINER_OID ZQV_LOGIN_ANSWER_QUIC_SESSION_TOKEN = 0x70061;

// UI events of the cloud API (10 slots).
HLV_CONTAINER* tarvelonContainerEventNotify();
enum CLOUD_APP_EVENT : HLV_CONTAINER_OID {
  CLOUD_APP_EVENT_TIME = 0x10000,    // seconds since 1970
  CLOUD_APP_EVENT_TYPE = 0x10001,    // ZQV_CLOUD_EVENT_TYPE
  CLOUD_APP_EVENT_JOB = 0x70002,     // job id or job name
  CLOUD_APP_EVENT_PATH = 0x70003,    // a transfer's target path
  CLOUD_APP_EVENT_VALUE = 0x10004,   // a transfer's user value
  CLOUD_APP_EVENT_TEXT = 0x70005,    // message text or title
  CLOUD_APP_EVENT_CODE = 0x10006,    // the poster's code
  CLOUD_APP_EVENT_SOURCE = 0x70007,  // the poster's source name or text
  CLOUD_APP_EVENT_NAME = 0x70008,    // second text (path or name)
  CLOUD_APP_EVENT_EXTRA = 0x10009,
};

// The FileCatalyst bandwidth exchange (9 slots).
HLV_CONTAINER* tarvelonContainerFileCatalystBandwidth();
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_KXD = 0x70000;
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_COMMAND = 0x10001;
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_ZERO = 0x10002;  // always 0
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_ERROR = 0x10003;
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_UPLOAD_ARGUMENTS = 0x70004;
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_DOWNLOAD_ARGUMENTS = 0x70005;
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_UPLOAD_RATE = 0x70006;
constexpr HLV_CONTAINER_OID FILE_CATALYST_BANDWIDTH_DOWNLOAD_RATE = 0x70007;

// A data piece of a sync transfer (4 slots).
HLV_CONTAINER* tarvelonContainerFileChunk();
constexpr HLV_CONTAINER_OID ZQV_SYNC_PIECE_FLAGS = 0x10000;
constexpr HLV_CONTAINER_OID ZQV_SYNC_PIECE_KIND = 0x10001;  // 1 in upload pieces
constexpr HLV_CONTAINER_OID ZQV_SYNC_PIECE_CRC = 0x10002;   // downloads' last piece: the file's CRC-32
constexpr HLV_CONTAINER_OID ZQV_SYNC_PIECE_DATA = 0x60003;

// An FTP profile (8 slots): its name and its password, kept encrypted as
// Base64 in the profile store and carried in a submitted job as the sized
// 6-bit text of the password's bytes.
HLV_CONTAINER* tarvelonContainerFtpProfile();
constexpr HLV_CONTAINER_OID ZQV_FTP_PROFILE_NAME = 0x70001;
constexpr HLV_CONTAINER_OID ZQV_FTP_PROFILE_PASSWORD = 0x70004;

// The FTP test of message 311 (30 slots).
HLV_CONTAINER* tarvelonContainerFtpTest();
constexpr HLV_CONTAINER_OID FTP_TEST_UPLOAD_FOLDER = 0x70001;
constexpr HLV_CONTAINER_OID FTP_TEST_TYPE = 0x10002;
constexpr HLV_CONTAINER_OID FTP_TEST_HOST = 0x70006;
constexpr HLV_CONTAINER_OID FTP_TEST_USER = 0x70007;
constexpr HLV_CONTAINER_OID FTP_TEST_PASSWORD = 0x70008;
constexpr HLV_CONTAINER_OID FTP_TEST_RESULT = 0x10014;  // answer: TARVELON_TQ_ERROR

// The heartbeat registration (10 slots).
HLV_CONTAINER* tarvelonContainerHeartbeat();
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_HOST = 0x70000;
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_PORT = 0x10001;
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_CID = 0x70002;
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_KXD = 0x70003;  // identifies the registration
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_LID = 0x70004;
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_FLAGS = 0x10005;  // never set by the client; the answer's flags
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_RESET = 0x10006;  // 0 before each send with a reconnect callback
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_FREE_BYTES = 0xA0007;  // of the temporary folder's volume
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_LAST = 0x10008;   // last success, s since 1970
constexpr HLV_CONTAINER_OID ZQV_HEARTBEAT_COUNT = 0x10009;  // successful heartbeats since registration

// The job-profile request of message 299 (8 slots).
HLV_CONTAINER* tarvelonContainerJobProfileRequest();
constexpr HLV_CONTAINER_OID JOB_PROFILE_REQUEST_COMMAND = 0x10000;
constexpr HLV_CONTAINER_OID JOB_PROFILE_REQUEST_CID = 0x70001;
constexpr HLV_CONTAINER_OID JOB_PROFILE_REQUEST_KXD = 0x70002;
constexpr HLV_CONTAINER_OID JOB_PROFILE_REQUEST_PROJECT = 0x70003;  // project name(s)
constexpr HLV_CONTAINER_OID JOB_PROFILE_REQUEST_PROFILES = 0x60005;  // answers: the profile table
constexpr HLV_CONTAINER_OID JOB_PROFILE_REQUEST_FLAGS = 0x10007;

HLV_CONTAINER* tarvelonContainerJobSearch();         // 54 slots, search criteria
HLV_CONTAINER* tarvelonContainerJobSearchRequest();  // 11 slots, message 497

// The job-transfer record (31 slots): job submission (250), the job's
// transfers and downloads, and the upload-list entry of an accepted job.
HLV_CONTAINER* tarvelonContainerJobTransferRequest();
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_QID = 0x70000;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_CID = 0x70001;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_UID = 0x70002;       // the user's KXD name
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_LID = 0x70003;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_JOB_ID = 0x70004;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_JOB = 0x60005;       // the whole job record as binary
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_HOST = 0x70006;      // answers: the server to transfer with
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_PORT = 0x10007;      // answers: its port
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_UDM_TARGET = 0x70008;     // server folder of a UDM upload
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_PROJECT = 0x70009;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_FLAGS = 0x1000A;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_OUTPUT = 0x7000B;    // local folder of the images
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_SOURCE = 0x7000C;    // server folder of the images
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_VIDEO_SOURCE = 0x7000D;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_SLICE = 0x10010;     // slice number of a slice request
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_SYNC_PROFILE = 0x70011;   // sync profile name
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_VIDEO_OUTPUT = 0x70012;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_SCENE_FILE = 0x70013;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_ASPERA_TARGET = 0x70015;  // server folder of an Aspera upload
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_USER_NAME = 0x70017;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_CUSTOMER = 0x7001A;  // impersonated customer
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_ATTEMPTS = 0x1001B;  // upload attempts made
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_STUDIO = 0x7001C;    // studio of a QUIC user sign-in
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_SESSION_TOKEN = 0x7001D;  // QUIC session token
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_PASSWORD = 0x7001E;  // password of a QUIC user sign-in

// The operation record (9 slots), also the payload of every message 319.
HLV_CONTAINER* tarvelonContainerOperationRequest();
enum CLOUD_OPERATION : HLV_CONTAINER_OID {
  CLOUD_OPERATION_HOST = 0x70000,     // server host the operation belongs to
  CLOUD_OPERATION_PORT = 0x10001,
  CLOUD_OPERATION_ID = 0x70002,       // given by the server
  CLOUD_OPERATION_COMMAND = 0x10003,  // ZQV_CLOUD_OPERATION_COMMAND
  CLOUD_OPERATION_FLAGS = 0x10007,
  CLOUD_OPERATION_QID = 0x70008,      // the job it serves
};

// An entry of a sync pack file (4 slots).
HLV_CONTAINER* tarvelonContainerPackEntry();
constexpr HLV_CONTAINER_OID ZQV_SYNC_PACK_RECORD = 0x60000;
constexpr HLV_CONTAINER_OID ZQV_SYNC_PACK_PATH = 0x70001;
constexpr HLV_CONTAINER_OID ZQV_SYNC_PACK_CONTENT = 0x60002;
constexpr HLV_CONTAINER_OID ZQV_SYNC_PACK_FLAGS = 0x10003;

HLV_CONTAINER* tarvelonContainerPpiResult();  // 6 slots

// The queue poll (message 247, 59 slots) and its answer.
HLV_CONTAINER* tarvelonContainerQueueListRequest();
constexpr HLV_CONTAINER_OID QUEUE_LIST_CID = 0x70000;           // also the answer's: the CID it is for
constexpr HLV_CONTAINER_OID QUEUE_LIST_KXD = 0x70001;           // the user's KXD name (session UID)
constexpr HLV_CONTAINER_OID QUEUE_LIST_FLAGS = 0x10002;
constexpr HLV_CONTAINER_OID QUEUE_LIST_LID = 0x7000A;
constexpr HLV_CONTAINER_OID QUEUE_LIST_START_COUNT = 0x10024;   // the client's start counter
constexpr HLV_CONTAINER_OID QUEUE_LIST_QIDS = 0x70025;          // watched QIDs; answers: the QIDs gone
constexpr HLV_CONTAINER_OID QUEUE_LIST_CHANGE_MARK = 0xA0029;
constexpr HLV_CONTAINER_OID QUEUE_LIST_STATUS_REPORT = 0x60030;  // tarvelonContainerQueueStatusRequest
constexpr HLV_CONTAINER_OID QUEUE_LIST_CLIENT_TYPE = 0x10033;
// The answer's own objects.
constexpr HLV_CONTAINER_OID QUEUE_LIST_SERVER_TIME = 0x10003;
constexpr HLV_CONTAINER_OID QUEUE_LIST_WINDOW_START = 0x10004;  // the submit window
constexpr HLV_CONTAINER_OID QUEUE_LIST_WINDOW_END = 0x10005;
constexpr HLV_CONTAINER_OID QUEUE_LIST_APP_PROFILES = 0x70006;
constexpr HLV_CONTAINER_OID QUEUE_LIST_SERVER_STAMP = 0x70009;
constexpr HLV_CONTAINER_OID QUEUE_LIST_DELIVERY_METHODS = 0x7000C;
constexpr HLV_CONTAINER_OID QUEUE_LIST_CREDIT_TOTAL = 0x10015;
constexpr HLV_CONTAINER_OID QUEUE_LIST_SYNC_CACHE_DAYS = 0x10016;
constexpr HLV_CONTAINER_OID QUEUE_LIST_CURRENCY = 0x10018;
constexpr HLV_CONTAINER_OID QUEUE_LIST_JOBS = 0x6001A;          // binary table of CLOUD_JOB records
constexpr HLV_CONTAINER_OID QUEUE_LIST_QUEUE_NAMES = 0x6001B;
constexpr HLV_CONTAINER_OID QUEUE_LIST_USER_EVENTS = 0x6001C;   // tarvelonContainerUserEvent records
constexpr HLV_CONTAINER_OID QUEUE_LIST_DASHBOARD = 0x6001D;     // DASHBOARD_* record
constexpr HLV_CONTAINER_OID QUEUE_LIST_CREDITS_USED = 0x8001E;
constexpr HLV_CONTAINER_OID QUEUE_LIST_QUEUE_MASK = 0x10020;
constexpr HLV_CONTAINER_OID QUEUE_LIST_MAX_FRAMES = 0x10022;
constexpr HLV_CONTAINER_OID QUEUE_LIST_DOWNLOAD_NODE = 0x7002A;  // the designated download client
constexpr HLV_CONTAINER_OID QUEUE_LIST_DOWNLOAD_PATH = 0x7002B;
constexpr HLV_CONTAINER_OID QUEUE_LIST_MAX_PROJECT_SIZE = 0x1002C;
constexpr HLV_CONTAINER_OID QUEUE_LIST_SYNC_STORAGE = 0x1002D;
constexpr HLV_CONTAINER_OID QUEUE_LIST_SYNC_STORAGE_ALLOWED = 0x1002E;
constexpr HLV_CONTAINER_OID QUEUE_LIST_ARCHIVES = 0x1002F;
constexpr HLV_CONTAINER_OID QUEUE_LIST_COUNTER1 = 0x10031;      // the queue counters
constexpr HLV_CONTAINER_OID QUEUE_LIST_COUNTER2 = 0x10032;
constexpr HLV_CONTAINER_OID QUEUE_LIST_INGRESS_USED1 = 0xA0035;  // summed with _USED2
constexpr HLV_CONTAINER_OID QUEUE_LIST_EGRESS_USED1 = 0xA0036;
constexpr HLV_CONTAINER_OID QUEUE_LIST_INGRESS_USED2 = 0xA0037;
constexpr HLV_CONTAINER_OID QUEUE_LIST_EGRESS_USED2 = 0xA0038;
constexpr HLV_CONTAINER_OID QUEUE_LIST_INGRESS_LIMIT = 0xA0039;  // 0: unlimited
constexpr HLV_CONTAINER_OID QUEUE_LIST_EGRESS_LIMIT = 0xA003A;

// The status report a queue poll carries (8 slots).
HLV_CONTAINER* tarvelonContainerQueueStatusRequest();
constexpr HLV_CONTAINER_OID QUEUE_STATUS_UID = 0x70000;
constexpr HLV_CONTAINER_OID QUEUE_STATUS_STUDIO = 0x70001;
constexpr HLV_CONTAINER_OID QUEUE_STATUS_USER = 0x70002;
constexpr HLV_CONTAINER_OID QUEUE_STATUS_RESERVED1 = 0x10003;  // sent as 0
constexpr HLV_CONTAINER_OID QUEUE_STATUS_LOG = 0x70004;        // the cloud API log's text
constexpr HLV_CONTAINER_OID QUEUE_STATUS_LOG_CRC = 0x10005;
constexpr HLV_CONTAINER_OID QUEUE_STATUS_RESERVED2 = 0x10006;  // sent as 0
constexpr HLV_CONTAINER_OID QUEUE_STATUS_RESERVED3 = 0x10007;  // sent as 0

HLV_CONTAINER* tarvelonContainerRateSample();  // 3 slots

// The render-pool requests of messages 488 and 489 (8 slots).
HLV_CONTAINER* tarvelonContainerRenderPoolRequest();
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_CID = 0x70000;
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_KXD = 0x70001;
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_LID = 0x70002;
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_NAME = 0x70003;
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_VM_PROFILE = 0x70004;
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_NODES = 0x60005;  // answers: the node table
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_NODE_COUNT = 0x10006;
constexpr HLV_CONTAINER_OID RENDER_POOL_REQUEST_NODE_PREFIX = 0x70007;

HLV_CONTAINER* tarvelonContainerRequeueRequest();  // 14 slots, messages 523, 524
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_COMMAND = 0x10000;  // sent as 2
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_QID = 0x70001;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_JOB_ID = 0x70002;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_DESCRIPTION = 0x70003;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_START_FRAME = 0x10004;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_END_FRAME = 0x10005;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_STEP_FRAME = 0x10006;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_FRAMES_PER_SLICE = 0x10007;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_FRAME_LIST = 0x70008;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_RESERVED = 0x10009;  // sent as 0
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_STATUS = 0x1000A;    // sent as 0; answers: the farm's status
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_OUTPUT_DIR = 0x7000B;
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_QUEUE = 0x1000C;     // render queue index
constexpr HLV_CONTAINER_OID REQUEUE_REQUEST_UNUSED = 0x7000D;    // declared, never set

// The root-project request of message 477 (9 slots).
HLV_CONTAINER* tarvelonContainerRootProjectRequest();
constexpr HLV_CONTAINER_OID ROOT_PROJECT_TEXT = 0x70000;  // the search text
constexpr HLV_CONTAINER_OID ROOT_PROJECT_COMMAND = 0x10001;
constexpr HLV_CONTAINER_OID ROOT_PROJECT_STUDIO = 0x70002;
constexpr HLV_CONTAINER_OID ROOT_PROJECT_FLAGS = 0x10003;
constexpr HLV_CONTAINER_OID ROOT_PROJECT_ENTRIES = 0x60004;  // answers: the entries as a binary table
// An entry of the answer: a scene file or output folder inside the project.
constexpr HLV_CONTAINER_OID ROOT_PROJECT_ENTRY_PATH = 0x70001;
constexpr HLV_CONTAINER_OID ROOT_PROJECT_ENTRY_SIZE = 0xA0003;  // bytes of a scene file

// The slice list of message 268 and its answer.
HLV_CONTAINER* tarvelonContainerSliceListRequest();
constexpr HLV_CONTAINER_OID SLICE_LIST_QID = 0x70000;
constexpr HLV_CONTAINER_OID SLICE_LIST_SLICES = 0x60009;      // answers: the slice records (ZQV_SLICE_*)
constexpr HLV_CONTAINER_OID SLICE_LIST_CHANGE_MARK = 0xA000B;
constexpr HLV_CONTAINER_OID SLICE_LIST_MARKS = 0x6000C;       // the known slices' change marks

// The server-push registration (4 slots).
HLV_CONTAINER* tarvelonContainerSseInit();
constexpr HLV_CONTAINER_OID SSE_INIT_KXD = 0x70000;
constexpr HLV_CONTAINER_OID SSE_INIT_CLIENT_TYPE = 0x10001;
constexpr HLV_CONTAINER_OID SSE_INIT_ZERO = 0x10002;  // always 0

// A sync file list (4 slots) and its entries (5 slots): a project folder's
// signature.
HLV_CONTAINER* tarvelonContainerSyncFileList();
constexpr HLV_CONTAINER_OID SYNC_FILE_LIST_SIGNATURE = 0x70000;
constexpr HLV_CONTAINER_OID SYNC_FILE_LIST_PATH = 0x70001;
constexpr HLV_CONTAINER_OID SYNC_FILE_LIST_ENTRIES = 0x60002;
constexpr HLV_CONTAINER_OID SYNC_FILE_LIST_TOTAL = 0xA0003;
HLV_CONTAINER* tarvelonContainerSyncFile();
constexpr HLV_CONTAINER_OID SYNC_FILE_HASH = 0x70000;
constexpr HLV_CONTAINER_OID SYNC_FILE_NAME = 0x70001;
constexpr HLV_CONTAINER_OID SYNC_FILE_SIZE = 0xA0002;
constexpr HLV_CONTAINER_OID SYNC_FILE_FLAGS = 0x10003;
constexpr HLV_CONTAINER_OID SYNC_FILE_EXTENSION = 0x70004;

// The UDM engine's statistics (23 slots).
HLV_CONTAINER* tarvelonContainerUdmStats();
constexpr HLV_CONTAINER_OID UDM_STATS_COMPLETED_UPLOADS = 0x10000;
constexpr HLV_CONTAINER_OID UDM_STATS_COMPLETED_DOWNLOADS = 0x10001;
constexpr HLV_CONTAINER_OID UDM_STATS_UPLOADED_BYTES = 0xA0004;
constexpr HLV_CONTAINER_OID UDM_STATS_DOWNLOADED_BYTES = 0xA0005;

// The sync client's request (message 198, 17 slots) and its answer.
HLV_CONTAINER* tarvelonContainerUdmSyncRequest();
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_CID = 0x70000;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_OP = 0x10001;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_STATUS = 0x10002;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_LOCAL_PATH = 0x70003;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_SERVER_PATH = 0x70004;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_FLAGS = 0x10005;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_NAME = 0x70006;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_PAYLOAD = 0x60007;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_QID = 0x70008;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_JOB_ID = 0x70009;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_ATTEMPT = 0x1000A;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_PACK_SIZE_MIB = 0x1000B;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_THREAD_PERCENT = 0x1000C;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_CLIENT_VERSION = 0x1000D;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_SERVER_VERSION = 0x1000E;
constexpr HLV_CONTAINER_OID ZQV_SYNC_REQ_FILE_BYTES = 0xA000F;

// An event the server queues for the user (15 slots), as the queue poll's
// answer carries it.
HLV_CONTAINER* tarvelonContainerUserEvent();
constexpr HLV_CONTAINER_OID USER_EVENT_STAMP = 0x10000;     // time stamp, or the poll's running number
constexpr HLV_CONTAINER_OID USER_EVENT_CATEGORY = 0x10001;  // 1 message, 2 admin message, 3 job status
constexpr HLV_CONTAINER_OID USER_EVENT_SEVERITY = 0x10002;
constexpr HLV_CONTAINER_OID USER_EVENT_TIME = 0x10003;      // seconds since 1970
constexpr HLV_CONTAINER_OID USER_EVENT_SUB_KIND = 0x10004;
constexpr HLV_CONTAINER_OID USER_EVENT_TEXT = 0x70005;
constexpr HLV_CONTAINER_OID USER_EVENT_DETAILS = 0x70006;
constexpr HLV_CONTAINER_OID USER_EVENT_PREVIEW_PATH = 0x70007;
constexpr HLV_CONTAINER_OID USER_EVENT_BYTES = 0x60008;     // compressed preview image or log text
constexpr HLV_CONTAINER_OID USER_EVENT_OPEN_PATH = 0x70009;
constexpr HLV_CONTAINER_OID USER_EVENT_JOB_ID = 0x7000B;    // a preview's job
constexpr HLV_CONTAINER_OID USER_EVENT_FRAME = 0x1000D;     // a preview's frame number

HLV_CONTAINER* tarvelonContainerUserTransfer();  // 17 slots
