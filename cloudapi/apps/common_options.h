// The option rows with which every application's render-option table
// begins (the same 39 rows in all 22 tables), and the one way to build an
// application's table from them: zqvCloudAppOptionTable(own rows) gives the
// common rows followed by the application's own, at compile time.
#pragma once

#include <array>
#include <cstddef>

#include "cloudapi/render_command/render_command.h"
#include "tarvelon/layouts/cloud_job.h"

inline constexpr std::array<CLOUD_RENDER_OPTION, 39> kZqvCloudCommonOptions = {{
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_TEMPLATE_ID, 0, "--template $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_QID, 0, "--cloudQueueId $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_SHOT_NAME, 0, "--sceneName $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_APPLICATION_PROFILE, 0, "--appPath \"$APP($(VALUE))\""},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_JOB_ID, 0, "--jobId $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_JOB_DESCRIPTION, 0, "--jobDesc $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_SCENE_FILE, 0, "--sceneFile \"$ZQV(WIP_PROJECT_DIR)$(VALUE)\""},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_FRAME_LIST, 0, "--frameList $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_START_FRAME, 0, "--startFrame $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_END_FRAME, 0, "--endFrame $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_STEP_FRAME, 0, "--stepFrame $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_USER_OUTPUT_DIR, 0, "--outputDir \"$ZQV(WIP_OUTPUT_DIR)\""},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_POOL, 0, "--pools $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_PRIORITY, 0, "--priority $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_OUTPUT_DIR, 0, "--videoEnable --videoOutputDir $ZQV(WIP_VIDEO_DIR)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_FRAME_RATE, 0, "--videoFrameRate $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_FRAME_RESOLUTION, 0, "--videoResolution $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_FILE_FORMAT, 0, "--videoOutputFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_QUALITY, 0, "--videoQuality $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_ENCODER, 0, "--videoEncoder $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_PRESET, 0, "--videoPreset $(VALUE)"},
    {CLOUD_RENDER_OPTION_FLAG, CLOUD_JOB_FLAGS3, 0x1000000, "--videoSkipBframe"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_FILTER, 0, "--videoFilter $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_SPEED, 0, "--videoSpeed $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_VIDEO_TIMESTAMP, 0, "--videoTimestamp $(VALUE)"},
    {CLOUD_RENDER_OPTION_FLAG, CLOUD_JOB_FLAGS3, 0x2000000, "--videoUseGpu"},
    {CLOUD_RENDER_OPTION_FLAG, CLOUD_JOB_FLAGS3, 0x4000000, "--videoSetDetails"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_EXTRA_OPTIONS, 0, "--extraArgs $(VALUE)"},
    {CLOUD_RENDER_OPTION_FLAG, CLOUD_JOB_FLAGS, 0x100, "--randomJobslices"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_USER_NAME, 0, "--username $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_NUM_WOL_NODES, 0, "--wolMaxNodes $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_REMOVAL_METHOD, 0, "--compAction $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_RENDER_PLUGINS_USED, 0, "--renderPluginsUsed $(VALUE)"},
    {CLOUD_RENDER_OPTION_LITERAL, 0, 0, "--useAllCores"},
    {CLOUD_RENDER_OPTION_LITERAL, 0, 0, "--framePerSlice $ZQV(FRAMES-PER-SLICE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_MAX_CPU_SLICES, 0, "--maxCpuSlices $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_GPU_INCLUDE_LIST, 0, "--gpuIncludeList $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_GPU_EXCLUDE_LIST, 0, "--gpuExcludeList $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_DYN_SLICE_TIME, 0, "--dynSliceTime $(VALUE)"},
}};

template <size_t N>
constexpr std::array<CLOUD_RENDER_OPTION, kZqvCloudCommonOptions.size() + N> zqvCloudAppOptionTable(
    const std::array<CLOUD_RENDER_OPTION, N>& own) {
  std::array<CLOUD_RENDER_OPTION, kZqvCloudCommonOptions.size() + N> table{};
  size_t at = 0;
  for (const CLOUD_RENDER_OPTION& row : kZqvCloudCommonOptions) table[at++] = row;
  for (const CLOUD_RENDER_OPTION& row : own) table[at++] = row;
  return table;
}
