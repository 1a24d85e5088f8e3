// Lists a folder's regular files into a file queue for the hashing and
// transfer workers.
#pragma once

#include <cstddef>
#include <string>

#include "halvex/util/sync/safe_queue.h"

// Pushes every regular file below the folder (recursively when asked) with
// its size and closes the queue when the walk ends, also when it ends on an
// error (an "Error: " line on the standard error stream). Returns the number
// of files pushed. A plain file given as the folder, or a path whose type
// cannot be read, returns 0 at once and leaves the queue open. Without
// sizes, plain files are pushed with 0 and never looked at on their own
// (links to files still are).
size_t hlvDirScanToQueue(const std::u16string& folder, hlvFileQueue& queue, bool recursive,
                         bool withSizes = true);
