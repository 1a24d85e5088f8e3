// The "analyseScene" request: a Maya scene analysed on this machine by the
// analyser script of the Maya plug-in ("<configuration
// folder>/plugins/maya/maya_analyzer.py") under the Maya interpreter, in a
// work folder of its own below the cloud API's temporary folder; what the
// script wrote there goes back in the answer.
//
// The server names the Maya installation ("appInstallPath"): its
// interpreter "<install>/bin/mayapy" runs only when the folder is one of the
// installations of the setting analysis.maya_roots (";" between them) and
// the file exists. It runs with an argument vector (script, scene, work
// folder, parameters file), never through a shell; the command text is
// still written into the work folder for the log. A request whose texts
// hold control characters is refused ("status": false) and runs nothing.
//
// Internal to the cloud API; runs on the request's thread.
#pragma once

#include <string>

#include "halvex/util/json/json.h"

// The answer text (indent 4).
std::string zqvCloudAnalyseScene(hlvJson& request);
