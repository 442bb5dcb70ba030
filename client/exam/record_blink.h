#pragma once
// RecordBlink: the stop button of a recording, which turns into its moving picture while the
// microphone hears a voice. The window hands it each level message and each tick of its 100 ms
// timer; a picture once shown stays for eleven ticks before the level is looked at again.

namespace DuiLib {
class CControlUI;
}

class RecordBlink {
 public:
  // A level above 60 counts as a voice.
  void OnLevel(unsigned level) {
    voiceDetected_ = level > 60;
  }
  // One tick: shows the picture (voice) or the button (silence); either may be null.
  void Tick(DuiLib::CControlUI* stopButton, DuiLib::CControlUI* stopPicture);
  // A new item: the next tick looks at the level at once.
  void Restart() {
    blinkPhase_ = false;
    blinkCounter_ = 0;
  }

 private:
  bool voiceDetected_ = true;
  bool blinkPhase_ = false;
  int blinkCounter_ = 0;
};
