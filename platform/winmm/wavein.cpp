// waveIn: the device core shared by every capture backend.
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "platform/base/mutex.h"
#include "platform/winmm/backend.h"
#include "platform/winmm/mmsystem.h"

namespace {

using winmm::detail::CaptureSource;

// Longest time waveInStop and waveInReset wait for the capture thread to hand buffers back.
constexpr auto kResetWait = std::chrono::seconds(5);

struct Device : winmm::detail::Interrupt {
  HWAVEIN handle = nullptr;
  std::unique_ptr<CaptureSource> source;
  WAVEINPROC proc = nullptr;
  DWORD_PTR instance = 0;
  bool fake = false;

  vek::Mutex mu;
  vek::CondVar cv;
  std::deque<WAVEHDR*> queue GUARDED_BY(mu);
  bool started GUARDED_BY(mu) = false;
  bool closing GUARDED_BY(mu) = false;
  bool resetRequested GUARDED_BY(mu) = false;
  std::uint64_t resetsDone GUARDED_BY(mu) = 0;
  bool stopRequested GUARDED_BY(mu) = false;
  std::uint64_t stopsDone GUARDED_BY(mu) = 0;
  bool failed GUARDED_BY(mu) = false;
  int addCalls GUARDED_BY(mu) = 0;
  std::uint64_t returned GUARDED_BY(mu) = 0;
  std::thread thread;
  std::thread::id threadId;

  bool Interrupted() override {
    vek::MutexLock lock(mu);
    return !started || closing || resetRequested;
  }
  bool SleepFor(std::chrono::microseconds time) override {
    vek::MutexLock lock(mu);
    return !cv.wait_for(lock, time, [&]() REQUIRES(mu) { return !started || closing || resetRequested; });
  }

  void Callback(UINT msg, DWORD_PTR p1) {
    if (proc) proc(handle, msg, instance, p1, 0);
  }

  void Run();
};

void Device::Run() {
  vek::MutexLock lock(mu);
  for (;;) {
    cv.wait(lock, [&]() REQUIRES(mu) {
      return closing || resetRequested || stopRequested ||
             (started && !failed && !queue.empty() && !source->Holding(returned));
    });
    if (resetRequested) {
      // Hand every queued buffer back, the one being filled with what it holds so far.
      std::deque<WAVEHDR*> back;
      back.swap(queue);
      for (WAVEHDR* h : back) {
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      }
      lock.unlock();
      source->Stop();
      for (WAVEHDR* h : back) {
        source->BufferReturned();
        Callback(WIM_DATA, reinterpret_cast<DWORD_PTR>(h));
      }
      lock.lock();
      returned += back.size();
      resetRequested = false;
      ++resetsDone;
      if (stopRequested) {
        stopRequested = false;
        ++stopsDone;
      }
      cv.notify_all();
      continue;
    }
    if (stopRequested) {
      // Hand back the buffer being filled with what it holds; empty buffers stay queued.
      WAVEHDR* current = nullptr;
      if (!queue.empty() && queue.front()->dwBytesRecorded > 0) {
        current = queue.front();
        queue.pop_front();
        current->dwFlags = (current->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      }
      lock.unlock();
      source->Stop();
      if (current != nullptr) {
        source->BufferReturned();
        Callback(WIM_DATA, reinterpret_cast<DWORD_PTR>(current));
      }
      lock.lock();
      if (current != nullptr) ++returned;
      stopRequested = false;
      ++stopsDone;
      cv.notify_all();
      continue;
    }
    if (closing) break;
    WAVEHDR* head = queue.front();
    char* dst = head->lpData + head->dwBytesRecorded;
    std::size_t room = head->dwBufferLength - head->dwBytesRecorded;
    lock.unlock();
    long got = room > 0 ? source->Read(dst, room, *this) : 0;
    lock.lock();
    if (got < 0) {
      failed = true;  // the device is gone; buffers stay queued until reset or close
      continue;
    }
    // The head is still queued: only this thread removes buffers while capture runs.
    head->dwBytesRecorded += static_cast<DWORD>(got);
    if (head->dwBytesRecorded >= head->dwBufferLength && !resetRequested) {
      queue.pop_front();
      head->dwFlags = (head->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
      ++returned;
      lock.unlock();
      source->BufferReturned();
      Callback(WIM_DATA, reinterpret_cast<DWORD_PTR>(head));
      lock.lock();
    }
  }
}

// The open devices. Never destroyed: a device still open when the process exits keeps its
// capture thread, which must not meet a destroyed registry (or a joinable thread's destructor).
vek::Mutex& RegistryMutex() {
  static auto* mu = new vek::Mutex;
  return *mu;
}
std::map<HWAVEIN, std::shared_ptr<Device>>& Registry() {
  static auto* devices = new std::map<HWAVEIN, std::shared_ptr<Device>>;
  return *devices;
}
std::uintptr_t g_nextHandle = 0x1000;

std::shared_ptr<Device> Find(HWAVEIN h) {
  vek::MutexLock lock(RegistryMutex());
  auto it = Registry().find(h);
  return it == Registry().end() ? nullptr : it->second;
}

bool ValidFormat(const WAVEFORMATEX* f) {
  return f && f->wFormatTag == WAVE_FORMAT_PCM && f->nChannels > 0 && f->nSamplesPerSec > 0 &&
         f->wBitsPerSample > 0 && f->nBlockAlign > 0 && f->nAvgBytesPerSec > 0;
}

}  // namespace

UINT waveInGetNumDevs() {
  return winmm::detail::FakeSelected() ? winmm::detail::FakeCaptureCount() : winmm::detail::AlsaCaptureCount();
}

MMRESULT waveInOpen(LPHWAVEIN handle, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags) {
  if (!handle) return MMSYSERR_INVALPARAM;
  *handle = nullptr;
  DWORD kind = flags & CALLBACK_TYPEMASK;
  if (kind != CALLBACK_FUNCTION && kind != CALLBACK_NULL) return MMSYSERR_INVALFLAG;
  if (kind == CALLBACK_FUNCTION && !callback) return MMSYSERR_INVALPARAM;
  if (!ValidFormat(format)) return WAVERR_BADFORMAT;

  auto dev = std::make_shared<Device>();
  dev->fake = winmm::detail::FakeSelected();
  MMRESULT err = MMSYSERR_NOERROR;
  dev->source = dev->fake ? winmm::detail::OpenFakeCapture(deviceId, *format, &err)
                          : winmm::detail::OpenAlsaCapture(deviceId, *format, &err);
  if (!dev->source) return err != MMSYSERR_NOERROR ? err : MMSYSERR_ERROR;
  dev->proc = kind == CALLBACK_FUNCTION ? reinterpret_cast<WAVEINPROC>(callback) : nullptr;
  dev->instance = instance;
  {
    vek::MutexLock lock(RegistryMutex());
    dev->handle = reinterpret_cast<HWAVEIN>(g_nextHandle++);
    Registry()[dev->handle] = dev;
  }
  Device* raw = dev.get();
  dev->thread = std::thread([raw] { raw->Run(); });
  dev->threadId = dev->thread.get_id();
  *handle = dev->handle;
  dev->Callback(WIM_OPEN, 0);
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
  auto dev = Find(handle);
  if (!dev) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR) || !header->lpData || header->dwBufferLength == 0) return MMSYSERR_INVALPARAM;
  vek::MutexLock lock(dev->mu);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInUnprepareHeader(HWAVEIN handle, LPWAVEHDR header, UINT size) {
  auto dev = Find(handle);
  if (!dev) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  vek::MutexLock lock(dev->mu);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInAddBuffer(HWAVEIN handle, LPWAVEHDR header, UINT size) {
  auto dev = Find(handle);
  if (!dev) return MMSYSERR_INVALHANDLE;
  if (!header || size < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  vek::MutexLock lock(dev->mu);
  if (dev->closing) return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  MMRESULT injected = dev->source->AddBufferResult(dev->addCalls++);
  if (injected != MMSYSERR_NOERROR) return injected;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->dwBytesRecorded = 0;
  dev->queue.push_back(header);
  dev->cv.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN handle) {
  auto dev = Find(handle);
  if (!dev) return MMSYSERR_INVALHANDLE;
  vek::MutexLock lock(dev->mu);
  if (dev->closing) return MMSYSERR_INVALHANDLE;
  if (dev->started) return MMSYSERR_NOERROR;
  MMRESULT r = dev->source->Start();
  if (r != MMSYSERR_NOERROR) return r;
  dev->started = true;
  dev->cv.notify_all();
  return MMSYSERR_NOERROR;
}

namespace {

// Stops capture and asks the capture thread for one of its hand-backs (stop or reset), then waits
// until it is done.
MMRESULT StopAndWait(HWAVEIN handle, bool Device::*request, std::uint64_t Device::*done) {
  auto dev = Find(handle);
  if (!dev) return MMSYSERR_INVALHANDLE;
  if (std::this_thread::get_id() == dev->threadId) return MMSYSERR_HANDLEBUSY;
  vek::MutexLock lock(dev->mu);
  if (dev->closing) return MMSYSERR_INVALHANDLE;
  dev->started = false;
  (*dev).*request = true;
  const std::uint64_t target = (*dev).*done + 1;
  dev->cv.notify_all();
  if (!dev->cv.wait_for(lock, kResetWait, [&]() REQUIRES(dev->mu) { return (*dev).*done >= target; })) {
    return MMSYSERR_ERROR;  // a handler did not return; the buffers come back when it does
  }
  return MMSYSERR_NOERROR;
}

}  // namespace

MMRESULT waveInStop(HWAVEIN handle) { return StopAndWait(handle, &Device::stopRequested, &Device::stopsDone); }

MMRESULT waveInReset(HWAVEIN handle) { return StopAndWait(handle, &Device::resetRequested, &Device::resetsDone); }

MMRESULT waveInClose(HWAVEIN handle) {
  auto dev = Find(handle);
  if (!dev) return MMSYSERR_INVALHANDLE;
  if (std::this_thread::get_id() == dev->threadId) return MMSYSERR_HANDLEBUSY;
  {
    vek::MutexLock lock(dev->mu);
    if (dev->closing) return MMSYSERR_INVALHANDLE;
    if (!dev->queue.empty() || dev->resetRequested) return WAVERR_STILLPLAYING;
    dev->closing = true;
    dev->started = false;
    dev->cv.notify_all();
  }
  dev->thread.join();
  dev->source.reset();
  {
    vek::MutexLock lock(RegistryMutex());
    Registry().erase(handle);
  }
  if (dev->fake) winmm::detail::FakeDeviceClosed();
  dev->Callback(WIM_CLOSE, 0);
  return MMSYSERR_NOERROR;
}
