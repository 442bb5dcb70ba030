#pragma once
// The grade-and-unit practice as people see it: the selection page's grade view and unit view
// over the fake service's catalogue, and the practice page with a scored answer.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "ccpaper" (grade view), "ccpaper-unit" (unit view), "ccpaper-prac".
const std::vector<std::string>& CcPaperSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowCcPaperScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
