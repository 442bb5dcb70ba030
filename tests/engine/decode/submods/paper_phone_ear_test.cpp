// The phone ear on hand-built recognition papers: a head that hears exactly the phones the rows
// say, so each case states what was said; the engine's units as the ear's phones (the two-phone
// units, "ar" with and without its r), the marks and the phone heard, what is left unjudged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/decode/submods/paper_phone_ear.h"
#include "tests/engine/control/module/submodule/testutil/item_world.h"
#include "tests/engine/nn/phone/testutil/head_file.h"

namespace {

// A paper word: its content and its syllables' phones (engine units); an extra phone of a
// replacement reading is written "+unit" (code 32).
struct paper_word {
  const char* content;
  std::vector<std::vector<std::string>> syllables;
};

struct phone_view {
  std::string unit, heard;
  int mark = -1;  // -1: not judged
  float gop = 0;
};

struct word_view {
  int mark = -1;
  std::vector<phone_view> phones;
};

class ear_world : public submod_test::tree_world {
 public:
  ear_world() {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("paper_ear_" + std::to_string(getpid()) + ".safetensors")).string();
    std::ofstream(path, std::ios::binary) << phone_test::sure_head_bytes("6");
    std::string error;
    ear = phone::ear::load(path, &error);
    std::filesystem::remove(path);
    EXPECT_TRUE(ear) << error;
    rec = hang_tree("rec_paper");
    sentence = rec->create_child(rec->get_root(), -1, "sentence", 1, 1, 1);
  }

  DOMElement* word(const paper_word& w) {
    DOMElement* node = rec->create_child(sentence, -1, "word", 1, 1, 1);
    put_heap_string(&heap, w.content, node, "content", 0x101);
    put_heap_value(&heap, "dp_message", node, std::int32_t{0}, 0x101);
    for (const auto& s : w.syllables) {
      DOMElement* y = rec->create_child(node, -1, "syll", 1, 1, 1);
      for (const std::string& unit : s) {
        DOMElement* p = rec->create_child(y, -1, "phone", 1, 1, 1);
        const bool extra = unit[0] == '+';
        put_heap_string(&heap, extra ? unit.c_str() + 1 : unit.c_str(), p, "content", 0x101);
        put_heap_value(&heap, "dp_message", p, std::int32_t{extra ? 32 : 0}, 0x101);
      }
    }
    words.push_back(node);
    return node;
  }

  // The ear on rows saying `said` (with accent: each word judged three ways too); false when it
  // refused.
  bool judge(const std::vector<std::string>& said, decinvoke::paper_ear_summary* summary, int layer = 6,
             const decinvoke::paper_ear_accent* accent = nullptr) {
    w2v::letter_posteriors pass;
    pass.rows = phone_test::rows_saying(said, 3, &pass.frames);
    pass.row_layer = layer;
    pass.row_width = static_cast<int>(phone_test::dictionary_phones().size());
    pass.tokens = 1;
    pass.logprob.assign(static_cast<std::size_t>(pass.frames), 0.0f);
    return decinvoke::write_paper_phone_ear(rec, &heap, words, *ear, pass, 6.0, summary, &error, accent);
  }

  word_view view(DOMElement* w) {
    word_view v;
    get_heap_value("ear_mark", w, &v.mark);
    const int n = rec->count_descendants(w, "phone", paper_info_mgr_i::kind_node);
    for (int i = 0; i < n; ++i) {
      DOMElement* p = rec->get_descendant(w, i, "phone", paper_info_mgr_i::kind_node);
      phone_view pv;
      read_node_text("content", &pv.unit, p);
      read_node_text("ear_heard", &pv.heard, p);
      get_heap_value("ear_mark", p, &pv.mark);
      get_private_attr_float("ear_gop", p, nullptr, &pv.gop);
      v.phones.push_back(pv);
    }
    return v;
  }

  std::unique_ptr<phone::ear> ear;
  paper_info_mgr* rec = nullptr;
  DOMElement* sentence = nullptr;
  std::vector<DOMElement*> words;
  std::string error;
};

TEST(PaperPhoneEar, TheEngineUnitsAsTheEarsPhones) {
  struct row {
    const char* unit;
    bool rhotic;
    std::vector<std::string> phones;
  } rows[] = {
      {"th", false, {"TH"}},         {"ng", false, {"NG"}},       {"dr", false, {"D", "R"}}, {"tr", false, {"T", "R"}},
      {"el", false, {"AH", "L"}},    {"ir", false, {"IH", "R"}},  {"ur", false, {"UH", "R"}}, {"oo", false, {"AA"}},
      {"ax", false, {"AH"}},         {"ar", false, {"AA"}},       {"ar", true, {"AA", "R"}}, {"er", true, {"ER"}},
      {"dz", false, {"D", "Z"}},     {"ts", false, {"T", "S"}},
      {"XX", false, {}},             {"sil", false, {}},          {"", false, {}},
  };
  for (const row& r : rows) EXPECT_EQ(decinvoke::ear_phones_of(r.unit, r.rhotic), r.phones) << r.unit;
  // Every unit of the engine's English phone set has the ear's phones: a word of a unit without
  // them is not judged.
  for (const char* unit : {"aa", "ae", "ah", "ao", "ar", "aw", "ax", "ay", "b",  "ch", "d",  "dh", "dr", "dz", "eh", "el",
                           "er", "ey", "f",  "g",  "hh", "ih", "ir", "iy", "jh", "k",  "l",  "m",  "n",  "ng", "oo", "ow",
                           "oy", "p",  "r",  "s",  "sh", "t",  "th", "tr", "ts", "uh", "ur", "uw", "v",  "w",  "y",  "z",
                           "zh"})
    EXPECT_FALSE(decinvoke::ear_phones_of(unit, false).empty()) << unit;
}

// What was said against the paper's phones: a phone said as another marked with what it sounded
// like (a two-phone unit by its weaker phone), the paper's "ar" right with or without its r, an
// extra phone of a replacement reading left out, a word with a unit the ear does not know left
// unjudged while the others are judged.
TEST(PaperPhoneEar, MarksThePhonesSaidAsOthersAndNamesThem) {
  struct row {
    const char* what;
    std::vector<paper_word> paper;
    std::vector<std::string> said;
    std::vector<std::vector<int>> marks;  // a word, a phone: -1 not judged
    std::vector<std::vector<std::string>> heard;  // of the marked phones ("" elsewhere)
  } rows[] = {
      {"right", {{"thin", {{"th", "ih", "n"}}}}, {"TH", "IH", "N"}, {{0, 0, 0}}, {{"", "", ""}}},
      {"a vowel said as another", {{"thin", {{"th", "ih", "n"}}}}, {"TH", "AE", "N"}, {{0, 1, 0}}, {{"", "ae", ""}}},
      // IY for IH is how native readings say many a paper's IH (phone::native_variant).
      {"a native variant", {{"thin", {{"th", "ih", "n"}}}}, {"TH", "IY", "N"}, {{0, 0, 0}}, {{"", "", ""}}},
      // The dictionary writes the unaspirated K after S as G.
      {"a native variant after s", {{"sky", {{"s", "g", "ay"}}}}, {"S", "K", "AY"}, {{0, 0, 0}}, {{"", "", ""}}},
      {"th said as s, two words",
       {{"think", {{"th", "ih", "ng", "k"}}}, {"so", {{"s", "ow"}}}},
       {"S", "IH", "NG", "K", "S", "OW"},
       {{1, 0, 0, 0}, {0, 0}},
       {{"s", "", "", ""}, {"", ""}}},
      {"a two-phone unit by its weaker phone", {{"dream", {{"dr", "iy", "m"}}}}, {"D", "W", "IY", "M"}, {{1, 0, 0}},
       {{"w", "", ""}}},
      {"ar without its r", {{"car", {{"k", "ar"}}}}, {"K", "AA"}, {{0, 0}}, {{"", ""}}},
      {"ar with its r", {{"car", {{"k", "ar"}}}}, {"K", "AA", "R"}, {{0, 0}}, {{"", ""}}},
      {"an extra phone left out", {{"cat", {{"k", "ae", "+ax", "t"}}}}, {"K", "AE", "T"}, {{0, 0, -1, 0}},
       {{"", "", "", ""}}},
      {"a unit the ear does not know",
       {{"hm", {{"XX"}}}, {"at", {{"ae", "t"}}}},
       {"AE", "T"},
       {{-1}, {0, 0}},
       {{""}, {"", ""}}},
      // Said, the unknown word's speech stays its own: its neighbours are not heard as it.
      {"a unit the ear does not know, said between two words",
       {{"at", {{"ae", "t"}}}, {"hm", {{"XX"}}}, {"so", {{"s", "ow"}}}},
       {"AE", "T", "M", "S", "OW"},
       {{0, 0}, {-1}, {0, 0}},
       {{"", ""}, {""}, {"", ""}}},
      {"the dictionary's dz and ts", {{"cards", {{"k", "ar", "dz"}}}, {"cats", {{"k", "ae", "ts"}}}},
       {"K", "AA", "D", "Z", "K", "AE", "T", "S"}, {{0, 0, 0}, {0, 0, 0}}, {{"", "", ""}, {"", "", ""}}},
      {"a learner's EH for AE", {{"bad", {{"b", "ae", "d"}}}}, {"B", "EH", "D"}, {{0, 1, 0}}, {{"", "eh", ""}}},
      // The American AE raised before a nasal (phone::native_variant).
      {"a native variant before a nasal", {{"man", {{"m", "ae", "n"}}}}, {"M", "EH", "N"}, {{0, 0, 0}},
       {{"", "", ""}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ear_world w;
    for (const paper_word& pw : r.paper) w.word(pw);
    decinvoke::paper_ear_summary summary;
    ASSERT_TRUE(w.judge(r.said, &summary)) << w.error;
    EXPECT_TRUE(summary.judged);
    int marked_words = 0;
    for (std::size_t i = 0; i < r.paper.size(); ++i) {
      const word_view v = w.view(w.words[i]);
      ASSERT_EQ(v.phones.size(), r.marks[i].size());
      bool any = false, judged = false;
      for (std::size_t k = 0; k < v.phones.size(); ++k) {
        SCOPED_TRACE(v.phones[k].unit);
        EXPECT_EQ(v.phones[k].mark, r.marks[i][k]);
        if (r.marks[i][k] == 1) {
          EXPECT_EQ(v.phones[k].heard, r.heard[i][k]);
          EXPECT_LE(v.phones[k].gop, -6.0f);
        } else if (r.marks[i][k] == 0 && std::string(r.what).rfind("a native variant", 0) != 0) {
          EXPECT_GT(v.phones[k].gop, 0.0f);  // sure of the paper's phone
        }
        any = any || r.marks[i][k] == 1;
        judged = judged || r.marks[i][k] >= 0;
      }
      EXPECT_EQ(v.mark, judged ? (any ? 1 : 0) : -1);
      marked_words += any ? 1 : 0;
    }
    EXPECT_EQ(summary.marked_words, marked_words);
  }
}

// The marks come from the whole paper, but the words' goodness that the accented-word decision
// reads ("ear_gop_min", "ear_gop_mean") stays the judgement with the words of "dz" or "ts" left
// out (the one its bound was chosen on): the word of "dz" is marked as judged but carries no
// goodness, and its neighbour's goodness is what it was with the neighbour taking its frames.
TEST(PaperPhoneEar, TheWordsGoodnessStaysTheJudgementWithoutTheTwoConsonantUnits) {
  ear_world w;
  DOMElement* at = w.word({"at", {{"ae", "t"}}});
  DOMElement* cards = w.word({"cards", {{"k", "ar", "dz"}}});
  decinvoke::paper_ear_summary summary;
  ASSERT_TRUE(w.judge({"AE", "T", "K", "AA", "D", "Z"}, &summary)) << w.error;
  EXPECT_EQ(w.view(at).mark, 0);
  EXPECT_EQ(w.view(cards).mark, 0);
  float gop = 0, alone_gop = 1, plain_gop = 0;
  EXPECT_NE(get_private_attr_float("ear_gop_min", cards, nullptr, &gop), 0);
  ASSERT_EQ(get_private_attr_float("ear_gop_min", at, nullptr, &gop), 0);
  // "at" alone on the frames of "at cards".
  ear_world alone;
  DOMElement* at1 = alone.word({"at", {{"ae", "t"}}});
  ASSERT_TRUE(alone.judge({"AE", "T", "K", "AA", "D", "Z"}, &summary)) << alone.error;
  ASSERT_EQ(get_private_attr_float("ear_gop_min", at1, nullptr, &alone_gop), 0);
  EXPECT_NEAR(gop, alone_gop, 1e-4);
  // Without a unit of two consonants the goodness is the marks' own judgement's, surer of "at".
  ear_world plain;
  DOMElement* at2 = plain.word({"at", {{"ae", "t"}}});
  DOMElement* car = plain.word({"car", {{"k", "ar"}}});
  ASSERT_TRUE(plain.judge({"AE", "T", "K", "AA"}, &summary)) << plain.error;
  ASSERT_EQ(get_private_attr_float("ear_gop_min", at2, nullptr, &plain_gop), 0);
  EXPECT_GT(plain_gop, alone_gop + 1.0f);
  EXPECT_EQ(get_private_attr_float("ear_gop_min", car, nullptr, &gop), 0);
  // Two blank frames hold "at" alone but not the whole paper: the goodness as before, no marks.
  ear_world short_answer;
  DOMElement* at3 = short_answer.word({"at", {{"ae", "t"}}});
  DOMElement* cards3 = short_answer.word({"cards", {{"k", "ar", "dz"}}});
  ASSERT_TRUE(short_answer.judge({}, &summary)) << short_answer.error;
  EXPECT_FALSE(summary.judged);
  EXPECT_EQ(get_private_attr_float("ear_gop_min", at3, nullptr, &gop), 0);
  EXPECT_EQ(short_answer.view(at3).mark, -1);
  EXPECT_EQ(short_answer.view(cards3).mark, -1);
  EXPECT_NE(get_private_attr_float("ear_gop_min", cards3, nullptr, &gop), 0);
}

// A pass without the head's layer is refused (nothing written); an answer too short for the
// paper's phones is left unjudged.
TEST(PaperPhoneEar, RefusesAnotherLayerAndLeavesTooShortAnswersUnjudged) {
  {
    ear_world w;
    DOMElement* word = w.word({"thin", {{"th", "ih", "n"}}});
    decinvoke::paper_ear_summary summary;
    EXPECT_FALSE(w.judge({"TH", "IH", "N"}, &summary, 8));
    EXPECT_FALSE(w.error.empty());
    EXPECT_EQ(w.view(word).mark, -1);
  }
  {
    ear_world w;
    DOMElement* word = w.word({"thinking", {{"th", "ih", "ng"}, {"k", "ih", "ng"}}});
    decinvoke::paper_ear_summary summary;
    ASSERT_TRUE(w.judge({}, &summary)) << w.error;  // two blank frames: too short for six phones
    EXPECT_FALSE(summary.judged);
    EXPECT_EQ(w.view(word).mark, -1);
  }
}

// Each word judged three ways in its sentence with a learner's changes (TH said S, a vowel after
// a final consonant, AO said AA): the call and the variant written on the word, and an accent's
// changed phone marked with the phone said in its place (the phone the vowel follows for a vowel
// put in; none for a native variant of the paper's phone); a
// change no rule makes is another word, its mark the ear's own; a word said as written is judged
// as read next to one said in an accent.
TEST(PaperPhoneEar, JudgesEachWordAsReadInAnAccentOrAnother) {
  decinvoke::paper_ear_accent accent;
  for (const auto& [key, w] : std::vector<std::pair<const char*, double>>{{"TH>S", 0.69}, {"$>AH", 4.0}, {"AO>AA", 0.79}}) {
    phone::transfer_rule r;
    ASSERT_TRUE(phone::parse_transfer_rule(key, w, &r));
    accent.rules.push_back(r);
  }
  struct row {
    const char* what;
    std::vector<paper_word> paper;
    std::vector<std::string> said;
    std::vector<std::string> calls;            // a word
    std::vector<std::string> variants;         // a word: "ear_accent" of an accent ("*" any)
    std::vector<std::vector<int>> marks;       // a word, a phone
    std::vector<std::vector<std::string>> heard;  // of the marked phones ("" elsewhere)
  } rows[] = {
      {"th said as s, then a word as written",
       {{"think", {{"th", "ih", "ng", "k"}}}, {"so", {{"s", "ow"}}}},
       {"S", "IH", "NG", "K", "S", "OW"},
       {"accent", "as_read"},
       {"s ih ng k", "*"},
       {{1, 0, 0, 0}, {0, 0}},
       {{"s", "", "", ""}, {"", ""}}},
      {"a vowel after the final consonant",
       {{"bed", {{"b", "eh", "d"}}}},
       {"B", "EH", "D", "AH"},
       {"accent"},
       {"b eh d ah"},
       {{0, 0, 1}},
       {{"", "", "ah"}}},
      {"a change no rule makes",
       {{"think", {{"th", "ih", "ng", "k"}}}},
       {"B", "IH", "NG", "K"},
       {"other"},
       {"*"},
       {{1, 0, 0, 0}},
       {{"b", "", "", ""}}},
      // AA for AO is how American voices say "caught": the accent's call, but no mark.
      {"a native variant", {{"caught", {{"k", "ao", "t"}}}}, {"K", "AA", "T"}, {"accent"}, {"k aa t"}, {{0, 0, 0}},
       {{"", "", ""}}},
      {"as written", {{"think", {{"th", "ih", "ng", "k"}}}}, {"TH", "IH", "NG", "K"}, {"as_read"}, {"*"},
       {{0, 0, 0, 0}}, {{"", "", "", ""}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ear_world w;
    for (const paper_word& pw : r.paper) w.word(pw);
    decinvoke::paper_ear_summary summary;
    ASSERT_TRUE(w.judge(r.said, &summary, 6, &accent)) << w.error;
    int accents = 0;
    for (std::size_t i = 0; i < r.paper.size(); ++i) {
      SCOPED_TRACE(r.paper[i].content);
      std::string call, variant;
      read_node_text("ear_call", &call, w.words[i]);
      read_node_text("ear_accent", &variant, w.words[i]);
      EXPECT_EQ(call, r.calls[i]);
      if (r.variants[i] != "*") EXPECT_EQ(variant, r.variants[i]);
      const word_view v = w.view(w.words[i]);
      ASSERT_EQ(v.phones.size(), r.marks[i].size());
      bool any = false;
      for (std::size_t k = 0; k < v.phones.size(); ++k) {
        SCOPED_TRACE(v.phones[k].unit);
        EXPECT_EQ(v.phones[k].mark, r.marks[i][k]);
        if (r.marks[i][k] == 1) EXPECT_EQ(v.phones[k].heard, r.heard[i][k]);
        any = any || r.marks[i][k] == 1;
      }
      EXPECT_EQ(v.mark, any ? 1 : 0);
      accents += call == "accent" && any;
    }
    EXPECT_EQ(summary.accents, accents);
  }
  // Without the learner's changes nothing of the three-way judgement is written.
  ear_world w;
  w.word({"think", {{"th", "ih", "ng", "k"}}});
  decinvoke::paper_ear_summary summary;
  ASSERT_TRUE(w.judge({"S", "IH", "NG", "K"}, &summary)) << w.error;
  std::string call;
  EXPECT_NE(read_node_text("ear_call", &call, w.words[0]), 0);
  EXPECT_EQ(w.view(w.words[0]).phones[0].heard, "s");
}

}  // namespace
