#include "testfarm/quic/quic_cas_farm.h"

#include "cloudapi/quic/client/quic_message.h"

namespace {

std::string operationOf(const nlohmann::json& request) {
  auto found = request.is_object() ? request.find("operation") : request.end();
  return found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string textOf(const nlohmann::json& request, const char* key) {
  auto found = request.is_object() ? request.find(key) : request.end();
  return found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

QuicCasFarm::QuicCasFarm(QuicTestServer& server) : server_(server) {
  server_.setJsonHandler(TARVELON_MSG_TYPE_QUIC_OPERATION,
                         [this](const nlohmann::json& request) { return onAnnouncement(request); });
  server_.setJsonHandler(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION,
                         [this](const nlohmann::json& request) { return onCasOperation(request); });
}

void QuicCasFarm::holdContent(const std::string& sha1) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.insert(sha1);
}
void QuicCasFarm::answerHydrate(const std::string& serverPath, Hydrate how) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_[serverPath] = how;
}
void QuicCasFarm::setAnnouncementReply(std::string text) {
  std::lock_guard<std::mutex> lock(mutex_);
  announcementReply_ = std::move(text);
}

std::optional<std::string> QuicCasFarm::onAnnouncement(const nlohmann::json& request) {
  if (operationOf(request) == "projectUploadDone") return std::string("{}");
  std::lock_guard<std::mutex> lock(mutex_);
  return announcementReply_;
}

std::optional<std::string> QuicCasFarm::onCasOperation(const nlohmann::json& request) {
  // Every file of an upload passes here: the texts are read in place.
  static const std::string kNone;
  auto text = [&](const char* key) -> const std::string& {
    auto found = request.is_object() ? request.find(key) : request.end();
    return found != request.end() && found->is_string() ? found->get_ref<const std::string&>() : kNone;
  };
  const std::string& operation = text("operation");
  const std::string& hash = text("hash");
  std::lock_guard<std::mutex> lock(mutex_);
  if (operation == "ingest") {
    held_.insert(hash);
    return std::string("{}");
  }
  if (operation != "hydrate") return std::string("{}");
  auto scripted = scripted_.empty() ? scripted_.end() : scripted_.find(text("path"));
  Hydrate how = scripted == scripted_.end() ? Hydrate::ByHash : scripted->second;
  switch (how) {
    case Hydrate::Cancel:
      return std::string(R"({"cancelTransfer":true})");
    case Hydrate::NoStatus:
      return std::string(R"({"other":1})");
    case Hydrate::StatusNotBoolean:
      return std::string(R"({"status":"yes"})");
    case Hydrate::NotJson:
      return std::string("not json {");
    case Hydrate::ByHash:
      break;
  }
  return std::string(held_.count(hash) != 0 ? R"({"status":true})" : R"({"status":false})");
}

std::vector<nlohmann::json> QuicCasFarm::requests(uint32_t code, const std::string& operation) const {
  std::vector<nlohmann::json> out;
  for (const QuicTestMessage& message : server_.messages()) {
    if (message.code != code || message.operation != HLV_MSQUIC_OP_GET_JSON) continue;
    nlohmann::json request = nlohmann::json::parse(message.payload, nullptr, false);
    if (operationOf(request) == operation) out.push_back(std::move(request));
  }
  return out;
}

std::vector<nlohmann::json> QuicCasFarm::requestsFor(const std::string& operation,
                                                     const std::string& serverPath) const {
  std::vector<nlohmann::json> out;
  for (auto& request : requests(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION, operation))
    if (textOf(request, "path") == serverPath) out.push_back(std::move(request));
  return out;
}

std::vector<uint64_t> QuicCasFarm::arrivalMs(const std::string& operation, const std::string& serverPath) const {
  std::vector<uint64_t> out;
  for (const QuicTestMessage& message : server_.messages()) {
    if (message.code != TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION) continue;
    nlohmann::json request = nlohmann::json::parse(message.payload, nullptr, false);
    if (operationOf(request) == operation && textOf(request, "path") == serverPath) out.push_back(message.steadyMs);
  }
  return out;
}
