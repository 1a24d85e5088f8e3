/*
 * Answers the JSON operations of message 590 from what a test has set up, and leaves the files to
 * the upload receiver installed beside it. Each message is logged before it is looked at; an
 * ingest adds its hash to the held ones, which a later hydrate is checked against. One mutex
 * covers the held hashes, the scripts and the log, because tests set and read them while the
 * server may be answering.
 */
#include "testfarm/sync/cas_receiver.h"

#include "halvex/container/container.h"
#include "tarvelon/protocol/msg_types.h"

namespace {

// A missing key, a value that is not a string and a message that is not an object all give an
// empty string.
std::string textOf(const nlohmann::json& request, const char* key) {
  auto found = request.is_object() ? request.find(key) : request.end();
  return found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
}

TestFarmReply jsonReply(const std::string& text) {
  HLV_CONTAINER* container = hlvContainerJsonCreate(text.c_str());
  TestFarmReply reply = TestFarmReply::withContainer(container);
  hlvContainerFree(container);
  return reply;
}

}  // namespace

TestFarmCasReceiver::TestFarmCasReceiver(TestFarmServer& server, const std::string& folder) {
  // The handler keeps this object's address, and the upload receiver that of uploads_, so the
  // object must outlive their use by the server.
  server.on(TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION,
            [this](const TestFarmRequest& request) { return answer(request); });
  testFarmInstallUploadReceiver(server, folder, &uploads_);
}

void TestFarmCasReceiver::holdContent(const std::string& sha1) {
  std::lock_guard<std::mutex> lock(mutex_);
  held_.insert(sha1);
}
void TestFarmCasReceiver::answerHydrate(const std::string& serverPath, Hydrate how) {
  std::lock_guard<std::mutex> lock(mutex_);
  scripted_[serverPath] = how;
}

std::vector<nlohmann::json> TestFarmCasReceiver::requests(const std::string& operation) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<nlohmann::json> out;
  for (const auto& request : requests_)
    if (textOf(request, "operation") == operation) out.push_back(request);
  return out;
}

TestFarmReply TestFarmCasReceiver::answer(const TestFarmRequest& request) {
  HLV_CONTAINER* container = request.container();
  const char* text = hlvContainerJsonGet(container);
  // Parsing without exceptions: bad or missing text gives a discarded value, which is logged, has
  // no operation and is answered with an empty object.
  nlohmann::json message = nlohmann::json::parse(text ? text : "", nullptr, false);
  hlvContainerFree(container);
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(message);
  std::string operation = textOf(message, "operation");
  std::string hash = textOf(message, "hash");
  if (operation == "ingest") {
    held_.insert(hash);
    return jsonReply("{}");
  }
  if (operation != "hydrate") return jsonReply("{}");
  auto scripted = scripted_.find(textOf(message, "path"));
  // A script is not used up; it applies to every later hydrate of that path.
  switch (scripted == scripted_.end() ? Hydrate::ByHash : scripted->second) {
    case Hydrate::NoStatus:
      return jsonReply(R"({"other":1})");
    case Hydrate::StatusNotBoolean:
      return jsonReply(R"({"status":1})");
    case Hydrate::NotJson:
      return jsonReply("not json");
    case Hydrate::ByHash:
      break;
  }
  return jsonReply(nlohmann::json({{"status", held_.count(hash) != 0}}).dump(4));
}
