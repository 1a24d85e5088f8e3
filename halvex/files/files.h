// Files and folders on the local disk.
//
// Every function that reaches the file system takes "/" and "\" alike as
// separators (texts that came from service records or stored files use "\"),
// and ignores trailing separators. UTF-8 paths unless the name ends in W: those
// take UTF-16 (char16_t) paths. Null and empty paths are failures, never
// crashes. Buffers returned to the caller are released with hlvFree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class CStore;

// --- existence, size, time ------------------------------------------------------

// 0 when the path exists with the access mode (0 existence, 2 write, 4 read,
// 6 read and write), -1 otherwise and for a null or empty path.
int hlvFileAccess(const char* path, int mode);
int hlvFileAccessW(const char16_t* path, int mode);

// True when the path exists and is a folder.
bool hlvIsDirectory(const char* path);

// Size of a file; -1 when it is missing, cannot be read or is a folder.
int64_t hlvFileSize64(const char* path);
int64_t hlvFileSize64W(const char16_t* path);

// Modification time of a file or folder in whole seconds since 1970; 0 for a
// null path or when it cannot be read.
uint32_t hlvFileModTime(const char* path);
uint32_t hlvFileModTimeW(const char16_t* path);

// --- reading and writing ---------------------------------------------------------

// fopen with the path's separators mended; null on failure.
FILE* hlvFileOpen(const char* path, const char* mode);
// A file under one owner, closed through fclose.
struct hlvFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using hlvFilePtr = std::unique_ptr<FILE, hlvFileCloser>;
// Sets the position to offset bytes from the start: 0 on success.
int hlvFileSeek(FILE* file, int64_t offset);

// The whole file in a new zero-terminated buffer (hlvFree); null when the path
// is null, the file is missing, empty, a folder, or the read falls short.
char* hlvFileReadText(const char* path);
// The same text owned by the store.
const char* hlvFileReadTextStore(const char* path, CStore* store);
// The whole file in a new buffer (hlvFree, one zero byte appended beyond the
// length) and its length; null for folders and missing or empty files.
void* hlvFileReadAll(const char* path, size_t* length);
// The whole file as a string; empty when it cannot be read.
std::string hlvReadFileText(const char* path);

// Creates or truncates the file (owner read and write for a new file) and
// writes the bytes; then waits, in steps of a second for at most 10 s, until
// the file shows that size. True when every byte was written.
bool hlvFileWrite(const char* path, const void* bytes, size_t length);
// As hlvFileWrite with the text's length; a null or empty text is refused.
bool hlvFileWriteText(const char* path, const char* text);
// As hlvFileWrite for a file only its owner may read: mode 0600 also when it
// existed before; a link in its place is refused.
bool hlvFileWritePrivate(const char* path, const void* bytes, size_t length);

// Writes a file of length bytes by repeating one random 1 MiB block; the bytes
// written, 0 on failure (no partial file is left behind).
uint64_t hlvRandomFile(const char* path, uint64_t length);

// --- deleting --------------------------------------------------------------------

// 1 when the file was deleted (up to 3 attempts 1 s apart), 0 when it was
// missing, is a folder, or is still present.
int hlvFileDelete(const char* path);
// Deletes a file; when the first attempt fails, gives the owner write access
// and tries again. 1 on success.
int hlvFileDeleteForce(const char* path);
// Deletes the file, retrying for up to seconds while it is still present; 1
// when the file is gone at the end.
int hlvFileDeleteWait(const char* path, unsigned seconds);

// --- folders ---------------------------------------------------------------------

// Creates one folder with the mode; true when it was made.
bool hlvDirCreate(const char* path, unsigned mode);
// Creates the folder and every missing parent, level by level from the root;
// true when the folder exists at the end.
bool hlvPathCreate(const char* path);
// Creates the folders of a path after removing its double quotes. Only the last
// component may be a file name: when it holds a ".", it is left out. 1 when the
// folder exists afterwards, 0 otherwise and for a null path.
int hlvPathCreateFor(const char* path);

// Size of a file, or the total size of all files below a folder; -1 when missing.
int64_t hlvPathSize(const char* path);
// Total bytes of all files below the folder; the counts of files and folders
// below it (either pointer may be null). 0 when the folder is missing.
uint64_t hlvFolderSize(const char* folder, uint64_t* fileCount, uint64_t* folderCount);

// True when a file "<folder>/<8 random hex>.txt" can be created there; the file
// is removed at once.
bool hlvFolderIsWritable(const char* folder);

// Removes what lies below the folder: with recursive 1 every file and
// sub-folder, with 0 only the files directly in it; with removeFolder 1 the
// folder itself as well. A minimum age above 0 leaves a folder younger than that
// many seconds untouched. Symbolic links are removed, never followed. Returns
// the number of entries removed.
unsigned hlvFolderRemoveIfOlder(const char* folder, int recursive, int removeFolder,
                                unsigned minimumAgeSeconds);

// Copies the source folder's tree into the target folder (made when missing):
// every file and sub-folder, empty ones too, with modification times and
// permissions; existing files are overwritten; symbolic links are copied as
// links. Each file gets 3 attempts. The second argument is ignored.
//   mirror 1: 1 when everything was copied, 0 on any failure.
//   mirror 0: the number of files copied, -1 on any failure.
// A null path, a source that is not a folder or a target inside the source is
// a failure.
int hlvFolderCopy(const char* source, const char* unused, const char* target, int mirror);
