#pragma once
// The staged host program in a private program folder, as the client installs it: EvalHost, its
// log folder and the engine folder, whose engine home is the engine interface's test home (the
// real libraries and the shipped chain); a private runtime folder for the cross-process windows;
// an enciphered binary paper of one sentence (its words' readings in its vocabulary element, as
// the paper compiler writes them) and a recording to score: an espeak-ng reading of the sentence
// or a synthetic signal of the given length.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "engine/framework/cipher.h"
#include "tests/engine/framework/testutil/wav_fixture.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace evalhost_test {

struct staged_host {
  pexapi_test::engine_home home;
  testutil::ScratchDir dir{"/tmp/vek-evalhost-staged-XXXXXX"};
  testutil::ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.path() + "/runtime"};
  const std::string program = dir.path() + "/prog";
  const std::string paper = dir.path() + "/paper.ppr";
  const std::string wave = dir.path() + "/answer.wav";

  // recording_seconds 0: the paper's sentence read by espeak-ng (the speech fixture
  // en-us_hello_r150.wav); otherwise that many seconds of the synthetic test signal. libraries:
  // the engine home's (pexapi_test::home_library).
  explicit staged_host(std::uint32_t recording_seconds = 0, unsigned libraries = pexapi_test::lib_all)
      : home(libraries) {
    namespace fs = std::filesystem;
    fs::create_directories(dir.path() + "/runtime");
    fs::permissions(dir.path() + "/runtime", fs::perms::owner_all);
    fs::create_directories(program + "/engine");
    fs::create_directories(program + "/Log/VERar");
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/EvalHost", program + "/EvalHost");
    fs::create_directory_symlink(home.root, program + "/engine/PEXA65_EN_Study_LMT");
    testutil::WriteText(paper, paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?")));
    if (recording_seconds == 0)
      fs::copy_file(std::string(VEK_SOURCE_DIR) + "/tools/speechfix/fixtures/en-us_hello_r150.wav", wave);
    else
      testutil::WriteText(wave, wav_fixture::pcm16_mono(recording_seconds));
  }
};

// Handles this thread's messages until done holds (true) or timeout_ms of real time passed
// (false), waiting at most step_ms at a time.
inline bool pump_until(const std::function<bool()>& done, int timeout_ms, int step_ms = 50) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    WaitMessageTimeout(static_cast<DWORD>(step_ms));
    wintest::Pump();
  }
  return true;
}

}  // namespace evalhost_test
