// Files below a folder, named by someone else.
//
// A name that comes from a server, an archive or a stored record is not a
// path: written as one, a ".." in it or a link already in the folder decides
// where the bytes land. These calls are the one way from such a name to the
// disk: every downloader, unpacker and sync writer opens, creates, renames and
// removes its files through them, and checks a server-named folder with them.
//
// The folder (the root) is the caller's own choice: it is opened once, and
// links in its own path are the user's business. The name below it is taken
// apart at every "/" and "\" (servers send both) and resolved one component at
// a time below the root's descriptor, never following a link, not even as the
// last component, and never crossing "." or "..": with openat2 and
// RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS where the kernel has it, else by an
// openat of each component with O_NOFOLLOW. A name is refused when it is
// empty, absolute ("/x", "\\server\share"), starts with a drive letter
// ("C:"), holds a NUL, or has a "." or ".." component; empty components
// ("a//b") are skipped. Only regular files are opened: a folder, FIFO or
// device node in the file's place is refused.
//
// Every refusal writes one error line to the default log that names the root,
// the name and the reason. A name that simply does not exist gives
// HLV_CONFINED_NOT_FOUND without a log line (callers look before they resume),
// and so does HLV_CONFINED_EXISTS.
//
// Handles are released with hlvConfinedClose; every call is safe on a null
// handle (HLV_CONFINED_MISUSE). A handle may be used by several threads at
// once: it only holds the root's descriptor.
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

struct HLV_CONFINED;

enum HLV_CONFINED_RESULT {
  HLV_CONFINED_OK = 0,
  HLV_CONFINED_BAD_NAME = 1,    // empty, absolute, drive letter, NUL, "." or ".."
  HLV_CONFINED_LINK = 2,        // a link (or another name of a file) on the way
  HLV_CONFINED_NOT_FOUND = 3,   // a component is missing
  HLV_CONFINED_WRONG_TYPE = 4,  // a file where a folder is needed, or no regular file
  HLV_CONFINED_IO = 5,          // any other failure of the system (errno tells)
  HLV_CONFINED_MISUSE = 6,      // null handle or output, empty root path
  HLV_CONFINED_EXISTS = 7,      // HLV_CONFINED_CREATE_NEW found a file of that name
};

// How hlvConfinedOpenFile opens. Every mode but READ makes the missing folders
// of the name first.
enum HLV_CONFINED_MODE {
  HLV_CONFINED_READ = 0,        // an existing file, for reading
  HLV_CONFINED_WRITE = 1,       // created or truncated (a file with other names is
                                // replaced, so they keep their bytes)
  HLV_CONFINED_CREATE_NEW = 2,  // created; never an existing file (HLV_CONFINED_EXISTS)
  HLV_CONFINED_APPEND = 3,      // created or appended to (resumed downloads)
};

// Opens the folder as a root; with create, it is made with its parents first.
// HLV_CONFINED_OK and *root set, or the failure with *root null.
int hlvConfinedOpenRoot(const char* folder, int create, HLV_CONFINED** root);
void hlvConfinedClose(HLV_CONFINED* root);
struct hlvConfinedCloser {
  void operator()(HLV_CONFINED* root) const { hlvConfinedClose(root); }
};
using hlvConfinedRootPtr = std::unique_ptr<HLV_CONFINED, hlvConfinedCloser>;
// The root's path as given (local form); "" for null.
const char* hlvConfinedRootPath(const HLV_CONFINED* root);

// The name checked as text alone: HLV_CONFINED_OK or HLV_CONFINED_BAD_NAME
// (with no log line), and the reason in *why when given.
int hlvConfinedCheckName(std::string_view name, const char** why = nullptr);
// "<folder>/<a>/<b>" for a name that passes the check ("" otherwise): the
// local path the calls below reach, for reports and log lines.
std::string hlvConfinedJoin(std::string_view folder, std::string_view name);

// Makes every missing folder of the name below the root.
int hlvConfinedMakeFolders(HLV_CONFINED* root, std::string_view name);
// HLV_CONFINED_OK when the name is an existing folder below the root, reached
// without a link; nothing is made.
int hlvConfinedCheckFolder(HLV_CONFINED* root, std::string_view name);
// The entry's own status (a link as the last component is described, not
// followed); the folders on the way must hold no link.
int hlvConfinedStat(HLV_CONFINED* root, std::string_view name, struct stat* info);

// Opens a file below the root; *fd is the caller's to close (-1 on failure).
int hlvConfinedOpenFile(HLV_CONFINED* root, std::string_view name, int mode, int* fd);
// The same as a stdio stream (fclose); null on failure, the result in *result
// when given.
FILE* hlvConfinedFopen(HLV_CONFINED* root, std::string_view name, int mode, int* result = nullptr);

// Renames an entry below the root (a finished "x.partial" to "x"), making
// the missing folders of the new name; a file or link of that name is
// replaced. A link as the last component is moved itself, never followed.
int hlvConfinedRename(HLV_CONFINED* root, std::string_view from, std::string_view to);
// Removes a file, a link itself, or an empty folder below the root.
int hlvConfinedRemove(HLV_CONFINED* root, std::string_view name);

// Tests only: with 0 the calls behave as on a kernel without openat2 (the
// component walk); 1 turns openat2 back on where the kernel has it.
void hlvConfinedUseOpenat2(int use);
