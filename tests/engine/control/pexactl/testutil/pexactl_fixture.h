#pragma once
// Shared by the controller's tests: enciphered binary papers, a private engine home copied from
// the staged one, and log reading.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/control/params/testutil/path_tree.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/cipher.h"
#include "engine/framework/module.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace pexactl_test {

namespace fs = std::filesystem;

using paper_fixture::encipher_raw;
using paper_fixture::make_paper;

inline std::string read_text(const fs::path& p) { return testutil::ReadText(p); }

inline void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A private engine home: the staged configuration and packages, an empty log folder; ORVO_HOME
// names it while it lives.
struct temp_home {
  testutil::ScratchDir dir{"/tmp/vek-pexactl-XXXXXX"};
  fs::path root = dir.path();
  testutil::ScopedEnv orvo_home{"ORVO_HOME", root.string()};
  temp_home() {
    fs::create_directories(root / "bin");
    fs::create_directories(root / "log");
    fs::copy(fs::path(VEK_ENGINE_HOME) / "cfg", root / "cfg", fs::copy_options::recursive);
    fs::copy(fs::path(VEK_ENGINE_HOME) / "data", root / "data", fs::copy_options::recursive);
  }
  std::string log() const { return read_text(root / "log" / "pexactl.log"); }
};

// One re-scoring: the scores of a paper around text, the code, the scores written (-1 where
// nothing is written).
struct score_case {
  const char* what;
  std::string text;
  std::vector<float> in;
  int code;
  std::vector<float> out;
};

template <std::size_t N>
void check_rescoring(pexa::pexactlr_i* ctl, const score_case (&cases)[N]) {
  for (const auto& c : cases) {
    const std::string paper = make_paper(c.text);
    std::vector<float> out(c.in.size(), -1.0f);
    EXPECT_EQ(ctl->update_score(paper.data(), static_cast<int>(paper.size()), c.in.data(), out.data(),
                                static_cast<int>(c.in.size())),
              c.code)
        << c.what;
    ASSERT_EQ(out.size(), c.out.size()) << c.what;
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.out[i]) << c.what << " " << i;
  }
}

// A data-manager module joined right after host whose foundry makes, among its objects, the
// parameter store's path trees.
using data_mngr_module = fake_dm::in_process_module;

}  // namespace pexactl_test
