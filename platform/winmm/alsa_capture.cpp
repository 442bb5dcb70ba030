// ALSA capture backend: WAVE_MAPPER is the "default" device, device N is "plughw:N" (the N-th
// sound card, through the plug layer so any rate and channel count is converted).
#include <alsa/asoundlib.h>

#include <string>

#include "platform/winmm/backend.h"

namespace winmm::detail {
namespace {

// Poll interval while waiting for audio: bounds how long a reset or close waits for the read.
constexpr int kPollMs = 20;

// Owns an open PCM handle from construction until the destructor closes it. Start and Stop may
// alternate, and Read turns the non-blocking handle into a wait that can be interrupted.
class AlsaCapture : public CaptureSource {
 public:
  AlsaCapture(snd_pcm_t* pcm, const WAVEFORMATEX& f) : pcm_(pcm), block_(f.nBlockAlign) {}
  ~AlsaCapture() override { snd_pcm_close(pcm_); }

  MMRESULT Start() override {
    // A drop in Stop leaves the PCM set up but not prepared, so it has to be prepared again before
    // it can start.
    int r = snd_pcm_prepare(pcm_);
    if (r == 0) r = snd_pcm_start(pcm_);
    return r == 0 ? MMSYSERR_NOERROR : MMSYSERR_ERROR;
  }

  void Stop() override { snd_pcm_drop(pcm_); }

  long Read(char* dst, std::size_t n, Interrupt& interrupt) override {
    // Only whole frames are read: with a block of 4 bytes, n = 4410 asks for 1102 frames, at most
    // 4408 bytes. Less than one block gives 0.
    snd_pcm_uframes_t frames = n / block_;
    if (frames == 0) return 0;
    for (;;) {
      if (interrupt.Interrupted()) return 0;
      snd_pcm_sframes_t got = snd_pcm_readi(pcm_, dst, frames);
      // May be fewer bytes than asked for; the loop doesn't go on to fill the buffer.
      if (got > 0) return static_cast<long>(got * block_);
      if (got == -EAGAIN || got == 0) {
        snd_pcm_wait(pcm_, kPollMs);
        continue;
      }
      // Overrun or suspend: recover and go on; anything else ends capture.
      if (snd_pcm_recover(pcm_, static_cast<int>(got), 1) < 0) return -1;
      // Recovery from an overrun leaves the PCM prepared but not running, and no audio would
      // arrive without a new start. After a resumed suspend it may already run, hence the state
      // check.
      if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) return -1;
    }
  }

 private:
  snd_pcm_t* pcm_;
  std::size_t block_;
};

bool HasCapture(int card) {
  snd_ctl_t* ctl = nullptr;
  std::string name = "hw:" + std::to_string(card);
  if (snd_ctl_open(&ctl, name.c_str(), 0) < 0) return false;
  bool found = false;
  int dev = -1;
  // dev goes in as -1 to get the first device and comes back as -1 after the last. A device
  // without a capture stream fails the info query, so the search goes on.
  while (!found && snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
    snd_pcm_info_t* info;
    snd_pcm_info_alloca(&info);
    snd_pcm_info_set_device(info, static_cast<unsigned>(dev));
    snd_pcm_info_set_subdevice(info, 0);
    snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
    found = snd_ctl_pcm_info(ctl, info) == 0;
  }
  snd_ctl_close(ctl);
  return found;
}

}  // namespace

UINT AlsaCaptureCount() {
  UINT count = 0;
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    if (HasCapture(card)) ++count;
  }
  return count;
}

std::unique_ptr<CaptureSource> OpenAlsaCapture(UINT deviceId, const WAVEFORMATEX& f, MMRESULT* error) {
  snd_pcm_format_t fmt;
  switch (f.wBitsPerSample) {
    case 8: fmt = SND_PCM_FORMAT_U8; break;
    case 16: fmt = SND_PCM_FORMAT_S16_LE; break;
    case 24: fmt = SND_PCM_FORMAT_S24_3LE; break;
    case 32: fmt = SND_PCM_FORMAT_S32_LE; break;
    default: *error = WAVERR_BADFORMAT; return nullptr;
  }
  // Read divides by the block align, so it must match the packed sample size: 2 channels of 24
  // bits need 6, as S24_3LE takes 3 bytes a sample.
  if (f.nBlockAlign != f.nChannels * (f.wBitsPerSample / 8)) {
    *error = WAVERR_BADFORMAT;
    return nullptr;
  }
  std::string name = deviceId == WAVE_MAPPER ? "default" : "plughw:" + std::to_string(deviceId);
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, name.c_str(), SND_PCM_STREAM_CAPTURE, SND_PCM_NONBLOCK) < 0) {
    *error = deviceId == WAVE_MAPPER ? MMSYSERR_NODRIVER : MMSYSERR_BADDEVICEID;
    return nullptr;
  }
  // Allows resampling and asks for a latency of 200000 microseconds (0.2 s). No AlsaCapture owns
  // the handle yet, so a failure closes it here.
  if (snd_pcm_set_params(pcm, fmt, SND_PCM_ACCESS_RW_INTERLEAVED, f.nChannels, f.nSamplesPerSec, 1, 200000) < 0) {
    snd_pcm_close(pcm);
    *error = WAVERR_BADFORMAT;
    return nullptr;
  }
  return std::make_unique<AlsaCapture>(pcm, f);
}

}  // namespace winmm::detail
