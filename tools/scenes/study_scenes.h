#pragma once
// The study plan window as people see it: the current plan (header card with its ring and class
// line, the rank row, the homework by week), the paged history of earlier plans, and the
// teacher's remark over the current plan.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "study-plan", "study-plan-history", "sp-remark".
const std::vector<std::string>& StudySceneNames();
// Shows the scene's windows; whenShown is called with each once it is shown (the remark window
// last). False for an unknown name.
bool ShowStudyScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
