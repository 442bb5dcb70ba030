#include "client/core/mic_recorder.h"

#include "client/core/app_paths.h"

#include <algorithm>
#include <memory>

#include "audio/format/audio_format.h"
#include "audio/format/wav_file.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

namespace {

// The running recording's tap (the module calls one function without a context): the caller's
// callback, the bytes taken so far and the ranges taken while held. The module's device thread
// writes them, the UI thread reads them when the recording stops. The callback is shared, so the
// device thread takes it without copying what it carries.
struct Tap {
  vek::Mutex lock;
  std::shared_ptr<const CMicRecorder::DataCallback> forward GUARDED_BY(lock);
  bool held GUARDED_BY(lock) = false;
  std::size_t taken GUARDED_BY(lock) = 0;
  std::vector<std::pair<std::size_t, std::size_t>> heldRanges GUARDED_BY(lock);
};

Tap& TheTap() {
  static auto* tap = new Tap;
  return *tap;
}

void OnTapData(const char* data, int count) {
  Tap& tap = TheTap();
  std::shared_ptr<const CMicRecorder::DataCallback> forward;
  {
    vek::MutexLock lock(tap.lock);
    const std::size_t bytes = count > 0 ? static_cast<std::size_t>(count) : 0;
    if (tap.held) {
      if (!tap.heldRanges.empty() && tap.heldRanges.back().second == tap.taken) {
        tap.heldRanges.back().second += bytes;
      } else {
        tap.heldRanges.emplace_back(tap.taken, tap.taken + bytes);
      }
    } else {
      forward = tap.forward;
    }
    tap.taken += bytes;
  }
  if (forward != nullptr && *forward) (*forward)(data, count);
}

}  // namespace

CMicRecorder::CMicRecorder() { loaded_ = LoadRecorderDll(); }

bool CMicRecorder::LoadRecorderDll() {
  CString path;
  path.Format("%s\\MicTap.dll", AppPaths::GetAppDirectory());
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
  path_ = path;
  {
    Tap& tap = TheTap();
    vek::MutexLock lock(tap.lock);
    tap.forward = callback ? std::make_shared<const DataCallback>(std::move(callback)) : nullptr;
    tap.held = false;
    tap.taken = 0;
    tap.heldRanges.clear();
  }
  SetFormat(audio::kSpeechChannels, audio::kSpeechBits, audio::kSpeechRate);
  SetMediaFilePath(path.GetString());
  Start(&OnTapData);
}

void CMicRecorder::StopRecord() {
  // Stopping what never started is silent: windows stop on their way out, and the missing
  // module was reported when the recording was asked for.
  if (!loaded_ || !recording_) return;
  recording_ = false;
  Stop();
  Releae();
  std::vector<std::pair<std::size_t, std::size_t>> cut;
  {
    Tap& tap = TheTap();
    vek::MutexLock lock(tap.lock);
    tap.forward = nullptr;
    tap.held = false;
    cut.swap(tap.heldRanges);
  }
  if (!cut.empty()) CutSamples(path_, cut);
}

void CMicRecorder::Hold(bool on) {
  if (!recording_) return;
  Tap& tap = TheTap();
  vek::MutexLock lock(tap.lock);
  tap.held = on;
}

std::vector<std::pair<std::size_t, std::size_t>> CMicRecorder::HeldRanges() {
  Tap& tap = TheTap();
  vek::MutexLock lock(tap.lock);
  return tap.heldRanges;
}

bool CMicRecorder::CutSamples(const CString& path, const std::vector<std::pair<std::size_t, std::size_t>>& ranges) {
  const std::string file = win::ResolvePath(path.GetString());
  std::string bytes;
  std::size_t offset = 0, size = 0;
  if (!win::ReadFileBytes(file, &bytes) || !audio::FindDataChunk(bytes.data(), bytes.size(), &offset, &size)) {
    return false;
  }
  std::string kept;
  std::size_t from = 0;
  for (const auto& [begin, end] : ranges) {
    if (begin >= size) break;
    if (begin > from) kept.append(bytes, offset + from, begin - from);
    from = std::max(from, std::min(end, size));
  }
  if (from < size) kept.append(bytes, offset + from, size - from);
  const audio::PcmHead head = audio::MakePcmHead(audio::kSpeechFormat, static_cast<std::uint32_t>(kept.size()));
  return win::WriteFileBytes(file, std::string(head.begin(), head.end()) + kept);
}
