#pragma once
// The scripted fake mixer: while a process uses it, the mixer calls see its devices in place of
// the sound cards. Each device lists destination lines with their source lines; a line may have
// a volume control with its maximum and current value. Failures are scripted per device (the
// open) and per source line (its query).
#include <vector>

#include "platform/winmm/mmsystem.h"

namespace winmm {

struct FakeMixerLine {
  DWORD componentType = 0;
  bool hasVolume = true;
  DWORD maximum = 65535;
  DWORD value = 0;
  bool queryFails = false;  // a source line whose query fails (MIXERR_INVALLINE)
  std::vector<FakeMixerLine> sources;
};

struct FakeMixerDevice {
  MMRESULT openResult = MMSYSERR_NOERROR;
  std::vector<FakeMixerLine> destinations;
};

// Uses these devices (replacing earlier ones); UseSystemMixer goes back to the sound cards.
VEK_EXPORT void UseFakeMixer(const std::vector<FakeMixerDevice>& devices);
VEK_EXPORT void UseSystemMixer();
// The fake devices as they are now (values written by mixerSetControlDetails included).
VEK_EXPORT std::vector<FakeMixerDevice> FakeMixerDevices();

}  // namespace winmm
