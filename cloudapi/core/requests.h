// The request functions of the service: every dialog that shows or changes
// something on the render-farm server calls one of them on its worker thread.
//
// The pattern. A function takes (server host, port, arguments), opens a
// checked connection handle for one exchange (zqvCloudTransferOpen: up to 3
// attempts, each a TLS connect checked with message 246), builds one request
// record, sends it under its message type, reads the answer, frees the
// request and closes the handle. A null host, or a missing argument that a
// function needs, gives its failure value at once. Functions whose name ends
// in SSL run on a connection the caller keeps open and neither open nor close
// one. Every exchange holds the connection's request lock (hlvSslLock) from
// the write to the end of the answer, so SSL functions may share a
// connection between threads.
//
// Result forms, as each declaration names them:
//   status              the answer's status (ZQV_CLOUD_STATUS, 1 success); 3
//                       (ZQV_CLOUD_STATUS_NO_CONNECTION) when no answer was
//                       read: no connection, a failed write or read, an
//                       answer of another type, a request that could not be
//                       built
//   status or transport the answer's status when the exchange succeeded,
//                       else the transport's own result (2 error, 3 not
//                       serialised, 146 write error); 3 without a connection
//   transport           1 when the exchange succeeded (the answer's status is
//                       not looked at), else the transport's result; 3
//                       without a connection
//   record              the answer's payload as a new container the caller
//                       frees (hlvContainerFree), or null on any failure
//   list                the answer's payload as a new container list the
//                       caller destroys (hlvContainerListDestroy), or null on
//                       any failure and for an empty payload
//   none                nothing; an answer, if any, is freed
//
// Containers the caller passes in stay the caller's. Nothing here writes to
// the log except zqvCloudCancelJobs.
#pragma once

#include "cloudapi/core/job_profiles.h"
#include "cloudapi/core/job_state.h"
#include "cloudapi/core/requests_accounts.h"
#include "cloudapi/core/requests_archives.h"
#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_farm.h"
#include "cloudapi/core/requests_jobs.h"
