// The voice set on a small made-up listing: the paper is the prompt's own text and the errors are
// in what is spoken, each answer by one native and one accented voice, and its manifest reads back
// as the real set's does.
#include "tools/scorefit/voice_set.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "tools/scorefit/real_score.h"

namespace {

using namespace scorefit;

TEST(VoiceSet, TheErrorsAreSpokenAndThePaperIsThePrompts) {
  const pron_dict dict = read_pron_dict(
      "press P R EH S\nprice P R AY S\nthe DH AH\nkey K IY\nkeys K IY Z\nbutton B AH T AH N\npound P AW N D\n"
      "now N AW\nplease P L IY Z\nseven S EH V AH N\nstar S T AA R\nmenu M EH N Y UW\n");
  // Usable made-up names (real_set_test's), one part.
  std::vector<real_prompt> prompts(3);
  prompts[0].name = "vek-fixture/prompt-1";
  prompts[0].words = {"please", "press", "the", "pound", "key", "now"};
  prompts[1].name = "vek-fixture/prompt-2";
  prompts[1].words = {"press", "the", "star", "button"};
  prompts[2].name = "vek-fixture/prompt-29";
  prompts[2].words = {"seven"};
  for (real_prompt& p : prompts) p.held_out = true;
  const std::vector<voice_answer> set = voice_answer_set(prompts, dict);
  std::set<std::string> kinds;
  std::map<std::string, int> accents;
  for (const voice_answer& v : set) {
    const real_answer& a = v.answer;
    const std::vector<std::string>& w = prompts[a.prompt].words;
    SCOPED_TRACE(a.kind + " " + v.voice);
    kinds.insert(a.kind);
    ++accents[a.kind + (v.accent ? " accent" : " native")];
    EXPECT_EQ(a.set, "sentence");
    EXPECT_EQ(a.reference, w);  // the paper
    EXPECT_EQ(voice_is_accent(v.voice), v.accent);
    EXPECT_EQ(voice_of_take(v.take()), v.voice);
    if (a.kind == "correct") EXPECT_EQ(v.spoken, w);
    if (a.kind == "misread" || a.kind == "mispronounced") {
      ASSERT_EQ(v.spoken.size(), w.size());
      const std::size_t at = static_cast<std::size_t>(a.edit_at);
      EXPECT_NE(v.spoken[at], w[at]);
      EXPECT_EQ(v.spoken[at], a.said);
      EXPECT_TRUE(a.error_word(at));
    }
    if (a.kind == "mispronounced") {
      const std::vector<std::string>& said = dict.at(a.said);
      const std::vector<std::string>& paper = dict.at(w[static_cast<std::size_t>(a.edit_at)]);
      ASSERT_EQ(said.size(), paper.size());
      int differ = 0;
      for (std::size_t i = 0; i < said.size(); ++i) differ += said[i] != paper[i];
      EXPECT_EQ(differ, 1);
    }
    if (a.kind == "inserted") {  // a word spoken that the paper lacks
      ASSERT_EQ(v.spoken.size(), w.size() + 1);
      EXPECT_EQ(v.spoken[static_cast<std::size_t>(a.edit_at)], a.said);
    }
    if (a.kind == "skipped") {  // a paper word not spoken
      ASSERT_EQ(v.spoken.size() + 1, w.size());
      EXPECT_TRUE(a.error_word(static_cast<std::size_t>(a.edit_at)));
      EXPECT_DOUBLE_EQ(a.share_read, 1.0 - 1.0 / static_cast<double>(w.size()));
    }
    if (a.kind == "offtopic") EXPECT_NE(v.spoken, w);
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"correct", "misread", "mispronounced", "skipped", "inserted", "offtopic"}));
  for (const auto& [kind, n] : accents) EXPECT_EQ(n, accents.at(kind.substr(0, kind.find(' ')) + " native")) << kind;

  // The manifest reads back as the real set's: the take names the voice, the file its folder.
  std::string text;
  for (std::size_t i = 0; i < set.size(); ++i) text += voice_manifest_line(i, set[i], prompts);
  int bad = 0;
  const std::vector<real_manifest_row> rows = read_real_manifest(text, &bad);
  EXPECT_EQ(bad, 0);
  ASSERT_EQ(rows.size(), set.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(voice_of_take(rows[i].take), set[i].voice);
    EXPECT_EQ(rows[i].file.rfind("voice.", 0), 0u) << rows[i].file;
    EXPECT_EQ(rows[i].file.find('+'), std::string::npos) << rows[i].file;
  }
  // The espeak-ng list speaks the words of each answer with its voice.
  const std::string list = voice_speech_list(set, prompts);
  EXPECT_NE(list.find("\tcmn"), std::string::npos);
  EXPECT_EQ(voice_of_take("clean"), "");
  EXPECT_FALSE(voice_is_accent("no-such-voice"));
}

}  // namespace

namespace {

// The sentence totals learn from the real answers, the native voices and the Mandarin ones; the
// Cantonese voices are an accent measured and never fitted.
TEST(VoiceSet, TheTotalsLearnFromEveryVoiceButTheCantoneseOnes) {
  const struct {
    const char* take;
    bool learns;
  } cases[] = {{"clean", true},           {"speed 0.9", true},          {"voice en-us 150", true},
               {"voice en 170", true},    {"voice cmn 150", true},      {"voice cmn+f2 130", true},
               {"voice yue 150", false},  {"voice yue+f2 190", false}};
  for (const auto& c : cases) {
    scorefit::real_table_row r;
    r.label.take = c.take;
    EXPECT_EQ(scorefit::real_totals_learn_from(r), c.learns) << c.take;
  }
}

}  // namespace
