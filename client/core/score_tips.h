#pragma once
// The score tips page of the main window.
#include "platform/mfc/cstring.h"

namespace ScoreTips {

void RefreshScoreTips();

bool IsScoreTipsPageShown();

}  // namespace ScoreTips
