#pragma once
// The video host control of the dubbing windows (tag "PlayerWndEx"): the player control that
// also tells whether the pointer is over its hosted window.
#include "client/ui/common_control_ui.h"

namespace DuiLib {

class CPlayerWndEx : public ::CPlayerWnd {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  // True when the pointer lies strictly inside the hosted window's screen rectangle; false
  // without a hosted window or when the pointer cannot be read.
  bool IsMouseOver() const;
};

}  // namespace DuiLib
