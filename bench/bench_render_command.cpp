// The render command of 10,000 verification jobs, as the submission dialog
// assembles them (zqvCloudMorweVerRenderCommand: its 44 option rows over the
// job and its TemplateOptions record), against the least any builder of the
// same lines does: decoding each job's TemplateOptions and joining the same
// 44 texts, each row's template and the value it reads, with none of the
// builder's rules (placeholders, quoting, escaping, the mask macro, the
// collapse of doubled quotes), measured in the same run.

#include <charconv>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "cloudapi/apps/common_options.h"
#include "cloudapi/apps/morwe_ver.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr int kJobs = 10000;

// The verification rows that follow the common ones.
const CLOUD_RENDER_OPTION kOwnRows[] = {
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_PROCESSING_TIME, 0, "--procTime $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_MAX_PROCESSING_TIME, 0, "--procMax $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_SAMPLE_SIZE, 0, "--sampleSize $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_RANDOM_EXIT_CODE, 0, "--randomExitCode $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
};

// The row's template and its value, joined as they come.
void joinRow(std::string& line, const CLOUD_RENDER_OPTION& row, HLV_CONTAINER* job, HLV_CONTAINER* options) {
  line += ' ';
  line += row.format;
  HLV_CONTAINER* record = row.kind == CLOUD_RENDER_OPTION_APP ? options : job;
  switch (row.kind == CLOUD_RENDER_OPTION_LITERAL ? 0 : hlvContainerOidType(row.oid)) {
    case HLV_TYPE_STRING:
      if (const char* text = hlvContainerInternalGetStr(record, row.oid)) line += text;
      break;
    case HLV_TYPE_UINT32:
    case HLV_TYPE_INT32: {
      char number[16];
      auto end = std::to_chars(number, number + sizeof number, hlvContainerInternalGetUint(record, row.oid)).ptr;
      line.append(number, end);
      break;
    }
    default:
      break;
  }
}

HLV_CONTAINER* makeJob(int n) {
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  char text[96];
  std::snprintf(text, sizeof text, "QID:bench-node-%010d-0930", n);
  hlvContainerSet(job, CLOUD_JOB_QID, text);
  std::snprintf(text, sizeof text, "VT-%010X", n);
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, text);
  std::snprintf(text, sizeof text, "/scene_%010X.dat", n);
  hlvContainerSet(job, CLOUD_JOB_SCENE_FILE, text);
  hlvContainerSet(job, CLOUD_JOB_TEMPLATE_ID, 9u);
  hlvContainerSet(job, CLOUD_JOB_SHOT_NAME, "shot-a");
  hlvContainerSet(job, CLOUD_JOB_APPLICATION_PROFILE, "TARVELON");
  hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, "/home/artist/renders/out");
  hlvContainerSet(job, CLOUD_JOB_START_FRAME, 1);
  hlvContainerSet(job, CLOUD_JOB_END_FRAME, 100 + n % 50);
  hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, 1u);
  hlvContainerSet(job, CLOUD_JOB_VIDEO_QUALITY, "16");
  hlvContainerSet(job, CLOUD_JOB_USER_NAME, "Artist One");
  HLV_CONTAINER* options = zqvCloudMorweVerJobCreate();
  hlvContainerSet(options, ZQV_JOB_PROCESSING_TIME, "15");
  hlvContainerSet(options, ZQV_JOB_MAX_PROCESSING_TIME, "60");
  hlvContainerSet(options, ZQV_JOB_SAMPLE_SIZE, "1");
  hlvContainerSet(options, ZQV_JOB_RANDOM_EXIT_CODE, "");
  hlvContainerBinarySetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS, options);
  hlvContainerFree(options);
  return job;
}

}  // namespace

int main() {
  std::vector<HLV_CONTAINER*> jobs;
  for (int n = 0; n < kJobs; ++n) jobs.push_back(makeJob(n));
  std::vector<CLOUD_RENDER_OPTION> rows(kZqvCloudCommonOptions.begin(), kZqvCloudCommonOptions.end());
  rows.insert(rows.end(), std::begin(kOwnRows), std::end(kOwnRows));

  size_t built = 0, joined = 0;
  const double ours = benchBestSeconds(5, [&] {
    built = 0;
    for (HLV_CONTAINER* job : jobs) {
      CStore store;
      const char* line = zqvCloudMorweVerRenderCommand(job, &store);
      built += line ? std::char_traits<char>::length(line) : 0;
    }
  });
  const double peer = benchBestSeconds(5, [&] {
    joined = 0;
    for (HLV_CONTAINER* job : jobs) {
      HLV_CONTAINER* options = hlvContainerBinaryGetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS);
      std::string line = "zqv --submit";
      for (const CLOUD_RENDER_OPTION& row : rows) joinRow(line, row, job, options);
      joined += line.size();
      hlvContainerFree(options);
    }
  });
  std::printf("%d render commands: %.1f ms (%zu bytes); decode and join: %.1f ms (%zu bytes)\n", kJobs,
              ours * 1000, built, peer * 1000, joined);
  benchSummary("verification render command of 10,000 jobs, time", "decoding TemplateOptions, joining the 44 texts",
               ours / peer, "<= 3");
  for (HLV_CONTAINER* job : jobs) hlvContainerFree(job);
  return 0;
}
