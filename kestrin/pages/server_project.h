// The server-project mode of the job pages that offer it: "Show projects
// synced on server" switches the project, scene and output Browse buttons
// from local folders to the projects synced on the farm
// (kestrin/submission/project_pickers.h), and the job then carries Flags2
// 0x20000000: its folders are the farm's paths.
//
// The mode is on only while the box is checked and shown: a session that
// does not allow server projects (g_serverProjectsAllowed) hides the box,
// and a record's mark then neither routes Browse to the farm nor comes back
// on Submit. A restored record shows the mode's label and button at once.
// Threads: GUI thread only.
#pragma once

#include "halvex/container/container.h"
#include "kestrin/pages/job_page.h"

class QCheckBox;
class QLabel;
class QPushButton;

struct ServerProjectWidgets {
  const JobPageFields* fields = nullptr;
  QCheckBox* box = nullptr;             // checkBoxShowRootProjects
  QLabel* projectLabel = nullptr;       // labelProjectDir
  QPushButton* projectButton = nullptr;  // pushButtonBrowseProject
  int applicationId = 0;
  const char* offLabel = "Project Directory:";  // the project label outside the mode
};

// The box checked and "Show projects synced on server"; shown only while
// the session allows server projects.
QCheckBox* serverProjectBox();
// Checks the box from the record's mark (unless the box is hidden), then
// shows the mode's state. A null record leaves the box unchecked.
void serverProjectRestore(const ServerProjectWidgets& w, HLV_CONTAINER* job);
// The label "Server Project:" or the off label, the project field
// disabled in the mode, the button "Select" or "Browse".
void serverProjectShowState(const ServerProjectWidgets& w);
bool serverProjectOn(const ServerProjectWidgets& w);

// The Browse buttons: the server pickers in the mode (a cancelled one
// changes nothing; a scene is taken as "/" and the chosen path), else the
// family's local pickers.
void serverProjectBrowseProject(const ServerProjectWidgets& w);
// The local scene picker shows the files of `filter`.
void serverProjectBrowseScene(const ServerProjectWidgets& w, const QString& filter = "*.*");
void serverProjectBrowseOutput(const ServerProjectWidgets& w);

// Sets the job's mark in the mode; never clears it.
void serverProjectWrite(const ServerProjectWidgets& w, HLV_CONTAINER* job);
