#pragma once
// The advert window "bannerly": Bannerly's window handed a record whose page a loopback server
// serves; `loaded` runs once the page's exposure is reported.
#include <functional>

int RunBannerlyScene(int argc, char** argv, long quitAfter, const std::function<void()>& loaded);
