/*
 * Shows a picture in place of a button by the last voice level, holding it for a counted run of
 * ticks.
 */
#include "client/exam/record_blink.h"

#include "platform/dui/dui.h"

void RecordBlink::Tick(DuiLib::CControlUI* stopButton, DuiLib::CControlUI* stopPicture) {
  if (!blinkPhase_) {
    if (voiceDetected_) {
      if (stopPicture != nullptr) stopPicture->SetVisible(true);
      if (stopButton != nullptr) stopButton->SetVisible(false);
      blinkPhase_ = true;
      blinkCounter_ = 0;
    } else {
      if (stopButton != nullptr) stopButton->SetVisible(true);
      if (stopPicture != nullptr) stopPicture->SetVisible(false);
    }
    return;
  }
  // The eleventh tick only ends the hold; the twelfth reads voiceDetected_ again.
  if (++blinkCounter_ >= 11) Restart();
}
