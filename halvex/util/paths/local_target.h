// Where a transfer writes a file: a name below a folder, reached only through
// the confined calls of halvex/files/confined.h.
#pragma once

#include <string>

#include "halvex/files/confined.h"

class hlvLocalTargetW {
 public:
  // A whole local path the caller chose: the folder above it and its last
  // component ("/" and "\" both separate).
  hlvLocalTargetW(const std::u16string& path);  // NOLINT(google-explicit-constructor)
  hlvLocalTargetW(const char16_t* path);        // NOLINT(google-explicit-constructor)
  // A name from a server, an archive or a record, below the caller's folder;
  // a refused name is logged with its reason.
  hlvLocalTargetW(const std::u16string& folder, const std::u16string& name);

  // False when a text is not UTF-16, the folder is empty, or the name is
  // refused (see hlvConfinedCheckName).
  bool valid() const { return !path_.empty(); }
  // UTF-8 texts for the confined calls: the folder in local form, the name
  // as given.
  const std::string& folder() const { return folder_; }
  const std::string& name() const { return name_; }
  // The local path the file gets, for reports and checks; "" when not valid.
  const std::u16string& path() const { return path_; }

  // The folder opened as a confined root, made with its parents when
  // missing; null (logged) on failure.
  hlvConfinedRootPtr openFolder() const;

 private:
  void set(const std::u16string& folder, const std::u16string& name);

  std::string folder_;
  std::string name_;
  std::u16string path_;
};
