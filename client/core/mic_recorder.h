#pragma once
// The wrapper of the recorder module MicTap ("MicTap.dll" in the program folder): mono, 16-bit,
// 16000 Hz into a wav file, with the recorded data passed to the caller's callback.
//
// A recording can be held (a question over the running paper): what the microphone takes while
// it is held reaches neither the caller's callback nor, once the recording stops, its file. One
// recording runs at a time in the process (the module records one).
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include "platform/mfc/cstring.h"

class CMicRecorder {
 public:
  // Called on the module's device thread with each block; a bound function carries what the
  // starter of the recording handed it (the scoring's callback: the run's score services).
  using DataCallback = std::function<void(const char* data, int count)>;

  CMicRecorder();
  // Neither stops the recorder nor unloads the module.
  ~CMicRecorder() = default;

  // Without the module: shows the error box (each time a recording is asked for) and records
  // nothing.
  void StartRecord(const CString& path, DataCallback callback);
  // Stops a running recording; otherwise does nothing and shows nothing. The parts taken while
  // held are cut out of the file.
  void StopRecord();
  // Holds the running recording or lets it go on (nothing without one).
  void Hold(bool on);
  // The byte ranges of the recording's samples taken while it was held, in order (for the cut).
  static std::vector<std::pair<std::size_t, std::size_t>> HeldRanges();
  // Removes the byte ranges of `ranges` (of the samples, in order) from the PCM wav file at path;
  // false when the file cannot be read or written (it is left as it was).
  static bool CutSamples(const CString& path, const std::vector<std::pair<std::size_t, std::size_t>>& ranges);
  // A recording runs (never without the module).
  bool IsRecording() const { return recording_; }
  // True when the module and its five functions were found; otherwise shows the error box.
  bool CheckLoaded();

 private:
  bool LoadRecorderDll();

  using SetFormatFn = void (*)(int channels, int bits, int samplesPerSecond);
  using SetMediaFilePathFn = void (*)(const char* path);
  using ModuleCallback = void (*)(const char* data, int count);
  using StartFn = void (*)(ModuleCallback callback);
  using VoidFn = void (*)();
  SetFormatFn SetFormat = nullptr;
  SetMediaFilePathFn SetMediaFilePath = nullptr;
  StartFn Start = nullptr;
  VoidFn Stop = nullptr;
  VoidFn Releae = nullptr;
  bool loaded_ = false;
  bool recording_ = false;
  CString path_;
};
