#pragma once
// The listening item window as people see it.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "listen-item".
const std::vector<std::string>& ListenSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowListenScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
