#pragma once
// The listening windows as people see them: the item window ("listen-item"; "listen-result" its
// read item's result view), the paper list of a unit ("listen-list") and the section selector
// ("listen-select").
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

// "listen-item", "listen-result", "listen-list", "listen-select".
const std::vector<std::string>& ListenSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowListenScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
