// The sync list of a project sync profile: one file per line, "#" lines and
// empty lines skipped. A line is either a file inside the project folder or
// "file, server reference folder" for a file from anywhere; lines with any
// other number of comma-separated parts are ignored.
#pragma once

#include <string>
#include <vector>

struct asioSyncListLine {
  std::u16string localPath;
  std::u16string serverRef;  // empty for a one-part line
};

// Invalid UTF-8 lines are skipped.
std::vector<asioSyncListLine> asioParseSyncList(const std::string& text);
