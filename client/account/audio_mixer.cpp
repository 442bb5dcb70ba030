/*
 * Reaches a volume control in three steps: the devices are tried in turn, the wanted line is
 * looked up on each, and the control is fetched from that line. GetVolume and SetVolume both go
 * through OpenLineControl, which leaves the mixer handle open on success, so each closes it after
 * its one read or write. The control record filled on the way carries the id for that access and
 * the maximum used for scaling.
 */
#include "client/account/audio_mixer.h"

CAudioMixer* CAudioMixer::GetInstance() {
  static auto* instance = new CAudioMixer;  // lives until the process ends
  return instance;
}

std::vector<UINT> CAudioMixer::ListDevices(int kind) {
  const UINT count = mixerGetNumDevs();
  std::vector<UINT> devices;
  // With three devices the microphone order is 2, 1, 0 and the order for other kinds is 0, 1, 2.
  // Without devices the list is empty and the search in OpenLineControl fails.
  for (UINT i = 0; i < count; ++i) devices.push_back(kind == Microphone ? count - 1 - i : i);
  return devices;
}

// Finds the line first, then asks that line for its control. For recording, the wave-in
// destination only leads to its sources, and the microphone source among them is the line wanted.
// Every other component type is looked up as speakers, with headphones as the second choice.
bool CAudioMixer::FindLineControl(HMIXER mixer, DWORD componentType, DWORD controlType, MIXERCONTROLA* control) {
  MIXERLINEA line;
  if (componentType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_WAVEIN;
    if (mixerGetLineInfoA(mixer, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR) {
      return false;
    }
    const DWORD destination = line.dwDestination;
    const DWORD connections = line.cConnections;
    bool found = false;
    for (DWORD i = 0; i < connections; ++i) {
      MIXERLINEA source;
      source.dwDestination = destination;
      source.dwSource = i;
      if (mixerGetLineInfoA(mixer, &source, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR) {
        break;
      }
      if (source.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) {
        // From here on the line id is the microphone's, so the control fetched below belongs to
        // that source and not to the whole recording destination.
        line = source;
        found = true;
        break;
      }
    }
    if (!found) return false;
  } else {
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
    if (mixerGetLineInfoA(mixer, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR) {
      // Starts from an empty record, so nothing of the failed speaker query is carried into the
      // headphone query.
      line = MIXERLINEA{};
      line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_HEADPHONES;
      if (mixerGetLineInfoA(mixer, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) !=
          MMSYSERR_NOERROR) {
        return false;
      }
    }
  }
  MIXERLINECONTROLSA controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = controlType;
  controls.cControls = 1;
  controls.pamxctrl = control;
  return mixerGetLineControlsA(mixer, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) ==
         MMSYSERR_NOERROR;
}

bool CAudioMixer::OpenLineControl(int kind, HMIXER* mixer, MIXERCONTROLA* control, DWORD controlType) {
  const DWORD componentType =
      kind == Microphone ? MIXERLINE_COMPONENTTYPE_DST_WAVEIN : MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  for (UINT device : ListDevices(kind)) {
    HMIXER open = nullptr;
    if (mixerOpen(&open, device, 0, 0, 0) != MMSYSERR_NOERROR) return false;
    if (FindLineControl(open, componentType, controlType, control)) {
      *mixer = open;
      return true;
    }
    // The handle is closed before the next device is tried; only the handle of a match is passed
    // to the caller.
    mixerClose(open);
  }
  return false;
}

DWORD CAudioMixer::GetControlValue(HMIXER mixer, const MIXERCONTROLA& control) {
  MIXERCONTROLDETAILS_UNSIGNED value;
  MIXERCONTROLDETAILS details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof value;
  details.paDetails = &value;
  if (mixerGetControlDetailsA(mixer, &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE) !=
      MMSYSERR_NOERROR) {
    return 0xFFFFFFFFu;
  }
  return value.dwValue;
}

bool CAudioMixer::SetControlValue(HMIXER mixer, const MIXERCONTROLA& control, DWORD value) {
  MIXERCONTROLDETAILS_UNSIGNED detail;
  detail.dwValue = value;
  MIXERCONTROLDETAILS details;
  details.dwControlID = control.dwControlID;
  // One channel means a single value, which the mixer applies to all channels of the line alike.
  details.cChannels = 1;
  details.cbDetails = sizeof detail;
  details.paDetails = &detail;
  return mixerSetControlDetails(mixer, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}

int CAudioMixer::GetVolume(int kind) {
  HMIXER mixer = nullptr;
  MIXERCONTROLA control;
  if (!OpenLineControl(kind, &mixer, &control, MIXERCONTROL_CONTROLTYPE_VOLUME)) return 0;
  const DWORD value = GetControlValue(mixer, control);
  mixerClose(mixer);
  // The control record is a local copy, so its bounds can still be read after the mixer is closed.
  const DWORD maximum = control.Bounds.dwMaximum;
  // A failed read, and a control without range, read 0 (the division by 0 is never made).
  if (value == 0xFFFFFFFFu || maximum == 0) return 0;
  // Integer division drops the fraction: a value of 32768 with a maximum of 65535 gives 3276800 /
  // 65535, so 50.
  return static_cast<int>(static_cast<std::uint32_t>(value) * static_cast<std::uint32_t>(fullScale_) / maximum);
}

bool CAudioMixer::SetVolume(int kind, int volume) {
  HMIXER mixer = nullptr;
  MIXERCONTROLA control;
  if (!OpenLineControl(kind, &mixer, &control, MIXERCONTROL_CONTROLTYPE_VOLUME)) return false;
  // The product is formed in 64 bits so that a large maximum does not overflow it. Volume 50 with
  // a maximum of 65535 gives 3276750 / 100, so 32767.
  const auto value = static_cast<std::int32_t>(static_cast<std::int64_t>(volume) *
                                               static_cast<std::int32_t>(control.Bounds.dwMaximum) / fullScale_);
  const bool ok = SetControlValue(mixer, control, static_cast<DWORD>(value));
  mixerClose(mixer);
  return ok;
}
