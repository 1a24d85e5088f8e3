/*
 * Runs ppiMain on standard output and returns its exit code.
 */
#include <cstdio>

#include "ppi/program/generator.h"

int main(int argc, char** argv) { return ppiMain(argc, argv, stdout); }
