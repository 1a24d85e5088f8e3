// The working folder of a 3ds Max job: the first folder of a chosen name
// inside the project, as its path below the project.
// Threads: any (reads the disk only).
#pragma once

#include <string>

// Walks `project` (an absolute folder) and its sub-folders depth first, in
// the order the file system lists them, without entering or taking links,
// and stops at the first folder named `name` (letter case counts). Gives its
// path below the project with a leading "/" ("/assets/maps"), or an empty
// text when there is none. Folders it may not read are passed over.
std::string pageFindWorkingPath(const std::string& project, const std::string& name);
