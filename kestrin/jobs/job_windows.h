// The job windows as the job queue and the job tray open them for a job
// record: a free-standing window per call, titled for the job, deleting
// itself on close, shown without blocking. The record stays the caller's.
// GUI thread.
#pragma once

struct HLV_CONTAINER;
class DialogFrames;
class DialogJobEvents;
class DialogJobResources;
class QWidget;

// The job's slices, for the signed-in user, closing once the job has none.
DialogFrames* jobsOpenFrames(HLV_CONTAINER* job, QWidget* parent);
// "Job Event List: <JobId>"; its first request goes at the first tick.
DialogJobEvents* jobsOpenJobEvents(HLV_CONTAINER* job, QWidget* parent);
// "Job Resource List: <JobId>".
DialogJobResources* jobsOpenJobResources(HLV_CONTAINER* job, QWidget* parent);
