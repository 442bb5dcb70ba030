#pragma once
// The score tips page of the main window.
#include "platform/mfc/cstring.h"

struct JobServices;

namespace ScoreTips {

// With an active resource entry (the services' activeResourceId): notes whether the grading page
// is installed and asks the main window to redraw its exam button.
void RefreshScoreTips(const JobServices& services);

bool IsScoreTipsPageShown();

}  // namespace ScoreTips
