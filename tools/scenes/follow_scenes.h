#pragma once
// The follow-reading content handlers as people see them: a prose text mid-run with its score
// badge, a dialogue with its current row grown, and the picture count-down.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "follow-essay", "follow-dialogue", "follow-countdown".
const std::vector<std::string>& FollowSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowFollowScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
