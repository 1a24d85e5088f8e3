// The tray server's hooks as the connection threads read them (internal to
// the tray library).
#pragma once

#include "kestrin/shell/tray/tray_server.h"

struct TrayHooks {
  ZQV_CLOUD_SYS_TRAY_REQUEST_HOOK request = nullptr;
  void* requestArgument = nullptr;
  ZQV_CLOUD_SYS_TRAY_JOB_LIST_HOOK jobList = nullptr;
  void* jobListArgument = nullptr;
};

// A copy of the hooks installed now.
TrayHooks trayHooks();
