// Stored logins: the login request record that the sign-in dialog and the
// automatic sign-in send, the stored login of the last session
// ("loginInfo.dat" in the application folder), its move out of the
// registry of older clients, and the sealing every stored login file shares.
//
// Sealing: a stored login is the version-5 stream of its record, encrypted
// (hlvEncryptBase64) under this user's own random key, which lives in the
// key file "login.key" of the base folder; key file and sealed files are the
// owner's alone (0600). Files of older clients were encrypted under a
// passphrase anyone could guess: they are read once with that passphrase and
// written again under the key. A file that opens under neither (another
// user's or computer's key, damage, no stream) counts as no file.
//
// GUI thread only. No password is ever logged.
#pragma once

#include <QByteArray>
#include <QString>

#include "halvex/container/container.h"

// The login record (tarvelonContainerConnection) with the connection name,
// the login port, studio, user, this computer's name and the interface
// locale set; null only when no record can be made.
HLV_CONTAINER* connectBuildLogin(QString connection, QString studio, QString user);
// The MD5 of the text's UTF-8 bytes (passwords, connection names) as
// 32 upper-case hexadecimal digits.
QString connectMd5Hex(const QString& text);
// Sets the plain password (0x70050) and its digest (0x70007) as given.
void connectSetLoginPassword(HLV_CONTAINER* login, const QString& password);

// The stored login of the last session, or null.
HLV_CONTAINER* connectLoadStoredLogin();
// Writes the stored login; false (and nothing written) when any of the four
// is empty or the file cannot be written.
bool connectSaveStoredLogin(QString connection, QString studio, QString user, QString password);
// Moves the login that older clients kept in the registry (four values)
// into the stored login file and deletes the values; true when it did.
bool connectMigrateRegistryLogin();

// Sealed files (see above). Read: the record, or null; a file sealed under
// `oldPassphrase` (null: none) is rewritten under the key when it opens.
// Write: true when the whole file was written.
HLV_CONTAINER* connectReadSealed(const QString& path, const char* oldPassphrase);
bool connectWriteSealed(HLV_CONTAINER* record, const QString& path);
// Sealed texts (other stored secrets, such as FTP passwords): the Base64
// text of the bytes followed by one zero byte, under the key (made when
// there is none; empty when none can be made). Unseal: the bytes, opened
// under the key or else under `oldPassphrase` (null: none); false when
// neither opens them. `old` (when given) tells that only the old
// passphrase did, so the caller may seal the text again.
QString connectSealText(const QByteArray& plain);
bool connectUnsealText(const QString& sealed, const char* oldPassphrase, QByteArray* plain, bool* old = nullptr);
// The key file's path ("<base folder>/login.key").
QString connectKeyFilePath();
