#include "kestrin/pages/ue_scan_project.h"

#include <utility>

#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/platform/process/process.h"

void UeScanProject::setScan(std::vector<std::string> argv, QString folder, QString jsonOutput) {
  argv_ = std::move(argv);
  folder_ = std::move(folder);
  jsonOutput_ = std::move(jsonOutput);
  stopping_ = false;
}

void UeScanProject::stop() {
  stopping_ = true;
  if (pid_t pid = pid_.load()) ProcessKillTree(pid);
}

void UeScanProject::onProcess(int kind, pid_t pid, const char*, void* arg) {
  auto* self = static_cast<UeScanProject*>(arg);
  if (kind == HLV_PROCESS_STARTED) {
    self->started_ = std::chrono::steady_clock::now();
    self->pid_ = pid;
  }
  if (kind != HLV_PROCESS_STARTED && kind != HLV_PROCESS_TICK) return;
  const auto limit = std::chrono::milliseconds(hlvScaleMs(hlvSettingInt(HLV_SETTING_PAGES_UE_SCAN_TIMEOUT_MS)));
  if (self->stopping_ || std::chrono::steady_clock::now() - self->started_ >= limit) ProcessKillTree(pid);
}

void UeScanProject::run() {
  std::vector<const char*> argv;
  for (const std::string& argument : argv_) argv.push_back(argument.c_str());
  argv.push_back(nullptr);
  hlvLogInfo("UeScanProject: %s in %s\n", argv_.empty() ? "" : argv_.front().c_str(), folder_.toUtf8().constData());
  ProcessRunCaptureArgv(argv.data(), nullptr, nullptr, nullptr, onProcess, this);
  pid_ = 0;
  emit UeScanProjectSignal(jsonOutput_);
}
