// HLV_CONTAINER: the typed record of the system. Every request, answer, job,
// transfer and table row is one.
//
// A container has a fixed number of object slots (at most 0xFFFE). An object
// is addressed by its object id (HLV_CONTAINER_OID): the value type in the
// high 16 bits, the slot index in the low 16 bits. An object must be declared
// before it takes a value; a declared object is either set (it holds a value,
// possibly an empty text) or unset. A container is either a named layout (a
// layout name, objects with names and declaration flags) or anonymous.
// Names and declaration flags live in memory only: the stream carries
// neither, so a container read back from a stream is anonymous and its
// objects are known by id only.
//
// Every call is safe on a null or foreign handle (it fails, or does nothing).
// Every call takes the container's own mutex, so one container may be read
// and written from several threads; a pointer into a container (a text, the
// bytes of a binary object) stays valid only while that object is unchanged
// and the container lives.
//
// Functions that take the caller's source file and line default them to the
// call site, so `hlvContainerInternalGetStr(c, oid)` records where it was
// called from.
//
// ---------------------------------------------------------------------------
// The version-5 stream (one container as bytes; network and files):
//
//   header, three u32 words in HOST byte order:
//     version      5
//     slot count   the container's slot count (at most 0xFFFE)
//     total length bytes of the whole stream, header and end marker included
//   records, in slot order, one per declared object, BIG-ENDIAN:
//     u32 object id
//     u32 value length   0xFFFFFFFF for a declared but unset object (no bytes
//                        follow; it comes back declared and unset)
//     value bytes:
//       types 0, 1 (32-bit), 2, 3 (16-bit), 4, 5 (8-bit): the integer at its
//                  width, big-endian
//       type 6     the bytes as they are (a nested container is its own
//                  version-5 stream; a container table is a list stream, see
//                  container_list.h)
//       type 7     UTF-8 text without terminator (length 0 = empty text)
//       type 8     IEEE-754 binary64, big-endian
//       type 9     8 zero bytes (a local pointer means nothing elsewhere; it
//                  comes back set to null)
//       type 10    u64, big-endian
//       type 11    a list stream: u32 count, then {u32 length, stream} items
//   end marker: u32 0xFFFFFFFF in place of an object id
//
// The decoder takes bytes from the network and from files and refuses, with
// one log line and without reading past the buffer: a version other than 5,
// a slot count above 0xFFFE, a total length that is shorter than 16, longer
// than the buffer or above the stream limit (setting container.stream_limit),
// an object whose type is above 11 or whose slot is outside the slot count, a
// value length past the end, a numeric value of the wrong width, arrays of
// containers nested deeper than container.nesting_limit or holding more
// items than their bytes can carry, and a missing end marker. An object id
// that comes twice keeps the last value (logged).
// ---------------------------------------------------------------------------
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class CStore;
struct HLV_LIST;
struct HLV_HASH;
struct HLV_CONTAINER;

typedef uint32_t HLV_CONTAINER_OID;

// Value types, the high 16 bits of an object id.
enum HLV_CONTAINER_TYPE : uint32_t {
  HLV_TYPE_INT32 = 0,
  HLV_TYPE_UINT32 = 1,
  HLV_TYPE_INT16 = 2,
  HLV_TYPE_UINT16 = 3,
  HLV_TYPE_INT8 = 4,
  HLV_TYPE_UINT8 = 5,
  HLV_TYPE_BINARY = 6,
  HLV_TYPE_STRING = 7,
  HLV_TYPE_DOUBLE = 8,
  HLV_TYPE_POINTER = 9,  // local only: written as 0
  HLV_TYPE_UINT64 = 10,
  HLV_TYPE_ARRAY = 11,   // an array of containers
};
constexpr uint32_t HLV_TYPE_LAST = 11;
constexpr uint32_t HLV_CONTAINER_MAX_SLOTS = 0xFFFE;

// Object id from type and slot index: HLV_OID(HLV_TYPE_STRING, 5) == 0x70005.
constexpr HLV_CONTAINER_OID HLV_OID(uint32_t type, uint32_t index) {
  return (type << 16) | (index & 0xFFFF);
}
inline uint32_t hlvContainerOidType(HLV_CONTAINER_OID oid) { return oid >> 16; }
inline uint32_t hlvContainerOidIndex(HLV_CONTAINER_OID oid) { return oid & 0xFFFF; }

// A function that makes a new, empty container of one layout
// (tarvelonContainerCloudJob ...); the caller owns and frees the result.
typedef HLV_CONTAINER* (*HLV_CONTAINER_BUILDER)();

// ---------------------------------------------------------------------------
// Creation, layouts and release

// A new anonymous container with count slots (1 to 0xFFFE), or null.
HLV_CONTAINER* hlvContainerCreate(uint32_t count, const char* file = __builtin_FILE(),
                                  int line = __builtin_LINE());
// A new named container (layout name copied), or null when the name is null
// or the count is out of range.
HLV_CONTAINER* hlvContainerCreateName(const char* layoutName, uint32_t count,
                                      const char* file = __builtin_FILE(),
                                      int line = __builtin_LINE());

// Declares the object in the slot of the id's low 16 bits with the id's
// type, without name and flags. Non-zero on success; 0 for a type above 11 or
// a slot outside the container. Declaring a slot again with the same id keeps
// its value; with another id the slot starts over, unset.
int hlvContainerDeclare(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
// The same with an object name (copied) and a declaration flags word, which
// is stored unchanged.
int hlvContainerDeclareName(HLV_CONTAINER* container, const char* name, uint32_t flags,
                            HLV_CONTAINER_OID oid);

// Layout tables. A layout is data:
//
//   static const HLV_CONTAINER_FIELD kJobFields[] = {
//     {HLV_OID(HLV_TYPE_STRING, 0), "QID", 16},
//     {HLV_OID(HLV_TYPE_UINT32, 1), "Flags", 0},
//   };
//   static const HLV_CONTAINER_LAYOUT kJob = {"CLOUD_JOB", 244, kJobFields,
//                                             std::size(kJobFields)};
//   HLV_CONTAINER* tarvelonContainerCloudJob() { return hlvContainerCreateLayout(&kJob); }
//
// The names of a table are not copied: the table must live as long as the
// program (a static table, as above).
struct HLV_CONTAINER_FIELD {
  HLV_CONTAINER_OID oid;  // type and slot
  const char* name;       // null for an unnamed object
  uint32_t flags;         // declaration flags, stored unchanged
};
struct HLV_CONTAINER_LAYOUT {
  const char* name;  // layout name; null for an anonymous layout
  uint32_t slotCount;  // 0: one past the highest slot of the fields
  const HLV_CONTAINER_FIELD* fields;
  size_t fieldCount;
};
// A new container of the layout with every field declared, or null (logged)
// when the layout is malformed (a type above 11, a slot outside the count).
HLV_CONTAINER* hlvContainerCreateLayout(const HLV_CONTAINER_LAYOUT* layout,
                                        const char* file = __builtin_FILE(),
                                        int line = __builtin_LINE());
// Declares every field of a table in an existing container; the number of
// fields declared (stops at the first one refused).
size_t hlvContainerDeclareFields(HLV_CONTAINER* container, const HLV_CONTAINER_FIELD* fields,
                                 size_t count);

// A new, independent copy with the same layout, names, flags and values;
// null for an invalid container or on failure.
HLV_CONTAINER* _hlvContainerDup(HLV_CONTAINER* container, const char* file = __builtin_FILE(),
                                int line = __builtin_LINE());

// Releases a container: it is handed to the background release thread
// "CONTAINER_OFFLOAD_FREE" (started on first use), or released at once when
// more than container.free_queue_limit (99999) releases are already waiting.
// 1; 0 for a null or foreign handle. The caller must not touch it afterwards.
int hlvContainerFree(HLV_CONTAINER* container, const char* file = __builtin_FILE(),
                     int line = __builtin_LINE());
// Releases each container as hlvContainerFree does, handing them to the
// release thread together (one wake-up for the lot). Null and refused
// entries are skipped (logged); the number released.
size_t hlvContainerFreeAll(HLV_CONTAINER* const* containers, size_t count,
                           const char* file = __builtin_FILE(), int line = __builtin_LINE());

// The container under shared ownership (released through hlvContainerFree
// when the last owner lets go); empty for null.
std::shared_ptr<HLV_CONTAINER> hlvContainerMakeShared(HLV_CONTAINER* container);
// The container under one owner, released through hlvContainerFree.
struct hlvContainerCloser {
  void operator()(HLV_CONTAINER* container) const { hlvContainerFree(container); }
};
using hlvContainerPtr = std::unique_ptr<HLV_CONTAINER, hlvContainerCloser>;

// Turns the container tracker on or off. While on, every live container is
// known with the file and line that made it, and releasing a container that
// is not live (a double release, a foreign pointer) is refused with a
// "MEMORY_WATCH: Error: " line naming the caller instead of corrupting memory.
void hlvContainerDebugEnable(int enable);

// ---------------------------------------------------------------------------
// Values

// Stores a value in the declared object of that id (the id must match the
// declaration, type included). Returns 1 when stored, 0 for an invalid
// container, an undeclared id or a value that does not fit the type.
//   integers (types 0 to 5, 10): the number cut to the object's width; a
//     double object takes the number as a double
//   strings (type 7): a copy of the zero-terminated UTF-8 text; "" is an
//     empty text, a null pointer clears the object
//   local pointers (type 9): the pointer itself
//   arrays (type 11): an HLV_LIST of containers, of which the object keeps
//     duplicates (the list stays the caller's); null clears
// An object whose value changes is marked modified.
int _hlvContainerSetNumber(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint64_t value);
int _hlvContainerSetPointer(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* value);
inline int hlvContainerSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* text) {
  return _hlvContainerSetPointer(container, oid, text);
}
inline int hlvContainerSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* pointer) {
  return _hlvContainerSetPointer(container, oid, pointer);
}
inline int hlvContainerSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, std::nullptr_t) {
  return _hlvContainerSetPointer(container, oid, nullptr);
}
template <typename T>
  requires(std::is_integral_v<T> || std::is_enum_v<T>)
inline int hlvContainerSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, T value) {
  // Signed values are sign-extended so that a 64-bit object of -1 is all ones.
  if constexpr (std::is_enum_v<T>)
    return _hlvContainerSetNumber(container, oid,
                                  static_cast<uint64_t>(static_cast<std::underlying_type_t<T>>(value)));
  else
    return _hlvContainerSetNumber(container, oid, static_cast<uint64_t>(value));
}
// Double (type 8) and unsigned 64-bit (type 10) objects; 1 when stored.
int hlvContainerSetDouble(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, double value);
int hlvContainerSetUint64(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint64_t value);

// The object's value, or a pointer to its owned text, bytes or array
// (HLV_LIST of containers, read only); 0 when absent or unset. Signed
// integers come back sign-extended; a double as its IEEE-754 bit pattern.
uintptr_t hlvContainerGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                          const char* file = __builtin_FILE(), int line = __builtin_LINE());
// The text of a string object (type 7), owned by the container; null when
// unset or undeclared. An id of another type logs
// "Object type mismatch in hlvContainerInternalGetStr()!! Source:%s Lineno:%zu\n".
const char* hlvContainerInternalGetStr(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                                       const char* file = __builtin_FILE(),
                                       int line = __builtin_LINE());
// A copy of the text of a string object, taken under the container's lock:
// the form for a text that another thread may replace meanwhile. "" when
// unset, undeclared or not a string object.
std::string hlvContainerGetText(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
// The value of an integer object (types 0 to 5) as a 32-bit word (a signed
// value as its two's-complement pattern); 0 when unset or undeclared. An id
// of type 6 or above logs
// "Object type mismatch in hlvContainerInternalGetUint()!! Source:%s Lineno:%zu\n".
uint32_t hlvContainerInternalGetUint(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                                     const char* file = __builtin_FILE(),
                                     int line = __builtin_LINE());
// Unsigned 64-bit (type 10) / double (type 8) values; 0 / 0.0 when unset,
// undeclared or of another type.
uint64_t hlvContainerGetUint64(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                               const char* file = __builtin_FILE(), int line = __builtin_LINE());
double hlvContainerGetDouble(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);

// 1 when the declared object of that id holds a value.
int hlvContainerIsSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
// Clears one object (its text or bytes released; it reads as unset). 1 when
// done, 0 for an undeclared id.
int hlvContainerClear(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
// Adds / subtracts one to / from an integer object (types 0 to 5, 10),
// wrapping at its width; an unset object counts as 0. 1 when done.
int hlvContainerInc(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                    const char* file = __builtin_FILE(), int line = __builtin_LINE());
int hlvContainerDec(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                    const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Flag words: unsigned 32-bit objects (type 1). Set ORs the bits in, Clear
// takes them out, SetBool does one or the other; the object is marked
// modified when its value changed. An id of another type or outside the
// container changes nothing (so an id of one layout given to another is
// harmless). 1 when the object is a flag word, else 0.
int hlvContainerFlagSet2(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits);
int hlvContainerFlagClear2(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits);
int hlvContainerFlagSetBool(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits,
                            int flag);
// 1 when the object is a declared flag word whose value shares a bit with
// the mask, else 0.
int hlvContainerIsFlagSet2(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t mask);

// Copies the source's values into the destination slot by slot where both
// declare the same id (a text equal but for letter case stays unchanged; an
// unset source object unsets the destination's). Both containers are locked
// for the copy. Returns 1 when the two compare equal afterwards (same ids,
// same values); 0 without copying when either is invalid or both are one.
int hlvContainerCopy(HLV_CONTAINER* destination, HLV_CONTAINER* source);

// Total size of the values: 2 for 16-bit, 1 for 8-bit, the length for binary
// and string, 8 for double and 64-bit, 0 for local pointers and arrays, else 4.
size_t hlvContainerSize(HLV_CONTAINER* container);

// ---------------------------------------------------------------------------
// Binary objects (type 6)

// The bytes held by the container (not a copy) and their length; null (and
// 0) when absent, unset, empty or of another type.
const void* hlvContainerBinaryGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                                  size_t* length = nullptr);
// Stores a copy of the bytes; null bytes or length 0 clears the object.
// 1, or 0 for a bad container or id.
int hlvContainerBinarySet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* bytes,
                          size_t length);
// Nested containers: Set stores the nested container's version-5 stream (the
// nested container stays the caller's); Get returns a new container decoded
// from it (anonymous; the caller frees it), null when the object is unset,
// empty or holds no valid stream.
int hlvContainerBinarySetCon(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                             HLV_CONTAINER* nested);
HLV_CONTAINER* hlvContainerBinaryGetCon(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
// Wide text: Set stores the UTF-16 text as UTF-8 plus one terminating zero
// byte (0 and nothing stored for a null or invalid text); Get returns the
// object's UTF-8 text as UTF-16 owned by the store, null when unset or empty.
int hlvContainerBinarySetWide(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                              const char16_t* text);
const char16_t* hlvContainerBinaryGetWide(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                                          CStore* store);
// Container tables: Set stores a container list as a list stream (an empty or
// null list clears the object; the list stays the caller's); Get returns a
// new container list decoded from it (the caller destroys it with
// hlvContainerListDestroy), null when the object is unset, empty or not
// binary; a stream that yields no container is logged and gives an empty list.
int hlvContainerBinaryTableSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, HLV_LIST* list);
HLV_LIST* hlvContainerBinaryTableGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
// A container table read in place, without making its containers, for
// large tables that are only searched: each item's stream (which
// hlvContainerFromStreamBuf turns into a container) and the texts of up to
// HLV_TABLE_ITEM_TEXTS string objects, in the order asked (empty when unset
// or absent, cut at a zero byte, the last of a repeated object winning, as
// in a decoded item). Every item is checked as hlvContainerBinaryTableGet
// checks it; a table that would not decode, or an object that is not
// binary, gives false and no items; an unset or empty object true and none. Everything points into the container's bytes:
// valid while the container lives and the object is unchanged.
constexpr size_t HLV_TABLE_ITEM_TEXTS = 4;
struct HLV_TABLE_ITEM {
  const void* stream;
  size_t length;
  std::string_view text[HLV_TABLE_ITEM_TEXTS];
};
bool hlvContainerBinaryTableView(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const HLV_CONTAINER_OID* texts,
                                 size_t textCount, std::vector<HLV_TABLE_ITEM>* items);
// Files: GetToFile writes the bytes as the whole file (0 and no file when the
// object is unset or empty); SetFromFile reads the whole file into the
// object (0 and the object unchanged when the file cannot be read).
int hlvContainerBinaryGetToFile(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* path);
int hlvContainerBinarySetFromFile(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                                  const char* path);
// Compressed binary objects, held as a u32 big-endian original length and a
// zlib stream (so they survive a stream round trip). Get returns a new,
// zero-terminated copy of the original bytes freed with hlvFree, null when
// absent, not compressed data, or larger than the stream limit.
int hlvContainerCompressSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* data,
                            size_t length);
void* hlvContainerCompressGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                              size_t* length = nullptr);

// ---------------------------------------------------------------------------
// Streams and files

// The container's version-5 stream in a new buffer (freed with
// hlvContainerStreamFree), its size through length; null on failure.
uint8_t* hlvContainerStreamCreate(HLV_CONTAINER* container, size_t* length,
                                  const char* file = __builtin_FILE(), int line = __builtin_LINE());
void hlvContainerStreamFree(void* stream);
// The same stream under shared ownership.
std::shared_ptr<uint8_t[]> hlvContainerStreamShared(HLV_CONTAINER* container, size_t* length);
// A new anonymous container decoded from a version-5 stream of at most length
// bytes; null (logged) when the bytes are not a valid stream.
HLV_CONTAINER* hlvContainerFromStreamBuf(const void* buffer, size_t length);
// The same, the new container carrying the given layout name (null: anonymous).
HLV_CONTAINER* hlvContainerExtractStream(const void* bytes, size_t length, const char* name,
                                         const char* file = __builtin_FILE(),
                                         int line = __builtin_LINE());

// One container per file, as one version-5 stream, under the library's file
// lock. Load: null when the path is null, the file is missing, empty or not a
// valid stream. Save: created or truncated with mode 0600; 1 when the whole
// stream was written, 0 otherwise (a missing folder gives 0).
HLV_CONTAINER* hlvContainerFileLoad(const char* path);
int hlvContainerFileSave(HLV_CONTAINER* container, const char* path);

// ---------------------------------------------------------------------------
// Layouts

// The name that the layout gives the object id ("LastAccessTime" for 0x10005
// of UDM_SYNC_CLIENT_FILE); null when the layout has no such named object.
// The text stays valid for the life of the process.
const char* hlvContainerLayoutOidName(HLV_CONTAINER_OID oid, HLV_CONTAINER_BUILDER builder);
// Brings the container to the layout the builder makes (its name, slot
// count, names and flags), keeping the values of objects with the same id;
// objects the layout lacks are dropped, new ones start unset. 1, or 0 when
// the container is invalid or the builder fails.
int hlvContainerUpdateConInPlace(HLV_CONTAINER* container, HLV_CONTAINER_BUILDER builder);

// Introspection, for the table layer and the message codecs.
const char* hlvContainerName(HLV_CONTAINER* container);  // layout name, null when anonymous
uint32_t hlvContainerSlotCount(HLV_CONTAINER* container);
struct HLV_CONTAINER_SLOT_INFO {
  HLV_CONTAINER_OID oid;
  const char* name;  // null for an unnamed object
  uint32_t flags;    // declaration flags
  int declared;
  int set;
  int modified;
};
// Fills info for the slot index; 0 when the container is invalid or the index
// is out of range (an undeclared slot gives 1 with declared 0).
int hlvContainerSlotInfo(HLV_CONTAINER* container, uint32_t index, HLV_CONTAINER_SLOT_INFO* info);
// Whether an object changed since creation, decoding or the last
// hlvContainerModifiedClear.
int hlvContainerIsModified(HLV_CONTAINER* container, HLV_CONTAINER_OID oid);
void hlvContainerModifiedClear(HLV_CONTAINER* container);

// ---------------------------------------------------------------------------
// JSON

// A new container of the layout "HLV_CONTAINER_JSON": one string object
// "JsonString" (0x70000) holding a copy of the text; null when it cannot be
// made. Get returns that text (null when unset or not such a container).
constexpr HLV_CONTAINER_OID HLV_CONTAINER_JSON_STRING = 0x70000;
HLV_CONTAINER* hlvContainerJsonCreate(const char* text);
const char* hlvContainerJsonGet(HLV_CONTAINER* container);
// The container JSON form: one JSON object that holds the member
// "__numitems__" and a member per named object of the layout:
//   integers, u64 and doubles as numbers (booleans give 1 and 0), strings as
//   strings, binary objects as Base64 text, and flag words either as a number
//   or as an object of booleans whose keys are bit masks ("4", "0x10"): the
//   bits of every true member are set.
// Members the layout does not name are ignored; null JSON values leave an
// object unset. Returns a new container of the builder's layout, or null when
// the text is not such an object or a member's value does not fit its type
// (a number outside an integer object's range is refused, never cut).
HLV_CONTAINER* hlvContainerFromJson(const char* text, HLV_CONTAINER_BUILDER builder);

// The container in a hash table (HLV_HASH of containers) whose string object
// equals the text, letter case ignored; null when none.
HLV_CONTAINER* hlvContainerHashFindStr(HLV_HASH* table, HLV_CONTAINER_OID oid, const char* text);

