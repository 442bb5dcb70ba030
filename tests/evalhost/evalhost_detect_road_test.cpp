// Road test of the error detection in the shipped read_sentence and read_word chains. A missing
// pause: the staged host scores one
// espeak-ng reading of a sentence, read straight through, against a paper that marks a sense-group
// end after "happily" ("|") and a link from "played" to "happily" ("(c0)"), and against the same
// paper without marks, in one host session. The result XML carries "werr_msg" 0x100 on "happily"
// (its pause is missing) only where the paper marks the group end, and no error bit on the words
// the paper does not mark. A substituted vowel: "serr_msg" 1 on its syllable only. A word marked
// "(s0)" read flattened: "werr_msg" 0x800 on that word only. A read word: its syllables' marks in
// the read_word result.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/result_marks.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/detect.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/stress.h"

namespace {

using evalhost_test::Received;
using evalhost_test::word_marks;

const char* const k_marked = "The children played (c0) happily | in the park after school.";
const char* const k_plain = "The children played happily in the park after school.";

TEST(DetectRoad, AMissingPauseIsMarkedOnlyWhereThePaperEndsASenseGroup) {
  const std::vector<espeak_fixture::recording> readings = espeak_fixture::read_list("fluency_road");
  ASSERT_EQ(readings.size(), 3u) << "the build's espeak-ng readings (target espeak_fixtures)";
  const std::string wav = espeak_fixture::padded_wav(readings[1].samples);  // the sentence at 175 words a minute

  evalhost_test::staged_host staged;
  const std::vector<Received> results = evalhost_test::mark_session(staged, "VekDetectClient", {{k_marked, wav}, {k_plain, wav}});
  ASSERT_EQ(results.size(), 2u);
  std::vector<std::map<std::string, int>> marks;
  for (const Received& result : results) {
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    marks.push_back(word_marks(result.c("resultxml")));
    ASSERT_EQ(marks.back().count("happily"), 1u) << result.c("resultxml");
    // Words the paper marks neither as a group end nor as linked carry no error bit.
    for (const char* w : {"children", "in", "park", "after", "school"})
      EXPECT_LE(marks.back()[w], 0) << w << "\n" << result.c("resultxml");
  }
  EXPECT_EQ(marks[0].at("happily"), 0x100) << "read straight through: the pause after \"happily\" is missing";
  EXPECT_LE(marks[1].at("happily"), 0) << "no group end on the paper";
  EXPECT_LE(marks[1].at("played"), 0) << "no link on the paper";
}

// Each syllable element's "serr_msg" of the result XML by its word's content (-1 where the
// syllable has none), one entry a word.
std::map<std::string, int> syllable_marks(const std::string& xml) {
  std::map<std::string, int> out;
  std::string word;
  for (std::size_t at = xml.find('<'); at != std::string::npos; at = xml.find('<', at + 1)) {
    const std::string tag = xml.substr(at, xml.find('>', at) - at);
    auto attr = [&](const char* name) -> std::string {
      const std::string key = std::string(" ") + name + "=\"";
      const std::size_t c = tag.find(key);
      return c == std::string::npos ? "" : tag.substr(c + key.size(), tag.find('"', c + key.size()) - c - key.size());
    };
    if (tag.rfind("<word ", 0) == 0) word = attr("content");
    if (tag.rfind("<syll ", 0) == 0 && !word.empty() && word != "sil" && word != "fil") {
      const std::string v = attr("serr_msg");
      out[word] = v.empty() ? -1 : std::atoi(v.c_str());
    }
  }
  return out;
}

TEST(DetectRoad, ASubstitutedVowelMarksItsSyllable) {
  const std::vector<scorefit::detect_answer> set = scorefit::detect_set(1);
  ASSERT_EQ(set.size(), 3u);
  ASSERT_EQ(std::string(scorefit::k_phone_swaps[set[2].swap].text), "shore");
  std::vector<std::pair<std::string, std::string>> items;
  for (std::size_t i : {0u, 2u}) {
    const std::string wav = espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit_detect") /
                                                        (scorefit::detect_recording_name(i) + ".wav"));
    ASSERT_FALSE(wav.empty()) << "the build's espeak-ng readings (target espeak_fixtures)";
    items.emplace_back(scorefit::k_set_texts[0], wav);
  }
  evalhost_test::staged_host staged;
  const std::vector<Received> results = evalhost_test::mark_session(staged, "VekDetectClient", items);
  ASSERT_EQ(results.size(), 2u);
  std::vector<std::map<std::string, int>> marks;
  for (const Received& result : results) {
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    marks.push_back(syllable_marks(result.c("resultxml")));
    ASSERT_EQ(marks.back().size(), 8u) << result.c("resultxml");  // the words of the sentence ("the" twice)
    for (const auto& [word, mark] : marks.back()) EXPECT_TRUE(mark == 0 || mark == 1) << word << " " << mark;
  }
  EXPECT_EQ(marks[0].at("shore"), 0) << "read as written\n" << results[0].c("resultxml");
  EXPECT_EQ(marks[1].at("shore"), 1) << "its vowel replaced\n" << results[1].c("resultxml");
}

// The emphasis set's sentence whose answers (one voice, the marked word read stressed and
// flattened) the shipped model tells right (scorefit_stress_road_full_test: a held-out sentence).
constexpr int k_emphasis_sentence = 0;

TEST(DetectRoad, AFlattenedMarkedWordCarriesTheStressBitAlone) {
  const std::vector<scorefit::emphasis_answer> set = scorefit::emphasis_set(k_emphasis_sentence + 1);
  std::vector<std::pair<std::string, std::string>> items;
  for (std::size_t i = set.size() - 6; i < set.size() - 4; ++i) {  // the sentence's first voice: stressed, flattened
    ASSERT_EQ(set[i].sentence, k_emphasis_sentence);
    const std::string wav = espeak_fixture::padded_file(espeak_fixture::list_dir("scorefit_emphasis") /
                                                        (scorefit::emphasis_recording_name(i) + ".wav"));
    ASSERT_FALSE(wav.empty()) << "the build's espeak-ng readings (target espeak_fixtures)";
    items.emplace_back(scorefit::emphasis_paper_sentence(k_emphasis_sentence), wav);
  }
  const std::string marked =
      scorefit::words_of(scorefit::k_emphasis_sentences_text[k_emphasis_sentence].text)[scorefit::k_emphasis_sentences_text[k_emphasis_sentence].marked];
  evalhost_test::staged_host staged;
  const std::vector<Received> results = evalhost_test::mark_session(staged, "VekDetectClient", items);
  ASSERT_EQ(results.size(), 2u);
  std::vector<std::map<std::string, int>> marks;
  // (The stressed reading's word is far louder and higher than espeak-ng's own reading: the
  // abnormal-reading check may flag the answer, 28676, whose result still carries the marks.)
  EXPECT_TRUE(results[0].c("msgcode") == "0" || results[0].c("msgcode") == "28676") << results[0].text;
  EXPECT_EQ(results[1].c("msgcode"), "0") << results[1].text;
  for (const Received& result : results) {
    marks.push_back(word_marks(result.c("resultxml")));
    ASSERT_EQ(marks.back().count(marked), 1u) << result.c("resultxml");
    for (const auto& [word, mark] : marks.back()) {
      if (word != marked) {
        EXPECT_FALSE(mark > 0 && (mark & 0x800)) << word << "\n" << result.c("resultxml");
      }
    }
  }
  EXPECT_FALSE(marks[0].at(marked) > 0 && (marks[0].at(marked) & 0x800)) << "read stressed\n" << results[0].c("resultxml");
  EXPECT_EQ(marks[1].at(marked), 0x800) << "read flattened\n" << results[1].c("resultxml");
}

TEST(DetectRoad, AReadWordCarriesItsSyllableMarks) {
  const espeak_fixture::recording window = espeak_fixture::find("contract", "window");
  const espeak_fixture::recording garden = espeak_fixture::find("contract", "garden");
  ASSERT_FALSE(window.samples.empty()) << "the build's espeak-ng readings (target espeak_fixtures)";
  ASSERT_FALSE(garden.samples.empty());
  const std::string paper = "[word]\nwindow\n" + paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), {"window"});
  evalhost_test::staged_host staged;
  const std::vector<Received> results = evalhost_test::mark_session(
      staged, "VekDetectClient",
      {{paper, espeak_fixture::padded_wav(window.samples)}, {paper, espeak_fixture::padded_wav(garden.samples)}}, {}, "read_word");
  ASSERT_EQ(results.size(), 2u);
  std::vector<std::map<std::string, int>> marks;
  for (const Received& result : results) {
    EXPECT_EQ(result.c("msgcode"), "0") << result.text;
    marks.push_back(syllable_marks(result.c("resultxml")));
    ASSERT_EQ(marks.back().count("window"), 1u) << result.c("resultxml");
  }
  EXPECT_EQ(marks[0].at("window"), 0) << "read as written\n" << results[0].c("resultxml");
  EXPECT_EQ(marks[1].at("window"), 1) << "another word read\n" << results[1].c("resultxml");
}

}  // namespace
