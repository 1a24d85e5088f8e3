// Records that travel inside the service's answers without a layout of
// their own: the entries of the tables and the nested records that the
// sign-in, the queue poll and other answers carry. The client and the test
// farm name their objects here.
#pragma once

#include "halvex/container/container.h"

// A slice of a job (SLICE_LIST_SLICES of the slice-list answer).
constexpr HLV_CONTAINER_OID ZQV_SLICE_NUMBER = 0x10000;  // 1-based
constexpr HLV_CONTAINER_OID ZQV_SLICE_STATE = 0x10006;   // SLICE_STATE
constexpr HLV_CONTAINER_OID ZQV_SLICE_FLAGS = 0x1000D;
constexpr HLV_CONTAINER_OID ZQV_SLICE_PATH = 0x70015;
constexpr HLV_CONTAINER_OID ZQV_SLICE_QID = 0x7001C;
constexpr HLV_CONTAINER_OID ZQV_SLICE_JOB_NAME = 0x7001D;
constexpr HLV_CONTAINER_OID ZQV_SLICE_KEY = 0x7001E;
constexpr HLV_CONTAINER_OID ZQV_SLICE_MARK = 0xA0005;

// A render lease (ZQV_LOGIN_ANSWER_LEASES of the sign-in answer).
constexpr HLV_CONTAINER_OID LEASE_ID = 0x70000;
constexpr HLV_CONTAINER_OID LEASE_NAME = 0x70002;
constexpr HLV_CONTAINER_OID LEASE_TYPE_OID = 0x10003;     // LEASE_TYPE
constexpr HLV_CONTAINER_OID LEASE_DESCRIPTION = 0x7002A;
constexpr HLV_CONTAINER_OID LEASE_CREDIT_STATUS = 0x10004;  // a column key; its text is computed
constexpr HLV_CONTAINER_OID LEASE_CREDITS_USED = 0x8003A;
constexpr HLV_CONTAINER_OID LEASE_CREDITS = 0x1000C;
constexpr HLV_CONTAINER_OID LEASE_START = 0x1001B;  // seconds since 1970
constexpr HLV_CONTAINER_OID LEASE_END = 0x10011;
constexpr HLV_CONTAINER_OID LEASE_NODES = 0x1000F;  // 0: unlimited
constexpr HLV_CONTAINER_OID LEASE_FLAGS = 0x10005;
constexpr uint32_t LEASE_FLAG_PREFLIGHT = 0x1000;  // a bit of LEASE_FLAGS

// A render pool (ZQV_LOGIN_ANSWER_RENDER_POOLS).
constexpr HLV_CONTAINER_OID RENDER_POOL_NAME = 0x70000;
constexpr HLV_CONTAINER_OID RENDER_POOL_MEMBERS = 0x70004;       // node names, comma separated
constexpr HLV_CONTAINER_OID RENDER_POOL_APPLICATIONS = 0x70007;  // application ids; empty: every one

// A render node: the node icons and the farm's node list (message 488).
constexpr HLV_CONTAINER_OID RENDER_NODE_NAME = 0x70000;
constexpr HLV_CONTAINER_OID RENDER_NODE_OS_NAME = 0x70001;  // "Windows", "Linux", "Mac OS"
constexpr HLV_CONTAINER_OID RENDER_NODE_OS_CODE = 0x1002C;
constexpr HLV_CONTAINER_OID RENDER_NODE_TYPE = 0x10053;     // peer type
constexpr HLV_CONTAINER_OID RENDER_NODE_STATE = 0x10013;    // NODE_STATE
constexpr HLV_CONTAINER_OID RENDER_NODE_READY_FLAGS = 0x10033;
constexpr HLV_CONTAINER_OID RENDER_NODE_RENDER_FLAGS = 0x10067;
constexpr HLV_CONTAINER_OID RENDER_NODE_HEALTH = 0x1007A;  // NODE_HEALTH
constexpr HLV_CONTAINER_OID RENDER_NODE_IDLE_SECONDS = 0x1001F;
constexpr HLV_CONTAINER_OID RENDER_NODE_GPU_MODEL = 0x70066;
constexpr HLV_CONTAINER_OID RENDER_NODE_GPU_COUNT = 0x10079;
constexpr HLV_CONTAINER_OID RENDER_NODE_CPU_LOAD = 0x10028;  // percent
constexpr HLV_CONTAINER_OID RENDER_NODE_PHYSICAL_CORES = 0x1004E;
constexpr HLV_CONTAINER_OID RENDER_NODE_LOGICAL_CORES = 0x1004F;
constexpr HLV_CONTAINER_OID RENDER_NODE_MEMORY_TOTAL_KB = 0x10003;
constexpr HLV_CONTAINER_OID RENDER_NODE_MEMORY_AVAILABLE_KB = 0x10004;

// A VM profile of the sign-in answer (ZQV_LOGIN_ANSWER_VM_PROFILES).
constexpr HLV_CONTAINER_OID VM_PROFILE_NAME = 0x7001B;
constexpr HLV_CONTAINER_OID VM_PROFILE_DESCRIPTION = 0x7001D;
constexpr HLV_CONTAINER_OID VM_PROFILE_CORES = 0x1000E;
constexpr HLV_CONTAINER_OID VM_PROFILE_MEMORY_GB = 0x7000D;  // text
constexpr HLV_CONTAINER_OID VM_PROFILE_GPU_COUNT = 0x10009;
constexpr HLV_CONTAINER_OID VM_PROFILE_GPU_TYPE = 0x7000A;
constexpr HLV_CONTAINER_OID VM_PROFILE_IDLE_SHUTDOWN_SECONDS = 0x10016;
constexpr HLV_CONTAINER_OID VM_PROFILE_CREDITS_PER_HOUR = 0x8001C;

// A row of the farm's PPI table (message 258), and of the local row.
constexpr HLV_CONTAINER_OID PPI_NODE_NAME = 0x70000;
constexpr HLV_CONTAINER_OID PPI_NODE_CPU_NAME = 0x70001;
constexpr HLV_CONTAINER_OID PPI_NODE_CORES = 0x10002;
constexpr HLV_CONTAINER_OID PPI_NODE_CPU_MHZ = 0x10003;
constexpr HLV_CONTAINER_OID PPI_NODE_PPI = 0x10004;  // the index times 10000
constexpr HLV_CONTAINER_OID PPI_NODE_CREDITS_PER_HOUR = 0x80005;

// The render rate answer (message 300): the base price of one render credit
// (double) and the price multiplier of each render queue, 25 little-endian
// doubles as one binary object.
constexpr HLV_CONTAINER_OID RENDER_RATE_CREDIT_PRICE = 0x80007;
constexpr HLV_CONTAINER_OID RENDER_RATE_QUEUE_MULTIPLIERS = 0x60005;

// The notice of a sign-in (ZQV_LOGIN_ANSWER_LOGIN_NOTICE).
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_TITLE = 0x70000;
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_MESSAGE = 0x70001;
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_DESCRIPTION = 0x70002;
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_TEXT = 0x70003;  // the web address of a link notice
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_KIND = 0x10004;  // 0 nothing, 1 link, other: text
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_CHECKSUM = 0x10005;

// The studio's branding (ZQV_LOGIN_ANSWER_BRANDING), also the client's
// branding file.
constexpr HLV_CONTAINER_OID BRANDING_IDENTITY = 0x70000;  // sent with the next sign-in
constexpr HLV_CONTAINER_OID BRANDING_LOGO = 0x60001;
constexpr HLV_CONTAINER_OID BRANDING_BACKGROUND = 0x60002;
constexpr HLV_CONTAINER_OID BRANDING_SPLASH = 0x60003;

// The queue dashboard (QUEUE_LIST_DASHBOARD) and its job records.
constexpr HLV_CONTAINER_OID DASHBOARD_QUEUE_MASK = 0x10000;
constexpr HLV_CONTAINER_OID DASHBOARD_COLUMNS = 0x10001;
constexpr HLV_CONTAINER_OID DASHBOARD_FULL_HEIGHT = 0x10002;
constexpr HLV_CONTAINER_OID DASHBOARD_JOBS = 0x60003;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_NAME = 0x70000;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_QUEUE = 0x10001;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_POSITION = 0x10002;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_PERCENT = 0x10004;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_FLAGS = 0x10005;

// The plug-in information of message 341 and its plug-in records.
constexpr HLV_CONTAINER_OID KSN_PLUGIN_INFO_TABLE = 0x60000;
constexpr HLV_CONTAINER_OID KSN_PLUGIN_INFO_INSTALLER = 0x70001;  // the installer text
constexpr HLV_CONTAINER_OID KSN_PLUGIN_TEMPLATE = 0x10000;        // application id
constexpr HLV_CONTAINER_OID KSN_PLUGIN_VERSION = 0x70002;

// The status of a project folder's synchronisation (message 215).
constexpr HLV_CONTAINER_OID PROJECT_STATUS_SIZE = 0xA0006;
constexpr HLV_CONTAINER_OID PROJECT_STATUS_PERCENT = 0x1000D;
constexpr HLV_CONTAINER_OID PROJECT_STATUS_SIZE2 = 0xA0013;  // the size, as some servers send it

// The render accounts of a studio (message 305).
constexpr HLV_CONTAINER_OID RENDER_ACCOUNTS_COUNT = 0x10000;
constexpr HLV_CONTAINER_OID RENDER_ACCOUNTS_TABLE = 0x60001;  // RENDER_ACCOUNT records
