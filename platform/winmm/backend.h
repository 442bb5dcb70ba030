#pragma once
// Device backends behind waveIn (internal to the layer). A capture source delivers bytes in
// the open format; the device core (wavein.cpp) owns the queue, the thread and the callbacks.
// Playback (waveOut) and the mixer belong here too: a playback sink per backend beside the
// capture source, and the ALSA mixer elements for the volume lines.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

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
// The byte total after which a file opened for writing gets its one short write (-1 none).
std::int64_t FakeShortWriteAt();
void FakeShortWriteMade();

UINT AlsaCaptureCount();
std::unique_ptr<CaptureSource> OpenAlsaCapture(UINT deviceId, const WAVEFORMATEX& format, MMRESULT* error);

}  // namespace winmm::detail
