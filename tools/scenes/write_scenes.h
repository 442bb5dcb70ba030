#pragma once
// The read-write windows as people see them.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "limit-reached": the timed paper's notice over a paper window; "write-home": a read-write
// homework's home page (conditions, message, parts, the continue button with the time left);
// "write-select": an exam's part selection (groups, states, scores and stars).
const std::vector<std::string>& WriteSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowWriteScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
