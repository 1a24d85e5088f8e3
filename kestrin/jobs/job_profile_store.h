// The job profile store on disk: below the projects folder (g_projectsFolder)
// one folder per project, and in it one file "<JobId>.dat" per profile, a
// whole job container as one version-5 stream, readable by its owner only.
//
// Project names come from folder names, from what the user types and from
// the farm's project list; job ids come from the profiles themselves. None
// of them is a path: each must be one plain name (no "/", "\", control
// character, "." or ".."), else the call does nothing and writes a log line
// that names it. Files are reached through the confined calls of halvex
// below the projects folder, so a link in a project folder leads nowhere
// else; a project is removed only as a direct child of the projects folder,
// following no link.
//
// Threads: any thread (the profiles tab's workers, and its GUI thread for
// "Format to server ..."); the store's own lock keeps one file from being
// written and read at once. g_projectsFolder is read, never written.
#pragma once

#include <QString>
#include <QStringList>

struct HLV_CONTAINER;
struct HLV_LIST;

// Whether the text may name a project folder or a profile file: one plain
// name. Logs "<what> '<name>' ..." when it may not (`what` says whose name).
bool profileStorePlainName(const QString& name, const char* what);
// The local path of a profile, "<projects folder>/<project>/<job id>.dat".
QString profileStorePath(const QString& project, const QString& jobId);

// Writes the profile to <project>/<its JobId>.dat, making the project folder
// when it is missing; an existing file is replaced. False (logged) when a
// name is not plain or the write failed.
bool profileStoreSave(HLV_CONTAINER* job, const QString& project);
// Removes <project>/<job id>.dat; true when it is gone (also when it was
// never there).
bool profileStoreRemove(const QString& project, const QString& jobId);

// The projects folder's direct subfolders (links left out), in scan order;
// false when the folder cannot be listed.
bool profileStoreFolderNames(QStringList* names);
// Makes the project folder; true only when this call made it.
bool profileStoreMakeProject(const QString& project);
// Removes the project folder with everything in it.
void profileStoreDeleteProject(const QString& project);
// A job-profile request record whose profile table (0x60005) holds every
// entry of the project folder that loads as a container, in scan order
// (unset when none loads); null when the folder is missing or empty.
HLV_CONTAINER* profileStoreLoadProject(const QString& project);
