#pragma once
// The demo school's grade-and-unit practice: its catalogue, served by the grade-and-unit routes
// (ccpaper_routes.h) of the demo service. One grade with one unit and one set of read-aloud
// questions, each a sentence of the follow-reading text "Our Classroom", so the demo
// microphone's espeak-ng readings of that text (audio/fr_6101_<n>.wav) read them.
#include "tools/fakeservice/ccpaper_routes.h"

namespace fake {

CcPaperCatalogue DemoCcPaperCatalogue();

}  // namespace fake
