#include "halvex/util/paths/local_target.h"

#include "halvex/core/log.h"
#include "halvex/core/utf.h"

hlvLocalTargetW::hlvLocalTargetW(const std::u16string& path) {
  size_t cut = path.find_last_of(u"/\\");
  if (cut == std::u16string::npos)
    set(u".", path);
  else
    set(cut == 0 ? u"/" : path.substr(0, cut), path.substr(cut + 1));
}

hlvLocalTargetW::hlvLocalTargetW(const char16_t* path)
    : hlvLocalTargetW(path ? std::u16string(path) : std::u16string()) {}

hlvLocalTargetW::hlvLocalTargetW(const std::u16string& folder, const std::u16string& name) {
  set(folder, name);
  if (valid()) return;
  const char* why = "not UTF-16";
  if (folder.empty())
    why = "no folder";
  else if (!folder_.empty() && (name.empty() || !name_.empty()))
    hlvConfinedCheckName(name_, &why);
  hlvLogError("local target: name '%s' below '%s' refused: %s", name_.c_str(), folder_.c_str(),
              why ? why : "not UTF-16");
}

void hlvLocalTargetW::set(const std::u16string& folder, const std::u16string& name) {
  if (!hlvUtf16ToUtf8(folder.data(), folder.size(), &folder_) ||
      !hlvUtf16ToUtf8(name.data(), name.size(), &name_))
    return;
  std::string path = hlvConfinedJoin(folder_, name_);
  if (!path.empty()) hlvUtf8ToUtf16(path.data(), path.size(), &path_);
}

hlvConfinedRootPtr hlvLocalTargetW::openFolder() const {
  HLV_CONFINED* root = nullptr;
  if (valid()) hlvConfinedOpenRoot(folder_.c_str(), 1, &root);
  return hlvConfinedRootPtr(root);
}
