#include "halvex/platform/registry/registry.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "halvex/core/store.h"
#include "halvex/platform/registry/store_file.h"
#include "tests/support/test_env.h"

namespace {

struct PathFree {
  void operator()(HLV_REGISTRY_PATH* path) const { hlvRegistryPathFree(path); }
};
using PathHolder = std::unique_ptr<HLV_REGISTRY_PATH, PathFree>;

class RegistryTest : public HomeTest {
 protected:
  PathHolder root{hlvRegistryPathCreate("Brisdane\\Quenvar", 0)};

  // Runs body in a child process and returns its exit status.
  template <typename Body>
  static int inChild(Body body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body() ? 0 : 1);
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(RegistryTest, PathRecordNamesTheProductKeyBelowSoftware) {
  EXPECT_STREQ(root->key, "SOFTWARE\\Brisdane\\Quenvar");
  EXPECT_EQ(hlvRegistryPathCreate(nullptr, 0), nullptr);
  EXPECT_EQ(hlvRegistryPathCreate(std::string(HLV_REGISTRY_TEXT_MAX, 'k').c_str(), 0), nullptr);
}

TEST_F(RegistryTest, EveryTypeRoundTripsAndKeepsItsType) {
  const std::string bytes("\x00\x01%[\n \xff", 7);
  ASSERT_TRUE(hlvRegistrySetString(root.get(), "Text", "two words, 100% [sure]\nnext line"));
  ASSERT_TRUE(hlvRegistrySetValue(root.get(), "Count", 0xFFFFFFFFu));
  ASSERT_TRUE(hlvRegistrySetValue64(root.get(), "Big", UINT64_MAX));
  ASSERT_TRUE(hlvRegistrySetBinary(root.get(), "Blob", bytes.data(), bytes.size()));

  CStore store;
  char buffer[HLV_REGISTRY_TEXT_MAX];
  EXPECT_STREQ(hlvRegistryGetString(root.get(), "Text", buffer), "two words, 100% [sure]\nnext line");
  EXPECT_STREQ(hlvRegistryGetString(root.get(), "text", &store), "two words, 100% [sure]\nnext line");
  // A 32-bit value of all ones is not confused with "absent".
  EXPECT_EQ(hlvRegistryGetValue(root.get(), "Count"), int64_t(0xFFFFFFFFu));
  uint64_t big = 0;
  EXPECT_TRUE(hlvRegistryGetValue64(root.get(), "Big", &big));
  EXPECT_EQ(big, UINT64_MAX);
  size_t length = 0;
  const void* blob = hlvRegistryGetBinary(root.get(), "Blob", &length, &store);
  ASSERT_NE(blob, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(blob), length), bytes);

  // A value read as another type is absent for that type.
  EXPECT_EQ(hlvRegistryGetValue(root.get(), "Text"), -1);
  EXPECT_EQ(hlvRegistryGetString(root.get(), "Count", buffer), nullptr);
  EXPECT_FALSE(hlvRegistryGetValue64(root.get(), "Count", &big));
  EXPECT_EQ(hlvRegistryGetType(root.get(), "BIG"), HLV_REG_QWORD);
  EXPECT_EQ(hlvRegistryGetType(root.get(), "Missing"), HLV_REG_NONE);
  EXPECT_EQ(hlvRegistryGetValue(root.get(), "Missing"), -1);
}

TEST_F(RegistryTest, EmptyAndNullStringsArePresentButReadAsNull) {
  ASSERT_TRUE(hlvRegistrySetString(root.get(), "Empty", nullptr));
  char buffer[HLV_REGISTRY_TEXT_MAX];
  EXPECT_TRUE(hlvRegistryIsPresent(root.get(), "Empty"));
  EXPECT_EQ(hlvRegistryGetString(root.get(), "Empty", buffer), nullptr);
  EXPECT_FALSE(hlvRegistryIsPresent(root.get(), "Other"));
}

TEST_F(RegistryTest, LongStringIsCutToTheCallerBuffer) {
  std::string longText(3000, 'x');
  ASSERT_TRUE(hlvRegistrySetString(root.get(), "Long", longText.c_str()));
  char buffer[HLV_REGISTRY_TEXT_MAX];
  ASSERT_NE(hlvRegistryGetString(root.get(), "Long", buffer), nullptr);
  EXPECT_EQ(std::string(buffer), longText.substr(0, HLV_REGISTRY_TEXT_MAX - 1));
}

TEST_F(RegistryTest, EnumerationListsWhatWasSetInOrderWithItsCase) {
  hlvRegistrySetString(root.get(), "LastConnectionName", "a");
  hlvRegistrySetValue(root.get(), "KsnSettings", 0x20);
  hlvRegistrySetString(root.get(), "lastconnectionname", "b");  // same value, other case
  PathHolder child(hlvRegistryPathForKey("SOFTWARE\\Brisdane\\Quenvar\\Profiles\\One", 0));
  PathHolder sibling(hlvRegistryPathForKey("SOFTWARE\\Brisdane\\Quenvar\\Alpha", 0));
  hlvRegistrySetValue(child.get(), "x", 1);
  hlvRegistrySetValue(sibling.get(), "y", 1);
  PathHolder lookalike(hlvRegistryPathForKey("SOFTWARE\\Brisdane\\Quenvar2", 0));
  hlvRegistrySetValue(lookalike.get(), "z", 1);

  CStore store;
  EXPECT_STREQ(hlvRegistryGetValueNames("SOFTWARE\\Brisdane\\Quenvar", &store), "LastConnectionName,KsnSettings");
  EXPECT_STREQ(hlvRegistryGetString(root.get(), "LastConnectionName", &store), "b");
  EXPECT_STREQ(hlvRegistryGetSubKeyNames("software\\brisdane\\quenvar", &store), "Alpha,Profiles");
  EXPECT_STREQ(hlvRegistryGetSubKeyNames("SOFTWARE", &store), "Brisdane");
  EXPECT_TRUE(hlvRegistryKeyExists("HKEY_LOCAL_MACHINE\\SOFTWARE\\Brisdane\\Quenvar\\Profiles"));
  EXPECT_EQ(hlvRegistryGetValueNames("SOFTWARE\\Brisdane\\Quenvar\\Profiles", &store), nullptr);
  EXPECT_EQ(hlvRegistryGetValueNames("SOFTWARE\\Nobody", &store), nullptr);

  EXPECT_TRUE(hlvRegistryCreateKey("SOFTWARE\\Brisdane\\Quenvar\\Empty"));
  EXPECT_STREQ(hlvRegistryGetSubKeyNames("SOFTWARE\\Brisdane\\Quenvar", &store), "Alpha,Empty,Profiles");
}

TEST_F(RegistryTest, DeleteRemovesValuesOrWholeKeysOnly) {
  hlvRegistrySetString(root.get(), "PasswordEncrypted", "x");
  hlvRegistrySetString(root.get(), "Keep", "y");
  PathHolder deep(hlvRegistryPathForKey("SOFTWARE\\Brisdane\\Quenvar\\Sub\\Deep", 0));
  hlvRegistrySetValue(deep.get(), "v", 1);
  PathHolder lookalike(hlvRegistryPathForKey("SOFTWARE\\Brisdane\\Quenvar\\Sub2", 0));
  hlvRegistrySetValue(lookalike.get(), "w", 1);

  EXPECT_TRUE(hlvRegistryDeleteKey(root.get(), nullptr, "PASSWORDENCRYPTED"));
  EXPECT_FALSE(hlvRegistryIsPresent(root.get(), "PasswordEncrypted"));
  EXPECT_FALSE(hlvRegistryDeleteKey(root.get(), nullptr, "PasswordEncrypted"));  // already gone
  EXPECT_TRUE(hlvRegistryIsPresent(root.get(), "Keep"));

  EXPECT_TRUE(hlvRegistryDeleteKey(root.get(), "Sub", nullptr));
  EXPECT_FALSE(hlvRegistryKeyExists("SOFTWARE\\Brisdane\\Quenvar\\Sub\\Deep"));
  EXPECT_EQ(hlvRegistryGetValue(lookalike.get(), "w"), 1);
  EXPECT_TRUE(hlvRegistryIsPresent(root.get(), "Keep"));
}

TEST_F(RegistryTest, StoreSurvivesARestartAndIsPrivate) {
  // The writer is another process: this one must notice the new file.
  EXPECT_EQ(hlvRegistryGetValue(root.get(), "PreviousPid"), -1);
  ASSERT_EQ(inChild([&] { return hlvRegistrySetValue(root.get(), "PreviousPid", 4242) &&
                                 hlvRegistrySetString(root.get(), "LastConnectedUser", "ana"); }),
            0);
  EXPECT_EQ(hlvRegistryGetValue(root.get(), "PreviousPid"), 4242);
  CStore store;
  EXPECT_STREQ(hlvRegistryGetString(root.get(), "LastConnectedUser", &store), "ana");

  struct stat st {};
  ASSERT_EQ(stat(_hlvRegistryFilePath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Nothing but the store and its lock remain.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home() + "/registry"))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"machine.lock", "machine.store"}));
}

TEST_F(RegistryTest, TwoWritingProcessesLoseNothing) {
  constexpr int kValues = 150;
  auto writer = [&](const char* prefix) {
    return inChild([&] {
      for (int i = 0; i < kValues; ++i)
        if (!hlvRegistrySetValue(root.get(), (prefix + std::to_string(i)).c_str(), uint32_t(i))) return false;
      return true;
    });
  };
  // Both children run at the same time; each waits for its own.
  pid_t first = fork();
  if (first == 0) _exit(writer("a") == 0 ? 0 : 1);
  int second = writer("b");
  int status = -1;
  waitpid(first, &status, 0);
  ASSERT_EQ(second, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  for (int i = 0; i < kValues; ++i) {
    EXPECT_EQ(hlvRegistryGetValue(root.get(), ('a' + std::to_string(i)).c_str()), i);
    EXPECT_EQ(hlvRegistryGetValue(root.get(), ('b' + std::to_string(i)).c_str()), i);
  }
}

TEST_F(RegistryTest, DamagedStoreIsNeitherReadNorOverwritten) {
  ASSERT_TRUE(hlvRegistrySetValue(root.get(), "Count", 7));
  const std::string damaged = "vantrel-registry 1\n[SOFTWARE]\nCount 4 notanumber\n";
  ASSERT_TRUE(writeTestFile(_hlvRegistryFilePath(), damaged));

  EXPECT_EQ(hlvRegistryGetValue(root.get(), "Count"), -1);
  int errors = 0;
  root->onError = [](const HLV_REGISTRY_PATH*, const char*, const char*, void* user) { ++*static_cast<int*>(user); };
  root->user = &errors;
  EXPECT_FALSE(hlvRegistrySetValue(root.get(), "Count", 8));
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(readTestFile(_hlvRegistryFilePath()), damaged);
}

TEST_F(RegistryTest, WritesWithoutANameReachTheErrorCallback) {
  int errors = 0;
  root->onError = [](const HLV_REGISTRY_PATH*, const char*, const char*, void* user) { ++*static_cast<int*>(user); };
  root->user = &errors;
  EXPECT_FALSE(hlvRegistrySetString(root.get(), nullptr, "x"));
  EXPECT_FALSE(hlvRegistrySetValue(root.get(), "", 1));
  EXPECT_EQ(errors, 2);
  EXPECT_FALSE(hlvRegistrySetString(nullptr, "Name", "x"));
  EXPECT_EQ(hlvRegistryGetValue(nullptr, "Name"), -1);
}

TEST_F(RegistryTest, FileFormatParsesWhatItWrites) {
  _RegStore store;
  _RegKey& key = store.create("SOFTWARE\\A Key\\[odd]%name");
  key.put({"name with blanks", HLV_REG_SZ, 0, ""});
  key.put({"%[", HLV_REG_BINARY, 0, std::string("\0\n", 2)});
  key.put({"n", HLV_REG_QWORD, UINT64_MAX, ""});
  _RegStore back;
  ASSERT_TRUE(_hlvRegistryParse(_hlvRegistrySerialize(store), &back));
  EXPECT_EQ(_hlvRegistrySerialize(back), _hlvRegistrySerialize(store));
  const _RegKey* found = back.find("software\\a key\\[ODD]%NAME");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->path, "SOFTWARE\\A Key\\[odd]%name");
  ASSERT_EQ(found->values.size(), 3u);
  EXPECT_EQ(found->find("%[")->bytes, std::string("\0\n", 2));
  EXPECT_EQ(found->find("N")->number, UINT64_MAX);
  EXPECT_NE(back.find("SOFTWARE\\A Key"), nullptr);  // parents exist as keys

  for (const char* bad : {"", "not a store\n", "vantrel-registry 1\nvalue 1 x\n",
                          "vantrel-registry 1\n[K]\nv 4 4294967296\n", "vantrel-registry 1\n[K]\nv 1 %4\n",
                          "vantrel-registry 1\n[K]\nv 3 abc\n", "vantrel-registry 1\n[\\K]\n",
                          // type numbers no value type has: checked before they become a type
                          "vantrel-registry 1\n[K]\nQw 91 1\n", "vantrel-registry 1\n[K]\nv 0 x\n",
                          "vantrel-registry 1\n[K]\nv 2 x\n"})
    EXPECT_FALSE(_hlvRegistryParse(bad, &back)) << bad;
}

TEST_F(RegistryTest, RegistryToolQueryAnswersAsTheToolPrints) {
  PathHolder max(hlvRegistryPathForKey("SOFTWARE\\Autodesk\\3dsmax\\26.0", 0));
  hlvRegistrySetString(max.get(), "Installdir", "/opt/autodesk/3dsmax");
  hlvRegistrySetValue(max.get(), "Build", 0x1A);
  CStore store;
  const char* key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsmax\\26.0";
  EXPECT_STREQ(hlvRegExeQuery(key, "Installdir", "REG_SZ", &store), "/opt/autodesk/3dsmax");
  EXPECT_STREQ(hlvRegExeQuery(key, "Build", "REG_DWORD", &store), "0x1a");
  EXPECT_EQ(hlvRegExeQuery(key, "Build", "REG_SZ", &store), nullptr);
  EXPECT_EQ(hlvRegExeQuery("HKEY_LOCAL_MACHINE\\SOFTWARE\\Autodesk\\3dsmax\\25.0", "Installdir", "REG_SZ", &store),
            nullptr);
  EXPECT_STREQ(hlvRegistryQueryString("SOFTWARE\\Autodesk\\3dsmax\\26.0", "installdir", &store),
               "/opt/autodesk/3dsmax");
}

}  // namespace
