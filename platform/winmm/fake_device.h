#pragma once
// The file-fed fake capture device. While it is on (a process-wide setting, shared by every
// module of the process, including libraries loaded at run time), waveIn uses it in place of
// ALSA. It plays the data of a wav file or a generated ramp, then silence; it can inject
// failures and records what it was asked to open.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/winmm/mmsystem.h"

namespace winmm {

struct FakeDevice {
  UINT deviceCount = 1;
  // Content: the data chunk of this wav file (its bytes as they are, whatever the capture
  // format), or, when empty, a ramp of rampBytes bytes: the 16-bit little-endian counter
  // 0, 1, 2, ... (byte i is byte i % 2 of the value i / 2). After the content: zero bytes.
  std::string wavPath;
  // When not empty: each waveInOpen plays the next of these wav files in place of wavPath (the
  // first again after the last).
  std::vector<std::string> wavPlaylist;
  // Readings by recording: each waveInOpen while a file opened through mmio for writing (the
  // recording's target) is open plays the entry whose key begins that file's name (followed by
  // '_', '.' or the name's end; the longest key wins; several entries of one key play in turn).
  // A capture with no such file open (a recorder that writes its own file) plays the key "-".
  // Any other capture plays the next of wavPlaylist, or only the room's noise when it is empty.
  struct KeyedWav {
    std::string key;
    std::string path;
  };
  std::vector<KeyedWav> keyedPlaylist;
  std::uint64_t rampBytes = 1u << 20;
  // false: the content is delivered as fast as buffers are queued, then silence in real time;
  // true: everything at the format's byte rate.
  bool realTime = false;
  // true: after the content the device delivers nothing more (a microphone gone quiet) until it
  // is stopped, so a recording holds exactly the content.
  bool holdAfterContent = false;
  // After the content of 16-bit samples: a faint noise of at most this amplitude, as a microphone
  // in a quiet room hears (0: zero bytes). The demo microphone's is kDemoRoomNoise.
  int roomNoise = 0;
  // Injected failures (MMSYSERR_NOERROR = none).
  MMRESULT openResult = MMSYSERR_NOERROR;
  MMRESULT startResult = MMSYSERR_NOERROR;
  // waveInAddBuffer calls of one open device fail with addBufferResult from this call on
  // (0-based); -1 = never.
  int addBufferFailFrom = -1;
  MMRESULT addBufferResult = MMSYSERR_NOMEM;
  // After this many buffers were returned, the device keeps every later buffer until
  // waveInReset or waveInClose; -1 = never.
  int stallAfter = -1;
  // A file opened by mmio for writing: the write that takes its byte count past this total
  // (header included) is cut short there, once per file; -1 = never.
  std::int64_t shortWriteAt = -1;
};

// The demo microphone's room: a noise of a few parts in ten thousand of full scale after each
// reading (the engine scores a reading followed by seconds of exact digital silence as nothing
// said; no microphone gives exact zeros).
constexpr int kDemoRoomNoise = 12;
// The level of the demo's mixer lines (of 65535): three quarters.
constexpr unsigned kDemoMixerLevel = 49151;

struct FakeStats {
  int opens = 0;                        // successful waveInOpen calls since the fake was set
  UINT lastDeviceId = 0;                // the device id of the last waveInOpen, WAVE_MAPPER included
  WAVEFORMATEX lastFormat{};            // the format of the last waveInOpen
  std::uint64_t buffersReturned = 0;    // WIM_DATA callbacks made
  std::uint64_t bytesDelivered = 0;     // bytes captured into buffers
  int openDevices = 0;                  // devices opened and not yet closed
  int shortWrites = 0;                  // mmio writes cut short
};

// Turns the fake on with these settings (replacing earlier ones and clearing the statistics).
VEK_EXPORT void UseFakeDevice(const FakeDevice& settings);
// The demo microphone: when the environment variable VEK_DEMO_MIC names a wav file, or a list of
// wav files (one path a line, relative to the list's folder; blank lines and lines starting
// with '#' skipped), the fake device stands for the microphone for the rest of the process and
// each recording hears the next file, at the format's byte rate, then a quiet room's noise. A
// line "KEY = PATH" is a reading of the recordings whose target file name begins with KEY
// (FakeDevice::keyedPlaylist); the plain lines are heard by the other recordings. Read once, at the
// first use of the capture devices; a name that cannot be read leaves the system devices (one
// line on stderr). On a machine without a sound card's mixer the demo microphone brings the
// demo's mixer (fake_mixer.h): speakers and a recording line with the microphone, each at
// kDemoMixerLevel. True when the demo microphone is on.
VEK_EXPORT bool ApplyDemoMicrophone();
// Back to the system devices (ALSA). Devices already open keep their backend.
VEK_EXPORT void UseSystemDevices();
VEK_EXPORT bool FakeDeviceInUse();
VEK_EXPORT FakeStats GetFakeStats();

}  // namespace winmm
