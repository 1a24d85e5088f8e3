// The farm's side of content-addressed uploads over the message connection:
// "hydrate" and "ingest" as JSON containers in message 590
// (TARVELON_MSG_TYPE_CLOUD_CAS_UPLOAD_OPERATION), the files themselves by
// the direct upload receiver (581). A hydrate answers "status" true for
// content the farm holds (given beforehand, or ingested since), false
// otherwise, unless its server path is scripted to answer without a status
// or with a text that is not JSON.
//
// Test code only.
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "testfarm/message_server.h"
#include "testfarm/sync/upload_receiver.h"

class TestFarmCasReceiver {
 public:
  enum class Hydrate { ByHash, NoStatus, StatusNotBoolean, NotJson };

  // Answers 590 and receives 581 below the folder on the server.
  TestFarmCasReceiver(TestFarmServer& server, const std::string& folder);

  void holdContent(const std::string& sha1);
  void answerHydrate(const std::string& serverPath, Hydrate how);
  // The operations received, parsed, in order.
  std::vector<nlohmann::json> requests(const std::string& operation) const;
  TestFarmUploadCounts& uploads() { return uploads_; }

 private:
  TestFarmReply answer(const TestFarmRequest& request);

  mutable std::mutex mutex_;
  std::set<std::string> held_;
  std::map<std::string, Hydrate> scripted_;
  std::vector<nlohmann::json> requests_;
  TestFarmUploadCounts uploads_;
};
