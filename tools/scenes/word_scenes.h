#pragma once
// The word tab's windows as people see them.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "word-list" (a unit's list, one translation shown, a word playing), "word-sel" (the choice over
// an unfinished practice), "word-prac-setting" (the settings of a new practice), "word-setting"
// (the list's settings), "word-tip" (a word beside the practice window); the practice window
// "word-prac" (recognition), "word-prac-choose" (a choice answered wrongly twice),
// "word-prac-speak" (a spoken word's score in a review), "word-prac-write" (a spelling being typed),
// "word-prac-complete" (the completion page).
const std::vector<std::string>& WordSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowWordScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
