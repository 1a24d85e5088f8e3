// Ready-made clients: open, configure and sign in with a user or a session.
#include "cloudapi/quic/client/quic_client.h"

namespace {

// The client is declared outside the try block so that one failed step, an exception or a
// connection that closed right after sign-in all end in the same delete. If the constructor
// throws, the pointer is still null and the delete does nothing. On success the caller owns the
// returned client and releases it with hlvMsQuicClose.
hlvMsQuicClient* _connectWith(const std::string& host, uint16_t port,
                              const nlohmann::json& metadata) {
  hlvMsQuicClient* client = nullptr;
  try {
    client = new hlvMsQuicClient();
    if (client->open(port, "quicsample", HLV_QUIC_PROFILE_MAX_THROUGHPUT) && client->configure() &&
        client->connect(host, metadata) && !client->isClosed())
      return client;
  } catch (...) {
  }
  delete client;
  return nullptr;
}

}  // namespace

hlvMsQuicClient* hlvMsQuicConnectUser(const std::string& host, uint16_t port,
                                      const std::string& studioName, const std::string& userName,
                                      const std::string& password) {
  nlohmann::json metadata = nlohmann::json::object();
  metadata["operation"] = "userConnection";
  metadata["studioName"] = studioName;
  metadata["username"] = userName;
  metadata["password"] = password;
  return _connectWith(host, port, metadata);
}

hlvMsQuicClient* hlvMsQuicConnectSession(const std::string& host, uint16_t port,
                                         const std::string& sessionToken,
                                         const nlohmann::json& userData) {
  nlohmann::json metadata = nlohmann::json::object();
  metadata["operation"] = "sessionConnection";
  metadata["sessionToken"] = sessionToken;
  // An empty object or array is left out just like null, while a scalar such as 0 or false is
  // still sent.
  bool emptyContainer = (userData.is_object() || userData.is_array()) && userData.empty();
  if (!userData.is_null() && !emptyContainer) metadata["userData"] = userData;
  return _connectWith(host, port, metadata);
}

// The pointer is dead after this call, whether or not a shutdown was still needed.
bool hlvMsQuicClose(hlvMsQuicClient* client) {
  if (!client) return true;
  if (!client->isClosed()) client->shutdown();
  delete client;
  return true;
}
