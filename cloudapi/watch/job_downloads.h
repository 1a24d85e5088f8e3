// Job image and slice downloads: for each watched job in the render queue or
// later, the job-queue watch asks whether the client should fetch the job's
// images now and how (by the job's DeliveryMethod: all images as one
// archive, each slice as it is ready, or the video), and finally reports the
// job's statistics.
//
// The transfers are UDM downloads (cloudapi/udm/udm_client.h); their
// completion callbacks below run on the UDM client's staging thread, only
// post events on the UI event list and (the bridge one) open a connection of
// their own. The decision runs on the watch's workers, several at once for
// different jobs of one record; it stays idle while the account's asio
// transfer control runs with download support or any QUIC session exists,
// since the server then pushes the images itself.
//
// Every failure is logged (cloud API log, KXD_API) with the status text and
// leaves the job and slice records as they were, so the next pass tries
// again.
#pragma once

#include <cstdint>
#include <string>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_SSL;
struct _CLOUD_DOWNLOAD_MANAGER_INFO;

// The download decision for one watched job of the record.
void zqvCloudJobImagesDownload(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_CONTAINER* job);

// Asks the session for one slice (269) and queues its UDM download, holding
// the session's request lock throughout: on the farm's session (type 3), or
// from the bridge server the answer names (type 0). 1 queued, or already
// queued under the transfer name; otherwise the server's status or the UDM
// client's result; 3 for a null session.
ZQV_CLOUD_STATUS zqvCloudDownloadSliceSSL(HLV_SSL* session, const char* cid, const char* kxd,
                                          const char* lid, const char* qid, const char* transferName,
                                          uint32_t priority, uint32_t slice, const char* slicePath);

// Reports the job's statistics (261) on the session; on 1 sets Flags 0x1000
// and writes the job's tag file. The statistics call's status.
ZQV_CLOUD_STATUS zqvCloudJobStatisticsReport(_CLOUD_DOWNLOAD_MANAGER_INFO* record, HLV_SSL* session,
                                             HLV_CONTAINER* job);

// UDM completion callbacks: of job-image, slice-image and video downloads,
// and of a slice fetched from a bridge server (its text "host|port|target";
// the port is the bridge report port when absent).
void zqvCloudTransferDoneEvent(HLV_CONTAINER* transfer, void* argument, uint32_t userValue, const char* text);
void zqvCloudBridgeSliceDownloadDone(HLV_CONTAINER* transfer, void* argument, uint32_t userValue,
                                     const char* text);

// The transfer name of a slice: "<JobId> (slice:<n>)".
std::string zqvCloudSliceTransferName(const char* jobId, uint32_t slice);
