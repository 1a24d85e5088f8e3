// The job submission dialog's table of page makers: one row per
// application whose page is built, found by the job's application id. A
// page joins with one row (jobPageRow<DialogJobApp_<App>>(id)) in
// job_pages.cpp and its job builder with one row of the cloud API's
// dispatcher (cloudapi/apps/app_render.cpp).
//
// Threads: GUI thread only. Ownership: make returns a new page with the
// given parent; the dialog's scroll area takes it.
#pragma once

#include <cstdint>

struct HLV_CONTAINER;
class QWidget;

struct JobPageRow {
  uint32_t applicationId;
  // The page of a job record (or none), as DialogJobApp_<App>(job, parent).
  QWidget* (*make)(HLV_CONTAINER* job, QWidget* parent);
  // Its FillJobContainer on a page that make gave.
  bool (*fillJob)(QWidget* page, HLV_CONTAINER* job);
  // False for the pages whose jobs skip the test that the scene file
  // exists below the project.
  bool sceneFileChecked;
};

template <typename Page>
constexpr JobPageRow jobPageRow(uint32_t applicationId, bool sceneFileChecked = true) {
  return {applicationId, [](HLV_CONTAINER* job, QWidget* parent) -> QWidget* { return new Page(job, parent); },
          [](QWidget* page, HLV_CONTAINER* job) { return static_cast<Page*>(page)->FillJobContainer(job); },
          sceneFileChecked};
}

// The row of the application, or null when its page is not built.
const JobPageRow* jobPageFor(uint32_t applicationId);
