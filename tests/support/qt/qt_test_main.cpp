// The main of every Qt test program: GoogleTest over one QApplication on
// Qt's offscreen platform, so widgets are real but need no display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <unistd.h>

#include "tests/support/test_env.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// Qt keeps its offscreen screen, font database and platform plugin until the
// process ends; LeakSanitizer would report them at every exit (fontconfig's
// part too, when a test ends the process with exit() while the application
// object still lives).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\n"
         "leak:libQt5Gui.so\n"
         "leak:libQt5Widgets.so\n"
         "leak:libqoffscreen.so\n"
         "leak:libfontconfig.so\n";
}

// Qt 5 is not built with ThreadSanitizer, which therefore cannot see Qt's
// own locking (its event queue, QThread's start and end). Named here are
// accesses made inside Qt and Qt's wait conditions; a stack that merely
// passes through Qt (a slot, a worker's run) is still checked, and our code
// hands data between threads through locks the sanitizer sees. Qt's own
// copies (memmove called from Qt, as when two threads post events to one
// queue under Qt's futex lock) reach the sanitizer's interceptor first, so
// they are named by the library that calls them.
extern "C" const char* __tsan_default_suppressions() {
  return "race_top:libQt5Core.so\n"
         "called_from_lib:libQt5Core.so\n"
         "race_top:libQt5Gui.so\n"
         "race_top:libQt5Widgets.so\n"
         "race:QWaitCondition\n";
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  const int result = RUN_ALL_TESTS();
  // The client's background threads (heartbeat, transfer tickle, queue
  // watch, push channel) keep connecting until the process ends, and the
  // TLS libraries' own finalizers would free their state under them while
  // the process exits. So the leak check runs now, with every thread still
  // in place, and the process ends without running the finalizers, and so
  // without the destructors that would remove the fixtures' folders.
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check();
#endif
  removeLivingTempDirs();
  std::fflush(nullptr);
  _exit(result);
}
