// Sending a scene to the farm for analysis: the worker of the "Scene
// Analyzer" window. It asks the farm to create an analysis profile for the
// scene (message 582, "create"), uploads the scene file where the farm says
// (message 581), reports the upload's progress after each piece
// ("transferPct", each on a connection of its own) and tells the farm when
// the file is there ("transferComplete").
//
// The file uploaded is the request's own "path", the one the user dropped:
// the farm's answer only confirms it ("userPath" must name the same file);
// an answer naming another file ends the work without an upload. A
// progress report whose connection does not open at the first attempt is
// skipped, so the upload never waits on it.
//
// The operations are JSON texts (indent 4, members in name order) in a JSON
// container; the answers are the same.
//
// Threads: the worker runs the whole exchange, the upload and its progress
// reports on its own thread; it copies the session and its ids when it
// starts and never touches widgets. Its two signals reach the window queued.
// The request text is set on the GUI thread before the worker starts.
#pragma once

#include <QString>
#include <QThread>
#include <cstdint>
#include <string>

#include "halvex/util/json/json.h"

// The "create" object of a request text ({"path", "templateId",
// "appProfile"}) for the session's ids; null when the text is no object or
// has no integer "templateId".
hlvJson sceneAnalysisCreateObject(const QString& requestText, const std::string& cid, const std::string& uid);

class SceneAnalysisSceneThread : public QThread {
  Q_OBJECT
 public:
  ~SceneAnalysisSceneThread() override;
  // Only while the worker is not running.
  void setRequestText(const QString& text) { requestText_ = text; }
  // The key the farm gave the new profile (the worker's thread, after the
  // create answer).
  const std::string& profileKey() const { return profileKey_; }

 signals:
  // The work is over, whatever its outcome.
  void SceneAnalysisSceneSignal();
  void SceneAnalysisTransferPctSignal(int pct);

 protected:
  void run() override;

 private:
  friend void sceneAnalysisUploadProgress(uint64_t sent, uint64_t total, void* worker);
  void exchange(const std::string& host, uint32_t port, hlvJson create);

  QString requestText_;
  QString userPath_;
  std::string profileKey_;
  std::string host_;
  uint32_t port_ = 0;
};

// The upload's progress report (given to zqvCloudUdmSyncUploadFile with the
// worker): the percentage to the window and to the farm.
void sceneAnalysisUploadProgress(uint64_t sent, uint64_t total, void* worker);
