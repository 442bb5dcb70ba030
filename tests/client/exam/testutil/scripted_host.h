#pragma once
// Test helpers of the item windows' end-to-end runs: a silent wav, and the dummy companion as the
// scripted engine host "RidiruVI" answering each "domark" with the next line of a file.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/engine/framework/testutil/wav_fixture.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "platform/winmm/fake_device.h"

namespace itemtest {

// A 16 kHz mono 16-bit wav of the length in milliseconds (silence).
inline std::string SilentWav(int ms) { return wav_fixture::pcm16_silence(static_cast<std::uint32_t>(16 * ms)); }

// Starts the scripted host answering with the lines ("<msgcode>\t<resultfs>[\t<category>]");
// its pid, 0 when it did not start. Waits (bounded) until its window exists.
inline DWORD StartScriptedHost(const std::string& folder, const std::string& lines) {
  const std::string marks = folder + "/marks.txt";
  std::ofstream(marks) << lines;
  DWORD pid = 0;
  {
    testutil::ScopedEnv recordDir("DUMMY_RECORD_DIR", folder);
    // Ended by StopScriptedHost; the lifetime only keeps a host from outliving a crashed test. A
    // paper played through on a loaded machine takes well over a minute.
    testutil::ScopedEnv lifetime("DUMMY_LIFETIME_MS", "300000");
    testutil::ScopedEnv title("DUMMY_TITLE", "RidiruVI");
    testutil::ScopedEnv script("DUMMY_MARKS", marks);
    pid = win::StartProcess(VEK_TEST_BIN_DIR "/dummycompanion", {});
  }
  for (int i = 0; i < 3000 && pid != 0 && ::FindWindow(nullptr, "RidiruVI") == nullptr; ++i) usleep(10000);
  return pid;
}

// The fake microphone says the wav (written to wavPath) and holds after it; the recorder library
// MicTap is linked into the program folder, where the recorder loads it.
inline void UseFakeMicSaying(const std::string& wavPath, const std::string& wav, const std::string& programFolder) {
  winmm::FakeDevice mic;
  mic.wavPath = wavPath;
  std::ofstream(mic.wavPath, std::ios::binary) << wav;
  mic.holdAfterContent = true;
  winmm::UseFakeDevice(mic);
  std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", programFolder + "/libMicTap.so");
}

// Ends the scripted host and waits (bounded) until its window is gone.
inline void StopScriptedHost(DWORD pid) {
  win::KillProcess(pid);
  win::WaitForProcessExit(pid, 30000);
  for (int i = 0; i < 3000 && ::FindWindow(nullptr, "RidiruVI") != nullptr; ++i) usleep(10000);
}

}  // namespace itemtest
