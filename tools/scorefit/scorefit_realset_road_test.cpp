// Real human speech on the shipped read_sentence chain: the held-out prompts of the real-speech
// set (tools/scorefit/real_set.h: one speaker's recorded prompts of asterisk-core-sounds-en-g722,
// only the usable names), each take scored in a private engine home against its reference text
// as the client's paper carries it: read right, with one word misread or mispronounced in the
// reference, a word skipped or inserted, another prompt's text, and the first half of the
// recording against the whole text. What a student meets first: a reading of the paper's own
// text that stops early is scored, never answered off-topic (28676), and a right reading is
// refused at most as often as the goal allows (none of the short form's). The other figures (marks, rejections, areas under the curve) are printed as
// "scorefit realset: ..." lines and pinned at the level reached (docs/performance.md gives the
// held-out figures through EvalHost beside the pocketsphinx baseline).
//
// Two forms: the short one (the clean takes of the first 6 held-out sentence prompts of four
// words or more, decoded into a scratch folder; in the default run) and the full one (every
// held-out answer and take, decoded into the set's folder outside the clone, the one
// scorefit_realset fills; CTest label "slow").
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/api/testutil/pexapi_home.h"
#include "platform/win/testutil/scratch.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/testutil/real_paper.h"
#include "tools/scorefit/testutil/road.h"
#include "tools/scorefit/testutil/score_row.h"

namespace {

namespace fs = std::filesystem;
using namespace scorefit;

// The word score below which a word counts as marked (manifest [score] word_mark).
constexpr double k_word_mark = 1.489;

struct scored_set {
  std::vector<real_manifest_row> rows;
  std::vector<real_verdict> verdicts;
};

// The held-out sentence answers (all takes, or the clean ones of the first `prompts` prompts of
// four words or more), decoded into folder, scored through the shipped chain.
void score_held_out(int prompts, const std::string& folder, scored_set* out) {
  ASSERT_FALSE(read_gz_text(k_real_listing).empty()) << "asterisk-core-sounds-en (scripts/packages.txt)";
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  ASSERT_FALSE(dict.empty()) << "pocketsphinx-en-us";
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  ASSERT_FALSE(all.empty()) << "asterisk-core-sounds-en-g722 (scripts/packages.txt)";
  std::set<std::size_t> chosen;
  for (std::size_t i = 0; i < all.size() && (prompts == 0 || static_cast<int>(chosen.size()) < prompts); ++i)
    if (all[i].held_out && (prompts == 0 ? all[i].words.size() >= 2 : all[i].words.size() >= 4)) chosen.insert(i);
  ASSERT_FALSE(chosen.empty());
  const std::vector<real_answer> set = real_answer_set(all, dict);
  fs::create_directories(folder + "/wav");
  testutil::ScratchDir scratch("/tmp/vek-realset-road-XXXXXX");
  pexapi_test::engine_home home;
  home.set_log_level("error");
  pexapi_test::pexapi_lib pxe(home.root / "bin" / "libPexapi.so");
  ASSERT_EQ(pxe.pxeInitialize(nullptr), 0) << home.all_logs();
  for (std::size_t i = 0; i < set.size(); ++i) {
    const real_answer& a = set[i];
    if (!chosen.count(a.prompt) || a.set != "sentence" || (prompts != 0 && a.take.effect != "clean")) continue;
    const real_prompt& p = all[a.prompt];
    const std::string path = folder + "/wav/" + a.take.file(p.name);
    std::string wav = testutil::ReadText(path);
    if (wav.size() <= 44) {
      wav = real_take_wav(k_real_sounds, p, a.take, scratch.path());
      ASSERT_GT(wav.size(), 44u) << p.name << ": asterisk-core-sounds-en-g722, ffmpeg and sox (scripts/packages.txt)";
      testutil::WriteText(path, wav);
    }
    const std::vector<real_manifest_row> row = read_real_manifest(real_manifest_line(i, a, all));
    ASSERT_EQ(row.size(), 1u);
    const std::string paper = scorefit_road::real_paper(row[0].reference, row[0].set);
    if (paper.empty()) continue;  // a reference word the staged dictionary lacks
    HPXEINST h = scorefit_road::score_sentence(pxe, paper, wav);
    ASSERT_NE(h, 0u) << p.name << home.all_logs().substr(0, 4000);
    score_row outcome;
    scorefit_road::read_score_row(pxe, h, &outcome);
    pxe.pxeDestroyInstance(&h);
    out->rows.push_back(row[0]);
    out->verdicts.push_back(real_verdict_of(outcome, a.reference.size(), k_word_mark));
  }
  EXPECT_EQ(pxe.pxeUninitialize(), 0);
}

// The pins of a form: the least share of each kind's error words marked, the most of the words
// of correct readings marked, the most right readings rejected, the least share of off-topic
// answers rejected, the least AUCs.
struct pins {
  double misread_marked, skipped_marked, correct_marked_most, correct_rejected_most, offtopic_rejected, auc_misread,
      auc_incomplete;
};

void check(const scored_set& s, const pins& p, const char* form) {
  const real_figures f = real_figures_of(s.rows, s.verdicts);
  std::printf("scorefit realset (%s):%s", form, real_figures_table("engine", f).c_str());
  // Never off-topic: a reading of the paper's own text that stops early.
  for (std::size_t i = 0; i < s.rows.size(); ++i)
    if (s.rows[i].kind == "incomplete")
      EXPECT_FALSE(s.verdicts[i].rejected) << "the first half of answer " << s.rows[i].index << " (" << s.rows[i].take
                                           << ") answered off-topic";
  auto share = [&](const char* kind, bool words) {
    const auto it = f.kinds.find(kind);
    if (it == f.kinds.end()) return 0.0;
    const real_kind_figures& k = it->second;
    if (words) return k.words ? static_cast<double>(k.marked) / k.words : 0.0;
    return k.error_words ? static_cast<double>(k.error_marked) / k.error_words : 0.0;
  };
  const auto off = f.kinds.find("offtopic"), right = f.kinds.find("correct");
  ASSERT_NE(off, f.kinds.end());
  ASSERT_NE(right, f.kinds.end());
  EXPECT_LE(static_cast<double>(right->second.rejected) / right->second.answers, p.correct_rejected_most);
  EXPECT_GE(share("misread", false), p.misread_marked);
  EXPECT_GE(share("skipped", false), p.skipped_marked);
  EXPECT_LE(share("correct", true), p.correct_marked_most);
  EXPECT_GE(static_cast<double>(off->second.rejected) / off->second.answers, p.offtopic_rejected);
  EXPECT_GE(f.auc("misread"), p.auc_misread);
  EXPECT_GE(f.auc("incomplete"), p.auc_incomplete);
}

// Pinned at the level reached (2026-12-30; short form: misread 1 of 6 marked, skipped 3 of 6,
// 4 of 49 words of right readings, no off-topic answer rejected, AUC 0.556 and 1.000; full form:
// docs/performance.md, "Real human speech through the host": 38 %, 43 %, 13 %, 1 of 128 right
// readings and 19 % of the off-topic ones rejected, AUC 0.555 and 0.870). The goals (misread and
// skipped words marked 90 %, 5 % of right words, off-topic 95 %, right 2 %, AUC 0.95 and 0.95)
// wait for the score and word models refitted on real speech (docs/models.md).
TEST(ScorefitRealSetRoad, ShortForm) {
  testutil::ScratchDir folder("/tmp/vek-realset-short-XXXXXX");
  scored_set s;
  score_held_out(6, folder.path(), &s);
  ASSERT_FALSE(HasFatalFailure());
  check(s, pins{0.15, 0.33, 0.15, 0.0, 0.0, 0.5, 0.9}, "short");
}

TEST(ScorefitRealSetRoad, FullForm) {
  scored_set s;
  score_held_out(0, real_set_folder(), &s);
  ASSERT_FALSE(HasFatalFailure());
  check(s, pins{0.35, 0.40, 0.15, 0.02, 0.15, 0.53, 0.85}, "full");
}

}  // namespace
