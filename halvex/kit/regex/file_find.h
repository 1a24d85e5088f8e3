// Files and folders picked by a regular expression on their names (see
// regex.h for the syntax). The folder may be written with "/" or "\"; the
// paths given back use "/" and are in name order within each folder.
// Symbolic links to folders are not followed.
#pragma once

class CStore;

// Full paths of the files below the folder (in its sub-folders too when
// recursive is non-zero) whose name holds a match, joined with ",", owned by
// the store; an empty text when none matches or the folder cannot be read;
// null only for a null argument.
const char* hlvFileListFindFiles(const char* folder, const char* pattern, int recursive, CStore* store);

// Full paths of the sub-folders (at any depth when recursive is non-zero)
// whose name holds a match, joined with ",", owned by the store; null when
// none matches.
const char* hlvFileListFindFolders(const char* folder, const char* pattern, CStore* store, int recursive);
