#pragma once
// The phonetic-symbol item window as people see it: "symbol-item" (a paper of three symbol
// items, the second one current and not yet started, the bottom panel with its buttons).
#include <functional>
#include <string>

#include "platform/win/types.h"

// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowSymbolScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
