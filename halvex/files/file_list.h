// Folder listings: a tree of a folder's entries (HLV_FILE_LIST), flattened to
// an array on demand, and a walk that hands each entry to a callback without
// keeping a tree.
//
// Every node's relative path uses "\" between components: it is the form the
// service and the sync records expect. Full paths are local ("/"). Symbolic
// links are reported as what they point to but never descended into. Listings
// go no deeper than 48 levels below the root.
#pragma once

#include <cstddef>
#include <cstdint>

enum HLV_FILE_KIND { HLV_FILE_KIND_FILE = 0, HLV_FILE_KIND_FOLDER = 1 };

enum HLV_FILE_LIST_ERROR {
  HLV_FILE_LIST_OK = 0,
  HLV_FILE_LIST_NOT_FOLDER = 4,   // missing, or not a folder
  HLV_FILE_LIST_NO_ACCESS = 13,   // the folder cannot be opened
};

// One entry. All texts are owned by the node; read-only for callers.
struct HLV_FILE_LIST {
  int isFolder;             // HLV_FILE_KIND: 0 file, 1 folder
  const char* path;         // full local path
  const char* relPath;      // below the listing root, "\" separators ("" for the root)
  const char* name;         // last component
  const char* baseName;     // name before its last "."
  const char* extension;    // after the last "." ("" when none)
  uint64_t size;            // bytes (0 for folders)
  uint32_t modTime;         // seconds since 1970
  unsigned depth;           // 0 for the root, 1 for its entries...
};

// Scans the folder (with its sub-folders when recursive is 1) into a tree whose
// root node is the folder itself. Null with *error 4 when the path is missing
// or not a folder (13 when it cannot be opened); error may be null.
HLV_FILE_LIST* hlvFileListCreate(const char* folder, int recursive, int* error);
// Frees a tree (given its root) and every node of it; arrays made from it
// become invalid.
void hlvFileListDestroy(HLV_FILE_LIST* tree);

// The tree's nodes below the root in scan order (a folder before its
// contents), as a new null-terminated array of pointers into the tree; with
// foldersOnly only the folders at any depth. Null with *count 0 when there is
// none. Free with hlvFileListArrayFree before destroying the tree or after.
HLV_FILE_LIST** hlvFileListToArray(HLV_FILE_LIST* tree, size_t* count, int foldersOnly);
void hlvFileListArrayFree(HLV_FILE_LIST** array);

// Walk callback: return non-zero to go on, 0 to stop the walk. The node and its
// texts live only for the call.
typedef int (*HLV_FILE_WALK_CALLBACK)(const HLV_FILE_LIST* node, void* user);

// Calls callback for every entry of the folder (with sub-folders when recursive
// is 1; a folder before its contents) and returns the number of entries handed
// over; 0 when the folder is missing or not a folder.
size_t hlvFileListWalk(const char* folder, HLV_FILE_WALK_CALLBACK callback, void* user,
                       int recursive);
