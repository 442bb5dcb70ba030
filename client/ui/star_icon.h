#pragma once
// The single star picture of a score in lists and result pages.
namespace DuiLib {
class CControlUI;
}

// The star picture of a score 0..100 as the control's background: "Main5\Icon_Star_%d.png"
// (large) or "ListItem\Icon_Star_%d.png", with 10 above 94.9999, else the tens of the score
// (none below 0). Nothing without a control.
void SetStarIcon(DuiLib::CControlUI* control, double score, bool large);
