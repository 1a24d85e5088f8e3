// Folder listings: one scanner feeds both the tree and the walk.
#include "halvex/files/file_list.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/files/folder_reader.h"
#include "halvex/files/local_path.h"
#include "halvex/files/stat_pool.h"

namespace {

// The memory of one tree: nodes are carved from large blocks and all freed
// together, which keeps a listing of many entries from being an allocation per
// entry.
class NodeArena {
 public:
  NodeArena() = default;
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;
  ~NodeArena() {
    for (char* block : blocks_) hlvFree(block);
  }

  // Hands out the next free bytes of the current block, or null when memory runs out. Single
  // pieces can't be given back; they live until the arena is destroyed.
  void* alloc(size_t bytes) {
    // Rounds up to the strictest basic alignment, so the next piece starts aligned for a node.
    // With an alignment of 16, 100 bytes become 112.
    bytes = (bytes + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
    if (bytes > left_) {
      // A request above 1 MiB gets a block of exactly its own size. Whatever was left of the
      // previous block is not used again.
      size_t size = bytes > kBlockSize ? bytes : kBlockSize;
      char* block = static_cast<char*>(hlvMalloc(size));
      if (!block) return nullptr;
      blocks_.push_back(block);
      next_ = block;
      left_ = size;
    }
    void* at = next_;
    next_ += bytes;
    left_ -= bytes;
    return at;
  }

 private:
  static constexpr size_t kBlockSize = 1u << 20;
  std::vector<char*> blocks_;
  char* next_ = nullptr;
  size_t left_ = 0;
};

// Tree node: the public entry, its links, and its texts in the same block.
struct FileNode : HLV_FILE_LIST {
  FileNode* firstChild;
  // Lets TreeBuilder append a child without walking the siblings, which keeps children in the
  // order they were found.
  FileNode* lastChild;
  FileNode* nextSibling;
  NodeArena* arena;  // set on the root only: the owner of every node
};

// What the scanner found: texts valid for the duration of a visit.
struct ScanEntry {
  bool isFolder;
  const std::string* path;
  const std::string* relPath;
  size_t nameLength;
  uint64_t size;
  uint32_t modTime;
  unsigned depth;
};

// Finds the last dot but never looks at index 0, so ".profile" has no extension. "a.tar.gz" gives
// 5: base name "a.tar", extension "gz". npos means no dot.
size_t _extensionDot(const char* name, size_t length) {
  for (size_t i = length; i-- > 1;)
    if (name[i] == '.') return i;
  return std::string::npos;
}

// The entry's texts laid out after the node: path, relPath, baseName. name and
// extension point into the tail of path.
FileNode* _newNode(const ScanEntry& entry, NodeArena& arena) {
  size_t pathLength = entry.path->size();
  size_t relLength = entry.relPath->size();
  const char* name = entry.path->c_str() + pathLength - entry.nameLength;
  size_t dot = _extensionDot(name, entry.nameLength);
  size_t baseLength = dot == std::string::npos ? entry.nameLength : dot;
  // For path "/data/a.txt" and relPath "a.txt" the texts take 12 + 6 + 2 bytes after the node, the
  // last two for the base name "a". Each text has its own closing zero; name and extension need no
  // room because they end where path ends.
  size_t bytes = sizeof(FileNode) + pathLength + 1 + relLength + 1 + baseLength + 1;
  char* block = static_cast<char*>(arena.alloc(bytes));
  if (!block) return nullptr;
  // The parentheses zero the node first, so its links and arena start as null; nodes other than
  // the root rely on that.
  FileNode* node = new (block) FileNode();
  char* texts = block + sizeof(FileNode);
  std::memcpy(texts, entry.path->c_str(), pathLength + 1);
  char* rel = texts + pathLength + 1;
  std::memcpy(rel, entry.relPath->c_str(), relLength + 1);
  char* base = rel + relLength + 1;
  std::memcpy(base, name, baseLength);
  base[baseLength] = 0;
  node->isFolder = entry.isFolder ? HLV_FILE_KIND_FOLDER : HLV_FILE_KIND_FILE;
  node->path = texts;
  node->relPath = rel;
  node->name = texts + pathLength - entry.nameLength;
  node->baseName = base;
  // Without a dot the extension points at the closing zero of path, so it is an empty string and
  // not null.
  node->extension = dot == std::string::npos ? texts + pathLength : node->name + dot + 1;
  node->size = entry.size;
  node->modTime = entry.modTime;
  node->depth = entry.depth;
  return node;
}

// One folder's entries: names packed in one buffer, their types and stats.
struct FolderBatch {
  std::string names;
  // Positions rather than pointers, because names may move in memory while it grows.
  std::vector<size_t> offsets;
  std::vector<unsigned char> types;
  std::vector<struct stat> stats;
  // One whole byte per entry, since pool tasks may set neighbouring entries at the same time; the
  // packed bits of a vector<bool> would not allow that.
  std::vector<char> ok;
  const char* name(size_t i) const { return names.c_str() + offsets[i]; }
};

// Walks a folder depth first. Visitor: bool visit(const ScanEntry&) (false
// stops), void enter() before a folder's contents, void leave() after them.
template <class Visitor>
class Scanner {
 public:
  Scanner(Visitor& visitor, bool recursive)
      : visitor_(visitor),
        recursive_(recursive),
        maxDepth_(static_cast<unsigned>(hlvSettingInt(HLV_SETTING_FILES_LIST_MAX_DEPTH))) {}

  // Scans the folder at path; false when the walk was stopped.
  bool run(_HlvFolderReader& root, const std::string& path) {
    // _scan puts a "/" before each name, so the root folder "/" becomes empty here; otherwise its
    // entries would read "//etc".
    path_ = path == "/" ? "" : path;
    rel_.clear();
    return _scan(root, 1);
  }

 private:
  // A folder's names are read first and stat'ed together (on the pool when
  // there are many), then handed over in the order the folder gave them.
  bool _scan(_HlvFolderReader& folder, unsigned depth) {
    FolderBatch batch;
    // The reader is drained before anything else, and the names are copied with their closing zero
    // because the directory entry may not outlast the next call.
    while (const struct dirent* dirEntry = folder.next()) {
      batch.offsets.push_back(batch.names.size());
      batch.types.push_back(dirEntry->d_type);
      batch.names.append(dirEntry->d_name, std::strlen(dirEntry->d_name) + 1);
    }
    size_t count = batch.offsets.size();
    batch.stats.resize(count);
    batch.ok.assign(count, 0);
    int fd = folder.fd();
    // Each task writes only the slots of its own index, so both vectors must have their full size
    // beforehand. The results are used below, once the batch has been handled.
    pool_.forEach(count, [&](size_t i) {
      batch.ok[i] = _hlvStatEntry(fd, batch.name(i), &batch.stats[i]) ? 1 : 0;
    });
    for (size_t i = 0; i < count; ++i) {
      // An entry that can't be examined, for example because it was deleted after its name was
      // read, is left out silently.
      if (!batch.ok[i]) continue;
      const char* name = batch.name(i);
      const struct stat& info = batch.stats[i];
      size_t nameLength = std::strlen(name);
      // path_ and rel_ are shared by all levels of the recursion. Each entry is appended and then
      // cut off again at these marks, so every level finds its own folder's path in them.
      size_t pathMark = path_.size();
      size_t relMark = rel_.size();
      path_ += '/';
      path_.append(name, nameLength);
      // relPath is joined with a backslash while path uses "/": below "/data", the file
      // "/data/a/b.txt" has relPath "a\b.txt".
      if (!rel_.empty()) rel_ += '\\';
      rel_.append(name, nameLength);
      bool isFolder = S_ISDIR(info.st_mode);
      ScanEntry entry{isFolder, &path_, &rel_, nameLength,
                      isFolder ? 0 : static_cast<uint64_t>(info.st_size),
                      static_cast<uint32_t>(info.st_mtim.tv_sec), depth};
      // False ends the whole walk, not just this folder.
      bool goOn = visitor_.visit(entry);
      // Only folders known to be real are entered, so a link to a folder can be listed but can't
      // lead the walk into a loop. The extra check by name is made only where the file system
      // gives no type.
      bool realFolder = batch.types[i] == DT_DIR ||
                        (batch.types[i] == DT_UNKNOWN && _hlvIsRealFolderNamed(fd, name));
      // Direct children have depth 1. With a limit of 2, folders at depth 2 are still reported but
      // not opened.
      if (goOn && isFolder && recursive_ && depth < maxDepth_ && realFolder) {
        _HlvFolderReader child(fd, name, true);
        if (child.isOpen()) {
          visitor_.enter();
          // leave() follows even when the inner scan was stopped, so the visitor's enter and leave
          // calls stay paired.
          goOn = _scan(child, depth + 1);
          visitor_.leave();
        } else {
          // An unreadable folder costs only its own contents: goOn is still true and the walk
          // continues with the next entry.
          hlvLogWarn("folder listing: cannot open '%s': %s", path_.c_str(), std::strerror(errno));
        }
      }
      path_.resize(pathMark);
      rel_.resize(relMark);
      if (!goOn) return false;
    }
    return true;
  }

  Visitor& visitor_;
  _HlvStatPool pool_;
  bool recursive_;
  unsigned maxDepth_;
  std::string path_;
  std::string rel_;
};

// Builds the tree under a root node.
class TreeBuilder {
 public:
  // The root's arena must be set before the builder is made, because the reference is taken here.
  // The root stays at the bottom of parents_, so back() is valid throughout.
  explicit TreeBuilder(FileNode* root) : arena_(*root->arena) { parents_.push_back(root); }

  bool visit(const ScanEntry& entry) {
    FileNode* node = _newNode(entry, arena_);
    if (!node) {
      // The builder stops a scan only when memory runs out, so this flag is all hlvFileListCreate
      // needs to check afterwards.
      failed_ = true;
      return false;
    }
    FileNode* parent = parents_.back();
    if (parent->lastChild) parent->lastChild->nextSibling = node;
    else parent->firstChild = node;
    parent->lastChild = node;
    return true;
  }
  // The last child is the folder just visited, which holds only because the scanner calls enter()
  // directly after that folder's visit().
  void enter() { parents_.push_back(parents_.back()->lastChild); }
  void leave() { parents_.pop_back(); }
  bool failed() const { return failed_; }

 private:
  NodeArena& arena_;
  std::vector<FileNode*> parents_;
  bool failed_ = false;
};

// Hands each entry to the caller's callback as a transient node.
class WalkVisitor {
 public:
  WalkVisitor(HLV_FILE_WALK_CALLBACK callback, void* user) : callback_(callback), user_(user) {}

  // The node and its texts live in the scanner's buffers and in base_, which the next entry
  // overwrites. A callback that wants to keep any of them must copy them.
  bool visit(const ScanEntry& entry) {
    const char* name = entry.path->c_str() + entry.path->size() - entry.nameLength;
    size_t dot = _extensionDot(name, entry.nameLength);
    base_.assign(name, dot == std::string::npos ? entry.nameLength : dot);
    HLV_FILE_LIST node{};
    node.isFolder = entry.isFolder ? HLV_FILE_KIND_FOLDER : HLV_FILE_KIND_FILE;
    node.path = entry.path->c_str();
    node.relPath = entry.relPath->c_str();
    node.name = name;
    node.baseName = base_.c_str();
    node.extension = dot == std::string::npos ? name + entry.nameLength : name + dot + 1;
    node.size = entry.size;
    node.modTime = entry.modTime;
    node.depth = entry.depth;
    // Counted before the callback runs, so the entry at which the caller stops is included.
    ++count_;
    return callback_(&node, user_) != 0;
  }
  void enter() {}
  void leave() {}
  size_t count() const { return count_; }

 private:
  HLV_FILE_WALK_CALLBACK callback_;
  void* user_;
  std::string base_;
  size_t count_ = 0;
};

// Lists a folder before its contents and leaves out the node it starts from, so the tree's root is
// not in the array. Recursion goes as deep as the tree.
void _collect(const FileNode* node, bool foldersOnly, std::vector<HLV_FILE_LIST*>* out) {
  for (const FileNode* child = node->firstChild; child; child = child->nextSibling) {
    if (!foldersOnly || child->isFolder)
      out->push_back(const_cast<FileNode*>(child));
    _collect(child, foldersOnly, out);
  }
}

int _openError(int error) { return error == EACCES || error == EPERM ? HLV_FILE_LIST_NO_ACCESS
                                                                     : HLV_FILE_LIST_NOT_FOLDER; }

}  // namespace

HLV_FILE_LIST* hlvFileListCreate(const char* folder, int recursive, int* error) {
  if (error) *error = HLV_FILE_LIST_NOT_FOLDER;
  std::string local = _hlvLocalPath(folder);
  if (local.empty()) return nullptr;
  _HlvFolderReader root(AT_FDCWD, local.c_str(), false);
  if (!root.isOpen()) {
    // errno must be read before another call can change it.
    if (error) *error = _openError(errno);
    return nullptr;
  }
  struct stat info;
  if (::fstat(root.fd(), &info) != 0) return nullptr;
  std::string empty;
  // For "/data/music" the cut is at 5 and the name has 11 - 5 - 1 = 5 characters. For "/" the name
  // is empty.
  size_t cut = local.find_last_of('/');
  size_t nameLength = cut == std::string::npos ? local.size() : local.size() - cut - 1;
  ScanEntry rootEntry{true, &local, &empty, nameLength, 0,
                      static_cast<uint32_t>(info.st_mtim.tv_sec), 0};
  // Until the root node exists, the unique_ptr frees the arena on failure. After the release it
  // belongs to the tree.
  auto arena = std::make_unique<NodeArena>();
  FileNode* tree = _newNode(rootEntry, *arena);
  if (!tree) return nullptr;
  tree->arena = arena.release();
  TreeBuilder builder(tree);
  Scanner<TreeBuilder> scanner(builder, recursive != 0);
  scanner.run(root, local);
  if (builder.failed()) {
    hlvLogError("hlvFileListCreate: out of memory listing '%s'", local.c_str());
    hlvFileListDestroy(tree);
    return nullptr;
  }
  if (error) *error = HLV_FILE_LIST_OK;
  return tree;
}

// Expects the root. The root node itself lies in the arena, so the whole tree is gone afterwards,
// along with every pointer taken from it.
void hlvFileListDestroy(HLV_FILE_LIST* tree) {
  // Only a root owns an arena; the nodes need no destructor of their own.
  if (tree) delete static_cast<FileNode*>(tree)->arena;
}

// The array holds pointers into the tree, not copies, so it is usable only as long as the tree
// lives. It ends with a null that *count leaves out: 3 nodes take 4 slots. With nothing to list
// the result is null and the count 0.
HLV_FILE_LIST** hlvFileListToArray(HLV_FILE_LIST* tree, size_t* count, int foldersOnly) {
  if (count) *count = 0;
  if (!tree) return nullptr;
  std::vector<HLV_FILE_LIST*> nodes;
  _collect(static_cast<FileNode*>(tree), foldersOnly != 0, &nodes);
  if (nodes.empty()) return nullptr;
  auto** array = static_cast<HLV_FILE_LIST**>(hlvMalloc((nodes.size() + 1) * sizeof(HLV_FILE_LIST*)));
  if (!array) return nullptr;
  std::memcpy(array, nodes.data(), nodes.size() * sizeof(HLV_FILE_LIST*));
  array[nodes.size()] = nullptr;
  if (count) *count = nodes.size();
  return array;
}

// Frees the array of pointers alone; the nodes remain the tree's.
void hlvFileListArrayFree(HLV_FILE_LIST** array) {
  if (array) hlvFree(array);
}

// Returns how many entries the callback received. 0 may mean an empty folder, one that can't be
// opened, or a null callback.
size_t hlvFileListWalk(const char* folder, HLV_FILE_WALK_CALLBACK callback, void* user,
                       int recursive) {
  std::string local = _hlvLocalPath(folder);
  if (local.empty() || !callback) return 0;
  _HlvFolderReader root(AT_FDCWD, local.c_str(), false);
  if (!root.isOpen()) return 0;
  WalkVisitor visitor(callback, user);
  Scanner<WalkVisitor> scanner(visitor, recursive != 0);
  scanner.run(root, local);
  return visitor.count();
}
