// Farm, plug-ins, rates and projects: the studio's render nodes and pools,
// the plug-ins the farm offers and those a user chose, the PPI table, the
// render rate and the root-project search.
#include <string>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"

namespace {

TestFarmReply nodeList(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = tarvelonContainerRenderPoolRequest();
  auto found = state.nodes.find(TestFarmPayload(request).text(RENDER_POOL_REQUEST_CID));
  if (found != state.nodes.end()) testFarmSetTable(answer, RENDER_POOL_REQUEST_NODES, found->second);
  return testFarmReplyRecord(answer);
}

// A new pool: node-count nodes named prefix-1, prefix-2 ... in the pool.
TestFarmReply createPool(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string pool = p.text(RENDER_POOL_REQUEST_NAME), profile = p.text(RENDER_POOL_REQUEST_VM_PROFILE),
              prefix = p.text(RENDER_POOL_REQUEST_NODE_PREFIX);
  for (uint32_t i = 1; i <= p.number(RENDER_POOL_REQUEST_NODE_COUNT); ++i) {
    std::string name = prefix + "-" + std::to_string(i);
    state.nodes[p.text(RENDER_POOL_REQUEST_CID)].push_back(testFarmRecord(testFarmMake(
        {{0x70000, name.c_str()}, {0x70001, pool.c_str()}, {0x70002, profile.c_str()}})));
  }
  return testFarmReplyStatus(1);
}

TestFarmReply pluginInfo(TestFarmServiceState& state, const TestFarmRequest&) {
  HLV_CONTAINER* answer = testFarmMake({{KSN_PLUGIN_INFO_INSTALLER, "plug-in installer"}});
  hlvContainerDeclare(answer, KSN_PLUGIN_INFO_TABLE);
  testFarmSetTable(answer, KSN_PLUGIN_INFO_TABLE, state.plugins);
  return testFarmReplyRecord(answer);
}

TestFarmReply setUserPlugins(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::vector<TestFarmRecord>& chosen = state.userPlugins[p.text(ZQV_REQUEST_TEXT)];
  chosen.clear();
  if (HLV_LIST* list = hlvContainerBinaryTableGet(p.get(), ZQV_REQUEST_TABLE)) {
    while (auto* plugin = static_cast<HLV_CONTAINER*>(hlvListPopHead(list)))
      chosen.push_back(testFarmRecord(plugin));
    hlvContainerListDestroy(list);
  }
  return testFarmReplyStatus(chosen.empty() ? 2 : 1);
}

TestFarmReply pluginPackage(TestFarmServiceState& state, const TestFarmRequest& request) {
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  auto found = state.pluginPackages.find(TestFarmPayload(request).text(ZQV_REQUEST_TEXT));
  if (found != state.pluginPackages.end()) {
    hlvContainerSet(answer, KSN_PLUGIN_PACKAGE_FILE_LIST, found->second.fileList.c_str());
    hlvContainerBinarySet(answer, KSN_PLUGIN_PACKAGE_ARCHIVE, found->second.archive.data(),
                          found->second.archive.size());
  }
  TestFarmReply reply = testFarmReplyRecord(answer);
  reply.delayMs = state.pluginPackageDelayMs;
  return reply;
}

TestFarmReply ppiList(TestFarmServiceState& state, const TestFarmRequest&) {
  return testFarmReplyList(state.ppi);
}

TestFarmReply renderRate(TestFarmServiceState& state, const TestFarmRequest&) {
  if (state.renderRate) return testFarmReplyRecord(_hlvContainerDup(state.renderRate.get()));
  HLV_CONTAINER* answer = testFarmGeneralRecord();
  hlvContainerSetDouble(answer, ZQV_REQUEST_VALUE1, 0.25);  // credits per core hour
  hlvContainerSetDouble(answer, ZQV_REQUEST_VALUE2, 1.5);   // credits per GPU hour
  return testFarmReplyRecord(answer);
}

// The entries scripted for the project and the search kind; else one entry
// per project of the studio whose name holds the search text.
TestFarmReply rootProjects(TestFarmServiceState& state, const TestFarmRequest& request) {
  TestFarmPayload p(request);
  std::string text = p.text(ROOT_PROJECT_TEXT);
  std::vector<TestFarmRecord> entries;
  auto scripted = state.rootProjectEntries.find(text + "|" + std::to_string(p.number(ROOT_PROJECT_COMMAND)));
  if (scripted != state.rootProjectEntries.end()) {
    entries = scripted->second;
  } else {
    for (const std::string& project : state.projects[p.text(ROOT_PROJECT_STUDIO)]) {
      if (project.find(text) == std::string::npos) continue;
      std::string path = "\\\\farm\\projects\\" + project;
      entries.push_back(testFarmRecord(
          testFarmMake({{ROOT_PROJECT_ENTRY_PATH, path.c_str()}, {ROOT_PROJECT_ENTRY_SIZE, uint64_t{4096}}})));
    }
  }
  HLV_CONTAINER* answer = tarvelonContainerRootProjectRequest();
  testFarmSetTable(answer, ROOT_PROJECT_ENTRIES, entries);
  TestFarmReply reply = testFarmReplyRecord(answer);
  reply.delayMs = state.rootProjectDelayMs;
  return reply;
}

}  // namespace

std::vector<TestFarmServiceRow> testFarmFarmRows() {
  return {
      {TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST, nodeList},
      {TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL, createPool},
      {TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO, pluginInfo},
      {TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS, setUserPlugins},
      {TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_FOLDER, pluginPackage},
      {TARVELON_MSG_TYPE_CLOUD_PPI_LIST, ppiList},
      {TARVELON_MSG_TYPE_CLOUD_RENDER_RATE_GET, renderRate},
      {TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST, rootProjects},
  };
}
