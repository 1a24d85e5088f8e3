#include "cloudapi/apps/app_render.h"

#include <cstdint>

#include "cloudapi/apps/after_effects.h"
#include "cloudapi/apps/arnold.h"
#include "cloudapi/apps/blender.h"
#include "cloudapi/apps/cinema4d.h"
#include "cloudapi/apps/daz3d.h"
#include "cloudapi/apps/houdini.h"
#include "cloudapi/apps/keyshot.h"
#include "cloudapi/apps/lightwave.h"
#include "cloudapi/apps/max3ds.h"
#include "cloudapi/apps/maxwell.h"
#include "cloudapi/apps/maya.h"
#include "cloudapi/apps/modo.h"
#include "cloudapi/apps/morwe_ver.h"
#include "cloudapi/apps/nuke.h"
#include "cloudapi/apps/octane.h"
#include "cloudapi/apps/redshift.h"
#include "cloudapi/apps/synchro.h"
#include "cloudapi/apps/terragen.h"
#include "cloudapi/apps/unreal_engine.h"
#include "cloudapi/apps/vray.h"
#include "cloudapi/apps/vue.h"
#include "cloudapi/apps/xsi.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

using RenderCommand = const char* (*)(HLV_CONTAINER* job, CStore* store);

// The applications and their job builders; every other id gives no
// command line.
struct AppBuilderRow {
  uint32_t templateId;
  RenderCommand renderCommand;
};
constexpr AppBuilderRow kAppBuilders[] = {
    {1, zqvCloudMayaRenderCommand},  // Autodesk Maya, 58 rows
    {2, zqvCloudBlenderRenderCommand},  // Blender, 54 rows
    {3, zqvCloud3DSMAXRenderCommand},  // 3D Studio Max, 57 rows
    {8, zqvCloudAERenderCommand},  // Adobe After Effects, 48 rows
    {9, zqvCloudMorweVerRenderCommand},  // Tarvelon Verification, 44 rows
    {14, zqvCloudTerragenRenderCommand},  // Terragen, 46 rows
    {16, zqvCloudMaxwellRenderCommand},  // Maxwell Render, 48 rows
    {17, zqvCloudC4DRenderCommand},  // Cinema 4D, 54 rows
    {18, zqvCloudVrayRenderCommand},  // V-Ray Standalone, 55 rows
    {20, zqvCloudVueRenderCommand},  // Vue, 41 rows
    {21, zqvCloudXSIRenderCommand},  // Autodesk Softimage, 45 rows
    {22, zqvCloudModoRenderCommand},  // Luxology Modo, 55 rows
    {23, zqvCloudNukeRenderCommand},  // Nuke, 40 rows
    {28, zqvCloudLightwaveRenderCommand},  // LightWave, 46 rows
    {30, zqvCloudArnoldRenderCommand},  // Arnold, 45 rows
    {31, zqvCloudSynchroRenderCommand},  // Synchro, 43 rows
    {32, zqvCloudRedshiftRenderCommand},  // Redshift, 44 rows
    {33, zqvCloudHoudiniRenderCommand},  // Houdini, 47 rows
    {34, zqvCloudKeyShotRenderCommand},  // KeyShot, 57 rows
    {35, zqvCloudDaz3dRenderCommand},  // Daz3D, 44 rows
    {36, zqvCloudOctaneRenderCommand},  // Octane, 43 rows
    {39, zqvCloudUnrealEngineRenderCommand},  // UnrealEngine, 47 rows
};

}  // namespace

const char* zqvCloudAppRenderCommand(HLV_CONTAINER* job, CStore* store) {
  uint32_t templateId = hlvContainerInternalGetUint(job, CLOUD_JOB_TEMPLATE_ID);
  for (const AppBuilderRow& row : kAppBuilders)
    if (row.templateId == templateId) return row.renderCommand ? row.renderCommand(job, store) : nullptr;
  return nullptr;
}
