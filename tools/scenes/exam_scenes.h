#pragma once
// The exam voice test, the dubbing list, the dubbing windows and the level tips as people see them.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "voice-test", "dub-list", "level-tips", the dubbing practice window on its introduction page
// "dub-intro" and its practice page "dub-practice", the dubbing result window "dub-result".
const std::vector<std::string>& ExamSceneNames();
// Shows the scene's windows; whenShown is called with each once it is shown. False for an
// unknown name.
bool ShowExamScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
