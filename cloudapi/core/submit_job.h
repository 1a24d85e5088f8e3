// Job submission: message 250 (TARVELON_MSG_TYPE_CLOUD_ADD_JOB) asks the
// server to accept a job and its project upload.
//
// Before asking, the job record is completed in place: invalid UTF-8 in its
// strings repaired, the project folder without trailing separators in its
// "\" form with its size, a "##" job id given random digits (the render
// command follows the new id), submit node and time, client type and
// platform; the output folders are made. An operation (op_client.h) is
// opened for the job and its id stored in OperationsID.
//
// On approval the server's answer record, with the session's host
// (0x70006), port (0x10007) and the final job as binary (0x60005), goes to
// the upload list (zqvCloudUploadList) for the upload manager; the job
// appears at once in the job-queue watch of the CID it was submitted with;
// a job of a saved job profile (Flags2 bit 4) replaces its entry in the
// cached profile answer; the job's output folder joins the download roots
// of its account's asio transfer control when one runs. A job submitted
// for another customer (Flags bit 512) takes the CID, UID, LID and user
// name the answer gives. On refusal the operation is cancelled and nothing
// else remains.
//
// Statuses: 1 approved; the server's status on refusal; 149 the output
// folder cannot be written (nothing sent, no operation); 148 no answer (the
// operation stays open until its own poll ends it); 3 no connection or no
// operation; 2 the request record could not be built; 0 a null connection
// or job.
//
// Threads: any thread. zqvCloudAddJobSSL holds the connection's request
// lock for the whole submission. The job record stays the caller's.
#pragma once

#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_SSL;

// Request flags (0x1000A of the job-transfer layout) set from the job.
constexpr uint32_t ZQV_CLOUD_ADD_JOB_FLAG_1 = 1;            // Flags bit 16
constexpr uint32_t ZQV_CLOUD_ADD_JOB_FLAG_8 = 8;            // Flags bit 8
constexpr uint32_t ZQV_CLOUD_ADD_JOB_IMPERSONATED = 32;     // Flags bit 512
constexpr uint32_t ZQV_CLOUD_ADD_JOB_FLAG_2048 = 2048;      // Flags2 bit 8

ZQV_CLOUD_STATUS zqvCloudAddJob(const char* host, uint32_t port, HLV_CONTAINER* job);
ZQV_CLOUD_STATUS zqvCloudAddJobSSL(HLV_SSL* ssl, HLV_CONTAINER* job);
