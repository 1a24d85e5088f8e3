/*
 * Asks the configured location service for this machine's position and checks the answer before
 * passing it on. The JSON is parsed only for that check; the caller receives the body as it
 * arrived.
 */
#include "halvex/kit/chilkat/geo.h"

#include <nlohmann/json.hpp>

#include <string>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/kit/chilkat/http_client.h"

const char* hlvChilkatGeoLocate(CStore* store) {
  if (!store) return nullptr;
  const char* address = hlvSettingText(HLV_SETTING_KIT_GEO_URL);
  std::string body;
  if (!_hlvHttpGetText(address, static_cast<long>(hlvSettingInt(HLV_SETTING_KIT_GEO_TIMEOUT_MS)),
                       static_cast<size_t>(hlvSettingInt(HLV_SETTING_KIT_GEO_MAX_BYTES)), &body))
    return nullptr;
  // Parsing without exceptions turns malformed text into a discarded value, which the object test
  // below rejects.
  nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) {
    hlvLogError("geo: '%s' did not answer a JSON object\n", address);
    return nullptr;
  }
  auto success = answer.find("success");
  // Only an explicit false is a refusal; an answer without this member passes.
  if (success != answer.end() && success->is_boolean() && !success->get<bool>()) {
    auto message = answer.find("message");
    hlvLogError("geo: '%s' could not locate this machine: %s\n", address,
                message != answer.end() && message->is_string() ? message->get<std::string>().c_str() : "");
    return nullptr;
  }
  return store->strdup(body.c_str());
}
