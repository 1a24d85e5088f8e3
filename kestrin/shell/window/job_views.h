// The job queue tab and the job tray as the main window drives them: their
// windows come from the job windows' part (dialog_factories.h rows JobQueue
// and JobTray) and implement these interfaces beside QWidget, so the shell
// calls them without linking that part.
//
// Threads: GUI thread only.
#pragma once

#include <QImage>
#include <QString>
#include <cstddef>

class CHlvContainerList;

class ShellQueueTab {
 public:
  virtual ~ShellQueueTab() = default;
  // Removes every row of the job views.
  virtual void ClearView() = 0;
  // Appends a preview with its caption to the tab's strip.
  virtual void AddPreviewImage(QString caption, QImage image) = 0;
};

class ShellJobTray {
 public:
  virtual ~ShellJobTray() = default;
  // Merges the jobs into the tray's cards; the tray owns and destroys the
  // list.
  virtual void UpdateJobTray(CHlvContainerList* jobs) = 0;
  // A preview of the job's frame from the encoded image bytes, which stay
  // the caller's.
  virtual void AddPreviewImage(QString jobId, int frame, const void* bytes, size_t length) = 0;
};
