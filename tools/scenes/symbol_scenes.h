#pragma once
// The phonetic-symbol windows as people see them: "symbol-item" (a paper of three symbol items,
// the second one current and not yet started, the bottom panel with its buttons),
// "symbol-result" (the first item's stored result with its score on the page and the listen and
// replay buttons), "symbol-map" (the map of the symbol papers, two of them starred),
// "symbol-learn" (a complete paper's learning page with its stars) and "symbol-navi" (the answer
// card: the items by level, one left).
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

const std::vector<std::string>& SymbolSceneNames();
// Shows the scene's window; whenShown is called with it once it is shown. False for an unknown
// name.
bool ShowSymbolScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
