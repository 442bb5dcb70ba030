// The mixer calls over the mixer devices of backend.h (ALSA cards or the scripted fake).
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/mutex.h"
#include "platform/winmm/backend.h"
#include "platform/winmm/mmsystem.h"

namespace {

using winmm::detail::MixerDevice;
using winmm::detail::MixerLineModel;

// Guards the table of handles only; calls on a device are made after it is released.
vek::Mutex g_lock;
// Shared ownership lets a call in progress keep its device alive while another thread closes the
// handle.
std::map<std::uintptr_t, std::shared_ptr<MixerDevice>> g_open GUARDED_BY(g_lock);
// Starts at 1 so that no early handle equals null, and counts up without reusing the number of a
// closed mixer, so a stale handle is refused instead of reaching a newer device.
std::uintptr_t g_nextHandle GUARDED_BY(g_lock) = 1;

// Returns an owning reference, or null for an unknown or closed handle, which the callers turn
// into MMSYSERR_INVALHANDLE.
std::shared_ptr<MixerDevice> DeviceOf(HMIXEROBJ handle) {
  vek::MutexLock lock(g_lock);
  auto it = g_open.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == g_open.end() ? nullptr : it->second;
}

// Writes the answer over the same record that carried the question. The numbers come in by value,
// so callers can pass fields of that record.
void Describe(const MixerLineModel& model, DWORD dst, DWORD src, DWORD lineId, MIXERLINEA* line) {
  line->dwDestination = dst;
  line->dwSource = src;
  line->dwLineID = lineId;
  line->dwComponentType = model.componentType;
  line->cChannels = 1;
  line->cConnections = static_cast<DWORD>(model.sources.size());
  line->cControls = model.hasVolume ? 1 : 0;
  // The names are cut to their fields and always end there (the caller's record may hold anything).
  std::strncpy(line->szName, model.name, sizeof line->szName - 1);
  line->szName[sizeof line->szName - 1] = '\0';
  std::strncpy(line->szShortName, model.name, sizeof line->szShortName - 1);
  line->szShortName[sizeof line->szShortName - 1] = '\0';
}

// The line behind an id, or null.
const MixerLineModel* LineOf(const MixerDevice& device, DWORD lineId) {
  const auto& destinations = device.Destinations();
  // The low 16 bits are the destination's index and the high 16 the source's index plus one, with
  // 0 for the destination itself. So 1 is destination 1, and 0x10001 is its first source.
  const DWORD dst = lineId & 0xFFFF, src = lineId >> 16;
  if (dst >= destinations.size()) return nullptr;
  if (src == 0) return &destinations[dst];
  if (src - 1 >= destinations[dst].sources.size()) return nullptr;
  return &destinations[dst].sources[src - 1];
}

}  // namespace

UINT mixerGetNumDevs() {
  return winmm::detail::FakeMixerSelected() ? winmm::detail::FakeMixerCount() : winmm::detail::AlsaMixerCount();
}

MMRESULT mixerOpen(LPHMIXER handle, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD) {
  if (handle == nullptr) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  MMRESULT error = MMSYSERR_NOERROR;
  // Opened before g_lock is taken, so a slow open does not hold up calls on other mixers.
  std::unique_ptr<MixerDevice> device = winmm::detail::FakeMixerSelected()
                                            ? winmm::detail::OpenFakeMixer(deviceId, &error)
                                            : winmm::detail::OpenAlsaMixer(deviceId, &error);
  // A null device without an error code still has to be reported as a failure, hence the general
  // error.
  if (!device) return error == MMSYSERR_NOERROR ? MMSYSERR_ERROR : error;
  vek::MutexLock lock(g_lock);
  const std::uintptr_t id = g_nextHandle++;
  g_open[id] = std::move(device);
  *handle = reinterpret_cast<HMIXER>(id);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER handle) {
  std::shared_ptr<MixerDevice> device;
  {
    vek::MutexLock lock(g_lock);
    auto it = g_open.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == g_open.end()) return MMSYSERR_INVALHANDLE;
    // Moved out of the table so that erasing the entry does not destroy the device under g_lock.
    // If another call still holds it, it lives until that call returns.
    device = std::move(it->second);
    g_open.erase(it);
  }
  return MMSYSERR_NOERROR;  // the device closes outside the lock
}

MMRESULT mixerGetLineInfoA(HMIXEROBJ mixer, MIXERLINEA* line, DWORD flags) {
  if (line == nullptr) return MMSYSERR_INVALPARAM;
  std::shared_ptr<MixerDevice> device = DeviceOf(mixer);
  if (!device) return MMSYSERR_INVALHANDLE;
  const auto& destinations = device->Destinations();
  // Only the low four bits choose the query; the other flag bits are ignored.
  switch (flags & 0xF) {
    case MIXER_GETLINEINFOF_DESTINATION:
      if (line->dwDestination >= destinations.size()) return MMSYSERR_INVALPARAM;
      Describe(destinations[line->dwDestination], line->dwDestination, 0, line->dwDestination, line);
      return MMSYSERR_NOERROR;
    case MIXER_GETLINEINFOF_SOURCE: {
      if (line->dwDestination >= destinations.size()) return MMSYSERR_INVALPARAM;
      const auto& sources = destinations[line->dwDestination].sources;
      if (line->dwSource >= sources.size()) return MMSYSERR_INVALPARAM;
      const MixerLineModel& source = sources[line->dwSource];
      if (source.queryFails) return MIXERR_INVALLINE;
      // The inverse of LineOf: source 0 of destination 1 gets (0 + 1) << 16 | 1 = 0x10001. Without
      // the plus one it would share the id of its destination.
      Describe(source, line->dwDestination, line->dwSource, (line->dwSource + 1) << 16 | line->dwDestination, line);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINEINFOF_LINEID: {
      const MixerLineModel* model = LineOf(*device, line->dwLineID);
      if (model == nullptr || model->queryFails) return MIXERR_INVALLINE;
      // Copied first because Describe overwrites the record the id came from.
      const DWORD id = line->dwLineID;
      // Takes the one off again: 0x20001 reports destination 1, source 1. A destination and its
      // first source both report source 0, so dwLineID is what tells them apart.
      Describe(*model, id & 0xFFFF, id >> 16 == 0 ? 0 : (id >> 16) - 1, id, line);
      return MMSYSERR_NOERROR;
    }
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
      // Searches destinations only, and the first of the type wins. Asking for the microphone's
      // type gives MIXERR_INVALLINE even when a recording line has one; such a source is found by
      // going through the destination's sources.
      for (DWORD d = 0; d < destinations.size(); ++d) {
        if (destinations[d].componentType == line->dwComponentType) {
          Describe(destinations[d], d, 0, d, line);
          return MMSYSERR_NOERROR;
        }
      }
      return MIXERR_INVALLINE;
    default:
      return MMSYSERR_INVALFLAG;
  }
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ mixer, MIXERLINECONTROLSA* controls, DWORD flags) {
  // Room for one record is enough, since a line has at most one control here, its volume.
  if (controls == nullptr || controls->pamxctrl == nullptr || controls->cbmxctrl < sizeof(MIXERCONTROLA)) {
    return MMSYSERR_INVALPARAM;
  }
  if ((flags & 0xF) != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALFLAG;
  std::shared_ptr<MixerDevice> device = DeviceOf(mixer);
  if (!device) return MMSYSERR_INVALHANDLE;
  const MixerLineModel* model = LineOf(*device, controls->dwLineID);
  if (model == nullptr) return MIXERR_INVALLINE;
  if (!model->hasVolume || controls->dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) return MIXERR_INVALCONTROL;
  MIXERCONTROLA& control = controls->pamxctrl[0];
  // Clears the whole record first, so the names copied below, each at most one short of its field,
  // end in a zero.
  control = MIXERCONTROLA{};
  // With one control per line, the line's id doubles as the control's id; the two value calls
  // below pass it straight to LineOf.
  control.dwControlID = controls->dwLineID;
  control.dwControlType = MIXERCONTROL_CONTROLTYPE_VOLUME;
  control.Bounds.dwMinimum = 0;
  control.Bounds.dwMaximum = model->maximum;
  control.Metrics.cSteps = model->maximum;
  std::strncpy(control.szName, "Volume", sizeof control.szName - 1);
  std::strncpy(control.szShortName, "Volume", sizeof control.szShortName - 1);
  controls->cControls = 1;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  if (details == nullptr || details->paDetails == nullptr ||
      details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED)) {
    return MMSYSERR_INVALPARAM;
  }
  if ((flags & 0xF) != MIXER_GETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  std::shared_ptr<MixerDevice> device = DeviceOf(mixer);
  if (!device) return MMSYSERR_INVALHANDLE;
  DWORD value = 0;
  // The id is checked against the device's line list first; Read can still fail, for instance on a
  // line without a volume, and both cases give the same error.
  if (LineOf(*device, details->dwControlID) == nullptr || !device->Read(details->dwControlID, &value)) {
    return MIXERR_INVALCONTROL;
  }
  static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue = value;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerSetControlDetails(HMIXEROBJ mixer, MIXERCONTROLDETAILS* details, DWORD flags) {
  if (details == nullptr || details->paDetails == nullptr ||
      details->cbDetails < sizeof(MIXERCONTROLDETAILS_UNSIGNED)) {
    return MMSYSERR_INVALPARAM;
  }
  if ((flags & 0xF) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
  std::shared_ptr<MixerDevice> device = DeviceOf(mixer);
  if (!device) return MMSYSERR_INVALHANDLE;
  const MixerLineModel* model = LineOf(*device, details->dwControlID);
  if (model == nullptr || !model->hasVolume) return MIXERR_INVALCONTROL;
  DWORD value = static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(details->paDetails)->dwValue;
  // Values above the maximum are cut, not refused: with a maximum of 65535, 70000 is written as
  // 65535. Being unsigned, the value needs no lower check.
  if (value > model->maximum) value = model->maximum;
  // The line was valid in the device's list, so a failure here comes from the write itself and is
  // reported as a general error, not as a bad control.
  return device->Write(details->dwControlID, value) ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
}
