#pragma once
// The recorder: one waveIn device, three capture buffers cycling, and the wav writer.
#include <atomic>
#include <cstddef>

#include "audio/mictap/mictap.h"
#include "audio/mictap/sound_file.h"
#include "platform/base/mutex.h"
#include "platform/winmm/mmsystem.h"

namespace mictap {

// A data block handed out by the recorder; the holder never frees it (owns stays false): the
// block belongs to its WAVEHDR and both are freed together when the buffer is retired.
struct CBuffer {
  char* data = nullptr;
  std::size_t size = 0;
  bool owns = false;
};

class CPipe {
 public:
  static constexpr int kBuffers = 3;
  static constexpr DWORD kFramesPerBuffer = 1000;
  static constexpr DWORD kStopWaitMs = 1000;
  static constexpr DWORD kAfterResetMs = 500;

  CPipe();
  // Frees only the object: it neither stops the device nor closes the file.
  virtual ~CPipe();

  // 0 when the recording runs, 1 on any failure. `format` may be null (no SetFormat yet).
  int Start(MicTapDataCallback callback, const WAVEFORMATEX* format, const char16_t* path);
  void Stop();
  // Resets and closes a device still open (after a timed-out Stop) and closes a writer still
  // open; true when no device is left open, so the object may be freed.
  bool CloseLeftoverDevice();

  bool Recording() const { return recording_.load(); }

 private:
  static void WaveInProc(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
  void OnData(WAVEHDR* header);
  void Retire(WAVEHDR* header);
  // Waits (bounded) until every queued buffer came back, then resets and closes the device.
  bool ShutDevice(DWORD waitMs, bool pauseAfterReset);
  // Resets and closes the device at once.
  bool CloseDevice();

  CSoundFile* writer_ GUARDED_BY(dataMu_) = nullptr;
  MicTapDataCallback callback_ GUARDED_BY(dataMu_) = nullptr;
  WAVEFORMATEX format_{};
  DWORD framesPerBuffer_ = kFramesPerBuffer;
  std::atomic<bool> recording_{false};
  HWAVEIN device_ = nullptr;
  std::atomic<int> queued_{0};

  // Signals the queued count reaching 0 (the stop event).
  vek::Mutex stopMu_;
  vek::CondVar stopCv_;
  // Held by the notification while it delivers one buffer (callback and file write), and by
  // Stop while it forgets the callback and closes the file.
  vek::Mutex dataMu_;
};

}  // namespace mictap
