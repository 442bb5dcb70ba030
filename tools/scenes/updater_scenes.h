#pragma once
// The updater's window as people see it: the offer of a new version, the download under way and
// the error page of a failed download, over the scenes' fake update service.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "update-offer", "update-download", "update-error".
const std::vector<std::string>& UpdaterSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowUpdaterScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
