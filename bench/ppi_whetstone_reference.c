/* Baseline for bench_ppi_whetstone: the eight Whetstone modules written the
 * plain way, as a single C file built with nothing but -O2. Our benchmark
 * library must rate a processor no lower than this build does, or our index
 * would report a slow computer. */
#include <math.h>
#include <time.h>

/* N1, N2, N4 and N7 share this array across calls, so two calls must not overlap. N2 starts from
   the values N1 leaves. */
static double e1[4];
static double tt, tt1, tt2;

static double seconds_now(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

static void pa(double e[4], double t, double t2) {
  int j;
  for (j = 0; j < 6; j++) {
    e[0] = (e[0] + e[1] + e[2] - e[3]) * t;
    e[1] = (e[0] + e[1] - e[2] + e[3]) * t;
    e[2] = (e[0] - e[1] + e[2] + e[3]) * t;
    e[3] = (-e[0] + e[1] + e[2] + e[3]) / t2;
  }
}

/* One pass set; returns the summed check values, adds the time to *timeUsed. */
double reference_whetstone(int passes, int m, double* timeUsed) {
  /* The L suffix makes each product a long rather than an int. N1 runs ten times its share, 120
     rounds instead of 12 for m = 1, and its time is divided by 10 below to match. */
  long i, n1 = 12L * m * 10, n2 = 14L * m, n3 = 345L * m, n4 = 210L * m, n5 = 32L * m,
          n6 = 899L * m, n7 = 616L * m, n8 = 93L * m;
  int pass, j, k, l;
  double x, y, z, t, start, check = 0.0;
  tt = 0.49999975;
  tt1 = 0.50000025;
  tt2 = 2.0;

  /* N1 */
  t = tt;
  e1[0] = 1.0; e1[1] = -1.0; e1[2] = -1.0; e1[3] = -1.0;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 0; i < n1; i++) {
      e1[0] = (e1[0] + e1[1] + e1[2] - e1[3]) * t;
      e1[1] = (e1[0] + e1[1] - e1[2] + e1[3]) * t;
      e1[2] = (e1[0] - e1[1] + e1[2] + e1[3]) * t;
      e1[3] = (-e1[0] + e1[1] + e1[2] + e1[3]) * t;
    }
    /* t swaps between 0.49999975 and 0.50000025 from pass to pass, as the two add up to 1. */
    t = 1.0 - t;
  }
  *timeUsed += (seconds_now() - start) / 10;
  check += e1[3];

  /* N2 */
  t = tt;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 0; i < n2; i++) pa(e1, t, tt2);
    t = 1.0 - t;
  }
  *timeUsed += seconds_now() - start;
  check += e1[3];

  /* N3 */
  j = 1;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 0; i < n3; i++) {
      /* j goes 1, 2, 1, 0 in one round and 0, 3, 0, 1 in the next, so check gains 1 after an even
         number of rounds, else 0. */
      if (j == 1) j = 2; else j = 3;
      if (j > 2) j = 0; else j = 1;
      if (j < 1) j = 1; else j = 0;
    }
  }
  *timeUsed += seconds_now() - start;
  check += j;

  /* N4 */
  j = 1; k = 2; l = 3;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 0; i < n4; i++) {
      /* The values 1, 2 and 3 reproduce themselves: j = 1*1*1, k = 3*2 - 2*2 = 2, l = 1*3 = 3.
         This keeps the indexes l - 2 and k - 2 at 1 and 0, inside e1. */
      j = j * (k - j) * (l - k);
      k = l * k - (l - j) * k;
      l = (l - k) * (k + j);
      e1[l - 2] = j + k + l;
      e1[k - 2] = j * k * l;
    }
  }
  *timeUsed += seconds_now() - start;
  check += e1[0] + e1[1];

  /* N5 */
  x = 0.5; y = 0.5; t = tt;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 1; i < n5; i++) {
      /* At x = y = 0.5 the quotient is sin 1 / cos 1, whose arctangent is 1; t halves it, so the
         value stays near 0.5. */
      x = t * atan(tt2 * sin(x) * cos(x) / (cos(x + y) + cos(x - y) - 1.0));
      y = t * atan(tt2 * sin(y) * cos(y) / (cos(x + y) + cos(x - y) - 1.0));
    }
    t = 1.0 - t;
  }
  *timeUsed += seconds_now() - start;
  check += y;

  /* N6 */
  x = 1.0; y = 1.0; z = 1.0;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 0; i < n6; i++) {
      x = tt * (y + z);
      y = tt1 * (x + z);
      z = (x + y) / tt2;
    }
  }
  *timeUsed += seconds_now() - start;
  check += z;

  /* N7 */
  e1[0] = 1.0; e1[1] = 2.0; e1[2] = 3.0;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    for (i = 0; i < n7; i++) {
      /* The first round turns 1, 2, 3 into 2, 3, 2 and the second into 3, 2, 3. */
      e1[0] = e1[1];
      e1[1] = e1[2];
      e1[2] = e1[0];
    }
  }
  *timeUsed += seconds_now() - start;
  check += e1[2];

  /* N8 */
  x = 0.75;
  start = seconds_now();
  for (pass = 0; pass < passes; pass++) {
    /* Raises x to the power 1 / (2 * tt1), just under 1, so x creeps up from 0.75. */
    for (i = 0; i < n8; i++) x = sqrt(exp(log(x) / tt1));
  }
  *timeUsed += seconds_now() - start;
  check += x;
  return check;
}
