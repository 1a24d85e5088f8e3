// The farm's side of content-addressed uploads on the QUIC test server: it
// answers the announcement and "projectUploadDone" (596) and "hydrate",
// "ingest" and "transferLog" (590). A hydrate is answered by the content
// hash: true for content the farm holds (given beforehand, or ingested
// since), false otherwise, unless a server path is scripted to answer
// otherwise. Every request stays recorded by the server (messages()).
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "testfarm/quic/quic_test_server.h"

class QuicCasFarm {
 public:
  // How a hydrate of one server path is answered.
  enum class Hydrate { ByHash, Cancel, NoStatus, StatusNotBoolean, NotJson };

  explicit QuicCasFarm(QuicTestServer& server);

  void holdContent(const std::string& sha1);
  void answerHydrate(const std::string& serverPath, Hydrate how);
  // The announcement's reply (default {"transferId": "transfer-1"}).
  void setAnnouncementReply(std::string text);

  // Requests of one operation in arrival order, parsed.
  std::vector<nlohmann::json> requests(uint32_t code, const std::string& operation) const;
  // The same for one server path ("path").
  std::vector<nlohmann::json> requestsFor(const std::string& operation, const std::string& serverPath) const;
  std::vector<uint64_t> arrivalMs(const std::string& operation, const std::string& serverPath) const;

 private:
  std::optional<std::string> onAnnouncement(const nlohmann::json& request);
  std::optional<std::string> onCasOperation(const nlohmann::json& request);

  QuicTestServer& server_;
  mutable std::mutex mutex_;
  std::unordered_set<std::string> held_;
  std::map<std::string, Hydrate> scripted_;
  std::string announcementReply_ = R"({"transferId":"transfer-1"})";
};
