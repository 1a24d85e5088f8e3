#include "kestrin/shell/sign_in/stored_login.h"

#include <QFile>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>

#include "cloudapi/core/sign_in.h"
#include "halvex/core/alloc.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/digest.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/crypto/crypto.h"
#include "halvex/files/files.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/requests.h"

namespace {

constexpr size_t kKeyBytes = 32;
constexpr size_t kKeyDigits = 2 * kKeyBytes;

// The values older clients kept their login in.
const char* const kRegistryConnection = "LastConnectionName";
const char* const kRegistryStudio = "LastConnectedStudio";
const char* const kRegistryUser = "LastConnectedUser";
const char* const kRegistryPassword = "PasswordEncrypted";

QString storedLoginPath() { return g_appDataFolder + "/loginInfo.dat"; }

bool isKeyText(const std::string& text) {
  if (text.size() != kKeyDigits) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// The key as hexadecimal text; empty when there is none and `create` is
// false, or when none can be made. A key file that is no key is replaced
// only when writing, so that reading never destroys anything.
std::string loginKey(bool create) {
  const QByteArray path = connectKeyFilePath().toUtf8();
  std::string text = hlvReadFileText(path.constData());
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (isKeyText(text) || !create) return isKeyText(text) ? text : std::string();
  unsigned char bytes[kKeyBytes];
  if (!hlvCryptoRandomBytes(bytes, sizeof bytes)) return {};
  static const char digits[] = "0123456789ABCDEF";
  text.clear();
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  if (!hlvFileWritePrivate(path.constData(), text.data(), text.size())) return {};
  return text;
}

struct Freed {
  void operator()(void* buffer) const { hlvFree(buffer); }
};
using Buffer = std::unique_ptr<char, Freed>;

HLV_CONTAINER* openSealed(const char* text, const char* passphrase) {
  size_t length = 0;
  Buffer plain(passphrase && *passphrase ? hlvDecryptBase64(passphrase, text, &length) : nullptr);
  if (!plain) return nullptr;
  HLV_CONTAINER* record = hlvContainerExtractStream(plain.get(), length, nullptr);
  // The plain stream holds a password: wipe it before it goes back.
  std::fill_n(plain.get(), length, '\0');
  return record;
}

// A sealed text opens to its bytes and one zero byte, and no other zero:
// anything else is a wrong key or damage.
bool openText(const char* text, const char* passphrase, QByteArray* plain) {
  size_t length = 0;
  Buffer bytes(passphrase && *passphrase ? hlvDecryptBase64(passphrase, text, &length) : nullptr);
  if (!bytes) return false;
  const bool sound = length > 0 && bytes.get()[length - 1] == '\0' &&
                     std::memchr(bytes.get(), '\0', length - 1) == nullptr;
  if (sound) *plain = QByteArray(bytes.get(), static_cast<int>(length - 1));
  std::fill_n(bytes.get(), length, '\0');
  return sound;
}

void setText(HLV_CONTAINER* record, HLV_CONTAINER_OID oid, const QString& text) {
  hlvContainerSet(record, oid, text.toUtf8().constData());
}

}  // namespace

QString connectKeyFilePath() { return QString::fromUtf8(hlvSettingsHome()) + "/login.key"; }

HLV_CONTAINER* connectReadSealed(const QString& path, const char* oldPassphrase) {
  const QByteArray local = path.toUtf8();
  Buffer text(hlvFileReadText(local.constData()));
  if (!text) return nullptr;
  const std::string key = loginKey(false);
  if (HLV_CONTAINER* record = openSealed(text.get(), key.c_str())) return record;
  HLV_CONTAINER* record = openSealed(text.get(), oldPassphrase);
  if (record) connectWriteSealed(record, path);
  return record;
}

bool connectWriteSealed(HLV_CONTAINER* record, const QString& path) {
  const std::string key = loginKey(true);
  if (key.empty() || !record) return false;
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(record, &length);
  if (!stream) return false;
  Buffer text(hlvEncryptBase64(key.c_str(), stream, length));
  std::fill_n(stream, length, uint8_t{0});
  hlvContainerStreamFree(stream);
  if (!text) return false;
  const QByteArray local = path.toUtf8();
  return hlvFileWritePrivate(local.constData(), text.get(), std::strlen(text.get()));
}

QString connectSealText(const QByteArray& plain) {
  const std::string key = loginKey(true);
  if (key.empty()) return {};
  std::string bytes(plain.constData(), static_cast<size_t>(plain.size()));
  bytes.push_back('\0');
  Buffer text(hlvEncryptBase64(key.c_str(), bytes.data(), bytes.size()));
  std::fill(bytes.begin(), bytes.end(), '\0');
  return text ? QString::fromLatin1(text.get()) : QString();
}

bool connectUnsealText(const QString& sealed, const char* oldPassphrase, QByteArray* plain, bool* old) {
  if (old) *old = false;
  const QByteArray text = sealed.toLatin1();
  if (text.isEmpty()) return false;
  const std::string key = loginKey(false);
  if (openText(text.constData(), key.c_str(), plain)) return true;
  if (!openText(text.constData(), oldPassphrase, plain)) return false;
  if (old) *old = true;
  return true;
}

QString connectMd5Hex(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  char digest[33];
  return QString::fromLatin1(hlvMd5HexBuf(bytes.constData(), static_cast<size_t>(bytes.size()), digest, sizeof digest));
}

void connectSetLoginPassword(HLV_CONTAINER* login, const QString& password) {
  setText(login, ZQV_LOGIN_PASSWORD, password);
  setText(login, ZQV_LOGIN_PASSWORD_MD5, connectMd5Hex(password));
}

HLV_CONTAINER* connectBuildLogin(QString connection, QString studio, QString user) {
  HLV_CONTAINER* login = tarvelonContainerConnection();
  if (!login) return nullptr;
  setText(login, ZQV_LOGIN_HOST, connection);
  hlvContainerSet(login, ZQV_LOGIN_PORT, uint32_t{hlvSettingPort(HLV_SETTING_SHELL_LOGIN_PORT)});
  setText(login, ZQV_LOGIN_STUDIO, studio);
  setText(login, ZQV_LOGIN_USER_NAME, user);
  hlvContainerSet(login, ZQV_LOGIN_COMPUTER, hlvSystemGetComputerName());
  setText(login, ZQV_LOGIN_LOCALE, g_localeName);
  return login;
}

HLV_CONTAINER* connectLoadStoredLogin() {
  return connectReadSealed(storedLoginPath(), hlvCryptoBuiltinPassphrase());
}

bool connectSaveStoredLogin(QString connection, QString studio, QString user, QString password) {
  if (connection.isEmpty() || studio.isEmpty() || user.isEmpty() || password.isEmpty()) return false;
  HLV_CONTAINER* login = connectBuildLogin(connection, studio, user);
  if (!login) return false;
  connectSetLoginPassword(login, password);
  const bool written = connectWriteSealed(login, storedLoginPath());
  hlvContainerFree(login);
  return written;
}

bool connectMigrateRegistryLogin() {
  char connection[HLV_REGISTRY_TEXT_MAX], studio[HLV_REGISTRY_TEXT_MAX], user[HLV_REGISTRY_TEXT_MAX],
      sealed[HLV_REGISTRY_TEXT_MAX];
  if (!hlvRegistryGetString(g_registryRoot, kRegistryConnection, connection) ||
      !hlvRegistryGetString(g_registryRoot, kRegistryStudio, studio) ||
      !hlvRegistryGetString(g_registryRoot, kRegistryUser, user) ||
      !hlvRegistryGetString(g_registryRoot, kRegistryPassword, sealed))
    return false;
  size_t length = 0;
  Buffer password(hlvDecryptBase64(hlvCryptoBuiltinPassphrase(), sealed, &length));
  if (!password || length == 0) return false;
  const bool saved = connectSaveStoredLogin(QString::fromUtf8(connection), QString::fromUtf8(studio),
                                            QString::fromUtf8(user), QString::fromUtf8(password.get(), length));
  std::fill_n(password.get(), length, '\0');
  if (!saved) return false;
  for (const char* name : {kRegistryConnection, kRegistryStudio, kRegistryUser, kRegistryPassword})
    hlvRegistryDeleteKey(g_registryRoot, nullptr, name);
  return true;
}
