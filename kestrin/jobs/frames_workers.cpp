/*
 * Runs the frames window's requests off the GUI thread. Each run takes one copy of the session at
 * its start, so all its requests use the same host and ids. The threads that fetch something put
 * the answer before they emit their signal, so the receiver finds it waiting; the others report
 * nothing themselves and empty their list inputs at the end.
 */
#include "kestrin/jobs/frames_workers.h"

#include <string>

#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/core/requests_jobs.h"
#include "cloudapi/push/server_paths.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/strlist.h"
#include "tarvelon/transfer/transfer.h"

namespace {

// Files, unpacked into the chosen folder, not encrypted.
constexpr uint32_t kProgressiveType = 0;
constexpr uint32_t kProgressivePriority = 0;
constexpr uint32_t kProgressiveOptions = 0x12;

}  // namespace

void jobsRelease(SliceLogAnswer& log) { hlvContainerFree(log.answer); }

void SliceListThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  HLV_LIST* slices = zqvCloudGetJobSliceList(session.cid.c_str(), jobsText(jobQid).c_str());
  answers.put(slices ? slices : hlvContainerListCreate());
  emit SliceListSignal();
}

void JobSliceLogThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  HLV_CONTAINER* log = zqvCloudJobSliceLog(session.host(), session.port(), jobsText(jobQid).c_str(), slice);
  // A null answer is put as well, so the window learns that the request ended without one. The
  // slice and its range travel along because the members may hold other values by the time the
  // answer is read.
  answers.put({log, slice, firstFrame, lastFrame});
  emit JobSliceLogSignal();
}

void JobSliceRestartThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  CStrList indexes;
  for (uint32_t slice : slices) indexes.add(std::to_string(slice).c_str());
  zqvCloudJobSliceRestart(session.host(), session.port(), jobsText(jobQid).c_str(), &indexes);
  slices.clear();
}

void ProgressiveDownloadThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  // Held in locals because their c_str() pointers are used throughout the loop.
  const std::string name = jobsText(jobName), target = jobsText(folder);
  if (CLOUD_TRANSFER* handle = zqvCloudTransferOpen(session.host(), session.port())) {
    for (const QString& path : serverPaths)
      zqvCloudUdmClientTransferSSL(handle->ssl, ZQV_UDM_DOWNLOAD, kProgressiveType, kProgressivePriority,
                                   name.c_str(), name.c_str(), nullptr, session.cid.c_str(), session.uid.c_str(),
                                   session.lid.c_str(), jobsText(path).c_str(), target.c_str(), nullptr, nullptr, 0,
                                   nullptr, kProgressiveOptions);
    zqvCloudTransferClose(handle);
  }
  // Reached also when no connection opened, so the paths must be set again for another try.
  serverPaths.clear();
}

// The loop runs over a copy of the entries, or over an empty vector when signed out; in that case
// the entries are still cleared at the end, without a request.
void SliceImagesThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  // Signed out, no account names the folders a slice may go to.
  for (const SliceDownloadEntry& entry : session.signedIn() ? entries : std::vector<SliceDownloadEntry>{}) {
    const std::string folder =
        zqvCloudServerFolder(session.cid, session.uid, jobsText(entry.folder), "Slice image download");
    if (folder.empty()) continue;
    const std::string name = jobsText(jobName) + " (index:" + std::to_string(entry.slice) + ")";
    zqvCloudDownloadSlice(session.host(), session.port(), session.cid.c_str(), session.uid.c_str(),
                          session.lid.c_str(), jobsText(entry.jobQid).c_str(), name.c_str(), priority, entry.slice,
                          folder.c_str());
  }
  entries.clear();
}

void SliceSmallPreviewThread::run() {
  const ShellSessionCopy session = shellSessionCopy();
  answers.put(zqvCloudPreviewImageSmall(session.host(), session.port(), jobsText(jobName).c_str(), slice));
  emit SliceSmallPreviewSignal();
}
