/*
 * Gives a test a temporary projects folder and the profile records to fill it with. While a
 * ProjectsFolder lives, the global g_projectsFolder points into its temporary folder, and the
 * destructor puts the former value back, so nested objects must end in reverse order. Records come
 * from profileRecord, go to disk through addProject under their own job id and are read back with
 * load.
 */
#include "tests/kestrin/jobs/job_profiles_fixture.h"

#include <algorithm>
#include <filesystem>

#include "cloudapi/apps/morwe_ver.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon/layouts/cloud_job.h"

namespace fs = std::filesystem;

ProjectsFolder::ProjectsFolder(bool make) : saved_(g_projectsFolder) {
  // Without `make` the global still names the path, but nothing exists there.
  if (make) fs::create_directories(path());
  g_projectsFolder = QString::fromStdString(path());
}

ProjectsFolder::~ProjectsFolder() { g_projectsFolder = saved_; }

void ProjectsFolder::addProject(const std::string& project, const std::vector<HLV_CONTAINER*>& profiles) {
  fs::create_directories(path() + "/" + project);
  for (HLV_CONTAINER* job : profiles)
    hlvContainerFileSave(job, file(project, hlvContainerGetText(job, CLOUD_JOB_JOB_ID)).c_str());
}

hlvContainerPtr ProjectsFolder::load(const std::string& project, const std::string& jobId) const {
  return hlvContainerPtr(hlvContainerFileLoad(file(project, jobId).c_str()));
}

std::vector<std::string> ProjectsFolder::entries(const std::string& folder) {
  std::vector<std::string> found;
  // With an error code, a folder that is missing or cannot be read gives an empty list and no
  // exception. The iterator does not descend into links.
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
       it.increment(error))
    found.push_back(fs::relative(it->path(), folder).string());
  std::sort(found.begin(), found.end());
  return found;
}

hlvContainerPtr profileRecord(const std::string& jobId, const std::string& under, const ProfileFields& fields) {
  const std::string project = fields.projectFolder.empty() ? under + "/scenes-" + jobId : fields.projectFolder;
  const std::string output = fields.outputFolder.empty() ? under + "/renders-" + jobId : fields.outputFolder;
  // Only an unnamed project folder is made, with an empty scene file in it, so a test can name a
  // folder that does not exist. The output folder is just a path here.
  if (fields.projectFolder.empty()) {
    fs::create_directories(project);
    std::FILE* scene = std::fopen((project + "/scene.dat").c_str(), "w");
    if (scene) std::fclose(scene);
  }
  hlvContainerPtr job(tarvelonContainerCloudJob());
  HLV_CONTAINER* j = job.get();
  hlvContainerSet(j, CLOUD_JOB_TEMPLATE_ID, 9u);
  hlvContainerSet(j, CLOUD_JOB_APPLICATION_PROFILE, "TARVELON");
  hlvContainerSet(j, CLOUD_JOB_JOB_ID, jobId.c_str());
  hlvContainerSet(j, CLOUD_JOB_QID, ("QID-saved-" + jobId).c_str());
  hlvContainerSet(j, CLOUD_JOB_UID, "saved-artist");
  // An empty cid or project leaves the field unset.
  if (!fields.cid.empty()) hlvContainerSet(j, CLOUD_JOB_CID, fields.cid.c_str());
  hlvContainerSet(j, CLOUD_JOB_SHOT_NAME, fields.shot.c_str());
  hlvContainerSet(j, CLOUD_JOB_PRIORITY, fields.priority);
  hlvContainerSet(j, CLOUD_JOB_SUBMIT_TIME, fields.submitTime);
  hlvContainerSet(j, CLOUD_JOB_FLAGS2, fields.flags2);
  hlvContainerSet(j, CLOUD_JOB_USER_PROJECT_FOLDER, project.c_str());
  hlvContainerSet(j, CLOUD_JOB_SCENE_FILE, "/scene.dat");
  hlvContainerSet(j, CLOUD_JOB_USER_OUTPUT_DIR, output.c_str());
  hlvContainerSet(j, CLOUD_JOB_RENDER_COMMAND, "stale command");
  if (!fields.project.empty()) hlvContainerSet(j, CLOUD_JOB_USER_PROFILE_PROJECT_NAME, fields.project.c_str());
  hlvContainerSet(j, CLOUD_JOB_START_FRAME, 1);
  hlvContainerSet(j, CLOUD_JOB_END_FRAME, 10);
  hlvContainerSet(j, CLOUD_JOB_STEP_FRAME, 1u);
  HLV_CONTAINER* options = zqvCloudMorweVerJobCreate();
  hlvContainerSet(options, ZQV_JOB_PROCESSING_TIME, "30");
  hlvContainerBinarySetCon(j, CLOUD_JOB_TEMPLATE_OPTIONS, options);
  // The options still belong to this function after they were put into the job, so they are freed
  // here.
  hlvContainerFree(options);
  return job;
}
