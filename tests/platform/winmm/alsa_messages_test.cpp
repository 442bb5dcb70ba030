// The ALSA library's own messages reach the error stream once in a process, however often a
// device is opened: the real devices opened again and again (on a machine without a sound card
// each open makes the library report eight lines), and a flood of reports.
#include "platform/winmm/alsa_messages.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/winmm/fake_device.h"
#include "platform/winmm/mmsystem.h"

namespace {

int Lines(const std::string& text, const std::string& with) {
  int n = 0;
  for (size_t at = text.find(with); at != std::string::npos; at = text.find(with, at + 1)) ++n;
  return n;
}

TEST(AlsaMessages, TheLibraryIsHeardOnceAProcess) {
  winmm::UseSystemDevices();
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = 1;
  f.nSamplesPerSec = 16000;
  f.wBitsPerSample = 16;
  f.nBlockAlign = 2;
  f.nAvgBytesPerSec = 32000;
  const std::uint64_t before = winmm::AlsaMessagesSeen();
  testing::internal::CaptureStderr();
  for (int i = 0; i < 20; ++i) {
    HWAVEIN h = nullptr;
    if (waveInOpen(&h, WAVE_MAPPER, &f, 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR) waveInClose(h);
  }
  for (int i = 0; i < 1000; ++i) winmm::ReportAlsaMessage("pcm.c", 2666, "snd_pcm_open_noupdate", -2, "Unknown PCM default");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_GE(winmm::AlsaMessagesSeen(), before + 1000) << "every message counted";
  EXPECT_LE(Lines(err, "ALSA lib"), before == 0 ? 1 : 0) << err;
  if (before == 0) EXPECT_NE(err.find("later ALSA messages are counted, not shown"), std::string::npos) << err;
}

}  // namespace
