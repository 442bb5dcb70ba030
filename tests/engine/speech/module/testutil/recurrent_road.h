#pragma once
// Tests only: what the recurrent-score road tests share: the network's outputs kept as they are
// (one section over D outputs, no prior, scale 1), a module dump taken from a private home's log
// folder, and one read_sentence item marked through libPexapi.so (in 100 ms appends or in one).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "tests/engine/api/testutil/category_override.h"
#include "tests/engine/api/testutil/pexapi_home.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"

namespace recurrent_road {

namespace fs = std::filesystem;

// The softmax lists of section (e.g. "online_seqnet_ac_ftr\\softmax") for one section of outputs
// 0 .. max_id kept as they are.
inline void identity_sections(const fs::path& unit, const std::string& section, const char* max_id) {
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"section_max_id", max_id}, {"softmax_weight", "1.0"}, {"pri_scaling", "0"}, {"lift_like", "0"},
           {"ac_scaling", "1.0"}, {"fil_penalty", "0"}, {"sil_penalty", "0"}, {"sil_id_set", "99"}, {"sp_id", "-1"},
           {"fil_id", "-1"}, {"restrict_type", "0"}, {"max_score", "0"}, {"min_score", "0"}})
    pexapi_test::set_unit_key(unit, section, key, value);
}

// The numbers of a text, up to its first word that is none: strtof or strtod over the text, as a stream's
// extraction of each number is slow in the sanitised build and a dump holds every frame's numbers.
template <class T>
std::vector<T> numbers_of(const std::string& text) {
  std::vector<T> out;
  for (const char* at = text.c_str();;) {
    char* end = nullptr;
    T v;
    if constexpr (std::is_same_v<T, float>)
      v = std::strtof(at, &end);
    else
      v = std::strtod(at, &end);
    if (end == at) break;
    out.push_back(v);
    at = end;
  }
  return out;
}

// The numbers of the home's one dump whose name ends in suffix (taken away once read).
inline std::vector<float> take_dump(const fs::path& home, const std::string& suffix) {
  std::vector<fs::path> files;
  for (const auto& f : fs::directory_iterator(home / "log")) {
    const std::string name = f.path().filename().string();
    if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
      files.push_back(f.path());
  }
  EXPECT_EQ(files.size(), 1u) << suffix;
  std::vector<float> out;
  for (const fs::path& p : files) {
    for (const float v : numbers_of<float>(testutil::ReadText(p.string()))) out.push_back(v);
    fs::remove(p);
  }
  return out;
}

inline std::atomic<int>& ended() {
  static std::atomic<int> n{0};
  return n;
}
inline int on_status(HPXEINST, int kind, int status, void*, void*) {
  if (kind == 2 && status == 2) ++ended();
  return 0;
}

// One read_sentence item of wav through the library, in 100 ms appends or in one; the dumps of
// the suffixes, in their order.
inline std::vector<std::vector<float>> mark(const pexapi_test::engine_home& home, const pexapi_test::pexapi_lib& pxe,
                                            const std::string& wav, bool chunked, const std::vector<std::string>& dumps) {
  const std::string paper = paper_fixture::make_paper(paper_fixture::read_aloud_text("Hello, how are you today?"));
  HPXEINST h = 0;
  EXPECT_EQ(pxe.pxeCreateInstance(&h, nullptr, nullptr), 0);
  EXPECT_EQ(pxe.pxeSetParam(h, "category", "read_sentence", 13), 0);
  const int done = ended();
  EXPECT_EQ(pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &on_status, nullptr), 0)
      << home.all_logs().substr(0, 4000);
  pexapi_test::append_recording(pxe, h, wav, chunked);
  EXPECT_EQ(pxe.pxeInputFinish(h, nullptr), 0);
  for (int i = 0; i < 2400 && ended() <= done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_GT(ended(), done) << home.all_logs().substr(0, 20000);
  EXPECT_EQ(pxe.pxeDestroyInstance(&h), 0);
  std::vector<std::vector<float>> out;
  for (const std::string& d : dumps) out.push_back(take_dump(home.root, d));
  return out;
}

}  // namespace recurrent_road
