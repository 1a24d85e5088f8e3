// Path helpers of the transfer code. "W" functions take wide (UTF-16) paths;
// local paths use "/", and the Windows forms ("\", drive letters) appear only
// where a path travels to the service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Creates the folder above the file with all missing parents; true when it
// exists afterwards. Failures print "Error creating directories: " and the
// error to the standard error stream.
bool hlvCreateDirectoriesW(const std::u16string& filePath);
// Size of a regular file; -1 for anything else.
int64_t hlvFileSizeW(const std::u16string& path);
bool hlvIsDirectoryW(const std::u16string& path);
bool hlvPathExistsW(const std::u16string& path);

// The part after the last "/" or "\".
std::string hlvPathFileName(const std::string& path);
std::u16string hlvPathFileNameW(const std::u16string& path);
// The file name without its last extension.
std::string hlvPathStem(const std::string& path);
// The folder above the path, trailing separators removed.
std::u16string hlvPathParentW(const std::u16string& path);

// "\" -> "/", "C:" -> "/C", and a leading "/".
std::string hlvPathToPosix(const std::string& path);
// "/" -> "\".
std::string hlvPathToWindows(const std::string& path);
// Without double quotes, quoted again when it holds a blank, "/" -> "\".
std::u16string hlvQuotedPathW(const std::u16string& path);
// Without any single or double quote.
std::u16string hlvUnquoteW(const std::u16string& path);

// The path below the base folder ("sub/file.ext"); empty when the path is
// the base itself or on another root (which also prints "Error: Paths have
// different roots. ...").
std::u16string hlvRelativePath(const std::u16string& path, const std::u16string& base);
// The path relative to the base (both unquoted and made absolute; "." for the
// base itself); empty when it does not lie below the base or on failure.
std::u16string hlvRelativePathW(const std::u16string& base, const std::u16string& path);

// The whole file; null when it cannot be read.
std::shared_ptr<std::vector<uint8_t>> hlvReadFileBytes(const std::u16string& path);
// Removes the file; when that fails, a detached thread tries once more after
// `seconds` (time scale applied) and prints "Failed to remove file: <path>"
// if it still fails. True when the first attempt removed it.
bool hlvRemoveFileRetry(const std::string& path, unsigned seconds);
// Creates or replaces the file with `count` random bytes; false when it
// cannot be written.
bool hlvWriteRandomFile(const std::string& path, uint64_t count);
