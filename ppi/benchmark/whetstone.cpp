#include "ppi/benchmark/whetstone.h"

#include <cmath>

#include "halvex/core/clock.h"

namespace {

constexpr double kT = 0.49999975;
constexpr double kT1 = 0.50000025;
constexpr double kT2 = 2.0;
// N1 runs ten times its nominal count and reports a tenth of its time, so its
// timing is not lost in the tick's resolution.
constexpr int kN1Repeat = 10;

// The module loops below are the measurement: no call in them may lock,
// allocate or log.

// N2's body, kept internal so that the loop inlines it even in a
// position-independent build, where the exported whetstonePa could be
// interposed and so stays a call.
inline void paRounds(double e[4], double t, double t2) {
  for (int round = 0; round < 6; round++) {
    e[0] = (e[0] + e[1] + e[2] - e[3]) * t;
    e[1] = (e[0] + e[1] - e[2] + e[3]) * t;
    e[2] = (e[0] - e[1] + e[2] + e[3]) * t;
    e[3] = (-e[0] + e[1] + e[2] + e[3]) / t2;
  }
}

double moduleN1(double e[4], int passes, int m) {
  const long count = 12L * m * kN1Repeat;
  double t = kT;
  e[0] = 1.0;
  e[1] = -1.0;
  e[2] = -1.0;
  e[3] = -1.0;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) {
      e[0] = (e[0] + e[1] + e[2] - e[3]) * t;
      e[1] = (e[0] + e[1] - e[2] + e[3]) * t;
      e[2] = (e[0] - e[1] + e[2] + e[3]) * t;
      e[3] = (-e[0] + e[1] + e[2] + e[3]) * t;
    }
    t = 1.0 - t;
  }
  return e[3];
}

double moduleN2(double e[4], int passes, int m) {
  const long count = 14L * m;
  double t = kT;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) paRounds(e, t, kT2);
    t = 1.0 - t;
  }
  return e[3];
}

double moduleN3(int passes, int m) {
  const long count = 345L * m;
  int j = 1;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) {
      j = (j == 1) ? 2 : 3;
      j = (j > 2) ? 0 : 1;
      j = (j < 1) ? 1 : 0;
    }
  }
  return j;
}

double moduleN4(double e[4], int passes, int m) {
  const long count = 210L * m;
  int j = 1;
  int k = 2;
  int l = 3;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) {
      j = j * (k - j) * (l - k);
      k = l * k - (l - j) * k;
      l = (l - k) * (k + j);
      e[l - 2] = j + k + l;
      e[k - 2] = j * k * l;
    }
  }
  return e[0] + e[1];
}

double moduleN5(int passes, int m) {
  const long count = 32L * m - 1;
  double t = kT;
  double x = 0.5;
  double y = 0.5;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) {
      x = t * std::atan(kT2 * std::sin(x) * std::cos(x) / (std::cos(x + y) + std::cos(x - y) - 1.0));
      y = t * std::atan(kT2 * std::sin(y) * std::cos(y) / (std::cos(x + y) + std::cos(x - y) - 1.0));
    }
    t = 1.0 - t;
  }
  return y;
}

double moduleN6(int passes, int m) {
  const long count = 899L * m;
  const double t = kT;
  double x = 1.0;
  double y = 1.0;
  double z = 1.0;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) {
      x = t * (y + z);
      y = kT1 * (x + z);
      z = (x + y) / kT2;
    }
  }
  return z;
}

double moduleN7(double e[4], int passes, int m) {
  const long count = 616L * m;
  e[0] = 1.0;
  e[1] = 2.0;
  e[2] = 3.0;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) {
      e[0] = e[1];
      e[1] = e[2];
      e[2] = e[0];
    }
  }
  return e[2];
}

double moduleN8(int passes, int m) {
  const long count = 93L * m;
  double x = 0.75;
  for (int pass = 0; pass < passes; pass++) {
    for (long i = 0; i < count; i++) x = std::sqrt(std::exp(std::log(x) / kT1));
  }
  return x;
}

// Adds one module's time and check value to the state.
template <typename Module>
void timeModule(WhetstoneState* state, double timeDivisor, Module module) {
  double start = ppiTickSeconds();
  double check = module();
  double elapsed = ppiTickSeconds() - start;
  state->totalTime += elapsed / timeDivisor;
  state->checkSum += check;
}

}  // namespace

double ppiTickSeconds() { return static_cast<double>(hlvTickMs64()) * 0.001; }

void whetstonePa(double e[4], double t, double t2) {
  if (e) paRounds(e, t, t2);
}

void whetstoneRun(WhetstoneState* state, int passes, int multiplier) {
  if (!state) return;
  // N1, N2, N4 and N7 share one array, as the published benchmark does: N2
  // starts from what N1 left, N4 writes into it, N7 sets its first three.
  double e[4] = {0.0, 0.0, 0.0, 0.0};
  const int m = multiplier;
  state->checkSum = 0.0;
  timeModule(state, kN1Repeat, [&] { return moduleN1(e, passes, m); });
  timeModule(state, 1.0, [&] { return moduleN2(e, passes, m); });
  timeModule(state, 1.0, [&] { return moduleN3(passes, m); });
  timeModule(state, 1.0, [&] { return moduleN4(e, passes, m); });
  timeModule(state, 1.0, [&] { return moduleN5(passes, m); });
  timeModule(state, 1.0, [&] { return moduleN6(passes, m); });
  timeModule(state, 1.0, [&] { return moduleN7(e, passes, m); });
  timeModule(state, 1.0, [&] { return moduleN8(passes, m); });
}
