/*
 * Keeps the declared options as container records in one global list and matches a command line
 * against them. The registry is created first, options are added next, and a parse then clears
 * earlier marks and values, splits the arguments through hlvOptionsParser and marks the records it
 * finds. Later queries read those marks by id. Walks over the list go through walkRegistry, which
 * holds the list's lock meanwhile.
 */
#include "ppi/program/options.h"

#include <strings.h>

#include <iterator>
#include <string>
#include <unordered_map>

#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "ppi/program/options_parser.h"

HLV_LIST* g_optionRegistry = nullptr;

namespace {

// Registration fills six of these ten objects; the value is left to the parse, and the three
// reserved ones are not written here.
const HLV_CONTAINER_FIELD kOptionFields[] = {
    {HLV_OPTION_NAME, nullptr, 0},        {HLV_OPTION_DESCRIPTION, nullptr, 0},
    {HLV_OPTION_ARGUMENT, nullptr, 0},    {HLV_OPTION_FLAGS, nullptr, 0},
    {HLV_OPTION_ID, nullptr, 0},          {HLV_OPTION_VALUE, nullptr, 0},
    {HLV_OPTION_ID_NAME, nullptr, 0},     {HLV_OPTION_RESERVED_TEXT, nullptr, 0},
    {HLV_OPTION_RESERVED_1, nullptr, 0},  {HLV_OPTION_RESERVED_2, nullptr, 0},
};
const HLV_CONTAINER_LAYOUT kOptionLayout = {nullptr, 0, kOptionFields, std::size(kOptionFields)};

const char* textOrEmpty(const char* text) { return text ? text : ""; }

// Calls visit(record) for every record under the registry's lock until it
// returns false.
template <typename Visit>
void walkRegistry(Visit visit) {
  if (!g_optionRegistry || !hlvListLock(g_optionRegistry)) return;
  HLV_LIST_POS cursor = nullptr;
  while (void* item = hlvListNext(g_optionRegistry, &cursor)) {
    if (!visit(static_cast<HlvCmdlineOption*>(item))) break;
  }
  // Reached on an early stop too, because the loop is left with break and not with return.
  hlvListUnlock(g_optionRegistry);
}

// Clears every "given" mark and value; returns the records by exact name.
std::unordered_map<std::string, HlvCmdlineOption*> resetRecords() {
  std::unordered_map<std::string, HlvCmdlineOption*> byName;
  walkRegistry([&](HlvCmdlineOption* record) {
    hlvContainerFlagClear2(record, HLV_OPTION_FLAGS, HLV_OPTION_GIVEN);
    hlvContainerSet(record, HLV_OPTION_VALUE, nullptr);
    byName.emplace(textOrEmpty(hlvContainerInternalGetStr(record, HLV_OPTION_NAME)), record);
    return true;
  });
  return byName;
}

}  // namespace

HLV_LIST* hlvOptionRegistryCreate() {
  if (!g_optionRegistry) g_optionRegistry = hlvContainerListCreate();
  return g_optionRegistry;
}

HlvCmdlineOption* hlvOptionCreate() { return hlvContainerCreateLayout(&kOptionLayout); }

HlvCmdlineOption* hlvOptionFind(const char* name, int id) {
  HlvCmdlineOption* found = nullptr;
  walkRegistry([&](HlvCmdlineOption* record) {
    bool sameId = hlvContainerInternalGetUint(record, HLV_OPTION_ID) == static_cast<uint32_t>(id);
    const char* recordName = textOrEmpty(hlvContainerInternalGetStr(record, HLV_OPTION_NAME));
    if (sameId || strcasecmp(recordName, textOrEmpty(name)) == 0) found = record;
    return found == nullptr;
  });
  return found;
}

int hlvOptionRegister(const HLV_OPTION_DEF* option) {
  // A shared id or a shared name counts as a clash, so "Generate" with a new id is refused once
  // "generate" exists.
  if (!option || !g_optionRegistry || hlvOptionFind(option->name, option->id)) return 0;
  HlvCmdlineOption* record = hlvOptionCreate();
  if (!record) return 0;
  hlvContainerSet(record, HLV_OPTION_NAME, option->name);
  hlvContainerSet(record, HLV_OPTION_DESCRIPTION, option->description);
  hlvContainerSet(record, HLV_OPTION_ARGUMENT, option->argument);
  hlvContainerSet(record, HLV_OPTION_FLAGS, option->flags);
  hlvContainerSet(record, HLV_OPTION_ID, static_cast<uint32_t>(option->id));
  hlvContainerSet(record, HLV_OPTION_ID_NAME, option->idName);
  hlvListAdd(g_optionRegistry, record);
  return 1;
}

unsigned hlvOptionsParseArgs(int argc, const char* const* argv) { return hlvOptionsParse(argc, argv); }

unsigned hlvOptionsParse(int argc, const char* const* argv) {
  // Returns before resetRecords, so the marks and values of an earlier parse stay as they were.
  if (argc == 0 || !argv) return 1;
  hlvOptionsParser parser(argc, argv);
  std::unordered_map<std::string, HlvCmdlineOption*> byName = resetRecords();
  for (const std::string& key : parser.Keys()) {
    // This lookup is exact, unlike hlvOptionFind: with "generate" registered, "--generate" matches
    // and "--Generate" ends the parse with 0.
    auto found = byName.find(key);
    // Marks set for keys handled before this one stay in place, so the result must be checked
    // before hlvOptionIsSet is asked.
    if (found == byName.end()) return 0;
    HlvCmdlineOption* record = found->second;
    hlvContainerFlagSet2(record, HLV_OPTION_FLAGS, HLV_OPTION_GIVEN);
    std::string value = parser.Value(key);
    hlvContainerSet(record, HLV_OPTION_VALUE, value.empty() ? nullptr : value.c_str());
  }
  return 1;
}

bool hlvOptionIsSet(int id) {
  bool given = false;
  walkRegistry([&](HlvCmdlineOption* record) {
    given = hlvContainerInternalGetUint(record, HLV_OPTION_ID) == static_cast<uint32_t>(id) &&
            hlvContainerIsFlagSet2(record, HLV_OPTION_FLAGS, HLV_OPTION_GIVEN);
    // Goes on past records with another id, and also past a matching one that lacks the mark.
    return !given;
  });
  return given;
}
