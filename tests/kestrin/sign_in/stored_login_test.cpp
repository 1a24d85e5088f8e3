// Stored logins on disk: sealed under the per-user key, private to their
// owner, older files opened once and sealed again, damage and foreign keys
// read as no login, the registry's older login moved, and the list of
// known connections.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <sys/stat.h>

#include "cloudapi/core/sign_in.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "halvex/crypto/crypto.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/sign_in/connection_list.h"
#include "kestrin/shell/sign_in/dialog_connect.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/sign_in/stored_login.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/sign_in/sign_in_fixture.h"

namespace {

using StoredLogins = SignInTest;

// The order matters: the migration test pairs these names by index with its values, which are
// connection, studio, user and sealed password.
const char* const kRegistryValues[] = {"LastConnectionName", "LastConnectedStudio", "LastConnectedUser",
                                       "PasswordEncrypted"};

// The mask drops the file type bits, so a regular file of mode 0100600 gives 0600. A file that
// cannot be examined gives 0, which fails a comparison with 0600.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 0777 : 0;
}

std::string textOf(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerGetText(record, oid); }

// Worked out on each call because SetUp gives every test its own g_appDataFolder.
std::string storedPath() { return g_appDataFolder.toStdString() + "/loginInfo.dat"; }

// The sealed text of a record under a passphrase, as older clients wrote it.
std::string sealedUnder(HLV_CONTAINER* record, const char* passphrase) {
  // The record is turned into a byte stream first and the stream is then sealed as text. The text
  // is copied into the string before its buffer is freed.
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(record, &length);
  char* text = hlvEncryptBase64(passphrase, stream, length);
  std::string sealed = text;
  hlvFree(text);
  hlvContainerStreamFree(stream);
  return sealed;
}

// Opens a sealed file with the passphrase; null when it does not open.
HLV_CONTAINER* openWith(const std::string& path, const char* passphrase) {
  // Null can come from two stages: the passphrase does not open the text, or the opened bytes hold
  // no record. A record that is returned belongs to the caller.
  size_t length = 0;
  char* plain = hlvDecryptBase64(passphrase, readTestFile(path).c_str(), &length);
  HLV_CONTAINER* record = plain ? hlvContainerExtractStream(plain, length, nullptr) : nullptr;
  hlvFree(plain);
  return record;
}

// The key file's text is itself the passphrase, so it can be handed to the sealing functions
// unchanged.
std::string key() { return readTestFile(connectKeyFilePath().toStdString()); }

}  // namespace

TEST_F(StoredLogins, StoredLoginIsSealedPrivatelyAndNeedsAllFourValues) {
  ASSERT_TRUE(connectSaveStoredLogin("farm.example", "Studio Ä", "artist", "pässwörd"));
  EXPECT_EQ(modeOf(storedPath()), 0600u);
  EXPECT_EQ(modeOf(connectKeyFilePath().toStdString()), 0600u);
  EXPECT_EQ(key().size(), 64u);
  EXPECT_EQ(readTestFile(storedPath()).find("pässwörd"), std::string::npos);
  // Only the user's key opens it; the built-in passphrase of older clients
  // does not.
  EXPECT_EQ(openWith(storedPath(), hlvCryptoBuiltinPassphrase()), nullptr);

  HLV_CONTAINER* stored = connectLoadStoredLogin();
  ASSERT_NE(stored, nullptr);
  // The expected digest is the MD5 of the password's UTF-8 bytes in upper-case hex. The accented
  // letters make a change of encoding on the way to disk show up, both here and in the plain
  // texts.
  const std::string digest =
      QCryptographicHash::hash(QString("pässwörd").toUtf8(), QCryptographicHash::Md5).toHex().toUpper().toStdString();
  const std::pair<HLV_CONTAINER_OID, std::string> objects[] = {
      {ZQV_LOGIN_HOST, "farm.example"}, {ZQV_LOGIN_STUDIO, "Studio Ä"},     {ZQV_LOGIN_USER_NAME, "artist"},
      {ZQV_LOGIN_PASSWORD, "pässwörd"}, {ZQV_LOGIN_PASSWORD_MD5, digest},   {ZQV_LOGIN_COMPUTER, hlvSystemGetComputerName()},
      {ZQV_LOGIN_LOCALE, g_localeName.toStdString()}};
  for (const auto& [oid, text] : objects) EXPECT_EQ(textOf(stored, oid), text) << std::hex << oid;
  hlvContainerFree(stored);

  // Each row below blanks one of the four values. A refused save must also leave the earlier file
  // as it was, byte for byte, and not merely return false.
  const std::string before = readTestFile(storedPath());
  const char* const fields[][4] = {{"", "S", "U", "P"}, {"C", "", "U", "P"}, {"C", "S", "", "P"}, {"C", "S", "U", ""}};
  for (const auto& f : fields) {
    EXPECT_FALSE(connectSaveStoredLogin(f[0], f[1], f[2], f[3]));
    EXPECT_EQ(readTestFile(storedPath()), before);
  }
}

TEST_F(StoredLogins, FilesOfOlderClientsOpenOnceAndAreSealedAgain) {
  HLV_CONTAINER* login = connectBuildLogin("farm.example", "Old Studio", "old-user");
  connectSetLoginPassword(login, "old-pass");
  HLV_CONTAINER* answer = testFarmMake({{0x70011, "Kept Studio"}, {0x70006, "kept-user"}, {0x70007, "kept-pass"}});
  const std::string connectionPath = connectConnectionLoginPath("farm.example").toStdString();
  // One older file for each place a login is kept. They differ in passphrase: the stored login was
  // sealed under the built-in one, the per-connection login under the computer's name.
  struct Old {
    const char* name;
    std::string path;
    HLV_CONTAINER* record;
    const char* passphrase;
    std::function<HLV_CONTAINER*()> load;
    HLV_CONTAINER_OID oid;
    const char* value;
  } olds[] = {
      {"loginInfo.dat", storedPath(), login, hlvCryptoBuiltinPassphrase(), connectLoadStoredLogin, ZQV_LOGIN_PASSWORD,
       "old-pass"},
      {"per-connection", connectionPath, answer, hlvSystemGetComputerName(),
       [] { return connectLoadConnectionLogin("farm.example"); }, 0x70007, "kept-pass"},
  };
  for (const Old& old : olds) {
    SCOPED_TRACE(old.name);
    ASSERT_TRUE(writeTestFile(old.path, sealedUnder(old.record, old.passphrase)));
    // The file is made readable for others on purpose, so that the 0600 checked after loading must
    // come from the load itself.
    chmod(old.path.c_str(), 0644);
    // The first pass reads the old form and causes the new sealing. The second shows that the file
    // written by the first can be read back, since by then the old passphrase no longer opens it.
    for (int pass = 0; pass < 2; ++pass) {
      HLV_CONTAINER* read = old.load();
      ASSERT_NE(read, nullptr) << "read " << pass;
      EXPECT_EQ(textOf(read, old.oid), old.value);
      hlvContainerFree(read);
      // After the first read the old passphrase opens nothing any more.
      EXPECT_EQ(openWith(old.path, old.passphrase), nullptr);
      EXPECT_EQ(modeOf(old.path), 0600u);
    }
  }
  // Both records are only borrowed by the table, so they are freed after the loops.
  hlvContainerFree(login);
  hlvContainerFree(answer);
}

TEST_F(StoredLogins, AnotherKeyOrADamagedFileCountsAsNoLogin) {
  // The cases break the chain at different points: the key, the Base64 text, the length of the
  // sealed data, the stream inside it, and a file with nothing in it. Forty characters of Base64
  // carry at most 30 bytes, far less than a whole login.
  const struct {
    const char* name;
    std::function<void()> spoil;
  } spoils[] = {
      {"another user's key", [] { writeTestFile(connectKeyFilePath().toStdString(), std::string(64, 'A')); }},
      {"a key file that is no key", [] { writeTestFile(connectKeyFilePath().toStdString(), "short"); }},
      {"not Base64", [] { writeTestFile(storedPath(), "@@@ not a sealed login @@@"); }},
      {"cut short", [] { writeTestFile(storedPath(), readTestFile(storedPath()).substr(0, 40)); }},
      {"sealed, but no stream",
       [] {
         // Sealed under the right key, so opening succeeds and the failure has to come from
         // reading the 11 bytes as a record.
         char* text = hlvEncryptBase64(key().c_str(), "plain words", 11);
         writeTestFile(storedPath(), text);
         hlvFree(text);
       }},
      {"empty", [] { writeTestFile(storedPath(), ""); }},
  };
  for (const auto& spoil : spoils) {
    SCOPED_TRACE(spoil.name);
    // Each round starts from a login that was saved properly, so the null below is due to this
    // round's damage alone.
    ASSERT_TRUE(connectSaveStoredLogin("farm.example", "Studio", "artist", "secret"));
    spoil.spoil();
    EXPECT_EQ(connectLoadStoredLogin(), nullptr);
    // Without this the next round would start with the key file a case has spoilt, such as the one
    // holding "short". With no key file, the next save has to make a new key.
    std::remove(connectKeyFilePath().toUtf8().constData());
  }
  // A fresh key seals and opens again.
  ASSERT_TRUE(connectSaveStoredLogin("farm.example", "Studio", "artist", "secret"));
  HLV_CONTAINER* stored = connectLoadStoredLogin();
  EXPECT_NE(stored, nullptr);
  hlvContainerFree(stored);
}

TEST_F(StoredLogins, TheRegistryLoginOfOlderClientsMovesIntoTheStoredLoginOnce) {
  // The length 8 covers the letters of "reg-pass" without the terminating zero.
  char* sealed = hlvEncryptBase64(hlvCryptoBuiltinPassphrase(), "reg-pass", 8);
  const std::string password = sealed;
  hlvFree(sealed);
  char* emptySealed = hlvEncryptBase64(hlvCryptoBuiltinPassphrase(), "", 0);
  // A std::string cannot be built from a null pointer, so a null result is turned into an empty
  // text first.
  const std::string emptyPassword = emptySealed ? emptySealed : "";
  hlvFree(emptySealed);
  // The case that moves must stay last. The refused ones expect no stored login at all, and after
  // a successful move they would find the one it left behind.
  struct Case {
    const char* name;
    std::vector<std::string> values;
    bool moves;
  } cases[] = {
      {"a studio missing", {"farm.example", "", "reg-user", password}, false},
      {"an empty password", {"farm.example", "Reg Studio", "reg-user", emptyPassword}, false},
      {"a password that does not decrypt", {"farm.example", "Reg Studio", "reg-user", "bm61HXVoBMeeNU=="}, false},
      {"all four", {"farm.example", "Reg Studio", "reg-user", password}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All four values are written anew each round, so nothing carries over from the case before.
    for (size_t i = 0; i < 4; ++i) hlvRegistrySetString(g_registryRoot, kRegistryValues[i], c.values[i].c_str());
    EXPECT_EQ(connectMigrateRegistryLogin(), c.moves);
    // It is all or nothing: a refused move leaves the four values where they were, and a
    // successful one removes every one of them. A studio missing, for example, must not cost the
    // user the stored password.
    for (const char* name : kRegistryValues) EXPECT_EQ(hlvRegistryIsPresent(g_registryRoot, name) != 0, !c.moves) << name;
    HLV_CONTAINER* stored = connectLoadStoredLogin();
    ASSERT_EQ(stored != nullptr, c.moves);
    if (stored) {
      EXPECT_EQ(textOf(stored, ZQV_LOGIN_STUDIO), "Reg Studio");
      EXPECT_EQ(textOf(stored, ZQV_LOGIN_PASSWORD), "reg-pass");
      hlvContainerFree(stored);
    }
  }
  // Nothing is left to move.
  EXPECT_FALSE(connectMigrateRegistryLogin());
}

TEST_F(StoredLogins, KnownConnectionsAreRememberedByNameWithoutRegardToCase) {
  // The dialog makes the list when there is none.
  { DialogConnect dialog(&receiver); }
  // No entry has been remembered yet, so this is the file as the dialog's constructor made it.
  EXPECT_EQ(modeOf(connectListPath().toStdString()), 0600u);

  // Two names that differ only in case are put in by hand, to show which entry is changed when
  // both match. Saving this list replaces the one the dialog made.
  HLV_LIST* list = hlvContainerListCreate();
  for (const char* name : {"Farm.Example", "farm.example"}) {
    HLV_CONTAINER* entry = connectListEntryCreate();
    hlvContainerSet(entry, CONNECT_LIST_NAME, name);
    hlvContainerSet(entry, CONNECT_LIST_FARM, (std::string("farm of ") + name).c_str());
    hlvListAdd(list, entry);
  }
  ASSERT_TRUE(hlvContainerListFileSave(list, connectListPath().toUtf8().constData()));
  hlvContainerListDestroy(list);
  // Matches both entries when case is ignored, but only the first takes the new farm name, and it
  // keeps its own spelling, "Farm.Example". The next call finds no match and adds a third entry.
  connectListRemember("FARM.EXAMPLE", "Renamed Farm");
  connectListRemember("other.example", "Other Farm");

  list = connectListLoad();
  ASSERT_EQ(hlvListCount(list), 3u);
  std::vector<std::string> seen;
  HLV_LIST_POS cursor = nullptr;
  // The list is locked for the whole walk, and the null cursor makes it start at the first entry.
  if (hlvListLock(list)) {
    while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor)))
      seen.push_back(textOf(entry, CONNECT_LIST_NAME) + "|" + textOf(entry, CONNECT_LIST_FARM) + "|" +
                     std::to_string(hlvContainerInternalGetUint(entry, CONNECT_LIST_PORT)));
    hlvListUnlock(list);
  }
  hlvContainerListDestroy(list);
  // The entry added by connectListRemember() carries the login port, which SetUp set to the
  // farm's. The two made by hand were given no port and read as 0.
  const std::string port = std::to_string(farm().port());
  EXPECT_EQ(seen, (std::vector<std::string>{"Farm.Example|Renamed Farm|0", "farm.example|farm of farm.example|0",
                                            "other.example|Other Farm|" + port}));

  // A damaged list is replaced by an empty one.
  ASSERT_TRUE(writeTestFile(connectListPath().toStdString(), "\x05\x00\x00\x00junk"));
  list = connectListLoad();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(hlvListCount(list), 0u);
  hlvContainerListDestroy(list);
  // Read straight from the file rather than through connectListLoad(), which shows that the empty
  // list was written to disk and not just returned.
  HLV_LIST* reread = hlvContainerListCreateFromFile(connectListPath().toUtf8().constData());
  ASSERT_NE(reread, nullptr);
  EXPECT_EQ(hlvListCount(reread), 0u);
  hlvContainerListDestroy(reread);
}
