// The Unreal page's lists from a scan of 10,000 level sequences: a page
// built from a job record holding the scan (the document read once, the
// map and sequence lists filled) followed by 100 sequence changes, each
// filling the frame fields, against one nlohmann::json parse of the same
// text in the same run. The ratio is our time over the parse's (goal: at
// most 3).
#include <QApplication>
#include <QComboBox>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/bench_support.h"
#include "cloudapi/apps/unreal_engine.h"
#include "halvex/container/container.h"
#include "kestrin/pages/dialog_job_app_unreal_engine.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr int kSequences = 10000, kMaps = 100, kChanges = 100;

std::string scanDocument() {
  std::string text = "{\"maps\": [";
  for (int i = 0; i < kMaps; ++i) text += (i ? ", " : "") + ("{\"path\": \"/Game/Maps/Level_" + std::to_string(i) + "\"}");
  text += "],\n \"sequences\": [";
  for (int i = 0; i < kSequences; ++i) {
    text += i ? ",\n  " : "";
    text += "{\"path\": \"/Game/Cinematics/Shots/Sequence_" + std::to_string(i) + "\", \"start_frame\": " +
            std::to_string(i) + ", \"end_frame\": " + std::to_string(i + 240) + "}";
  }
  return text + "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const std::string text = scanDocument();
  hlvContainerPtr job(tarvelonContainerCloudJob());
  hlvContainerPtr options(zqvCloudUnrealEngineJobCreate());
  hlvContainerSet(options.get(), UNREAL_JOB_JSON_SCAN_DATA, text.c_str());
  hlvContainerSet(options.get(), UNREAL_JOB_LEVEL_SEQUENCE, "/Game/Cinematics/Shots/Sequence_0");
  hlvContainerBinarySetCon(job.get(), CLOUD_JOB_TEMPLATE_OPTIONS, options.get());

  int shown = 0;
  const double ours = benchBestSeconds(5, [&] {
    DialogJobApp_UnrealEngine page(job.get(), nullptr);
    auto* sequences = page.findChild<QComboBox*>("comboBoxSequence");
    for (int i = 1; i <= kChanges; ++i) sequences->setCurrentIndex(i * (kSequences / kChanges) - 1);
    shown = sequences->count();
  });
  size_t parsed = 0;
  const double parse = benchBestSeconds(5, [&] { parsed = nlohmann::json::parse(text)["sequences"].size(); });
  if (shown != kSequences || parsed != static_cast<size_t>(kSequences)) {
    std::fprintf(stderr, "the lists hold %d sequences, the parse %zu\n", shown, parsed);
    return 1;
  }
  const double ratio = ours / parse;
  std::printf("Unreal scan of %d sequences (%zu bytes): page lists and %d changes %.1f ms, one parse %.1f ms, "
              "time ratio %.2f (goal <= 3)\n",
              kSequences, text.size(), kChanges, ours * 1e3, parse * 1e3, ratio);
  benchSummary("Unreal page lists of a 10,000-sequence scan and 100 sequence changes, time",
               "one nlohmann::json parse of the scan", ratio, "<= 3");
  return 0;
}
