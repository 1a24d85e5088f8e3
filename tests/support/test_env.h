// Test helpers: a temporary base folder per test, the time scale, fixtures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

// A fresh temporary folder (mkdtemp), removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Removes the folders of the TempDirs still alive: those of fixtures that
// live as long as the process, for a test main that ends without running
// destructors.
void removeLivingTempDirs();

// Fixture: the per-user base folder moves to a temporary folder and fixed
// waits run 1000 times faster for the length of the test.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::string& home() const { return home_.path(); }

 private:
  TempDir home_;
};

// Writes a file with the given bytes (creating nothing else); true on success.
bool writeTestFile(const std::string& path, const std::string& bytes);
// The whole content of a file ("" when missing).
std::string readTestFile(const std::string& path);
// A loopback port nothing listens on now (0 when none was found), for a
// test to connect to in vain or for a child to bind later. It lies below the
// system's range of ephemeral ports: a port of that range, picked and
// released, may be taken meanwhile by any outgoing connection of the many
// tests running beside this one.
uint16_t testUnusedLoopbackPort();
// Runs a shell command and returns its standard output (tests only).
std::string runTestCommand(const std::string& command, int* exitCode = nullptr);
