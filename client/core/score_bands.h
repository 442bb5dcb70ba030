#pragma once
// Score colours, levels, stars and list icons, display helpers that need no window kit.
#include "platform/mfc/cstring.h"

namespace ScoreBands {

// The list item's colour image ("Main5\Icon_Paper_<colour>.png") and star image
// ("ListItem\Icon_Star_<n>.png") for a score and item type.
void GetListItemIcons(double score, const CString& type, CString& colourImage, CString& starImage);

// "Main5\Icon_Star_<n>.png" or "ListItem\Icon_Star_<n>.png".
CString GetStarIcon(double score, bool large);

// The colour of a score percentage in a colour style (2, 3, 4, 5; any other style gives the
// "#FF......" forms): poor below 59.999 %, middle below 79.999 %, good from there; a
// percentage that is not a number gives the style's fallback.
CString GetScoreColor(double percentage, int style);

// GetScoreColor of score / full × 100; a full score of 0 counts as 0 %.
CString GetScoreColorByRatio(double fullScore, double score, int style);

// Bands of a score from 0 to 100 (100 included): level 0..10, star level 1..5 and the star
// image "star_0.png" .. "star_5.png" in half steps; outside 0..100: 0, 0 and "star_".
int GetScoreLevel(float score);

int GetStarLevel(float score);

CString GetStarImageName(float score);

}  // namespace ScoreBands
