// What the request functions put into the objects of the general request
// record (tarvelonContainerRequest, 48 slots); the test farm reads the same
// names. Other layouts are named where a request uses them (requests_*.h).
#pragma once

#include "halvex/container/container.h"

constexpr HLV_CONTAINER_OID ZQV_REQUEST_NEW_STATE = 0x10003;  // new job state
constexpr HLV_CONTAINER_OID ZQV_REQUEST_JOB_ID = 0x70004;     // job id (or QID)
constexpr HLV_CONTAINER_OID ZQV_REQUEST_PRIORITY = 0x10005;   // new priority
constexpr HLV_CONTAINER_OID ZQV_REQUEST_SLICE = 0x10009;      // slice index
constexpr HLV_CONTAINER_OID ZQV_REQUEST_IMAGE = 0x60019;      // answers: image bytes or a table
constexpr HLV_CONTAINER_OID ZQV_REQUEST_NUMBER1 = 0x10021;    // two numbers of the caller
constexpr HLV_CONTAINER_OID ZQV_REQUEST_NUMBER2 = 0x10022;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT = 0x70024;       // the main text: an id, a name, a list
constexpr HLV_CONTAINER_OID ZQV_REQUEST_FLAGS = 0x10025;      // flags or a number of the caller
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TABLE = 0x60026;      // a container list as a binary table
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT2 = 0x70027;      // further texts (often CID, KXD)
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT3 = 0x70028;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_TEXT4 = 0x70029;
constexpr HLV_CONTAINER_OID ZQV_REQUEST_VALUE1 = 0x8002C;     // two measured values
constexpr HLV_CONTAINER_OID ZQV_REQUEST_VALUE2 = 0x8002D;

// FTP profile records (tarvelonContainerFtpProfile): the profile's name and
// its password, kept encrypted as Base64 in the profile store and carried in
// a submitted job as the sized 6-bit text of the password's bytes.
constexpr HLV_CONTAINER_OID ZQV_FTP_PROFILE_NAME = 0x70001;
constexpr HLV_CONTAINER_OID ZQV_FTP_PROFILE_PASSWORD = 0x70004;

// The job-transfer layout (tarvelonContainerJobTransferRequest): job
// submission (250) and the job's transfers.
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_QID = 0x70000;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_CID = 0x70001;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_UID = 0x70002;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_LID = 0x70003;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_JOB_ID = 0x70004;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_JOB = 0x60005;      // the whole job record as binary
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_HOST = 0x70006;     // answers: the session's host
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_PORT = 0x10007;     // answers: the session's port
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_PROJECT = 0x70009;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_FLAGS = 0x1000A;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_OUTPUT = 0x7000B;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_USER_NAME = 0x70017;
constexpr HLV_CONTAINER_OID ZQV_JOB_TRANSFER_CUSTOMER = 0x7001A;  // impersonated customer
