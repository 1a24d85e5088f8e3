#include "kestrin/submission/job_pages.h"

#include "kestrin/pages/dialog_job_app_3dsmax.h"
#include "kestrin/pages/dialog_job_app_ae.h"
#include "kestrin/pages/dialog_job_app_arnold.h"
#include "kestrin/pages/dialog_job_app_blender.h"
#include "kestrin/pages/dialog_job_app_c4d.h"
#include "kestrin/pages/dialog_job_app_daz3d.h"
#include "kestrin/pages/dialog_job_app_houdini.h"
#include "kestrin/pages/dialog_job_app_keyshot.h"
#include "kestrin/pages/dialog_job_app_lightwave.h"
#include "kestrin/pages/dialog_job_app_maxwell.h"
#include "kestrin/pages/dialog_job_app_maya.h"
#include "kestrin/pages/dialog_job_app_modo.h"
#include "kestrin/pages/dialog_job_app_nuke.h"
#include "kestrin/pages/dialog_job_app_octane.h"
#include "kestrin/pages/dialog_job_app_redshift.h"
#include "kestrin/pages/dialog_job_app_synchro.h"
#include "kestrin/pages/dialog_job_app_tarvelon_ver.h"
#include "kestrin/pages/dialog_job_app_terragen.h"
#include "kestrin/pages/dialog_job_app_unreal_engine.h"
#include "kestrin/pages/dialog_job_app_vray.h"
#include "kestrin/pages/dialog_job_app_vue.h"
#include "kestrin/pages/dialog_job_app_xsi.h"

namespace {

// The pages of all 22 applications.
constexpr JobPageRow kJobPages[] = {
    jobPageRow<DialogJobApp_Maya>(1),
    jobPageRow<DialogJobApp_Blender>(2),
    jobPageRow<DialogJobApp_3DSMAX>(3),
    jobPageRow<DialogJobApp_AE>(8),
    jobPageRow<DialogJobApp_TarvelonVer>(9),
    jobPageRow<DialogJobApp_Terragen>(14),
    jobPageRow<DialogJobApp_Maxwell>(16),
    jobPageRow<DialogJobApp_C4D>(17),
    jobPageRow<DialogJobApp_Vray>(18),
    jobPageRow<DialogJobApp_Vue>(20),
    jobPageRow<DialogJobApp_XSI>(21),
    jobPageRow<DialogJobApp_Modo>(22),
    jobPageRow<DialogJobApp_Nuke>(23),
    jobPageRow<DialogJobApp_Lightwave>(28),
    jobPageRow<DialogJobApp_Arnold>(30),  // names its scenes in its record
    jobPageRow<DialogJobApp_Synchro>(31),
    jobPageRow<DialogJobApp_Redshift>(32, false),  // names no scene
    jobPageRow<DialogJobApp_Houdini>(33),
    jobPageRow<DialogJobApp_KeyShot>(34),
    jobPageRow<DialogJobApp_Daz3d>(35),
    jobPageRow<DialogJobApp_Octane>(36),
    jobPageRow<DialogJobApp_UnrealEngine>(39),
};

}  // namespace

const JobPageRow* jobPageFor(uint32_t applicationId) {
  for (const JobPageRow& row : kJobPages)
    if (row.applicationId == applicationId) return &row;
  return nullptr;
}
