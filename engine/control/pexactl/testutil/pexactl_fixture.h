#pragma once
// Shared by the controller's tests: enciphered binary papers, a private engine home copied from
// the staged one, and log reading.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/control/params/testutil/path_tree.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/cipher.h"
#include "engine/framework/module.h"
#include "platform/win/testutil/scratch.h"
#include "tools/engine_encipher/encipher.h"
#include "tools/fake_data_mngr/fake_data_mngr.h"

namespace pexactl_test {

namespace fs = std::filesystem;

// Enciphers plain bytes as a paper is enciphered.
inline std::string encipher_raw(const std::string& plain) {
  unsigned char key[16];
  if (!decrypt_integrality::prepare_key(decrypt_integrality::k_key_paper, key)) return {};
  std::string out;
  encipher_text(plain, key, decrypt_integrality::k_trailer_length, &out);
  return out;
}

// A binary paper around text: the text offset at byte 200 (204 unless given), the text, the MD5
// digest of everything before it; enciphered with the paper key. bad_digest spoils the digest.
inline std::string make_paper(const std::string& text, std::int64_t offset = -1, bool bad_digest = false,
                              std::size_t head = 204) {
  std::string plain(head, '\0');
  const std::uint32_t off = offset < 0 ? static_cast<std::uint32_t>(head) : static_cast<std::uint32_t>(offset);
  if (head >= 204) std::memcpy(plain.data() + 200, &off, sizeof off);
  plain += text;
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, plain.data(), plain.size());
  md5_final(&md5);
  std::string digest = md5_digest(&md5);
  if (bad_digest) digest[0] = static_cast<char>(digest[0] ^ 0x5A);
  plain += digest;
  return encipher_raw(plain);
}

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
