#include "cloudapi/asio/tls.h"

#include <openssl/ssl.h>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"

namespace {

// asio unloads OpenSSL's configuration when its last set-up reference goes,
// which is among the static objects destroyed by exit(). Detached threads
// (the heartbeat, the transfer tickle) may still be making TLS contexts
// from that configuration then, so one reference is kept (and stays
// reachable) until the process is gone.
[[gnu::used]] const auto* const g_asioOpenSslKeptToTheEnd = new asio::ssl::detail::openssl_init<true>();

}  // namespace

void asioConfigureClientContext(asio::ssl::context& context) {
  asio::error_code ec;
  context.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression |
                          asio::ssl::context::no_sslv2 | asio::ssl::context::no_sslv3 |
                          asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1,
                      ec);
  SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION);
  context.set_verify_mode(asio::ssl::verify_peer, ec);
  context.set_default_verify_paths(ec);
  const char* caFile = hlvSettingText(HLV_SETTING_TLS_CA_FILE);
  if (caFile[0] != '\0') {
    context.load_verify_file(caFile, ec);
    if (ec) hlvLogError("asio: cannot load the CA file %s: %s", caFile, ec.message().c_str());
  }
}

void asioPrepareClientStream(asioTlsStream& stream, const std::string& host) {
  asio::error_code ec;
  stream.set_verify_mode(asio::ssl::verify_peer, ec);
  stream.set_verify_callback(asio::ssl::host_name_verification(host), ec);
  asio::ip::make_address(host, ec);
  if (ec) SSL_set_tlsext_host_name(stream.native_handle(), host.c_str());
}

std::chrono::milliseconds asioLimitMs(int settingId) {
  int64_t ms = hlvSettingInt(static_cast<HLV_SETTING_ID>(settingId));
  return std::chrono::milliseconds(ms > 0 ? ms : 1);
}
