// The client's temporary folders. Start-up empties them, so a folder is only
// ever emptied when the client made it and marked it as its own: a stored
// setting naming HOME or a user's folder must never lose its files.
#pragma once

#include <QString>

// The marker's file name inside a marked folder.
extern const char* const kShellTempMarker;

// Creates the folder (with its parents) when missing and marks it; a folder
// that existed unmarked stays unmarked. True when it is marked afterwards.
bool shellTempFolderPrepare(const QString& folder, bool ours);
// True when the folder carries the marker and is none of "/", $HOME or the
// base folder.
bool shellTempFolderIsMarked(const QString& folder);
// Deletes every file and sub-folder below a marked folder (links are removed,
// never followed; the folder and its marker stay). Returns the entries
// removed, or -1 when the folder is not one the client may empty.
long shellTempFolderEmpty(const QString& folder);
