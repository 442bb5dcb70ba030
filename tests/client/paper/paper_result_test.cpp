// Scoring results: engine XML of the three categories, the service JSON, and the engine's own
// result samples (one contract between the engine's writer and this reader).
#include <gtest/gtest.h>

#include "client/core/base64_text.h"
#include "client/core/job_services.h"
#include "client/core/string_util.h"
#include "client/paper/paper_util.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

CString Xml(const char* category, const std::string& scoreAttributes, const std::string& body) {
  std::string inner = category == std::string("read_word") ? "read_word" : "read_chapter";
  return CString("<?xml version=\"1.0\"?><xml_result><" + std::string(category) + " version=\"7.1\"><rec_paper><" +
                 inner + " " + scoreAttributes + ">" + body + "</" + inner + "></rec_paper></" + category +
                 "></xml_result>");
}

CString Json(const std::string& inner, const std::string& sid = "S1") {
  return CString(R"({"header":{"sid":")" + sid + R"("},"payload":{"result":{"text":")" +
                 Base64Text::Base64EncodeString(inner.c_str()).str() + R"("}}})");
}

std::string Words(const CString& list) {  // readable form: 0x01 -> ':', 0x02 -> ' '
  std::string s = list.str();
  for (char& c : s) c = c == 0x01 ? ':' : c == 0x02 ? ' ' : c;
  return s;
}

std::string Utf8(const std::u16string& text) { return CStringUtil::WideToUtf8String(text).str(); }

TEST(ScoreResultTest, Cases) {
  const std::string wordBody =
      R"(<sentence><word content="banana"><syll serr_msg="0"/><syll serr_msg="2048" syll_accent="1"/><syll serr_msg="0"/></word></sentence>)";
  struct Case {
    const char* name;
    CString text;
    const char* category;
    int result;
    std::function<void(const ScoreResultDetail&)> check;
  } cases[] = {
      {"four characters", "<?xm", "read_sentence", -1, [](const ScoreResultDetail& r) { EXPECT_EQ(r.totalScore, 0); }},
      {"xml of another category leaves the record", Xml("read_sentence", R"(total_score="50")", ""), "read_other", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_EQ(r.totalScore, 0);
         EXPECT_TRUE(r.version.IsEmpty());
       }},
      {"clamping: 101 stays, 101.5 and -1 become 0, total never clamped",
       Xml("read_chapter",
           R"(accuracy_score="101" fluency_score="101.5" integrity_score="-1" standard_score="77abc" total_score="150" content="hi")",
           ""),
       "read_chapter", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_EQ(r.accuracyScore, 101);
         EXPECT_EQ(r.fluencyScore, 0);
         EXPECT_EQ(r.integrityScore, 0);
         EXPECT_EQ(r.standardScore, 77);
         EXPECT_EQ(r.totalScore, 150);
         EXPECT_EQ(r.content, "hi");
         EXPECT_EQ(r.version, "7.1");
       }},
      {"sil, fil and dp_message 32 skipped; first kept word has no separator",
       Xml("read_sentence", R"(total_score="80")",
           R"(<sentence><word content="sil" total_score="1"/><word content="a" total_score="70"/>)"
           R"(<word content="fil" total_score="2"/><word content="um" dp_message="32" total_score="3"/>)"
           R"(<word content="b" total_score="90.5"/></sentence>)"),
       "read_sentence", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_EQ(Words(r.wordScores), "a:70.00 b:90.50");
         EXPECT_EQ(r.rawWordScores, r.wordScores);
         EXPECT_EQ(r.accentScore, 5);  // no stressed syllable
       }},
      {"rejected sentence: accent 0 and the rejection code",
       Xml("read_sentence", R"(is_rejected="true")",
           R"(<sentence><word content="a"><syll syll_accent="1" serr_msg="0"/></word></sentence>)"),
       "read_sentence", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_TRUE(r.isRejected);
         EXPECT_EQ(r.msgCode, kRejectedMsgCode);
         EXPECT_EQ(r.accentScore, 0);
       }},
      {"word: syllables 0, 2048, 0", Xml("read_word", R"(accuracy_score="60" total_score="65")", wordBody),
       "read_word", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_EQ(r.content, "banana");
         EXPECT_EQ(r.accuracyScore, 60);
         EXPECT_EQ(Utf8(r.syllableErrorText), "");
         EXPECT_EQ(Utf8(r.stressErrorText), "重音错误：banana[英][ba<span class = \"error\">na</span>na]");
         EXPECT_TRUE(r.wordScores.IsEmpty());
       }},
      {"word: count mismatch empties both lines",
       Xml("read_word", "",
           R"(<sentence><word><syll serr_msg="1"/><syll serr_msg="2049"/></word></sentence>)"),
       "read_word", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_EQ(Utf8(r.syllableErrorText), "");
         EXPECT_EQ(Utf8(r.stressErrorText), "");
       }},
      {"json given as read_word: scores from results.evalution, words from detail",
       Json(R"({"results":{"evalution":{"total_score":88.5,"accuracy_score":"101.5","fluency_score":-1,)"
            R"("standard_score":150,"integrity_score":"90","content":"hello","is_rejected":"true"},)"
            R"("detail":[{"sentence_detail":[{"word_detail":[{"content":"sil","total_score":1},)"
            R"({"content":"hello","total_score":"88"}]}]}]}})"),
       "read_word", 0,
       [](const ScoreResultDetail& r) {
         EXPECT_EQ(r.sid, "S1");
         EXPECT_EQ(r.totalScore, 88.5);
         EXPECT_EQ(r.accuracyScore, 101.5);  // never clamped
         EXPECT_EQ(r.fluencyScore, -1);
         EXPECT_EQ(r.standardScore, 150);
         EXPECT_EQ(r.integrityScore, 90);
         EXPECT_EQ(r.content, "hello");
         EXPECT_FALSE(r.isRejected);  // the text "true" is not the literal
         EXPECT_EQ(Words(r.wordScores), "sil:1.00 hello:88.00");
         EXPECT_TRUE(r.syllableErrorText.empty());
       }},
      {"json rejected literal", Json(R"({"results":{"evalution":{"is_rejected":true}}})"), "read_sentence", 0,
       [](const ScoreResultDetail& r) { EXPECT_EQ(r.msgCode, kRejectedMsgCode); }},
      {"json without results keeps the record", Json(R"({"other":1})"), "read_sentence", 0,
       [](const ScoreResultDetail& r) { EXPECT_TRUE(r.sid.IsEmpty()); }},
      {"json not json", "{not json", "read_sentence", -1, nullptr},
      {"json without payload", R"({"header":{}})", "read_sentence", -1, nullptr},
      {"json without result", R"({"payload":{}})", "read_sentence", -1, nullptr},
      {"json inner not base64", R"({"payload":{"result":{"text":"%%%"}}})", "read_sentence", -1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreResultDetail r;
    EXPECT_EQ(CPaperUtil::ParseResult("", c.text, c.category, r, "banana", u"ba-na-na", nullptr), c.result);
    if (c.check) c.check(r);
  }
}

// The chapter reader's aligned root below "rec_paper": "read_chapter" (a passage aligned whole)
// or "split_tree_root" (a free reading whose passage was not found: its recognised sentences
// aligned), beside the recogniser's own tree, whose words are not the aligned ones.
TEST(ScoreResultTest, ChapterReaderTakesEitherAlignedRoot) {
  const auto chapter = [](const std::string& recPaper, const std::string& category = "read_chapter") {
    return CString("<?xml version=\"1.0\"?><xml_result><" + category + " version=\"6.5.0\"><rec_paper>" + recPaper +
                   "</rec_paper><trc_rec_paper is_search_paper=\"false\"><trc_rec_paper><sentence>"
                   "<word content=\"heard\" total_score=\"1\"/></sentence></trc_rec_paper></trc_rec_paper></" +
                   category + "></xml_result>");
  };
  const std::string words = R"(<sentence><word content="sil"/><word content="a" total_score="3"/>)"
                            R"(<word content="b" total_score="4"/></sentence>)";
  struct Case {
    const char* name;
    CString text;
    const char* category;
    double total;
    const char* words;
  } cases[] = {
      {"passage found: read_chapter", chapter(R"(<read_chapter total_score="3.94">)" + words + "</read_chapter>"),
       "read_chapter", 3.94, "a:3.00 b:4.00"},
      {"passage not found: split_tree_root", chapter(R"(<split_tree_root total_score="3.03">)" + words + "</split_tree_root>"),
       "read_chapter", 3.03, "a:3.00 b:4.00"},
      {"read_chapter wins over a later split_tree_root",
       chapter(R"(<split_tree_root total_score="1"/><read_chapter total_score="4">)" + words + "</read_chapter>"),
       "read_chapter", 4, "a:3.00 b:4.00"},
      {"a sentence result keeps its one root", chapter(R"(<split_tree_root total_score="3.03">)" + words + "</split_tree_root>", "read_sentence"),
       "read_sentence", 0, ""},
      {"another root name: nothing read", chapter(R"(<other_root total_score="3">)" + words + "</other_root>"),
       "read_chapter", 0, ""},
      {"malformed: cut inside the root",
       CString(R"(<?xml version="1.0"?><xml_result><read_chapter version="6.5.0"><rec_paper><split_tree_root total_score="3.03"><sentence><word content="a")"),
       "read_chapter", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreResultDetail r;
    EXPECT_EQ(CPaperUtil::ParseResult("", c.text, c.category, r, "", u"", nullptr), 0);
    EXPECT_DOUBLE_EQ(r.totalScore, c.total);
    EXPECT_EQ(Words(r.wordScores), c.words);
    EXPECT_FALSE(r.isRejected);
  }
  // A reply of the free-reading road (a sentence of no passage of the book read to the staged
  // host): the sentences' total and their aligned words, pauses left out (they carry no score).
  ScoreResultDetail unfound;
  ASSERT_EQ(CPaperUtil::ParseResult(VEK_SOURCE_DIR "/tests/client/paper/testdata/engine_result_free_reading_unfound.xml", "",
                                    "read_chapter", unfound, "", u"", nullptr),
            0);
  EXPECT_DOUBLE_EQ(unfound.totalScore, 3.028007);
  EXPECT_EQ(unfound.version, "6.5.0");
  EXPECT_EQ(Words(unfound.wordScores), "with:0.00 tall:0.00 above:0.00 the:0.00 library:0.00");
}

TEST(ScoreResultTest, WordScoresPassTheEngineVersionAdjustment) {
  const CPaperUtil::WordScoreAdjust adjust = [](const CString& version, const CString& list) {
    return version + "|" + list;
  };
  ScoreResultDetail r;
  EXPECT_EQ(CPaperUtil::ParseResult("", Xml("read_chapter", "", R"(<sentence><word content="a" total_score="1"/></sentence>)"),
                                    "read_chapter", r, "", u"", adjust),
            0);
  EXPECT_EQ(Words(r.rawWordScores), "a:1.00");
  EXPECT_EQ(Words(r.wordScores), "7.1|a:1.00");
}

// The engine's checked-in result samples: a read_sentence result nests "read_chapter" under
// "rec_paper", as the engine writes it.
TEST(ScoreResultTest, EngineResultSamplesGiveKnownScores) {
  const std::string folder = VEK_SOURCE_DIR "/tests/engine/data/datatrees/testdata/";
  ScoreResultDetail sentence;
  ASSERT_EQ(CPaperUtil::ParseResult((folder + "result_read_sentence.xml").c_str(), "", "read_sentence", sentence, "",
                                    u"", nullptr),
            0);
  EXPECT_EQ(sentence.version, "6.5.0");
  EXPECT_DOUBLE_EQ(sentence.totalScore, 87.25);
  EXPECT_DOUBLE_EQ(sentence.accuracyScore, 85.5);
  EXPECT_DOUBLE_EQ(sentence.fluencyScore, 90);
  EXPECT_DOUBLE_EQ(sentence.integrityScore, 100);
  EXPECT_DOUBLE_EQ(sentence.standardScore, 88);
  EXPECT_EQ(sentence.content, "good morning everyone");
  EXPECT_EQ(Words(sentence.wordScores), "good:92.50 morning:80.00 everyone:88.00");
  EXPECT_NEAR(sentence.accentScore, 2.0 / 3 * 5, 1e-9);  // three stressed, one stress error

  ScoreResultDetail chapter;
  ASSERT_EQ(CPaperUtil::ParseResult((folder + "result_read_chapter.xml").c_str(), "", "read_chapter", chapter, "",
                                    u"", nullptr),
            0);
  EXPECT_DOUBLE_EQ(chapter.totalScore, 81.75);
  EXPECT_EQ(Words(chapter.wordScores), "the:70.00 cat:75.00 sat:80.00 it:71.00 was:76.00 happy:81.00");
  EXPECT_EQ(chapter.accentScore, 0);  // chapters have no stress score

  ScoreResultDetail word;
  ASSERT_EQ(CPaperUtil::ParseResult((folder + "result_read_word.xml").c_str(), "", "read_word", word, "banana",
                                    u"ba-na-na", nullptr),
            0);
  EXPECT_DOUBLE_EQ(word.accuracyScore, 72.5);
  EXPECT_DOUBLE_EQ(word.totalScore, 70);
  EXPECT_EQ(Utf8(word.stressErrorText), "重音错误：banana[英][ba<span class = \"error\">na</span>na]");
  EXPECT_EQ(Utf8(word.syllableErrorText), "");

  ScoreResultDetail missing;
  EXPECT_EQ(CPaperUtil::ParseResult((folder + "no_such_result.xml").c_str(), "<?xml long text", "read_word", missing,
                                    "", u"", nullptr),
            -1);  // the path wins; an unreadable file is an empty text
}

}  // namespace
