#include "halvex/platform/system/system.h"

#include <pwd.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "halvex/core/store.h"
#include "tests/support/test_env.h"

namespace {

std::string cpuinfoField(const std::string& wanted) {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string key = line.substr(0, colon);
    key.erase(key.find_last_not_of(" \t") + 1);
    if (key != wanted) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
  }
  return "";
}

TEST(SystemTest, ProcessorCountsAgreeWithTheKernel) {
  unsigned count = hlvSystemGetCpuCount();
  EXPECT_EQ(count, unsigned(sysconf(_SC_NPROCESSORS_ONLN)));
  unsigned physical = 0, logical = 0;
  ASSERT_EQ(hlvSystemGetCoreCounts(&physical, &logical), 0);
  EXPECT_EQ(logical, count);
  EXPECT_GE(physical, 1u);
  EXPECT_LE(physical, logical);
  EXPECT_EQ(hlvSystemGetCoreCounts(nullptr, nullptr), 0);
}

TEST(SystemTest, ProcessorNameAndClockComeFromCpuinfo) {
  std::string model = cpuinfoField("model name");
  const char* name = hlvSystemGetCpuName();
  if (!model.empty()) {
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::string(name), model);
  }
  EXPECT_EQ(hlvSystemGetCpuName(), name);  // cached in one buffer
  std::string mhz = cpuinfoField("cpu MHz");
  if (!mhz.empty() && !std::filesystem::exists("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")) {
    EXPECT_NEAR(double(hlvSystemGetCpuMhz()), std::atof(mhz.c_str()), 1.0);
  }
}

TEST(SystemTest, MemoryFiguresAreSane) {
  uint64_t total = 0, available = 0;
  ASSERT_TRUE(hlvSystemGetMemoryStatus(&total, &available));
  EXPECT_GT(total, 64ull << 20);
  EXPECT_LE(available, total);
  uint64_t pages = uint64_t(sysconf(_SC_PHYS_PAGES)) * uint64_t(sysconf(_SC_PAGESIZE));
  EXPECT_EQ(total >> 20, pages >> 20);
}

TEST(SystemTest, DiskSpaceOfAFolderInWholeMiB) {
  TempDir dir;
  uint64_t total = 0, freeBytes = 0;
  double used = -1;
  ASSERT_TRUE(hlvSystemGetDiskSpace(dir.path().c_str(), &total, &freeBytes, &used));
  EXPECT_GT(total, 0u);
  EXPECT_LE(freeBytes, total);
  EXPECT_EQ(total % (1 << 20), 0u);
  EXPECT_EQ(freeBytes % (1 << 20), 0u);
  EXPECT_GE(used, 0.0);
  EXPECT_LE(used, 100.0);
  struct statvfs volume {};
  ASSERT_EQ(statvfs(dir.path().c_str(), &volume), 0);
  EXPECT_EQ(hlvSystemGetDiskFree(dir.path().c_str()) >> 20, (uint64_t(volume.f_bavail) * volume.f_frsize) >> 20);

  EXPECT_FALSE(hlvSystemGetDiskSpace(dir.file("missing").c_str(), &total, &freeBytes, nullptr));
  EXPECT_FALSE(hlvSystemGetDiskSpace(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(hlvSystemGetDiskFree(dir.file("missing").c_str()), 0u);
}

TEST(SystemTest, UserModuleEnvironmentAndVolumes) {
  struct passwd* entry = getpwuid(geteuid());
  ASSERT_NE(entry, nullptr);
  EXPECT_STREQ(hlvSystemGetUserName(), entry->pw_name);

  CStore store;
  const char* module = hlvSystemGetModulePath(&store);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(std::string(module), std::filesystem::read_symlink("/proc/self/exe").string());

  setenv("VANTREL_TEST_VALUE", "a=b c", 1);
  EXPECT_STREQ(hlvGetEnv("VANTREL_TEST_VALUE", &store), "a=b c");
  setenv("VANTREL_TEST_VALUE", std::string(20000, 'v').c_str(), 1);
  EXPECT_EQ(std::string(hlvGetEnv("VANTREL_TEST_VALUE", &store)), std::string(10239, 'v'));
  unsetenv("VANTREL_TEST_VALUE");
  EXPECT_EQ(hlvGetEnv("VANTREL_TEST_VALUE", &store), nullptr);
  EXPECT_EQ(hlvGetEnv(nullptr, &store), nullptr);

  EXPECT_STREQ(hlvSystemGetFixedDrives(&store), "/");
  EXPECT_EQ(hlvSystemGetDriveUncPath("/mnt/share", &store), nullptr);
}

}  // namespace
