// The program's flow: options, then one generator thread that runs the
// benchmark on half of the logical processors and prints the report.
#pragma once

#include <cstdio>

constexpr const char* kPpiProgramTitle = "Tarvelon Dovrane - Processor Performance Index Generator.";
constexpr const char* kPpiProgramVersion = "1.3";

// The whole program: parses the arguments, runs the benchmark when
// "generate" was given and writes everything to out. Always returns 0.
int ppiMain(int argc, const char* const* argv, FILE* out);

// The generator thread's procedure: gathers the machine's figures, runs the
// benchmark and prints the report, then drops the running flag.
void ppiGeneratorThread();
