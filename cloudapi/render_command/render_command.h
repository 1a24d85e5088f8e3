// The render command builder: every submitted job carries the line with
// which the farm runs its command-line tool on the job, "zqv --submit"
// followed by options. Each application keeps a constant option table
// (cloudapi/apps); the builder walks one over the job record and the
// application's options record (the container stored in the job's
// TemplateOptions) and expands each row into one option.
//
// Values never change the shape of the line: every value has its
// backslashes doubled and its double quotes escaped, a value is inserted
// once (text it brings is never expanded again), and only the tables' own
// text takes part in the "$(REG_MASK)" rule and in the collapse of "" into ".
// A line whose values hold no backslash and no double quote is the same as
// when the rules ran over the whole text.
//
// Macros other than the two placeholders ("$ZQV(WIP_PROJECT_DIR)",
// "$APP(...)", "$(REG_LEFT)" ...) travel to the farm as written.
//
// Threads: no state; any thread. Every text made belongs to the caller's
// store.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"

class CStore;

// Where a row's value comes from.
enum CLOUD_RENDER_OPTION_KIND : int32_t {
  CLOUD_RENDER_OPTION_JOB = 0,      // an object of the job record (also any unknown kind)
  CLOUD_RENDER_OPTION_APP = 1,      // an object of the application options record
  CLOUD_RENDER_OPTION_LITERAL = 2,  // the template itself, always
  CLOUD_RENDER_OPTION_FLAG = 3,     // the template itself when a mask bit is set in the job's u32 object
};

// One row of an application's option table.
struct CLOUD_RENDER_OPTION {
  int32_t kind;
  HLV_CONTAINER_OID oid;  // the object shown (kinds 0, 1) or tested (3); 0 for literals
  uint32_t mask;          // kind 3: the bits tested; 0 otherwise
  const char* format;     // the option text with "$(VALUE)" / "$(VALUE_LOWERCASE)"
};

// One row of a job page's choice lists.
struct CLOUD_APP_OPTION_LIST {
  int32_t value;     // kept with the row, never read
  int32_t key;
  const char* list;  // comma-separated choices
};

// Objects with rules of their own (CLOUD_JOB ids).
//   TemplateId    the short name of the application of that id, for either record
//   SceneFile     "/" in front when missing; never wrapped in quotes
//   RemovalMethod 0..3 shown as "remove", "leave", "after", "restart"
// A value holding a blank is wrapped in double quotes, unless the template
// already puts it between a pair of its own: the value "my p" in
//   --appPath "$APP($(VALUE))"   gives   --appPath "$APP(my p)"
// A row adds nothing when its value is missing, empty or "<default>"
// (letter case ignored).
// Unset integer objects read 0; unset strings and doubles add nothing; an
// object the record does not declare with that type adds nothing.
//
// The command line owned by the store, or null when the job is null or its
// TemplateOptions holds no readable options record.
const char* zqvCloudBuildSubmitCommand(HLV_CONTAINER* job, const CLOUD_RENDER_OPTION* table,
                                       uint32_t rowCount, CStore* store);

// The first row whose key equals the key, or null.
const CLOUD_APP_OPTION_LIST* zqvCloudAppTableFind(int32_t key, const CLOUD_APP_OPTION_LIST* table,
                                                  uint32_t rowCount);
