// TLS set-up shared by the message connection and the file connections:
// TLS 1.2 and later only, no compression, the peer's certificate verified
// against the system store (plus the configured extra CA file) and its name
// checked against the host that was dialled.
#pragma once

#include <cstdint>
#include <string>

#include <asio.hpp>
#include <asio/ssl.hpp>

using asioTlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

// A client context; never throws (a context that cannot load its trust
// store verifies nothing and so fails every handshake).
void asioConfigureClientContext(asio::ssl::context& context);
// Host name check and SNI for one stream, before its handshake.
void asioPrepareClientStream(asioTlsStream& stream, const std::string& host);

// Limits from the settings, in milliseconds.
std::chrono::milliseconds asioLimitMs(int settingId);
