// The job profile tests' own projects folder and profiles: g_projectsFolder
// points at "<temp>/projects" for the fixture's life (the temporary folder
// around it is where a hostile name would land), and profiles are
// verification jobs whose render command can be built.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "halvex/container/container.h"
#include "tests/support/test_env.h"

class ProjectsFolder {
 public:
  // With make, the projects folder exists from the start.
  explicit ProjectsFolder(bool make = true);
  ~ProjectsFolder();
  ProjectsFolder(const ProjectsFolder&) = delete;
  ProjectsFolder& operator=(const ProjectsFolder&) = delete;

  // The folder around the projects folder, and the projects folder.
  const std::string& outside() const { return base_.path(); }
  std::string path() const { return base_.file("projects"); }
  std::string file(const std::string& project, const std::string& jobId) const {
    return path() + "/" + project + "/" + jobId + ".dat";
  }
  // Makes the project folder and writes the profiles into it.
  void addProject(const std::string& project, const std::vector<HLV_CONTAINER*>& profiles = {});
  // The profile stored as <project>/<job id>.dat (null when it does not load).
  hlvContainerPtr load(const std::string& project, const std::string& jobId) const;
  // Every entry below a folder (relative paths, sorted), links included.
  static std::vector<std::string> entries(const std::string& folder);

 private:
  TempDir base_;
  QString saved_;
};

struct ProfileFields {
  std::string cid{};              // empty: none
  uint32_t submitTime = 0;
  uint32_t priority = 3;
  uint32_t flags2 = 0;
  std::string shot = "shot-a";
  std::string projectFolder{};    // empty: a folder of the profile's own is made
  std::string outputFolder{};     // empty: one beside the project folder is made
  std::string project{};          // UserProfileProjectName
};
// A verification job as a saved profile holds it; the project and output
// folders are made below `under` unless the fields name them.
hlvContainerPtr profileRecord(const std::string& jobId, const std::string& under, const ProfileFields& fields = {});
