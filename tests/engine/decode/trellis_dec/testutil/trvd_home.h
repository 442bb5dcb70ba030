#pragma once
// Tests only: an engine home whose bin folder holds the chosen decoder libraries, published as
// the process's "srconf", with the processor's leaf-1 ECX replaced, and the decoder-library table
// built over it (released, and the overrides undone, at the end).
#include <filesystem>
#include <string>
#include <vector>

#include "engine/decode/trellis_dec/trvd_factory.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "platform/win/cpuid.h"
#include "tests/platform/win/testutil/scratch.h"

namespace trvd_home {

constexpr std::uint32_t k_sse3 = 1u << 0, k_ssse3 = 1u << 9;

struct file {
  std::string name;    // file in the bin folder ("libTrellis.so")
  std::string target;  // linked library; empty: a folder of that name
};

struct home_table {
  testutil::ScratchDir home{"/tmp/vek-trvd-home-XXXXXX"};
  cfg::srconf conf;
  win::CpuidInfo cpu = win::GetCpuidInfo();

  home_table(const std::vector<file>& files, std::uint32_t ecx) {
    namespace fs = std::filesystem;
    const fs::path bin = fs::path(home.path()) / "bin";
    fs::create_directories(bin);
    for (const file& f : files) {
      if (f.target.empty()) fs::create_directory(bin / f.name);
      else fs::create_symlink(f.target, bin / f.name);
    }
    conf.set_home(home.path().c_str());
    *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf);
    cpu.leaf1_ecx = ecx;
    win::SetCpuidInfoForTest(&cpu);
    trvd_factory::rows();  // the process's first build (and its exit release) happens here
    trvd_factory::register_product();
  }
  ~home_table() {
    trvd_factory::unregister_product();
    win::SetCpuidInfoForTest(nullptr);
    *pexa::get_srconf() = nullptr;
  }
  trvd_rt_row& row(int i) { return trvd_factory::rows()[i]; }
};

inline file ssse3_build() { return {"libTrellis.so", VEK_ENGINE_HOME "/bin/libTrellis.so"}; }
inline file sse2_build() { return {"libTrellis_sse2.so", VEK_ENGINE_HOME "/bin/libTrellis_sse2.so"}; }

}  // namespace trvd_home
