// The eight-module double-precision Whetstone benchmark (modules N1 to N8),
// one pass set at a time, each module timed on its own.
//
// The farm rates its own nodes with exactly these modules, constants and loop
// counts and compares our index with theirs, so nothing here may change the
// arithmetic: the file is built without fast-math and without contraction.
#pragma once

struct WhetstoneState {
  // Sum of the eight modules' check values of the latest pass set.
  double checkSum;
  // Sum of the eight modules' measured times in seconds; the caller clears it
  // before a pass set, the modules add to it.
  double totalTime;
  // The thread's rating in millions of Whetstone instructions per second.
  double rating;
};

// Runs `passes` passes of every module with the loop multiplier (always 100
// in the benchmark). Sets the check sum, adds the modules' times to the total
// time. passes <= 0 runs no pass: the modules report their start values.
void whetstoneRun(WhetstoneState* state, int passes, int multiplier);

// Module N2's procedure: six rounds over the four elements of e.
void whetstonePa(double e[4], double t, double t2);

// Monotonic milliseconds as seconds; 64 bits, so it never wraps.
double ppiTickSeconds();
