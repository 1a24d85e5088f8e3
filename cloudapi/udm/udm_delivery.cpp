// The delivery table by Protocol and the bodies of the delivery threads.
#include <atomic>
#include <iterator>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/external/external.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "cloudapi/udm/udm_stream.h"
#include "halvex/core/log.h"

namespace {

// Picks the upload or download function for a record's Protocol and runs it on the delivery
// thread. kMethods holds the fixed rows and g_rows the replaceable functions at the same indexes,
// so a lookup matches the protocol in the first and reads the second. The thread bodies go through
// deliver, which runs the method, releases the record and then updates the host's counters before
// asking for another admission. The fallback calls enter at run instead and skip those closing
// steps.
struct DeliveryMethods {
  uint32_t protocol;
  ZQV_UDM_DELIVERY upload;
  ZQV_UDM_DELIVERY download;
};

// One row per delivery method; a method joins by naming its functions here.
constexpr DeliveryMethods kMethods[] = {
    {ZQV_UDM_DELIVERY_PACKET_STREAM, zqvCloudUdmStreamUpload, zqvCloudUdmStreamDownload},
    {ZQV_UDM_DELIVERY_PACKET_STREAM_PORT, zqvCloudUdmStreamUpload, zqvCloudUdmStreamDownload},
    {ZQV_UDM_DELIVERY_FILE_CATALYST, zqvCloudUdmFileCatalystUpload, zqvCloudUdmFileCatalystDownload},
    {ZQV_UDM_DELIVERY_ASPERA, zqvCloudUdmAsperaUpload, zqvCloudUdmAsperaDownload},
    {ZQV_UDM_DELIVERY_CURL, zqvCloudUdmCurlUpload, zqvCloudUdmCurlDownload},
    {ZQV_UDM_DELIVERY_SYNC_CLIENT, zqvCloudUdmSyncUpload, zqvCloudUdmSyncDownload},
};
constexpr size_t kRowCount = std::size(kMethods);

// The table in use: the rows above unless a test replaced them.
struct DeliveryRow {
  // Each pointer is atomic on its own, not as a pair: a lookup during a replacement may see one
  // new function and one old.
  std::atomic<ZQV_UDM_DELIVERY> upload;
  std::atomic<ZQV_UDM_DELIVERY> download;
};
// Pairs must follow the order of kMethods. A row added there needs its pair here too, since an
// omitted one would hold null functions and its runs would end in unavailable.
DeliveryRow g_rows[kRowCount] = {
    {kMethods[0].upload, kMethods[0].download}, {kMethods[1].upload, kMethods[1].download},
    {kMethods[2].upload, kMethods[2].download}, {kMethods[3].upload, kMethods[3].download},
    {kMethods[4].upload, kMethods[4].download}, {kMethods[5].upload, kMethods[5].download},
};
static_assert(std::size(g_rows) == kRowCount);

// The protocol value is not the index: protocol 8 sits at index 5, and protocol 4 matches no row
// and gives null.
DeliveryRow* rowOf(uint32_t protocol) {
  for (size_t i = 0; i < kRowCount; ++i)
    if (kMethods[i].protocol == protocol) return &g_rows[i];
  return nullptr;
}

// A run no method can make ends failed, so that it neither stays granted
// nor waits for a grant again.
void unavailable(HLV_CONTAINER* record, bool upload) {
  uint32_t protocol = udmNumber(record, UDM_TRANSFER_PROTOCOL);
  std::string uid = udmText(record, UDM_TRANSFER_UID);
  zqvCloudLogPrint(upload ? ZQV_CLOUD_CHANNEL_UDM_UPLOAD : ZQV_CLOUD_CHANNEL_UDM_DOWNLOAD, HLV_LOG_ERROR,
                   "%s: no delivery method for protocol %u\n", uid.c_str(), protocol);
  // Set before the report, which sends a copy of the record, so that the server receives this
  // status too.
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, uint32_t{ZQV_CLOUD_STATUS_ERROR});
  zqvCloudUdmReportState(record, ZQV_UDM_STATE_ERROR, 0, 0);
  udmSetState(record, ZQV_UDM_STATE_ERROR);
  udmClear(record, ZQV_UDM_FLAG_GRANTED);
}

// Runs the method of the table for the Protocol (or the fallback protocol).
void run(HLV_CONTAINER* record, bool upload, HLV_CONTAINER_OID protocolOid) {
  ZQV_UDM_DELIVERY up = nullptr, down = nullptr;
  // The result can be ignored: an unknown protocol and a row with a null entry both leave the
  // method null.
  zqvCloudUdmDeliveryFind(udmNumber(record, protocolOid), &up, &down);
  ZQV_UDM_DELIVERY method = upload ? up : down;
  if (method)
    method(record);
  else
    unavailable(record, upload);
}

void deliver(HLV_CONTAINER* record, bool upload) {
  // Copied up front because the calls after udmRelease still need the host, when the record may no
  // longer be read.
  std::string host = udmText(record, UDM_TRANSFER_SERVER_HOST);
  run(record, upload, UDM_TRANSFER_PROTOCOL);
  udmRelease(record);  // the last touch: the record may now be finished
  if (upload) {
    // The running count drops before the admission, so the slot this run occupied can go to a
    // waiting record.
    zqvCloudUdmUploadDone(0, host.c_str());
    zqvCloudUdmAdmitUploads(host.c_str());
  } else {
    zqvCloudUdmDownloadDone(0, host.c_str());
    zqvCloudUdmAdmitDownloads(host.c_str());
  }
}

}  // namespace

bool zqvCloudUdmDeliveryFind(uint32_t protocol, ZQV_UDM_DELIVERY* upload, ZQV_UDM_DELIVERY* download) {
  DeliveryRow* row = rowOf(protocol);
  if (upload) *upload = row ? row->upload.load() : nullptr;
  if (download) *download = row ? row->download.load() : nullptr;
  return row != nullptr;
}

bool zqvCloudUdmDeliverySet(uint32_t protocol, ZQV_UDM_DELIVERY upload, ZQV_UDM_DELIVERY download) {
  DeliveryRow* row = rowOf(protocol);
  if (!row) return false;
  row->upload = upload;
  row->download = download;
  return true;
}

void zqvCloudUdmDeliveryReset() {
  for (size_t i = 0; i < kRowCount; ++i) {
    g_rows[i].upload = kMethods[i].upload;
    g_rows[i].download = kMethods[i].download;
  }
}

// Runs inside the failed method's own call, so the record is still held, and deliver releases it
// and does the bookkeeping once, after that method returns.
void zqvCloudUdmUploadFallback(HLV_CONTAINER* record) { run(record, true, UDM_TRANSFER_FALLBACK_PROTOCOL); }
void zqvCloudUdmDownloadFallback(HLV_CONTAINER* record) { run(record, false, UDM_TRANSFER_FALLBACK_PROTOCOL); }

void* zqvCloudUdmUploadThread(void* record) {
  deliver(static_cast<HLV_CONTAINER*>(record), true);
  return nullptr;
}

void* zqvCloudUdmDownloadThread(void* record) {
  deliver(static_cast<HLV_CONTAINER*>(record), false);
  return nullptr;
}
