#pragma once
// The mixer controller: reads and sets the volume of the playback line or of the microphone line
// on the machine's mixer devices, on a 0..100 scale. Every call searches, opens, uses and closes
// a mixer; nothing stays open between calls. Used from the UI thread.
#include <cstdint>
#include <vector>

#include "platform/winmm/mmsystem.h"

enum MixerLineKind { Speaker = 0, Microphone = 1 };

class CAudioMixer {
 public:
  static CAudioMixer* GetInstance();

  // The line's volume 0..100; 0 when no device offers the line with a volume control, the value
  // cannot be read or the control's maximum is 0.
  int GetVolume(int kind);
  // Writes volume x maximum / 100; false when nothing was found or the write failed.
  bool SetVolume(int kind, int volume);

  // Searches the devices in ListDevices order; a device that cannot be opened ends the search.
  // On success the mixer stays open for the caller.
  bool OpenLineControl(int kind, HMIXER* mixer, MIXERCONTROLA* control, DWORD controlType);
  bool FindLineControl(HMIXER mixer, DWORD componentType, DWORD controlType, MIXERCONTROLA* control);
  // The control's value; all bits set on failure.
  DWORD GetControlValue(HMIXER mixer, const MIXERCONTROLA& control);
  bool SetControlValue(HMIXER mixer, const MIXERCONTROLA& control, DWORD value);
  // Microphone: the last device first; every other kind: the first device first.
  std::vector<UINT> ListDevices(int kind);

 private:
  CAudioMixer() = default;
  int fullScale_ = 100;
};
