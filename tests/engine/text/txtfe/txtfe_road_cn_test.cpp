// The staged resource file's Chinese sections through the phrase buffer: the readings of the
// issue's examples and the held-out figures of the example sentences (docs/models.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/txtfe/front_api.h"
#include "engine/text/txtfe/instance.h"
#include "tests/engine/text/txtfe/testutil/cn_phrase_run.h"
#include "tests/engine/text/txtfe/testutil/staged_front.h"

namespace txtfe_road_cn_test {

using namespace txtfe;
using txtfe_testutil::cn_run;

// The staged file set up in the holder's 60000 bytes.
struct cn_world : txtfe_testutil::staged_front {
  // When the set-up fails, the base constructor returns early and instance stays null, so a test
  // has to assert on it before it builds a cn_run from its context and streams.
  cn_world() : staged_front(TXTFE_RESOURCE) {}
};

TEST(TxtfeRoadChinese, TheIssuesExamplesReadAsSpoken) {
  cn_world w;
  ASSERT_NE(w.instance, nullptr) << TXTFE_RESOURCE;
  cn_run r(w.instance->context, w.instance->streams);
  ASSERT_NE(r.res.lexicon, nullptr);
  ASSERT_NE(r.res.pos, nullptr);
  ASSERT_NE(r.res.poly, nullptr);
  // The cases turn on context: 长 is zhang3 in 行长 but chang2 after 很, 一 and 不 take tone 2 before a
  // fourth tone, and 你 turns to ni2 before hao3. Tone 5 is the neutral tone.
  const struct {
    const char* text;
    const char* readings;
  } cases[] = {
      {"银行行长", "yin2 hang2 hang2 zhang3"},
      {"我得走了", "wo3 dei3 zou3 le5"},
      {"尾巴很长", "wei3 ba5 hen3 chang2"},
      {"一个", "yi2 ge4"},
      {"不是", "bu2 shi4"},
      {"你好", "ni2 hao3"},
  };
  for (const auto& c : cases) EXPECT_EQ(r.run(c.text), c.readings) << c.text;
  EXPECT_NE(w.instance->context->status, 0);
}

}  // namespace txtfe_road_cn_test

namespace txtfe_road_cn_test {

// One sentence of the case file; set is the line's first character, by which measure picks its
// sentences.
struct case_line {
  char set;
  std::string text;
  std::vector<std::string> readings;
};

// A file that cannot be opened gives an empty list, which the held-out test then fails on its
// sentence count.
std::vector<case_line> read_cases() {
  std::ifstream f(std::string(VEK_SOURCE_DIR) + "/data/engine/tts/txtfe_cn_cases.txt");
  std::vector<case_line> out;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Without a first tab, a + 1 wraps to 0 and the second search finds nothing either, so the
    // check below skips the line.
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    case_line c{line[0], line.substr(a + 1, b - a - 1), {}};
    std::istringstream r(line.substr(b + 1));
    std::string p;
    while (r >> p) c.readings.push_back(p);
    out.push_back(c);
  }
  return out;
}

std::vector<std::string> split_words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// sentences counts each one of the set, the other fields only those whose syllable count matched.
struct figures {
  int poly = 0, poly_right = 0, chars = 0, tones_right = 0, sentences = 0;
};

// Polyphonic characters: those with more than one reading in the lexicon.
figures measure(cn_run& r, const std::vector<case_line>& cases, char set, std::string* misses) {
  figures f;
  for (const auto& c : cases) {
    if (c.set != set) continue;
    ++f.sentences;
    const std::vector<std::string> got = split_words(r.run(c.text));
    const std::string gbk = txtfe_testutil::utf8_to_gbk(c.text);
    // Readings are compared by position, so a sentence of another length is only listed in misses
    // and stays out of the percentages.
    if (got.size() != c.readings.size()) {
      *misses += c.text + ": " + std::to_string(got.size()) + " syllables\n";
      continue;
    }
    std::string wrong;
    for (std::size_t i = 0; i < got.size(); ++i) {
      fe_cn_match m;
      // A hanzi takes two bytes in GBK, so syllable i belongs to the character at byte 2 * i; this
      // holds only while the sentences are all hanzi with one syllable each.
      fe_cn_lookup(&r.res, r.context, reinterpret_cast<const std::uint8_t*>(gbk.data()) + 2 * i, 1, &m);
      const bool poly = m.k > 1;
      ++f.chars;
      // The last character is the tone digit: xing2 for hang2 would count as a right tone but not
      // as a right polyphone.
      if (got[i].back() == c.readings[i].back()) ++f.tones_right;
      if (poly) {
        ++f.poly;
        if (got[i] == c.readings[i]) ++f.poly_right;
      }
      // A miss reads index:got/expected, with the index from 0.
      if (got[i] != c.readings[i]) wrong += " " + std::to_string(i) + ":" + got[i] + "/" + c.readings[i];
    }
    if (!wrong.empty()) *misses += c.text + wrong + "\n";
  }
  return f;
}

TEST(TxtfeRoadChinese, HeldOutSentencesReadTheirPolyphonesAndTones) {
  cn_world w;
  ASSERT_NE(w.instance, nullptr) << TXTFE_RESOURCE;
  cn_run r(w.instance->context, w.instance->streams);
  const std::vector<case_line> cases = read_cases();
  std::string misses;
  const figures held = measure(r, cases, 'H', &misses);
  std::string written_misses;
  const figures written = measure(r, cases, 'R', &written_misses);
  // A zero count gives 0 instead of a division by zero, and so fails the limits below.
  const double poly = held.poly ? 100.0 * held.poly_right / held.poly : 0;
  const double tones = held.chars ? 100.0 * held.tones_right / held.chars : 0;
  std::printf("held out: %d sentences, polyphonic %d/%d (%.1f %%), tones %d/%d (%.1f %%)\n", held.sentences,
              held.poly_right, held.poly, poly, held.tones_right, held.chars, tones);
  std::printf("rule-writing: %d sentences, polyphonic %d/%d, tones %d/%d\n", written.sentences, written.poly_right,
              written.poly, written.tones_right, written.chars);
  std::printf("held-out misses:\n%s", misses.c_str());
  std::printf("rule-writing misses:\n%s", written_misses.c_str());
  // Only the H set is held to limits; the R figures are just printed.
  EXPECT_GE(held.sentences, 100);
  EXPECT_GE(poly, 90.0);
  EXPECT_GE(tones, 95.0);
}

}  // namespace txtfe_road_cn_test
