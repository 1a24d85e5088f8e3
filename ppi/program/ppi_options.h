// The options of tarvelon-ppi. Only "generate" does anything; the others are
// accepted and kept for the option set the program has always declared.
#pragma once

enum PPI_OPTION_ID {
  HLV_CMDLINE_OPTION_HELP = 0,
  HLV_CMDLINE_OPTION_FIND = 1,
  HLV_CMDLINE_OPTION_OPTIONS_SCRIPT = 6,
  PPI_OPTION_GENERATE = 7,
};

// Registers the program's four options (each only once).
void registerPpiOptions();
