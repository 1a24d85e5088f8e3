// The main of every Qt test program: GoogleTest over one QApplication on
// Qt's offscreen platform, so widgets are real but need no display.
#include <gtest/gtest.h>

#include <QApplication>

// Qt keeps its offscreen screen, font database and platform plugin until the
// process ends; LeakSanitizer would report them at every exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt5Core.so\n"
         "leak:libQt5Gui.so\n"
         "leak:libQt5Widgets.so\n"
         "leak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
