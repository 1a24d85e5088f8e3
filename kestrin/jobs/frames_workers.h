// The six workers of the frames window (job_workers.h): each is a member of
// the window, given its inputs while idle, and makes one request per start
// on a connection of its own (the slice list needs none: it copies the
// job-queue watch's slices). List inputs are emptied when a run ends.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>
#include <cstdint>
#include <vector>

#include "kestrin/jobs/job_workers.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// The watch's copies of the job's slices (never null: an empty list when
// the watch holds none, or when no list can be made).
class SliceListThread : public QThread {
  Q_OBJECT
 public:
  QString jobQid;
  JobsAnswers<HLV_LIST*> answers;
 signals:
  void SliceListSignal();

 protected:
  void run() override;
};

// The slice's render log (289), with the slice it is of.
struct SliceLogAnswer {
  HLV_CONTAINER* answer = nullptr;  // null: no answer
  uint32_t slice = 0, firstFrame = 0, lastFrame = 0;
};
void jobsRelease(SliceLogAnswer& log);

class JobSliceLogThread : public QThread {
  Q_OBJECT
 public:
  QString jobQid;
  uint32_t slice = 0, firstFrame = 0, lastFrame = 0;
  JobsAnswers<SliceLogAnswer> answers;
 signals:
  void JobSliceLogSignal();

 protected:
  void run() override;
};

// Requeues the slices (60): their indexes once each, joined with ",".
class JobSliceRestartThread : public QThread {
  Q_OBJECT
 public:
  QString jobQid;
  std::vector<uint32_t> slices;

 protected:
  void run() override;
};

// One UDM download of files per server path into the chosen folder, on one
// connection; nothing is queued when none opens.
class ProgressiveDownloadThread : public QThread {
  Q_OBJECT
 public:
  QString jobName;
  QString folder;
  QStringList serverPaths;

 protected:
  void run() override;
};

// A selected slice whose images to fetch.
struct SliceDownloadEntry {
  QString jobQid;
  uint32_t slice = 0, firstFrame = 0, lastFrame = 0;
  QString folder;  // the slice's record names it
};

// Asks for each slice's images (269), which queues their download, into
// the slice's folder only when it lies below a folder of the account
// (zqvCloudServerFolder, which makes it); a slice with another folder is
// skipped and nothing is made for it.
class SliceImagesThread : public QThread {
  Q_OBJECT
 public:
  std::vector<SliceDownloadEntry> entries;
  QString jobName;  // the transfers are "<job name> (index:<n>)"
  uint32_t priority = 0;

 protected:
  void run() override;
};

// The small preview of a slice (426).
class SliceSmallPreviewThread : public QThread {
  Q_OBJECT
 public:
  QString jobName;
  uint32_t slice = 0;
  JobsAnswers<HLV_CONTAINER*> answers;  // null: no answer
 signals:
  void SliceSmallPreviewSignal();

 protected:
  void run() override;
};
