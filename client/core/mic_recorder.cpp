#include "client/core/mic_recorder.h"

#include "audio/format/audio_format.h"
#include "client/core/common_util.h"
#include "platform/win/file.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

CMicRecorder::CMicRecorder() { loaded_ = LoadRecorderDll(); }

bool CMicRecorder::LoadRecorderDll() {
  CString path;
  path.Format("%s\\MicTap.dll", CCommonUtil::GetAppDirectory());
  HMODULE module = LoadLibrary(path.GetString());
  if (module == nullptr) return false;
  SetFormat = reinterpret_cast<SetFormatFn>(GetProcAddress(module, "SetFormat"));
  SetMediaFilePath = reinterpret_cast<SetMediaFilePathFn>(GetProcAddress(module, "SetMediaFilePath"));
  Start = reinterpret_cast<StartFn>(GetProcAddress(module, "Start"));
  Stop = reinterpret_cast<VoidFn>(GetProcAddress(module, "Stop"));
  Releae = reinterpret_cast<VoidFn>(GetProcAddress(module, "Releae"));
  return SetFormat && SetMediaFilePath && Start && Stop && Releae;
}

bool CMicRecorder::CheckLoaded() {
  if (loaded_) return true;
  MessageBox(nullptr, "录音模块加载失败, 请重启程序", "", MB_OK | MB_ICONERROR | MB_SYSTEMMODAL);
  return false;
}

void CMicRecorder::StartRecord(const CString& path, DataCallback callback) {
  if (!CheckLoaded()) return;
  // The recording's folder (the program folder's userdata\record) may not exist yet on a fresh
  // installation; the recorder module only creates the file.
  const std::string file = win::NormalizePath(path.GetString());
  const std::size_t slash = file.rfind('/');
  if (slash != std::string::npos && slash > 0) win::CreateDirectories(file.substr(0, slash));
  recording_ = true;
  SetFormat(audio::kSpeechChannels, audio::kSpeechBits, audio::kSpeechRate);
  SetMediaFilePath(path.GetString());
  Start(callback);
}

void CMicRecorder::StopRecord() {
  // Stopping what never started is silent: windows stop on their way out, and the missing
  // module was reported when the recording was asked for.
  if (!loaded_ || !recording_) return;
  recording_ = false;
  Stop();
  Releae();
}
