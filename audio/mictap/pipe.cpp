#include "audio/mictap/pipe.h"

#include <cctype>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/win/clock.h"
#include "platform/win/file.h"
#include "platform/win/module.h"

namespace mictap {
namespace {

// The recording device: ["MicTap"] "DevID" of test.ini beside the program, trimmed and read
// as a number; none (or empty) is the system's default input device.
UINT DeviceId() {
  std::string ini = win::ProgramFolder() + "/test.ini";
  if (!PathFileExists(ini.c_str())) return WAVE_MAPPER;
  char buf[1024] = {0};
  GetPrivateProfileString("MicTap", "DevID", "", buf, sizeof buf, ini.c_str());
  std::string v(buf);
  std::size_t b = 0, e = v.size();
  while (b < e && std::isspace(static_cast<unsigned char>(v[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(v[e - 1]))) --e;
  v = v.substr(b, e - b);
  if (v.empty()) return WAVE_MAPPER;
  return static_cast<UINT>(std::atoi(v.c_str()));
}

const char16_t kDefaultName[] = u"record.wav";

}  // namespace

CPipe::CPipe() = default;
CPipe::~CPipe() = default;

void CPipe::WaveInProc(HWAVEIN, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR) {
  if (msg != WIM_DATA) return;  // WIM_OPEN and WIM_CLOSE: nothing to do
  reinterpret_cast<CPipe*>(instance)->OnData(reinterpret_cast<WAVEHDR*>(p1));
}

void CPipe::Retire(WAVEHDR* h) {
  delete[] h->lpData;
  delete h;
  vek::MutexLock lock(stopMu_);
  if (queued_.fetch_sub(1) == 1) stopCv_.notify_all();
}

void CPipe::OnData(WAVEHDR* h) {
  if (waveInUnprepareHeader(device_, h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
    // The device still holds the buffer: leave it alone, but stop counting it so Stop goes on.
    vek::MutexLock lock(stopMu_);
    if (queued_.fetch_sub(1) == 1) stopCv_.notify_all();
    return;
  }
  bool handedBack = false;
  {
    vek::MutexLock lock(dataMu_);
    if (recording_.load()) {
      if (callback_) callback_(h->lpData, static_cast<int>(h->dwBufferLength));
      long wrote = writer_ ? writer_->Write(h->lpData, static_cast<long>(h->dwBufferLength)) : 0;
      if (wrote < static_cast<long>(h->dwBufferLength)) {
        recording_.store(false);  // a short write ends the recording
      } else if (waveInPrepareHeader(device_, h, sizeof(WAVEHDR)) == MMSYSERR_NOERROR &&
                 waveInAddBuffer(device_, h, sizeof(WAVEHDR)) == MMSYSERR_NOERROR) {
        handedBack = true;
      }
    }
  }
  if (!handedBack) Retire(h);
}

int CPipe::Start(MicTapDataCallback callback, const WAVEFORMATEX* format, const char16_t* path) {
  if (recording_.load()) return 1;
  // A device left open by a timed-out Stop must go before another is opened.
  if (device_ && !CloseDevice()) return 1;
  {
    vek::MutexLock lock(dataMu_);
    callback_ = callback;
    if (format) format_ = *format;
    delete writer_;  // a failed earlier Start kept its writer
    writer_ = new CSoundFile(path ? path : kDefaultName, format_);
    if (writer_->Mode() != CSoundFile::kModeWrite) return 1;
  }

  HWAVEIN dev = nullptr;
  if (waveInOpen(&dev, DeviceId(), &format_, reinterpret_cast<DWORD_PTR>(&CPipe::WaveInProc),
                 reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    vek::MutexLock lock(dataMu_);
    writer_->Close();
    return 1;
  }
  device_ = dev;

  DWORD bytes = static_cast<DWORD>(format_.nBlockAlign) * framesPerBuffer_;
  for (int i = 0; i < kBuffers; ++i) {
    auto* h = new (std::nothrow) WAVEHDR{};
    CBuffer block;
    block.data = h ? new (std::nothrow) char[bytes]() : nullptr;
    block.size = bytes;
    if (!block.data) {
      delete h;
      continue;
    }
    h->lpData = block.data;
    h->dwBufferLength = bytes;
    // Counted before it is queued: the device may hand it back at once.
    queued_.fetch_add(1);
    if (waveInPrepareHeader(dev, h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR ||
        waveInAddBuffer(dev, h, sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
      waveInUnprepareHeader(dev, h, sizeof(WAVEHDR));
      Retire(h);
    }
  }

  // The flag is up before capture starts, so the first buffers are kept.
  recording_.store(true);
  if (waveInStart(dev) != MMSYSERR_NOERROR) {
    recording_.store(false);
    ShutDevice(0, false);  // hands the queued buffers back and closes the device
    vek::MutexLock lock(dataMu_);
    writer_->Close();
    return 1;
  }
  return 0;
}

bool CPipe::ShutDevice(DWORD waitMs, bool pauseAfterReset) {
  if (!device_) return true;
  recording_.store(false);
  {
    vek::MutexLock lock(stopMu_);
    if (!stopCv_.wait_for(lock, std::chrono::milliseconds(waitMs), [&]() REQUIRES(stopMu_) { return queued_.load() == 0; }) &&
        waitMs > 0) {
      return false;  // buffers are still out: leave the device open
    }
  }
  if (waveInReset(device_) != MMSYSERR_NOERROR) return false;
  if (pauseAfterReset) Sleep(kAfterResetMs);
  if (waveInClose(device_) != MMSYSERR_NOERROR) return false;
  device_ = nullptr;
  return true;
}

void CPipe::Stop() {
  if (device_) ShutDevice(kStopWaitMs, true);
  vek::MutexLock lock(dataMu_);
  callback_ = nullptr;
  if (writer_) {
    writer_->Close();
    delete writer_;
    writer_ = nullptr;
  }
}

bool CPipe::CloseDevice() {
  recording_.store(false);
  if (!device_) return true;
  // The reset hands every queued buffer back; with the flag down each is retired.
  if (waveInReset(device_) != MMSYSERR_NOERROR || waveInClose(device_) != MMSYSERR_NOERROR) return false;
  device_ = nullptr;
  return true;
}

bool CPipe::CloseLeftoverDevice() {
  if (!CloseDevice()) return false;
  // Released without Stop: the file still gets its sizes.
  vek::MutexLock lock(dataMu_);
  callback_ = nullptr;
  delete writer_;
  writer_ = nullptr;
  return true;
}

}  // namespace mictap
