// The one main window of the test process (its destructor ends the
// process), built over a temporary base folder holding a translation.
#pragma once

#include <cstdint>

class MainWindow;
struct HLV_SSL;

MainWindow* sharedWindow();

// The window as it looks with a session (a stand-in handle nothing reads
// through) and the given settings word, for the guard's life.
class SignedInLook {
 public:
  explicit SignedInLook(MainWindow* window, uint32_t settings = 0x4 | 0x800);
  ~SignedInLook();
  SignedInLook(const SignedInLook&) = delete;
  SignedInLook& operator=(const SignedInLook&) = delete;

 private:
  MainWindow* window_;
  uint32_t savedSettings_;
};
