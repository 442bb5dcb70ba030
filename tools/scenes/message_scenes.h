#pragma once
// The client's message frames as people see them, over a window standing in for their parent.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// The names of the message frame scenes ("loading", "warning", ...).
const std::vector<std::string>& MessageSceneNames();
// Shows the scene's parent and frame; whenShown is called with every top-level window of the
// scene once it is shown. False for an unknown name.
bool ShowMessageScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
