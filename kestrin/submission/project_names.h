// The local projects of edit mode and the name of a new project.
//
// Job profiles are filed by project: the projects folder (g_projectsFolder)
// holds one folder per project. In edit mode the job submission dialog
// offers those projects in its project combo: LoadProjectNamesThread lists
// the folder once, at the end of the dialog's construction, and
// DialogJobSubmit::LoadProjectNamesSlot fills the combo; until then it is
// empty. DialogProjectNew asks for the name of a new project, which its
// opener makes a folder of.
//
// Threads: the worker reads only the file system and g_projectsFolder; its
// carrier reaches the GUI thread by a queued signal, and the slot that
// receives it claims it (claim) and owns it. A carrier signalled after its
// dialog closed is freed by the worker's destructor. Everything else runs
// on the GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QThread>
#include <mutex>

#include "kestrin/shell/window/queued_types.h"

class QLineEdit;

// The project names of a folder listing's folder names: each name split at
// ",", every piece trimmed, each name once (letter case ignored, the first
// listed staying), in listing order; empty pieces are skipped.
QStringList projectNamesOf(const QStringList& folderNames);

class LoadProjectNamesThread : public QThread {
  Q_OBJECT
 public:
  explicit LoadProjectNamesThread(QObject* parent = nullptr) : QThread(parent) {}
  ~LoadProjectNamesThread() override;
  // The receiver of LoadProjectNamesSignal takes the carrier over.
  void claim(HLV_CONTAINER* names);

 signals:
  // A job-profile request record whose project object (0x70003) holds the
  // names joined with "," (unset without any name). Not emitted when the
  // projects folder cannot be listed.
  void LoadProjectNamesSignal(HLV_CONTAINER* names);

 protected:
  void run() override;

 private:
  std::mutex unclaimedLock_;
  HLV_CONTAINER* unclaimed_ = nullptr;
};

// "New Project": asks for the name of a new project. Accepted (result 1)
// with the trimmed name in projectName; blanks only leave it open. The
// opener creates a folder of that name below its projects folder, so only
// one plain folder name passes: no "/", "\", control character, "." or
// ".." (a short message says so and the dialog stays open).
class DialogProjectNew : public QDialog {
  Q_OBJECT
 public:
  explicit DialogProjectNew(QWidget* parent);

  QString projectName;

 public slots:
  void on_pushButtonApply_clicked();

 private:
  QLineEdit* lineEditProjectName = nullptr;
};
