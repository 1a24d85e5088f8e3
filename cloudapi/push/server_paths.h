// Local paths that the server names in the work it pushes (the target of a
// slice or archive download, the files of an upload): taken only below the
// folders of the account they are for. Those are the download roots of the
// setting asio_control.download_roots, the designated download folder, and
// the output, video and project folders of the jobs this client submitted
// for the account, as it recorded them (submitted_jobs.h): what a farm's job
// record names is never a root. The CID and KXD name the account (either may
// be empty: then it is not compared).
//
// A refusal writes one ERROR line on the cloud API log (KXD_API) naming what
// asked, the path and why; nothing is made or read then. Any thread.
#pragma once

#include <string>
#include <vector>

std::vector<std::string> zqvCloudAccountRoots(const std::string& cid, const std::string& kxd);

// The folder made below a root (see below_roots.h), or "" when refused.
std::string zqvCloudServerFolder(const std::string& cid, const std::string& kxd, const std::string& path,
                                 const char* what);
// True for an existing regular file below a root.
bool zqvCloudServerFileAllowed(const std::string& cid, const std::string& kxd, const std::string& path,
                               const char* what);
// The sync-list text without the lines whose local path (a file, or a
// folder standing for its tree) is not below a root; comments and empty
// lines stay as they are.
std::string zqvCloudServerSyncList(const std::string& cid, const std::string& kxd, const std::string& listText,
                                   const char* what);
// The local folder of a download whose target a farm's answer names: an
// absolute target as it stands, a relative one below the output folder this
// client recorded for the job of the QID (never the working folder); made
// below a root, or "" when refused.
std::string zqvCloudServerTarget(const std::string& cid, const std::string& kxd, const std::string& qid,
                                 const std::string& target, const char* what);
