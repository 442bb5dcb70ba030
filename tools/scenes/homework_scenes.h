#pragma once
// The homework windows as people see them: the home page of a handed-in test, of a holiday
// homework and of a wrong-question homework; the pass-line notice, the feedback window and the
// time-limit tip over a practice window.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "homework-home", "homework-home-holiday", "homework-home-wrongbook", "homework-fail",
// "homework-feedback", "limit-time-tip".
const std::vector<std::string>& HomeworkSceneNames();
// Shows the scene's windows; whenShown is called with each once it is shown. False for an
// unknown name.
bool ShowHomeworkScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
