#pragma once
// Device backends behind waveIn (internal to the layer). A capture source delivers bytes in
// the open format; the device core (wavein.cpp) owns the queue, the thread and the callbacks.
// Playback (waveOut) and the mixer belong here too: a playback sink per backend beside the
// capture source, and the ALSA mixer elements for the volume lines.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/winmm/mmsystem.h"

namespace winmm::detail {

// Lets a source wait without missing a reset or a close of its device.
class Interrupt {
 public:
  virtual ~Interrupt() = default;
  // True once the device stops capturing (reset or close).
  virtual bool Interrupted() = 0;
  // Waits up to the given time; false when interrupted before it passed.
  virtual bool SleepFor(std::chrono::microseconds time) = 0;
};

class CaptureSource {
 public:
  virtual ~CaptureSource() = default;
  virtual MMRESULT Start() = 0;
  // Capture stops (reset); called on the capture thread. Start may follow.
  virtual void Stop() {}
  // Fills up to n bytes (a multiple of the block align is asked for). Returns the bytes read,
  // 0 when interrupted before any arrived, -1 on a device error.
  virtual long Read(char* dst, std::size_t n, Interrupt& interrupt) = 0;
  // True while the source keeps buffers back after `returned` buffers went back.
  virtual bool Holding(std::uint64_t returned) { return false; }
  // Result for the index-th waveInAddBuffer of this device (0-based).
  virtual MMRESULT AddBufferResult(int index) { return MMSYSERR_NOERROR; }
  virtual void BufferReturned() {}
};

UINT FakeCaptureCount();
bool FakeSelected();
std::unique_ptr<CaptureSource> OpenFakeCapture(UINT deviceId, const WAVEFORMATEX& format, MMRESULT* error);
void FakeDeviceClosed();
// Files opened through mmio for writing, while they are open: the recording targets the fake
// device's keyed readings are chosen by.
void FakeTargetOpened(const void* handle, const std::string& path);
void FakeTargetClosed(const void* handle);
// The byte total after which a file opened for writing gets its one short write (-1 none).
std::int64_t FakeShortWriteAt();
void FakeShortWriteMade();

// A mixer device as the mixer calls see it: destination lines with their sources. Line ids are
// the destination index, or (source index + 1) << 16 | destination index; a control's id is its
// line's id.
struct MixerLineModel {
  DWORD componentType = 0;
  bool hasVolume = false;
  DWORD maximum = 0;
  bool queryFails = false;
  char name[64] = {};
  std::vector<MixerLineModel> sources;
};

class MixerDevice {
 public:
  virtual ~MixerDevice() = default;
  virtual const std::vector<MixerLineModel>& Destinations() const = 0;
  virtual bool Read(DWORD lineId, DWORD* value) = 0;
  virtual bool Write(DWORD lineId, DWORD value) = 0;
};

UINT FakeMixerCount();
bool FakeMixerSelected();
std::unique_ptr<MixerDevice> OpenFakeMixer(UINT deviceId, MMRESULT* error);
UINT AlsaMixerCount();
std::unique_ptr<MixerDevice> OpenAlsaMixer(UINT deviceId, MMRESULT* error);

UINT AlsaCaptureCount();
std::unique_ptr<CaptureSource> OpenAlsaCapture(UINT deviceId, const WAVEFORMATEX& format, MMRESULT* error);

}  // namespace winmm::detail
