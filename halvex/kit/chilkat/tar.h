// Tar archives, plain or compressed.
#pragma once

// Extracts the tar archive into the destination folder (created with its
// parents when missing). The compression follows the archive name: ".tar.gz"
// or ".tgz" gzip, ".tar.bz2" bzip2, ".tar.Z" compress, anything else plain.
//
// The archive is first unpacked into a fresh private folder inside the
// destination and moved into place only when every member was accepted, so a
// refused or damaged archive adds nothing to the destination. Members with an
// absolute path or a ".." component, hard links to such names, members written
// through a link, and members other than files, folders and links (devices,
// FIFOs) are refused; so is the archive when any of its symbolic links, once
// unpacked, leads outside the folder (also through other links of the
// archive). Set-id bits are dropped.
//
// Non-zero on success; 0 when the archive is missing, the folder cannot be
// made, a member is refused or the archive is damaged.
int hlvChilkatExtract(const char* archivePath, const char* destinationFolder);
