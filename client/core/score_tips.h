#pragma once
// The score tips page of the main window.
#include "client/core/job_services.h"
#include "platform/mfc/cstring.h"

namespace ScoreTips {

// With an active resource entry (the account services' activeResourceId): notes whether the
// grading page is installed in the run's flag the account services carry (scoreTipsPage; not
// filled: nowhere) and asks the main window (the run's, whose handle is given) to redraw its exam
// button.
void RefreshScoreTips(const JobServices::Accounts& accounts, HWND main);

}  // namespace ScoreTips
