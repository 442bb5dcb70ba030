// The Chinese study paper parser: recognition, stripping, line pairs, limits and erhua forms.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/textproc/module/cn_study.h"

namespace {

using textproc::compat_parser_cn_study;
using strings = std::vector<std::string>;

// GBK characters.
const std::string ni = "\xC4\xE3", hao = "\xBA\xC3", shi = "\xCA\xC0", jie = "\xBD\xE7", comma = "\xA3\xAC",
                  hua = "\xBB\xA8", er = "\xB6\xF9", kai = "\xBF\xAA";

// text_analysis, check_paper (pt_sentence) and split_words: the first failing code.
int run(compat_parser_cn_study& p, int type = 6) {
  if (const int rc = p.text_analysis()) return rc;
  if (const int rc = p.check_paper(type)) return rc;
  return p.split_words();
}

TEST(CnStudy, Recognition) {
  struct row {
    std::string text;
    bool study;
  };
  const row rows[] = {
      {"#!paper!#\n#end#\n", true},
      {"x <customizer: interphonic> y", true},
      {"only letters", true},                              // L >= 0 and D = 0 = 0.7 H
      {ni + hao + "\nni3|hao3", true},                     // H 2, L 5, D 2
      {ni + hao + "\nni3|hao", false},                     // D 1 below 0.7 H
      {ni + hao, false},                                   // L below H
      {ni + hao + shi + "\nni3 hao3 shi4 5 6 7 8", false},  // D 7 above 1.3 H
  };
  for (const row& r : rows) EXPECT_EQ(textproc::is_study_paper(r.text), r.study) << r.text;
}

TEST(CnStudy, LinePairsWithMarksAndHeader) {
  compat_parser_cn_study p("#!paper!#\nname\n#end#\n" + ni + hao + comma + shi + jie + "\r\nni3|hao3|shi4|jie4\n\n" +
                           ni + "|" + hao + "\nni3|ma5\n");
  ASSERT_EQ(p.text_analysis(), 0);
  EXPECT_EQ(p.hanzi_lines(), (strings{ni + hao + shi + jie, ni + "|" + hao}));
  EXPECT_EQ(p.pinyin_lines(), (strings{"ni3|hao3|shi4|jie4", "ni3|ma0"}));
  EXPECT_EQ(p.hanzi_count(), 6);
  ASSERT_EQ(p.check_paper(6), 0);
  ASSERT_EQ(p.split_words(), 0);
  const auto s = p.sentences();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].text, ni + hao + shi + jie);
  EXPECT_EQ(s[0].word_count, 1);
  EXPECT_EQ(s[1].word_count, 2);
  EXPECT_EQ(s[1].first_word, 1);
  EXPECT_EQ(s[1].first_syllable, 4);
  EXPECT_EQ(p.words(), (strings{ni + hao + shi + jie, ni, hao}));
  EXPECT_EQ(p.syllables(), (strings{"ni3", "hao3", "shi4", "jie4", "ni3", "ma0"}));
  EXPECT_EQ(p.erhua_flags(), (std::vector<int>(6, 0)));
}

TEST(CnStudy, Failures) {
  struct row {
    std::string text;
    int type;
  };
  const row rows[] = {
      {"#!paper!#\n#end#\n", 6},                             // nothing after the header
      {ni + "\nni", 6},                                      // no tone
      {ni + "\nni33", 6},                                    // two digits
      {ni + "|" + hao + "\nni3||hao3", 6},                   // empty token
      {ni + hao + "\nni3|hao3\n" + shi, 6},                  // a hanzi line without its pinyin
      {ni + hao + "\nni3", 6},                               // fewer syllables than characters
      {"abc\nni3", 6},                                       // no hanzi for the sentence type
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    compat_parser_cn_study p(r.text);
    EXPECT_EQ(run(p, r.type), 28682);
  }
}

TEST(CnStudy, PaperLimitsByType) {
  for (const int n : {200, 201}) {
    std::string hanzi, pinyin;
    for (int i = 0; i < n; ++i) {
      hanzi += ni;
      pinyin += i ? "|ni3" : "ni3";
    }
    compat_parser_cn_study p(hanzi + "\n" + pinyin);
    ASSERT_EQ(p.text_analysis(), 0);
    EXPECT_EQ(p.check_paper(8), n == 200 ? 0 : 28682) << n;
    EXPECT_EQ(p.check_paper(1), 0);
    EXPECT_EQ(p.check_paper(4), 0);  // other types pass
  }
  std::string big(10001, ' ');
  compat_parser_cn_study p(ni + "\nni3" + big);
  ASSERT_EQ(p.text_analysis(), 0);
  EXPECT_EQ(p.check_paper(1), 28682);
  EXPECT_EQ(p.check_paper(7), 28682);
  EXPECT_EQ(p.check_paper(2), 0);
}

TEST(CnStudy, ErhuaForms) {
  // Form A with 儿 in the line: an extra "er0"; a later line without 儿 keeps just the syllable.
  compat_parser_cn_study a(kai + "|" + hua + er + "\nkai1|hua1r\n" + hua + "\nhua1r");
  ASSERT_EQ(run(a), 0);
  EXPECT_EQ(a.syllables(), (strings{"kai1", "hua1", "er0", "hua1"}));
  EXPECT_EQ(a.erhua_flags(), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(a.sentences()[0].text, kai + hua + er);
  EXPECT_EQ(a.sentences()[1].first_syllable, 3);
  // Form B: one syllable; 儿 leaves the line and its word.
  compat_parser_cn_study b(kai + "|" + hua + er + "\nkai1|huar1");
  ASSERT_EQ(run(b), 0);
  EXPECT_EQ(b.syllables(), (strings{"kai1", "hua1"}));
  EXPECT_EQ(b.sentences()[0].text, kai + hua);
  EXPECT_EQ(b.words(), (strings{kai, hua}));
  // "er" itself is no erhua form.
  compat_parser_cn_study e(er + "\ner2");
  ASSERT_EQ(run(e), 0);
  EXPECT_EQ(e.syllables(), strings{"er2"});
  EXPECT_EQ(e.erhua_flags(), std::vector<int>{0});
}

}  // namespace
