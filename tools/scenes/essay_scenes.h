#pragma once
// The essay tab's list and the essay practice window as people see them.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "essay-list", "essay-prac" (writing), "essay-prac-marking", "essay-prac-result".
const std::vector<std::string>& EssaySceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowEssayScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
