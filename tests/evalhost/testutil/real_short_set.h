#pragma once
// Tests only: a short real-speech set made from the recordings (tools/scorefit/real_set.h) into a
// scratch folder, as scorefit_realset makes the whole one.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/real_set.h"

namespace evalhost_test {

// A short form's set: the clean takes of the first `prompts` sentence prompts of four words or
// more of the held-out part (else of the fitting part outside its adaptation half) and, with
// with_words, of as many single words of the part, decoded into folder with their manifest. The
// count of answers made.
inline int make_short_set(int prompts, const std::string& folder, bool held_out = true, bool with_words = true) {
  namespace fs = std::filesystem;
  using namespace scorefit;
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  EXPECT_FALSE(dict.empty()) << "pocketsphinx-en-us";
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  EXPECT_FALSE(all.empty()) << "asterisk-core-sounds-en-g722 and asterisk-core-sounds-en (scripts/packages.txt)";
  std::set<std::size_t> chosen;
  int sentences = 0, words = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    const bool in_part = held_out ? all[i].held_out : !all[i].held_out && !all[i].adapts;
    if (in_part && all[i].words.size() >= 4 && sentences < prompts) {
      chosen.insert(i);
      ++sentences;
    } else if (with_words && in_part && all[i].words.size() == 1 && words < prompts) {
      chosen.insert(i);
      ++words;
    }
  }
  fs::create_directories(folder + "/wav");
  testutil::ScratchDir scratch("/tmp/vek-realbench-set-XXXXXX");
  const std::vector<real_answer> set = real_answer_set(all, dict);
  std::string manifest;
  int answers = 0;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const real_answer& a = set[i];
    if (!chosen.count(a.prompt) || a.take.effect != "clean") continue;
    const real_prompt& p = all[a.prompt];
    const std::string path = folder + "/wav/" + a.take.file(p.name);
    if (!fs::exists(path)) {
      const std::string wav = real_take_wav(k_real_sounds, p, a.take, scratch.path());
      EXPECT_GT(wav.size(), 44u) << p.name << ": ffmpeg and sox (scripts/packages.txt)";
      if (wav.size() <= 44) return 0;
      testutil::WriteText(path, wav);
    }
    manifest += real_manifest_line(i, a, all);
    ++answers;
  }
  testutil::WriteText(folder + "/manifest.tsv", manifest);
  return answers;
}

}  // namespace evalhost_test
