#pragma once
// The texts of an item window's result card and section title.
#include "platform/mfc/cstring.h"

namespace ResultCard {

// Whether the card shows the score: the paper is complete (rate above 99.9999) and not homework.
bool ShowsScore(double completionRate, bool homework);
// The card's score template with "$point$", "$total_point$" (both "%.2lf" without trailing
// zeros) and "$color$" replaced; a template without one of them keeps the rest.
CString FillScore(const CString& templ, double point, double totalPoint, const CString& color);
// "<title> (本题<full score>分)": the full score plus 0.00001, "%.2lf" without trailing zeros.
CString SectionTitle(const CString& title, double fullScore);

}  // namespace ResultCard
