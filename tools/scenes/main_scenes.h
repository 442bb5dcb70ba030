#pragma once
// The client's start-up window and main window as people see them, on a scratch copy of the
// shipped database.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "main", "startup".
const std::vector<std::string>& MainSceneNames();
// Shows the scene's window; whenShown gets it once shown. False for an unknown name.
bool ShowMainScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
