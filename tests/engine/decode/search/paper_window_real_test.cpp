// The search's window over the paper's words on real inputs: espeak-ng readings of a four-sentence
// paper over the lattice network the streaming aligner builds (its sentence jumps and word skips)
// and the staged English CI model, each aligned without the window and with the search's default
// one. Where a reader goes back a sentence, repeats one or pauses long, the window follows and the
// path is the same record for record, score for score; a jump back past the window's width is
// the bound: the window cannot follow it, and the path stays on the words it reached.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/viterbi_decode.h"
#include "tests/engine/decode/search/testutil/real_inputs.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/espeakset/testutil/espeak_speech.h"

namespace paper_window_real {

using espeak_fixture::speak16k;

struct aligned {
  std::vector<TPathLabel> path;
  int reach = -1;
};

aligned align(const net_head* network, const refalign::Frames& frames, int word_window) {
  aligned out;
  viterbi_decode v;
  EXPECT_EQ(v.init(), 0);
  search_options o = v.options();
  o.beam_width = 300;  // the streaming aligner's beam
  o.word_window = word_window;
  EXPECT_EQ(v.set_options(o), 0);
  EXPECT_EQ(v.start(-1, network, nullptr), 0);
  for (const auto& f : frames) EXPECT_EQ(v.process_frame(f.data(), 39), 0);
  EXPECT_EQ(v.end_search(&out.path, true), 0);
  out.reach = v.window_reach();
  v.fini();
  return out;
}

// The sentences of the paper's words a path reads, in order (a sentence once per visit).
std::vector<int> sentences_read(const std::vector<TPathLabel>& path) {
  std::vector<int> out;
  int word = -1;
  for (const TPathLabel& r : path) {
    const TPathLabel::position_item* s = r.find_item("sentence");
    const TPathLabel::position_item* w = r.find_item("word");
    if (!s || !w || std::string(r.triphone_name) == "sil" || std::string(r.triphone_name) == "fil") continue;
    if (out.empty() || out.back() != s->v[0] || w->v[0] < word) out.push_back(s->v[0]);
    word = w->v[0];
  }
  return out;
}

TEST(PaperWindowReal, TheWindowFollowsRepeatsJumpsBackAndPauses) {
  const std::vector<std::string> paper(std::begin(espeak_fixture::kSchoolSentences),
                                       std::begin(espeak_fixture::kSchoolSentences) + 5);
  std::string text;
  for (const std::string& s : paper) text += s + " ";
  auto model = search_test::staged_model();
  ASSERT_TRUE(model);
  search_test::parsed_paper parsed("[content]" + text);
  ASSERT_TRUE(parsed.tree);
  ASSERT_TRUE(parsed.give_readings());
  network_mngr mngr;
  mngr.set_resources(model.get(), nullptr);
  ASSERT_EQ(mngr.build_network(4, parsed.tree, nullptr, nullptr), 0);
  const net_head* network = mngr.get_network();
  const int width = search_options{}.word_window;
  ASSERT_GT(width, 0);

  struct reading {
    const char* what;
    std::vector<int> said;  // the paper's sentences in the order read; -1 a 5 s pause
    bool within;            // every jump within the window's reach
  };
  const reading cases[] = {
      {"read through", {0, 1, 2, 3, 4}, true},
      {"a sentence said twice", {0, 1, 1, 2, 3, 4}, true},
      {"back a sentence after the next", {0, 1, 2, 1, 2, 3, 4}, true},
      {"a long pause", {0, 1, -1, 2, 3, 4}, true},
      {"back two sentences after the next", {0, 1, 2, 3, 1, 2, 3, 4}, false},
  };
  for (const reading& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::int16_t> samples(8000, 0);
    for (int s : c.said) {
      const std::vector<std::int16_t> piece =
          s < 0 ? std::vector<std::int16_t>(5 * 16000, 0) : speak16k(paper[static_cast<std::size_t>(s)], 0, 0.3);
      samples.insert(samples.end(), piece.begin(), piece.end());
    }
    samples.insert(samples.end(), 8000, 0);
    refalign::Frames frames;
    std::string error;
    ASSERT_TRUE(refalign::engine_features(samples, &frames, &error)) << error;
    const aligned whole = align(network, frames, 0);
    const aligned windowed = align(network, frames, width);
    EXPECT_EQ(whole.reach, -1);
    ASSERT_FALSE(whole.path.empty());
    ASSERT_FALSE(windowed.path.empty());
    if (c.within) {
      // The same records and scores, and the path never at the window's edge.
      ASSERT_EQ(windowed.path.size(), whole.path.size());
      for (std::size_t i = 0; i < whole.path.size(); ++i) {
        EXPECT_TRUE(path_label_equal(windowed.path[i], whole.path[i])) << i;
        EXPECT_EQ(windowed.path[i].total_likelihood, whole.path[i].total_likelihood) << i;
        EXPECT_STREQ(windowed.path[i].triphone_name, whole.path[i].triphone_name) << i;
      }
      EXPECT_GE(windowed.reach, 0);
      EXPECT_LT(windowed.reach, width);
    } else {
      // The plain search follows the reader back; the window does not: its path reads the paper
      // forward only.
      const std::vector<int> back = sentences_read(whole.path), kept = sentences_read(windowed.path);
      EXPECT_EQ(back, c.said);
      ASSERT_FALSE(kept.empty());
      for (std::size_t i = 1; i < kept.size(); ++i) EXPECT_GT(kept[i], kept[i - 1]) << i;
    }
    std::printf("%s: %zu frames, sentences read without the window %zu, with it %zu, reach %d of %d\n", c.what,
                frames.size(), sentences_read(whole.path).size(), sentences_read(windowed.path).size(), windowed.reach,
                width);
  }
}

}  // namespace paper_window_real
