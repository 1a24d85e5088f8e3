// Container lists: an HLV_LIST of HLV_CONTAINER pointers, and their streams
// and files.
//
// A container list made by hlvContainerListCreate frees its containers
// through the list's item-free function; a shallow copy has none and frees
// only its nodes.
//
// ---------------------------------------------------------------------------
// List stream (a container table inside a binary object, an array of
// containers inside a stream), BIG-ENDIAN:
//   u32 count
//   count times: u32 length, then a version-5 stream of that many bytes
//
// Container list file, the same items without a count, lengths in HOST order:
//   {u32 length, version-5 stream of that many bytes} until the end of file
// An empty file is an empty list. A record that is cut short, too long or
// not a valid stream makes the whole file bad.
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "halvex/container/container.h"

struct HLV_LIST;

// A new empty container list, or null.
HLV_LIST* hlvContainerListCreate(const char* file = __builtin_FILE(), int line = __builtin_LINE());
// Destroys the list; a container list frees every container still in it, a
// shallow copy frees none. Null is ignored.
void hlvContainerListDestroy(HLV_LIST* list, const char* file = __builtin_FILE(),
                             int line = __builtin_LINE());
// A new list without item-free function holding the same container pointers
// in the same order, taken under the source's lock; empty for a null source;
// null when no list can be made. Destroying it frees no container.
HLV_LIST* hlvContainerListShallowCopy(HLV_LIST* list, const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE());

// Appends the source's containers to the target. Modes:
enum HLV_CONTAINER_LIST_COPY_MODE {
  HLV_LIST_COPY_DUPLICATE = 0,  // duplicates (the source is unchanged)
  HLV_LIST_COPY_MOVE = 1,       // the containers move (the source is emptied)
  HLV_LIST_COPY_SHARE = 2,      // any other value: the same pointers in both
};
// The number of containers appended.
size_t hlvContainerListCopy(HLV_LIST* target, HLV_LIST* source, int mode);

// Lookup. The first container whose string object equals the text (letter
// case ignored), taken out of the list when remove is set (the caller then
// owns it); null when none matches or the list or text is null.
HLV_CONTAINER* hlvContainerListFindStr(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text,
                                       int remove);
// The same on three string objects at once (all must match).
HLV_CONTAINER* hlvContainerListFindStr3(HLV_LIST* list, HLV_CONTAINER_OID oid1, const char* text1,
                                        HLV_CONTAINER_OID oid2, const char* text2,
                                        HLV_CONTAINER_OID oid3, const char* text3);
// The first container whose integer object (types 0 to 5, 10) equals the value.
HLV_CONTAINER* hlvContainerListFindUint(HLV_LIST* list, HLV_CONTAINER_OID oid, uint64_t value,
                                        int remove);
// 1 when hlvContainerListFindStr would find a container (nothing removed).
int hlvContainerListHasStr(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text);

// Sorting in place under the list's lock (not stable). The comparison gives
// below 0, 0 or above 0.
typedef int (*HLV_CONTAINER_COMPARE)(HLV_CONTAINER* first, HLV_CONTAINER* second);
void hlvContainerListSort(HLV_LIST* list, HLV_CONTAINER_COMPARE compare);
// By a string object, ascending, letter case ignored (unset texts first).
void hlvContainerListSortStr(HLV_LIST* list, HLV_CONTAINER_OID oid);
// By an integer object, ascending unless descending is set.
void hlvContainerListSortUint(HLV_LIST* list, HLV_CONTAINER_OID oid, int descending);

// List streams (see above). Create: a new buffer freed with
// hlvContainerStreamFree, its size through length; null on failure. Decode:
// a new container list, or null when the bytes are not a valid list stream.
uint8_t* hlvContainerListStreamCreate(HLV_LIST* list, size_t* length);
HLV_LIST* hlvContainerListFromStream(const void* bytes, size_t length);

// List files (see above), under the library's file lock.
// Save: created or truncated with mode 0600, written under the list's lock;
// 1 when every record was written.
int hlvContainerListFileSave(HLV_LIST* list, const char* path);
// A new container list with the file's containers in file order; an empty
// file gives an empty list; null for a missing file or when any record is bad.
HLV_LIST* hlvContainerListCreateFromFile(const char* path);
// The same, and every container brought to the layout the builder makes
// (hlvContainerUpdateConInPlace: objects missing from the stored record
// start unset). *updated (when given) is set to 1 when any record's layout
// differed from the builder's, so the caller may save the file again.
HLV_LIST* hlvContainerListCreateFromFileUpdate(const char* path, HLV_CONTAINER_BUILDER builder,
                                               int* updated = nullptr);

// ---------------------------------------------------------------------------
// CHlvContainerList: an owning vector of containers, for handing a batch of
// containers through a queued signal. The holder frees every container it
// still holds when destroyed.
class CHlvContainerList {
 public:
  CHlvContainerList() = default;
  // With take clear: a duplicate of every container of the list (the list is
  // left as it was). With take set: the containers move out of the list
  // (which is left empty). A null list gives an empty holder.
  explicit CHlvContainerList(HLV_LIST* list, bool take = false);
  ~CHlvContainerList();
  CHlvContainerList(const CHlvContainerList&) = delete;
  CHlvContainerList& operator=(const CHlvContainerList&) = delete;

  size_t size() const { return containers_.size(); }
  bool empty() const { return containers_.empty(); }
  HLV_CONTAINER* at(size_t index) const { return containers_.at(index); }
  HLV_CONTAINER* operator[](size_t index) const { return containers_[index]; }
  std::vector<HLV_CONTAINER*>::const_iterator begin() const { return containers_.begin(); }
  std::vector<HLV_CONTAINER*>::const_iterator end() const { return containers_.end(); }

  // Takes ownership of the container (null is ignored).
  void add(HLV_CONTAINER* container);
  // Gives up ownership of the container at index and returns it (null when
  // out of range); the slot is removed.
  HLV_CONTAINER* release(size_t index);
  // Frees every container.
  void clear();

 private:
  std::vector<HLV_CONTAINER*> containers_;
};

// A container list held by a scope: hlvContainerListDestroy when it ends.
struct hlvContainerListDeleter {
  void operator()(HLV_LIST* list) const { hlvContainerListDestroy(list); }
};
using hlvContainerListPtr = std::unique_ptr<HLV_LIST, hlvContainerListDeleter>;
