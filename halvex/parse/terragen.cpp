#include "halvex/parse/terragen.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/strlist.h"
#include "halvex/files/files.h"
#include "halvex/kit/regex/regex.h"

namespace {

// An attribute line's pattern, the pattern of its value inside that match,
// and a text that every match holds: lines without it skip the regex.
struct Attribute {
  const char* key;
  const char* pattern;
  const char* value;
};

const Attribute kRenderStart = {"<render", R"(<render$)", nullptr};
const Attribute kRenderEnd = {"</render>", R"(</render>$)", nullptr};
const Attribute kStartFrame = {"start_frame = ", R"(start_frame = \"[0-9]+\")", R"(\"[0-9]+\")"};
const Attribute kEndFrame = {"end_frame = ", R"(end_frame = \"[0-9]+\")", R"(\"[0-9]+\")"};
// A comma joins the name characters, so that "Left, Right" is read (its
// pieces are listed apart, the record keeps the whole name).
const Attribute kName = {"name = ", R"(name = \"[-@.\/#&+,\w\s]*\")", R"(\"[-@.\/#&+,\w\s]*\")"};
const Attribute kMaster = {"master = ", R"(master = \"[01]\")", R"(\"[01]\")"};
const Attribute kExtraOutput = {"extra_output_images = ", R"(extra_output_images = \"[01]\")", R"(\"[01]\")"};
const Attribute kImageWidth = {"image_width = ", R"(image_width = \"[0-9]+\")", R"(\"[0-9]+\")"};
const Attribute kImageHeight = {"image_height = ", R"(image_height = \"[0-9]+\")", R"(\"[0-9]+\")"};

// The frame pattern of an output file name (".%04d.exr"), its digit count
// and its extension.
const char* const kFramePattern = R"(\.[%0-9]+d\.[a-z]+)";
const char* const kFrameDigits = R"([0-9]+)";
const char* const kFrameExtension = R"(\.[a-z]+)";

const char* const kExtraFileKey = "extra_output_image_filename =";
const char* const kOutputFileKey = "output_image_filename =";

constexpr uint32_t kProjectObjects = 6, kNodeObjects = 8;

struct ContainerFree {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
struct ListDestroy {
  void operator()(HLV_LIST* l) const { hlvContainerListDestroy(l); }
};
struct TextFree {
  void operator()(char* t) const { hlvFree(t); }
};

// A trimmed line of the file, zero-terminated.
struct Line {
  const char* text;
  size_t length;
  bool holds(const char* key) const { return memmem(text, length, key, std::strlen(key)) != nullptr; }
};

bool lineMatches(const Line& line, const Attribute& a, CStore* store) {
  return line.holds(a.key) && hlvRegexFirstMatch(line.text, a.pattern, store);
}

// The attribute's value on the line, its quotes removed; null when the line
// does not carry it.
const char* attributeValue(const Line& line, const Attribute& a, CStore* store) {
  if (!line.holds(a.key)) return nullptr;
  const char* match = hlvRegexFirstMatch(line.text, a.pattern, store);
  const char* value = match ? hlvRegexFirstMatch(match, a.value, store) : nullptr;
  return value ? store->replaceAll(value, "\"", nullptr) : nullptr;
}

// The leading decimal digits as a number (0 for none), held at the 32-bit
// maximum.
uint32_t decimal(const char* text) {
  uint64_t value = 0;
  for (; text && *text >= '0' && *text <= '9'; ++text) {
    value = value * 10 + static_cast<uint64_t>(*text - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

bool setNumber(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const Line& line, const Attribute& a, CStore* store) {
  const char* value = attributeValue(line, a, store);
  if (value) hlvContainerSet(record, oid, decimal(value));
  return value != nullptr;
}

bool isOne(const Line& line, const Attribute& a, CStore* store) { return decimal(attributeValue(line, a, store)) != 0; }

// A file-name line: the last path component of the value ("/" and "\" both
// separate; the whole value when that is empty), its frame pattern removed
// wherever it occurs. The output file's pattern also gives the digit count
// and the extension.
void readFileName(HLV_CONTAINER* node, const char* line, const char* key, HLV_CONTAINER_OID prefix, bool output,
                  CStore* store) {
  char* value = store->strdup(store->replaceAll(store->replaceAll(line, key, nullptr), "\"", nullptr));
  value = hlvStrTrim(value);
  const char* name = value;
  for (const char* at = value; *at; ++at)
    if (*at == '/' || *at == '\\') name = at + 1;
  if (!*name) name = value;
  if (const char* frame = hlvRegexFirstMatch(name, kFramePattern, store)) {
    if (output) {
      hlvContainerSet(node, HLV_TGD_NODE_DIGITS, decimal(hlvRegexFirstMatch(frame, kFrameDigits, store)));
      if (const char* extension = hlvRegexFirstMatch(frame, kFrameExtension, store))
        hlvContainerSet(node, HLV_TGD_NODE_EXTENSION, extension + 1);
    }
    name = store->replaceAll(name, frame, nullptr);
  }
  hlvContainerSet(node, prefix, name);
}

// The text between begin and end without white space at either end,
// zero-terminated in place.
Line trimmed(char* begin, char* end) {
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  *end = '\0';
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  return {begin, static_cast<size_t>(end - begin)};
}

HLV_CONTAINER* createNode(const char* name) {
  HLV_CONTAINER* node = hlvContainerCreate(kNodeObjects);
  if (!node) return nullptr;
  for (HLV_CONTAINER_OID oid : {HLV_TGD_NODE_NAME, HLV_TGD_NODE_FLAGS, HLV_TGD_NODE_WIDTH, HLV_TGD_NODE_HEIGHT,
                                HLV_TGD_NODE_OUTPUT_PREFIX, HLV_TGD_NODE_EXTRA_PREFIX, HLV_TGD_NODE_EXTENSION,
                                HLV_TGD_NODE_DIGITS})
    hlvContainerDeclare(node, oid);
  hlvContainerSet(node, HLV_TGD_NODE_NAME, name);
  return node;
}

HLV_CONTAINER* createProject() {
  HLV_CONTAINER* project = hlvContainerCreate(kProjectObjects);
  if (!project) return nullptr;
  for (HLV_CONTAINER_OID oid : {HLV_TGD_PROJECT_PATH, HLV_TGD_PROJECT_MASTER, HLV_TGD_PROJECT_START_FRAME,
                                HLV_TGD_PROJECT_END_FRAME, HLV_TGD_PROJECT_NODE_NAMES, HLV_TGD_PROJECT_NODES})
    hlvContainerDeclare(project, oid);
  return project;
}

// The walk over the lines of one file.
class ProjectReader {
 public:
  ProjectReader(HLV_LIST* nodes) : nodes_(nodes) {}

  void line(const Line& text) {
    const bool opens = lineMatches(text, kRenderStart, &store_);
    if (opens) inside_ = true;
    if (opens || previous_)
      nodeLine(text);
    else
      frameLine(text);
    if (lineMatches(text, kRenderEnd, &store_)) {
      inside_ = previous_ = false;
      node_ = nullptr;
    } else {
      previous_ = inside_;
    }
  }

  void finish(HLV_CONTAINER* project, const char* path) {
    hlvContainerSet(project, HLV_TGD_PROJECT_PATH, path);
    if (!master_.empty()) hlvContainerSet(project, HLV_TGD_PROJECT_MASTER, master_.c_str());
    hlvContainerSet(project, HLV_TGD_PROJECT_START_FRAME, start_);
    hlvContainerSet(project, HLV_TGD_PROJECT_END_FRAME, end_);
    if (const char* joined = names_.join(&store_)) hlvContainerSet(project, HLV_TGD_PROJECT_NODE_NAMES, joined);
    if (hlvListCount(nodes_) > 0) hlvContainerBinaryTableSet(project, HLV_TGD_PROJECT_NODES, nodes_);
  }

 private:
  void frameLine(const Line& text) {
    if (const char* value = attributeValue(text, kStartFrame, &store_)) start_ = decimal(value);
    if (const char* value = attributeValue(text, kEndFrame, &store_)) end_ = decimal(value);
  }

  void nodeLine(const Line& text) {
    if (!node_ && !startNode(text)) return;
    const struct {
      const Attribute& flag;
      uint32_t bit;
    } flags[] = {{kMaster, HLV_TGD_NODE_MASTER}, {kExtraOutput, HLV_TGD_NODE_EXTRA_OUTPUT}};
    for (const auto& f : flags) {
      if (!isOne(text, f.flag, &store_)) continue;
      hlvContainerFlagSet2(node_, HLV_TGD_NODE_FLAGS, f.bit);
      master_ = hlvContainerGetText(node_, HLV_TGD_NODE_NAME);
    }
    setNumber(node_, HLV_TGD_NODE_WIDTH, text, kImageWidth, &store_);
    setNumber(node_, HLV_TGD_NODE_HEIGHT, text, kImageHeight, &store_);
    // The extra file's key holds the output file's: test it first.
    if (text.holds(kExtraFileKey))
      readFileName(node_, text.text, kExtraFileKey, HLV_TGD_NODE_EXTRA_PREFIX, false, &store_);
    else if (text.holds(kOutputFileKey))
      readFileName(node_, text.text, kOutputFileKey, HLV_TGD_NODE_OUTPUT_PREFIX, true, &store_);
  }

  bool startNode(const Line& text) {
    const char* name = attributeValue(text, kName, &store_);
    if (!name) return false;
    HLV_CONTAINER* node = createNode(name);
    if (!node) return false;
    names_.add(name);
    hlvListAdd(nodes_, node);
    node_ = node;
    return true;
  }

  HLV_LIST* nodes_;
  CStore store_;
  CStrList names_;
  HLV_CONTAINER* node_ = nullptr;
  std::string master_;
  bool inside_ = false, previous_ = false;
  uint32_t start_ = 0, end_ = 0;
};

}  // namespace

HLV_CONTAINER* hlvParseTerragenProject(const char* path) {
  std::unique_ptr<char, TextFree> text(hlvFileReadText(path));
  if (!text || !*text) return nullptr;
  std::unique_ptr<HLV_CONTAINER, ContainerFree> project(createProject());
  if (!project) return nullptr;
  std::unique_ptr<HLV_LIST, ListDestroy> nodes(hlvContainerListCreate());
  if (!nodes) return project.release();
  ProjectReader reader(nodes.get());
  // Lines end at carriage returns and line feeds; a run of them is one end.
  for (char* at = text.get(); *at;) {
    char* end = at + std::strcspn(at, "\r\n");
    const bool last = !*end;
    if (end != at) reader.line(trimmed(at, end));
    if (last) break;
    at = end + 1 + std::strspn(end + 1, "\r\n");
  }
  reader.finish(project.get(), path);
  return project.release();
}
