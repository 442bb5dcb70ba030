// Benchmark (docs/models.md): another text's reading through a package without the speech
// network's resource, beside the shipped package with it, through the staged host. For the
// fitting and the held-out part of the real-speech set: one long reading of other texts
// (testutil/wrong_reading.h, 180 s) against its read_chapter paper and the same prompts against
// their own texts (a right chapter, whole prompts within 180 s), and three short prompts each
// read against its own paper (right) and against another text's (wrong: the next prompt sharing
// fewer than half its words), read_sentence. Prints
// one line per answer: part, answer, package, code, total (and a chapter's result root).
//
//   build-test/tests/evalhost_no_network_bench [--seconds S] [--short N]   (--seconds 0: no chapters)
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/wrong_reading.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using namespace evalhost_test;

double g_seconds = 180;
int g_short = 3;

void print(const char* part, const std::string& answer, bool network, const verdict& v) {
  std::printf("NN %s %s %s code %d total %.4f\n", part, answer.c_str(), network ? "network" : "no-network", v.code,
              v.total);
  // A chapter's scores, its long text left out.
  if (answer.rfind("chapter", 0) == 0)
    std::printf("NN   %s\n", std::regex_replace(v.root, std::regex(" content=\"[^\"]*\""), "").c_str());
  std::fflush(stdout);
}

TEST(NoNetworkBench, AnotherTextsReadingWithAndWithoutTheNetwork) {
  testutil::ScratchDir scratch("/tmp/vek-no-network-bench-XXXXXX");
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  ASSERT_FALSE(all.empty()) << "asterisk-core-sounds-en-g722, asterisk-core-sounds-en, pocketsphinx-en-us";
  for (const bool held_out : {false, true}) {
    const char* part = held_out ? "held_out" : "fitting";
    for (const bool own_texts : {false, true}) {
      if (g_seconds <= 0) break;  // the short readings only
      const wrong_reading chapter = make_wrong_reading(g_seconds, scratch.path(), held_out, own_texts);
      for (const bool network : {false, true}) {
        const auto prepare = network ? std::function<void(const staged_host&)>() : without_the_network;
        char name[64];
        std::snprintf(name, sizeof name, "chapter_%.0fs_%s", chapter.seconds, own_texts ? "right" : "wrong");
        print(part, name, network, score_once(chapter.paper, chapter.wav, prepare));
      }
    }
    const std::vector<const real_prompt*> picked = short_prompts(all, held_out);
    for (int i = 0; i < g_short && 2 * i + 1 < static_cast<int>(picked.size()); ++i) {
      const real_prompt& read = *picked[2 * i];
      const real_prompt* found = other_text(picked, 2 * i + 1, read);
      if (!found) continue;
      const real_prompt& other = *found;
      const std::string wav = real_take_wav(k_real_sounds, read, real_take{}, scratch.path());
      for (const bool network : {false, true}) {
        const auto prepare = network ? std::function<void(const staged_host&)>() : without_the_network;
        print(part, "short_" + read.name + "_right", network, score_once(sentence_paper(read), wav, prepare, "read_sentence"));
        print(part, "short_" + read.name + "_wrong", network, score_once(sentence_paper(other), wav, prepare, "read_sentence"));
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--seconds") == 0) g_seconds = std::atof(argv[i + 1]);
    if (std::strcmp(argv[i], "--short") == 0) g_short = std::atoi(argv[i + 1]);
  }
  return RUN_ALL_TESTS();
}
