#pragma once
// The client's common dialogs and account frames as people see them, over a window standing in
// for the main window.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// The names of the dialog scenes ("resume", "disclaimer", ...).
const std::vector<std::string>& DialogSceneNames();
// Shows the scene's parent and dialog; whenShown is called with every top-level window of the
// scene once it is shown. False for an unknown name.
bool ShowDialogScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
