/*
 * Keeps a process-wide list of scripted mixer devices and serves it through the MixerDevice
 * interface. OpenFakeMixer gives each opened mixer its own snapshot of the line descriptions,
 * while volume values are looked up by device and line id in the shared list under g_mixerLock. A
 * written value is therefore seen by other mixers open on the same device and by FakeMixerDevices.
 * Replacing or clearing the list also reaches mixers already open: their next read or write finds
 * the new line or fails.
 */
#include "platform/winmm/fake_mixer.h"

#include <cstring>

#include "platform/base/mutex.h"
#include "platform/winmm/backend.h"
#include "platform/winmm/fake_device.h"

namespace winmm {
namespace {

vek::Mutex g_mixerLock;
bool g_fakeMixer GUARDED_BY(g_mixerLock) = false;
std::vector<FakeMixerDevice> g_devices;

// Copies the description of a line and, by recursion, of its sources. The current value is left
// out because it is read live.
detail::MixerLineModel Model(const FakeMixerLine& line) {
  detail::MixerLineModel model;
  model.componentType = line.componentType;
  model.hasVolume = line.hasVolume;
  model.maximum = line.maximum;
  model.queryFails = line.queryFails;
  std::strncpy(model.name, "Fake", sizeof model.name - 1);
  for (const FakeMixerLine& source : line.sources) model.sources.push_back(Model(source));
  return model;
}

// The fake line behind a line id, or null.
FakeMixerLine* Find(UINT deviceId, DWORD lineId) {
  if (deviceId >= g_devices.size()) return nullptr;
  auto& destinations = g_devices[deviceId].destinations;
  // The low half is the destination, the high half the source plus one: 0x20001 is sources[1] of
  // destination 1.
  const DWORD dst = lineId & 0xFFFF, src = lineId >> 16;
  if (dst >= destinations.size()) return nullptr;
  if (src == 0) return &destinations[dst];
  if (src - 1 >= destinations[dst].sources.size()) return nullptr;
  return &destinations[dst].sources[src - 1];
}

class FakeMixer : public detail::MixerDevice {
 public:
  FakeMixer(UINT id, std::vector<detail::MixerLineModel> lines) : id_(id), lines_(std::move(lines)) {}
  const std::vector<detail::MixerLineModel>& Destinations() const override { return lines_; }
  bool Read(DWORD lineId, DWORD* value) override {
    // Held for as long as the pointer from Find is used, since UseFakeMixer and UseSystemMixer
    // replace or clear the vectors it points into.
    vek::MutexLock lock(g_mixerLock);
    FakeMixerLine* line = Find(id_, lineId);
    if (line == nullptr || !line->hasVolume) return false;
    *value = line->value;
    return true;
  }
  bool Write(DWORD lineId, DWORD value) override {
    vek::MutexLock lock(g_mixerLock);
    FakeMixerLine* line = Find(id_, lineId);
    if (line == nullptr || !line->hasVolume) return false;
    line->value = value;
    return true;
  }

 private:
  UINT id_;
  std::vector<detail::MixerLineModel> lines_;
};

}  // namespace

void UseFakeMixer(const std::vector<FakeMixerDevice>& devices) {
  vek::MutexLock lock(g_mixerLock);
  g_devices = devices;
  g_fakeMixer = true;
}

void UseSystemMixer() {
  vek::MutexLock lock(g_mixerLock);
  g_devices.clear();
  g_fakeMixer = false;
}

std::vector<FakeMixerDevice> FakeMixerDevices() {
  vek::MutexLock lock(g_mixerLock);
  return g_devices;
}

namespace detail {

bool FakeMixerSelected() {
  // Must come before the lock: it can call UseFakeMixer, which takes g_mixerLock itself.
  ApplyDemoMicrophone();  // which may bring the demo's mixer
  vek::MutexLock lock(g_mixerLock);
  return g_fakeMixer;
}

UINT FakeMixerCount() {
  vek::MutexLock lock(g_mixerLock);
  return static_cast<UINT>(g_devices.size());
}

std::unique_ptr<MixerDevice> OpenFakeMixer(UINT deviceId, MMRESULT* error) {
  vek::MutexLock lock(g_mixerLock);
  if (deviceId >= g_devices.size()) {
    *error = MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  if (g_devices[deviceId].openResult != MMSYSERR_NOERROR) {
    *error = g_devices[deviceId].openResult;
    return nullptr;
  }
  std::vector<MixerLineModel> lines;
  for (const FakeMixerLine& line : g_devices[deviceId].destinations) lines.push_back(Model(line));
  *error = MMSYSERR_NOERROR;
  return std::make_unique<FakeMixer>(deviceId, std::move(lines));
}

}  // namespace detail
}  // namespace winmm
