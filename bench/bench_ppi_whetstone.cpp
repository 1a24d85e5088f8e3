// One benchmark thread's rating from our PPI benchmark library against a
// plain -O2 C build of the same eight Whetstone modules, measured in turn in
// the same run. A ratio well below 1 means the shipped build rates this
// machine slower than it is, and the farm would quote the wrong costs.
//
//   bench_ppi_whetstone [seconds per measurement, default 4] [rounds, default 3]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bench/bench_support.h"
#include "ppi/benchmark/ppi_benchmark.h"
#include "ppi/benchmark/whetstone.h"

extern "C" double reference_whetstone(int passes, int m, double* timeUsed);

namespace {

constexpr int kMultiplier = 100;

struct Measurement {
  double rating;
  double checkSum;
};

Measurement measureLibrary(int passes) {
  WhetstoneState state{};
  whetstoneRun(&state, passes, kMultiplier);
  return {ppiRating(passes, state.totalTime), state.checkSum};
}

Measurement measureReference(int passes) {
  double timeUsed = 0.0;
  double check = reference_whetstone(passes, kMultiplier, &timeUsed);
  return {ppiRating(passes, timeUsed), check};
}

// Passes that take about `seconds` of module time in the library build.
int passesFor(double seconds) {
  int passes = 1;
  for (;;) {
    WhetstoneState state{};
    whetstoneRun(&state, passes, kMultiplier);
    if (state.totalTime > 0.25 || passes > (1 << 26)) {
      double scaled = passes * seconds / std::max(state.totalTime, 1e-3);
      return std::max(1, static_cast<int>(scaled));
    }
    passes *= 2;
  }
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  if (!(seconds > 0.0)) seconds = 4.0;
  if (rounds < 1) rounds = 1;
  int passes = passesFor(seconds);

  // Best of several alternating rounds, so that a clock change or a busy
  // neighbour hurts both sides alike.
  Measurement library{0.0, 0.0};
  Measurement reference{0.0, 0.0};
  for (int round = 0; round < rounds; round++) {
    Measurement a = measureLibrary(passes);
    Measurement b = measureReference(passes);
    if (a.rating > library.rating) library = a;
    if (b.rating > reference.rating) reference = b;
  }

  bool sameCheck = library.checkSum == reference.checkSum;
  std::printf("passes per measurement        : %d (%d rounds)\n", passes, rounds);
  std::printf("ppi library, one thread       : %.1f MWIPS\n", library.rating);
  std::printf("plain -O2 Whetstone build     : %.1f MWIPS\n", reference.rating);
  std::printf("check sums                    : %.15g / %.15g (%s)\n", library.checkSum,
              reference.checkSum, sameCheck ? "equal" : "DIFFERENT");
  double ratio = reference.rating > 0.0 ? library.rating / reference.rating : 0.0;
  std::printf("ratio library / plain build   : %.3f\n", ratio);
  benchSummary("one benchmark thread, MWIPS", "plain -O2 build", ratio);
  return sameCheck ? 0 : 1;
}
