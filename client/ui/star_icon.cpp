/*
 * Picks a star picture by score and sets it as background.
 */
#include "client/ui/star_icon.h"

#include <algorithm>
#include <cstdio>

#include "platform/dui/dui.h"

void SetStarIcon(DuiLib::CControlUI* control, double score, bool large) {
  if (control == nullptr) return;
  // The small addend lifts 79.999995, a sum short by rounding, to 8.
  const int stars = score > 94.9999 ? 10 : std::max(0, static_cast<int>((score + 0.00001) / 10));
  char image[64];
  std::snprintf(image, sizeof image, "%s\\Icon_Star_%d.png", large ? "Main5" : "ListItem", stars);
  control->SetBkImage(image);
}
