/*
 * Turns one analysis request into a run of the Maya interpreter and writes the outcome into the
 * same JSON object, whose text is the answer. Two checks come first, on control characters and on
 * the scene path, and failing either ends the request before a folder is made. A randomly named
 * work folder then receives the parameters file, a copy of the command for the log and the
 * script's results. An empty interpreter path, from another template or an unlisted installation,
 * skips the run.
 */
#include "cloudapi/push/analysis_scene.h"

#include <sys/stat.h>

#include <cstdio>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/push/push_log.h"
#include "cloudapi/push/server_paths.h"
#include "halvex/core/log.h"
#include "halvex/core/alloc.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/files/below_roots.h"
#include "halvex/files/files.h"
#include "halvex/platform/process/process.h"

namespace {

// These go to the script together or not at all; see parametersOf.
constexpr const char* kFastXMembers[] = {"transferType", "fastXStudioMount", "fastXUserMount", "fastXPlatform",
                                         "fastXRenderFarmServerPath"};
constexpr const char* kResultFiles[] = {"create_log.txt", "maya_file_list.txt", "web_ui_data.json"};

// Eight digits and the terminator fill the nine bytes: 0x1F gives "0000001F".
std::string randomHex8() {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", hlvCryptoRandomUint());
  return text;
}

bool hasControlCharacters(const hlvJson& value) {
  if (!value.is_string()) return false;
  // Read as unsigned: with a signed char the bytes of UTF-8 text would be negative and count as
  // below 0x20. The bytes 0xC3 0xA9 pass, a line feed (0x0A) does not.
  for (unsigned char c : value.get_ref<const std::string&>())
    if (c < 0x20 || c == 0x7F) return true;
  return false;
}

// The text members the analysis passes on, any of which the server may
// have filled with line breaks or other control characters.
const char* controlCharacterMember(const hlvJson& request) {
  static const char* const kChecked[] = {"appInstallPath", "userPath", "analysisProfileKey", "transferType",
                                         "fastXStudioMount", "fastXUserMount", "fastXPlatform",
                                         "fastXRenderFarmServerPath"};
  for (const char* key : kChecked) {
    auto it = request.find(key);
    if (it != request.end() && hasControlCharacters(*it)) return key;
  }
  return nullptr;
}

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// "<install>/bin/mayapy" of a listed installation, or "".
std::string interpreterFor(const std::string& install) {
  // Both sides lose trailing slashes before the comparison, so "/opt/maya/" matches a listed
  // "/opt/maya". Beyond that the texts must be equal; links are not resolved.
  std::string wanted = withoutTrailingSlashes(install);
  if (wanted.empty()) return "";
  for (const std::string& root : hlvRootsFromList(hlvSettingText(HLV_SETTING_ANALYSIS_MAYA_ROOTS))) {
    if (withoutTrailingSlashes(root) != wanted) continue;
    std::string interpreter = wanted + "/bin/mayapy";
    struct stat info {};
    if (::stat(interpreter.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return interpreter;
  }
  zqvCloudPushLog(HLV_LOG_ERROR, "Scene analysis: '%s' is not a listed Maya installation with bin/mayapy\n",
                  install.c_str());
  return "";
}

// The profile key is present even when the request has none, then as null. If a single member of
// kFastXMembers is missing, the others are left out too.
hlvJson parametersOf(const hlvJson& request) {
  hlvJson parameters = {{"analysisProfileKey", request.value("analysisProfileKey", hlvJson())}};
  bool all = true;
  for (const char* key : kFastXMembers) all = all && request.contains(key);
  if (all)
    for (const char* key : kFastXMembers) parameters[key] = request[key];
  return parameters;
}

std::string quotedArgument(const std::string& text) { return "\"" + text + "\""; }

std::string readOrEmpty(const std::string& path) {
  char* text = hlvFileReadText(path.c_str());
  std::string content = text ? text : "";
  hlvFree(text);
  return content;
}

// argv only borrows the texts of arguments, which outlive the call; the closing null marks its
// end. Returns the captured output, or "" when there is none.
std::string runAnalyser(const std::string& workFolder, const std::vector<std::string>& arguments) {
  // The interpreter runs in the work folder: env changes into it first.
  std::vector<const char*> argv = {"env", "-C", workFolder.c_str()};
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  char* output = nullptr;
  size_t length = 0;
  ProcessRunCaptureArgv(argv.data(), &output, &length, nullptr, nullptr, nullptr);
  std::string text = output ? std::string(output, length) : std::string();
  hlvFree(output);
  return text;
}

}  // namespace

std::string zqvCloudAnalyseScene(hlvJson& request) {
  if (const char* member = controlCharacterMember(request)) {
    zqvCloudPushLog(HLV_LOG_ERROR, "Scene analysis refused: member '%s' holds control characters\n", member);
    request["status"] = false;
    return hlvJsonDump(request, 4);
  }
  // The interpreter opens the scene the server names: only a file below the
  // account's own folders.
  if (!zqvCloudServerFileAllowed(hlvJsonGetStr(request, "cid"), hlvJsonGetStr(request, "kxd"),
                                 hlvJsonGetStr(request, "userPath"), "Scene analysis")) {
    request["status"] = false;
    return hlvJsonDump(request, 4);
  }
  int32_t templateId = hlvJsonGetInt(request, "templateId");
  std::string script = zqvCloudConfigPath() + "/plugins/maya/maya_analyzer.py";
  zqvCloudPushLog(HLV_LOG_INFO, "Scene analysis starting ....\n");
  zqvCloudPushLogBlock("Analysis request from server", request);
  // Only template 1 gets an interpreter; for another one the command text is still written and
  // logged, but nothing runs.
  std::string interpreter = templateId == 1 ? interpreterFor(hlvJsonGetStr(request, "appInstallPath")) : "";
  std::string workFolder = zqvCloudTempPath() + "/" + randomHex8();
  if (hlvPathCreate(workFolder.c_str())) {
    hlvJson parameters = parametersOf(request);
    zqvCloudPushLogBlock("JSON parameters", parameters);
    std::string parametersFile = workFolder + "/jsonParams.json";
    hlvFileWriteText(parametersFile.c_str(), hlvJsonDump(parameters, 4).c_str());
    std::string scene = hlvJsonGetStr(request, "userPath");
    // This quoted text serves the log and the answer. The run below passes the same five values as
    // separate arguments, so spaces or quotes in a path need no care there.
    std::string command = quotedArgument(interpreter) + " " + quotedArgument(script) + " " + quotedArgument(scene) + " " +
                          quotedArgument(workFolder) + " " + quotedArgument(parametersFile) + "\n";
    request["execCommand"] = command;
    std::string commandFile = workFolder + "/" + randomHex8() + ".bat";
    if (hlvFileWriteText(commandFile.c_str(), command.c_str())) hlvLogPrintFile(zqvCloudLog(), HLV_LOG_INFO, commandFile.c_str());
    std::string output =
        interpreter.empty() ? "" : runAnalyser(workFolder, {interpreter, script, scene, workFolder, parametersFile});
    // Output is taken as the sign that the script ran; without it the log and result members are
    // not filled in. A result file that cannot be read comes back as an empty text.
    if (!output.empty()) {
      request["executionLog"] = output;
      for (const char* name : kResultFiles) request[name] = readOrEmpty(workFolder + "/renderfarm/" + name);
      request["execCommand"] = command;
    }
  }
  request["status"] = true;
  return hlvJsonDump(request, 4);
}
