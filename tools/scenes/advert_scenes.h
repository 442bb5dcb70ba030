#pragma once
// The advert window "bannerly": Bannerly's window handed a record whose page a loopback server
// serves; `loaded` runs once the page's exposure is reported. The launcher's splash.
#include <functional>
#include <string>
#include <vector>

#include "platform/win/types.h"

int RunBannerlyScene(int argc, char** argv, long quitAfter, const std::function<void()>& loaded);

// The launcher's splash ("guide-splash"), held on the display (the launcher itself ends at once).
const std::vector<std::string>& GuideSceneNames();
bool ShowGuideScene(const std::string& scene, const std::function<void(HWND)>& whenShown);
