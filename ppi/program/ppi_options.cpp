/*
 * Declares the program's command-line options as a constant table and adds them to the option
 * registry in table order. hlvOptionRegistryCreate must have run first, because hlvOptionRegister
 * adds nothing without a registry.
 */
#include "ppi/program/ppi_options.h"

#include "ppi/program/options.h"

namespace {

const HLV_OPTION_DEF kPpiOptions[] = {
    {"help", HLV_CMDLINE_OPTION_HELP, "Display available options", nullptr, 0,
     "HLV_CMDLINE_OPTION_HELP"},
    {"find", HLV_CMDLINE_OPTION_FIND, "Search for specific option", "string",
     HLV_OPTION_TAKES_ARGUMENT, "HLV_CMDLINE_OPTION_FIND"},
    {"optionsScript", HLV_CMDLINE_OPTION_OPTIONS_SCRIPT, "Use script to create options",
     "script=file", HLV_OPTION_TAKES_ARGUMENT, "HLV_CMDLINE_OPTION_OPTIONS_SCRIPT"},
    {"generate", PPI_OPTION_GENERATE, "Generate PPI", nullptr, 0, "PPI_OPTION_GENERATE"},
};

}  // namespace

void registerPpiOptions() {
  for (const HLV_OPTION_DEF& option : kPpiOptions) hlvOptionRegister(&option);
}
