/*
 * Checks the read-chapter set against itself: the texts' marks against the parsed words, the
 * answers' SSML against the edits their kind and rate call for, then the training split, the
 * speech list and the run list on disk. Most expected values are worked out again from the chapter
 * texts and the set, so a changed text or rate fails only where it breaks a rule. The run list is
 * a stored copy and has to be changed together with the set.
 */
#include "tools/scorefit/chapter_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/manifest.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// The words an SSML answer speaks (breaks and tags left out).
std::vector<std::string> spoken_words(std::string ssml) {
  // Each tag becomes a space, so words on both sides of a break stay apart; the loop relies on
  // every '<' having its '>'.
  for (std::size_t lt; (lt = ssml.find('<')) != std::string::npos;) ssml.replace(lt, ssml.find('>', lt) - lt + 1, " ");
  return scorefit::words_of(ssml);
}

int count_of(const std::string& text, const std::string& token) {
  std::istringstream in(text);
  int n = 0;
  for (std::string t; in >> t;) n += t == token;
  return n;
}

TEST(ChapterSet, EveryChapterIsAFewSentencesWithAQuestionAndItsMarks) {
  for (int c = 0; c < scorefit::k_chapter_count; ++c) {
    SCOPED_TRACE(c);
    const std::vector<std::string> sentences = scorefit::chapter_sentences(c);
    EXPECT_GE(sentences.size(), 3u);
    EXPECT_LE(sentences.size(), 5u);
    EXPECT_TRUE(std::any_of(sentences.begin(), sentences.end(), [](const std::string& s) { return s.back() == '?'; }));
    const scorefit::chapter_words cw = scorefit::chapter_words_of(c);
    // The right side counts whole tokens of the raw text, so two marks of one kind on the same
    // word, or one ahead of the first word, would make the sides differ.
    EXPECT_EQ(std::count(cw.group_end.begin(), cw.group_end.end(), true), count_of(scorefit::k_chapter_texts[c], "|"));
    EXPECT_EQ(std::count(cw.linked.begin(), cw.linked.end(), true), count_of(scorefit::k_chapter_texts[c], "(c0)"));
    EXPECT_GE(std::count(cw.group_end.begin(), cw.group_end.end(), true), 2);
    EXPECT_GE(std::count(cw.linked.begin(), cw.linked.end(), true), 1);
    // No mark reaches the spoken words, and the sense groups speak every word once, in order, a
    // group never running over a sentence's end.
    std::vector<std::string> grouped;
    for (const scorefit::chapter_group& g : scorefit::chapter_groups(c)) {
      const std::vector<std::string> w = scorefit::words_of(g.text);
      ASSERT_FALSE(w.empty());
      for (const std::string& x : w) {
        // grouped.size() is the index of x in the chapter's words, since x is added only after the
        // check.
        EXPECT_EQ(cw.sentence[grouped.size()], g.sentence) << x;
        grouped.push_back(x);
      }
    }
    EXPECT_EQ(grouped, cw.words);
    EXPECT_EQ(std::find(cw.words.begin(), cw.words.end(), "c0"), cw.words.end());
  }
}

TEST(ChapterSet, TheAnswersReadTheirChapterWithTheEditsOfTheirRate) {
  const std::vector<scorefit::chapter_answer> set = scorefit::chapter_set();
  ASSERT_EQ(set.size(), static_cast<std::size_t>(scorefit::k_chapter_count * scorefit::k_chapter_answers));
  // The answers of fewer chapters are the first answers of more.
  const std::vector<scorefit::chapter_answer> two = scorefit::chapter_set(2);
  ASSERT_EQ(two.size(), 2u * scorefit::k_chapter_answers);
  for (std::size_t i = 0; i < two.size(); ++i) EXPECT_EQ(two[i].ssml, set[i].ssml) << i;
  std::set<std::string> kinds_met;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const scorefit::chapter_answer& a = set[i];
    SCOPED_TRACE(i);
    const scorefit::chapter_words cw = scorefit::chapter_words_of(a.chapter);
    EXPECT_EQ(a.chapter, static_cast<int>(i) / scorefit::k_chapter_answers);
    EXPECT_GE(a.wpm, 130);
    EXPECT_LE(a.wpm, 190);
    // The words each sentence has edited: round(rate * its words).
    std::size_t edits = 0;
    // Rounding happens in each sentence. At rate 0.1 chapter 0, with sentences of 6, 9, 5 and 8
    // words, has 4 edits; rounding its 28 words at once would give 3.
    for (const std::string& s : scorefit::chapter_sentences(a.chapter))
      edits += static_cast<std::size_t>(std::lround(a.rate * static_cast<double>(scorefit::words_of(s).size())));
    const std::vector<std::string> said = spoken_words(a.ssml);
    if (a.kind == "clean" || a.kind == "statement" || a.kind == "links") EXPECT_EQ(said, cw.words);
    if (a.kind == "substitution") EXPECT_EQ(said.size(), cw.words.size());
    if (a.kind == "omission") EXPECT_EQ(said.size() + edits, cw.words.size());
    if (a.kind == "insertion") EXPECT_EQ(said.size(), cw.words.size() + edits);
    // A silenced word is a break tag, which spoken_words strips, so it counts like an omitted one.
    if (a.kind == "silence") EXPECT_EQ(said.size() + edits, cw.words.size());
    if (a.rate > 0 && a.rate < 1) {
      // Even the lowest rate must change at least one word, or the answer would equal the clean
      // one under a lower target.
      EXPECT_GT(edits, 0u);
      EXPECT_NE(said, cw.words);
      kinds_met.insert(a.kind);
    }
    // Edited answers must keep their question mark too, which needs a spoken word left in the
    // question even at rate 0.75: of 5 words, round(3.75) = 4 are edited.
    EXPECT_EQ(a.ssml.find('?') == std::string::npos, a.kind == "statement" || a.ssml.empty());
    EXPECT_EQ(a.ssml.find("250ms") != std::string::npos, a.kind == "links");
    EXPECT_EQ(a.read != a.chapter, a.kind == "offtopic");
    // Exact equality works for these doubles because both sides evaluate the same expression.
    EXPECT_EQ(a.target(), a.kind == "mute" || a.kind == "silent" || a.kind == "offtopic" ? 0.0 : 5.0 * (1.0 - a.rate));
  }
  EXPECT_EQ(kinds_met, (std::set<std::string>{"substitution", "omission", "insertion", "silence"}));
  for (int c = 0; c < scorefit::k_chapter_count; ++c) EXPECT_EQ(set[scorefit::chapter_clean_index(c)].kind, "clean");
}

TEST(ChapterSet, TheSplitKeepsAChaptersAnswersTogether) {
  const std::vector<scorefit::chapter_answer> set = scorefit::chapter_set();
  const std::vector<bool> training = scorefit::chapter_training(set);
  ASSERT_EQ(training.size(), set.size());
  int chapters_in_training = 0;
  for (int c = 0; c < scorefit::k_chapter_count; ++c) {
    const std::size_t first = static_cast<std::size_t>(c) * scorefit::k_chapter_answers;
    // The answers of one chapter share a paper text; parting them would put the same chapter on
    // both sides of the split.
    for (std::size_t i = first; i < first + scorefit::k_chapter_answers; ++i) EXPECT_EQ(training[i], training[first]) << i;
    chapters_in_training += training[first];
  }
  EXPECT_EQ(chapters_in_training, 9);  // 70 % of 12, rounded up
}

TEST(ChapterSet, TheSpeechListNamesEveryRecordingOnce) {
  const std::vector<scorefit::chapter_answer> set = scorefit::chapter_set();
  std::istringstream in(scorefit::chapter_speech_list());
  std::set<std::string> names;
  std::size_t lines = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    ++lines;
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 4) << line;
    EXPECT_TRUE(names.insert(line.substr(0, line.find('\t'))).second) << line;
  }
  std::size_t expected = 0;
  for (std::size_t i = 0; i < set.size(); ++i)
    if (!set[i].ssml.empty()) {
      ++expected;
      EXPECT_TRUE(names.count(scorefit::chapter_recording_name(i))) << i;
    }
  for (int c = 0; c < scorefit::k_chapter_count; ++c) {
    const std::size_t groups = scorefit::chapter_groups(c).size();
    expected += groups;
    for (std::size_t g = 0; g < groups; ++g) EXPECT_TRUE(names.count(scorefit::chapter_group_name(c, g))) << c << " " << g;
  }
  // Names are unique and each expected one is present, so equal counts rule out any line beyond
  // them.
  EXPECT_EQ(lines, expected);
}

// The run list's section is the set: its voices, rates, seed and chapter count.
TEST(ChapterSet, TheRunListsSectionIsTheSet) {
  std::string error;
  const scorefit::sections s =
      scorefit::read_sections(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/calibration.txt"), &error);
  ASSERT_EQ(error, "");
  // Stops the test here, since s.at below would throw if the section were not there.
  ASSERT_TRUE(s.count("read chapter"));
  const auto& run = s.at("read chapter");
  std::set<std::string> voices, listed;
  // Start values outside the rates in use, so the first answer replaces both.
  int slowest = 1000, fastest = 0;
  for (const scorefit::chapter_answer& a : scorefit::chapter_set()) {
    voices.insert(a.voice);
    slowest = std::min(slowest, a.wpm);
    fastest = std::max(fastest, a.wpm);
  }
  std::istringstream in(run.at("voices"));
  for (std::string v; std::getline(in, v, '|');) listed.insert(v);
  EXPECT_EQ(listed, voices);
  // Compares the rates really reached, not the bounds of the formula: the 12 chapters run from 130
  // to 188.
  EXPECT_EQ(run.at("wpm"), std::to_string(slowest) + "-" + std::to_string(fastest));
  EXPECT_EQ(run.at("seed"), std::to_string(scorefit::k_set_seed));
  EXPECT_EQ(run.at("chapters"), std::to_string(scorefit::k_chapter_count));
}

}  // namespace
