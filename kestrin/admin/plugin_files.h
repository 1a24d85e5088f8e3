// Files of a plug-in package below a plug-in folder: the names come from the
// farm (a file list, a manifest, an archive's members), so every delete and
// copy goes through the confined calls below the folder the client chose.
// Any thread.
#pragma once

#include <QString>
#include <string>

struct HLV_CONFINED;

// Deletes the entry below the root: a file or a link itself, a folder with
// everything below it. True when it is gone (or was never there); a name the
// confined calls refuse is left alone (and logged there).
bool pluginRemoveBelow(HLV_CONFINED* root, const std::string& name);
// Copies the tree of `from` (the user's own staging folder) into `to`,
// merging folders and replacing files, every write below `to` confined.
// Links and other special entries of the tree are not copied. True when
// every file was copied.
bool pluginCopyTreeInto(const QString& from, const QString& to);
