// The processor performance index (PPI): the Whetstone benchmark run as one
// complete benchmark per thread on several threads at once, the threads'
// ratings summed. The result is the index times 10000 (shown divided by 10000
// with two decimals).
//
// The run state is process-wide: while one run is in progress any further
// call returns 0 at once, so two windows can never mix their totals.
#pragma once

#include <cstdint>

// Runs one benchmark on half of the logical processors (mode 1) or on all of
// them (any other mode) and returns the index times 10000. Blocks for the
// calibration plus the 100-second timed run. 0 at once when a run is already
// in progress or no thread could be started.
uint32_t ppiGenerate(int mode);

// The procedure of one benchmark thread; started only by ppiGenerate.
void ppiBenchmarkThread();

// 1 from the moment a run is claimed until its caller has read the result.
int ppiRunInProgress();

// --- The rules of one benchmark thread ----------------------------------------

// One calibration attempt: runs that many passes and returns their total time.
typedef double (*PPI_ATTEMPT)(int passes, void* user);

// Calibration: attempts of 1, 5, 25 ... passes, at most ten, until one takes
// more than stopSeconds. The passes grow by 5 after every attempt that does
// not stop, the tenth included. Returns the passes; *lastTime gets the last
// attempt's time.
int ppiCalibrate(PPI_ATTEMPT attempt, void* user, double stopSeconds, double* lastTime);
// Passes for a timed run of about targetSeconds after a calibration that took
// lastTime for `passes`; the passes unchanged when lastTime is not above 0.
int ppiScalePasses(int passes, double lastTime, int targetSeconds);
// The thread's rating for the timed run; 0 when totalTime is not above 0.
double ppiRating(int passes, double totalTime);
// The index of a run: twice the summed ratings truncated to an integer.
uint32_t ppiIndexFromTotal(double total);

// --- Test hooks (the programs never call these) --------------------------------

struct PpiBenchmarkTuning {
  double calibrationSeconds;  // 2.0
  int timedRunSeconds;        // 100
  unsigned processorCount;    // 0: the system's logical processor count
  // Called by each benchmark thread with its rating before it is summed.
  void (*ratingObserver)(double rating, void* user);
  void* observerUser;
};

// Takes effect from the next run; null restores the benchmark's own numbers.
void ppiBenchmarkSetTuning(const PpiBenchmarkTuning* tuning);
