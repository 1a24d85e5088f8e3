// Sign-in: zqvCloudConnect signs a user in to a render-farm server with
// message 236 (TARVELON_MSG_TYPE_CLOUD_CONNECT) and hands back the open TLS
// connection that becomes the application's session. For a directory
// account (answer flag ZQV_LOGIN_ANSWER_DIRECTORY_ACCOUNT) the client checks
// the user's name and password against the studio's directory server itself
// (directory_user.h), creates the render account when the server asks for
// one (status 138: message 242, then a second 236), or else brings the
// server's password hash in step with the directory password (message 306).
//
// Threads: called from one sign-in worker at a time, off the interface
// thread; it uses only its own connection and handles.
//
// The plain password (ZQV_LOGIN_PASSWORD) travels to the server inside the
// login record over TLS and is the bind password of the directory check.
// Sign-in writes it nowhere and wipes its own copies; the login record is
// the caller's, who must clear that object before keeping the record.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/status.h"
#include "tarvelon/ssl/ssl.h"

// Bits of ZQV_LOGIN_FLAGS.
constexpr uint32_t ZQV_LOGIN_FLAG_DIRECTORY_LOGIN = 4;  // zqvCloudDirectoryLogin() is set
constexpr uint32_t ZQV_LOGIN_FLAG_FIRST_OF_PROCESS = 16;  // the process's first sign-in
constexpr uint32_t ZQV_LOGIN_FLAG_FIRST_ATTEMPT = 4096;   // cleared for the retry after 242

// Bits of the answer's ZQV_LOGIN_ANSWER_FLAGS.
constexpr uint32_t ZQV_LOGIN_ANSWER_DIRECTORY_ACCOUNT = 2048;
constexpr uint32_t ZQV_LOGIN_ANSWER_ASIO_CONTROL = 0x100000;  // start the asio transfer control
constexpr uint32_t ZQV_LOGIN_ANSWER_QUIC = 0x400000;          // the push channel runs over QUIC

// Signs in with the login record (the caller's; sign-in sets the objects
// above in it). Returns the answer record (a new container the caller frees
// with hlvContainerFree) or null; a null login record returns null and
// leaves the outs alone. Outs (any may be null):
//   status   the final status: 1 signed in; 3 no connection or no answer;
//            139 the directory refused the user (wrong password, unknown
//            or ambiguous user, no verified TLS connection to it); the
//            status of 242 or 306 when that request failed; else the
//            server's status
//   second   the answer header's second parameter
//   session  on status 1, and on 141 (signed in, an update on offer), the
//            open connection, which the caller owns and closes with
//            zqvCloudCloseSSL; otherwise null (the connection is closed)
// On those statuses the server is also registered as a UDM server.
HLV_CONTAINER* zqvCloudConnect(HLV_CONTAINER* login, ZQV_CLOUD_STATUS* status, uint32_t* second,
                               HLV_SSL** session);

// Closes and frees a session connection; null is ignored. The connection
// layer's own close under the name sign-in's callers know.
inline constexpr void (&zqvCloudCloseSSL)(HLV_SSL* session) = zqvCloudNetClose;
