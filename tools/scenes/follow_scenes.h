#pragma once
// The follow-reading pages as people see them: the content handlers (a prose text mid-run with its
// score badge, a dialogue with its current row grown, the picture count-down), the practice page,
// the study page's views, the follow tab's units, the unit list and the result page.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "follow-essay", "follow-dialogue", "follow-countdown", "follow-practice", "follow-practice-record",
// "follow-study", "follow-study-each", "follow-study-dialogue", "follow-tab", "follow-list",
// "follow-result".
const std::vector<std::string>& FollowSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowFollowScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
// A program folder of the scene's own in /tmp with a copy of the staged database (the follow,
// grade-and-unit and read-write scenes fill it); false when it cannot be made.
bool PrepareSceneDatabase();
