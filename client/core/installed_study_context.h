#pragma once
// The run's study context for the free request helper whose callers are not handed it yet (the
// file scripts/one_place_check.py lists in STUDY_CONTEXT_READERS, with why). The
// start-up installs the run's (MainFrameFeeds::study) before the first window, so that they read
// the context the windows and pages were handed; with none installed they read an empty context
// of their own. Everything else takes the run's study context by reference.
// Interim: each listed helper takes the run's study context by argument from its callers (H3).
#include "client/core/study_context.h"

namespace InstalledStudyContext {

// The run's context (null: back to the empty one); it outlives every helper's read.
void Install(CStudyContext* context);
CStudyContext& Current();

}  // namespace InstalledStudyContext
