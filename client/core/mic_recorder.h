#pragma once
// The wrapper of the recorder module MicTap ("MicTap.dll" in the program folder): mono, 16-bit,
// 16000 Hz into a wav file, with the recorded data passed to the caller's callback.
#include "platform/mfc/cstring.h"

class CMicRecorder {
 public:
  using DataCallback = void (*)(const char* data, int count);

  CMicRecorder();
  // Neither stops the recorder nor unloads the module.
  ~CMicRecorder() = default;

  // Without the module: shows the error box (each time a recording is asked for) and records
  // nothing.
  void StartRecord(const CString& path, DataCallback callback);
  // Stops a running recording; otherwise does nothing and shows nothing.
  void StopRecord();
  // A recording runs (never without the module).
  bool IsRecording() const { return recording_; }
  // True when the module and its five functions were found; otherwise shows the error box.
  bool CheckLoaded();

 private:
  bool LoadRecorderDll();

  using SetFormatFn = void (*)(int channels, int bits, int samplesPerSecond);
  using SetMediaFilePathFn = void (*)(const char* path);
  using StartFn = void (*)(DataCallback callback);
  using VoidFn = void (*)();
  SetFormatFn SetFormat = nullptr;
  SetMediaFilePathFn SetMediaFilePath = nullptr;
  StartFn Start = nullptr;
  VoidFn Stop = nullptr;
  VoidFn Releae = nullptr;
  bool loaded_ = false;
  bool recording_ = false;
};
