#pragma once
// Tests only: a voxgate binding over the scripted library of tools/fake_voxgate (the built
// libvoxgate_iv.so in the test folder's fake_voxgate folder; the test target depends on
// fake_voxgate), loaded from a scratch bin folder of its own whose
// cfg/module/vad_com.cfg holds the script (one entry a line: "states=80*0+300*1", "end_at=40",
// "fail=2:4", "read_chunk=640"; see fake_voxgate.cpp). Also a bin folder whose libvoxgate_iv.so is
// another library (none of the entry points) or absent.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/speech/bindings/voxgate_iv_lib.h"
#include "tests/platform/win/testutil/scratch.h"

namespace speech_test {

class fake_voxgate {
  testutil::ScratchDir bin_{"/tmp/vek-fake-voxgate-XXXXXX"};

 public:
  enum kind { scripted, foreign, absent };

  // cfg: the configuration file's text (null: no file).
  explicit fake_voxgate(const char* cfg, kind k = scripted) {
    namespace fs = std::filesystem;
    if (k == scripted) fs::create_symlink(VEK_TEST_BIN_DIR "/fake_voxgate/libvoxgate_iv.so", bin_ / "libvoxgate_iv.so");
    if (k == foreign) fs::create_symlink(VEK_ENGINE_HOME "/bin/libTonal.so", bin_ / "libvoxgate_iv.so");
    if (cfg) {
      fs::create_directories(bin_ / "cfg/module");
      testutil::WriteText(bin_ / "cfg/module/vad_com.cfg", cfg);
    }
    lib = std::make_unique<vad_ns::voxgate_iv_lib>();
    lib->open(bin_.path());
  }
  const std::string& folder() const { return bin_.path(); }

  std::unique_ptr<vad_ns::voxgate_iv_lib> lib;
};

// The script entry "states=" of frame labels as runs: {count, label}, ...
inline std::string states(std::initializer_list<std::pair<int, int>> runs) {
  std::string s = "states=";
  for (const auto& [n, v] : runs) s += (s.size() > 7 ? "+" : "") + std::to_string(n) + "*" + std::to_string(v);
  return s;
}

}  // namespace speech_test
