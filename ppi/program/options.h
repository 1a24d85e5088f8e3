// Command-line options of the console program: a process-wide registry of
// option records, one HLV_CONTAINER per declared option, and the parse of
// the argument vector into it.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"

struct HLV_LIST;

// An option record: one container with the ten objects below.
using HlvCmdlineOption = HLV_CONTAINER;

// Objects of an option record, declared in this order.
constexpr HLV_CONTAINER_OID HLV_OPTION_NAME = 0x70000;         // as written after the dashes
constexpr HLV_CONTAINER_OID HLV_OPTION_DESCRIPTION = 0x70001;
constexpr HLV_CONTAINER_OID HLV_OPTION_ARGUMENT = 0x70002;     // argument description, or unset
constexpr HLV_CONTAINER_OID HLV_OPTION_FLAGS = 0x10003;
constexpr HLV_CONTAINER_OID HLV_OPTION_ID = 0x10004;
constexpr HLV_CONTAINER_OID HLV_OPTION_VALUE = 0x70005;        // unset when none was given
constexpr HLV_CONTAINER_OID HLV_OPTION_ID_NAME = 0x70006;
constexpr HLV_CONTAINER_OID HLV_OPTION_RESERVED_TEXT = 0x70007;
constexpr HLV_CONTAINER_OID HLV_OPTION_RESERVED_1 = 0x10008;
constexpr HLV_CONTAINER_OID HLV_OPTION_RESERVED_2 = 0x10009;

// Bits of HLV_OPTION_FLAGS. "Takes an argument" only describes the option:
// the parse gives a value to any key followed by a plain word.
constexpr uint32_t HLV_OPTION_TAKES_ARGUMENT = 0x1;
constexpr uint32_t HLV_OPTION_GIVEN = 0x2;

// The registry; null until hlvOptionRegistryCreate.
extern HLV_LIST* g_optionRegistry;

// Creates the registry when it does not exist yet (its records are freed
// with it); returns it.
HLV_LIST* hlvOptionRegistryCreate();

// A new option record with its ten objects declared; null on failure.
HlvCmdlineOption* hlvOptionCreate();

// The first record whose id equals id or whose name equals name ignoring
// case (a null name counts as ""); null when none or without a registry. The
// record stays the registry's.
HlvCmdlineOption* hlvOptionFind(const char* name, int id);

// One declared option.
struct HLV_OPTION_DEF {
  const char* name;
  int id;
  const char* description;
  const char* argument;  // null when the option takes none
  uint32_t flags;
  const char* idName;
};
// Adds the option unless a record with its name or id exists already.
// 1 when added, 0 otherwise (no registry, a clash, or no record could be made).
int hlvOptionRegister(const HLV_OPTION_DEF* option);

// Parses the argument vector into the registry: every record's "given" mark
// and value are cleared, then each key on the command line marks its record
// and stores its value. 1 when every key names a registered option (and for
// argc 0 or a null argv), 0 at the first one that does not; a plain word
// after the program path is such a key. Names are compared by case here.
unsigned hlvOptionsParseArgs(int argc, const char* const* argv);
unsigned hlvOptionsParse(int argc, const char* const* argv);

// True when the option with that id was given on the command line.
bool hlvOptionIsSet(int id);
