// The English recognition-paper maker: reading the paper, writing aligned sentences (units shown
// as words, syllables and accents, inserted phones, missing words), the incremental build with its
// sentence repair, the whole-paper builds and the one-best build.
#include "engine/decode/rectree/tree_en_common.h"

#include <gtest/gtest.h>

#include <xercesc/dom/DOM.hpp>

#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/node_records.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/decode/rectree/cn_cell_arr.h"

namespace {

using decinvoke::decoded_unit;
using datatrees::mark_is_set;
constexpr int k_any = 0;

// A paper "read_chapter" > node(content) > sentence > word. Each word's transcription is its
// letters separated by blanks unless given.
struct paper_world {
  heap_mgr heap;
  paper_info_mgr paper;
  paper_info_mgr rec;
  decinvoke::rec_tree_context ctx;
  decinvoke::tree_en_common maker;
  std::vector<decoded_unit> units;
  int frame = 0;

  struct word_def {
    std::string text;
    std::vector<std::string> symbols;
  };

  explicit paper_world(const std::vector<std::vector<word_def>>& sentences, const char* root_name = "read_chapter",
                       int level = 1) {
    DOMElement* root = nullptr;
    paper.create_root(root_name, &root, &heap);
    const char* node_name = std::string(root_name) == "read_word" ? "word" : "content";
    DOMElement* node = paper.create_child(root, -1, "node", 1, 1, 1);
    put_heap_string(&heap, node_name, node, "node_name", 0x101);
    std::string all;
    int global = 0;
    for (const auto& s : sentences) {
      DOMElement* sn = paper.create_child(node, -1, "sentence", 1, 1, 1);
      std::string text;
      int index = 0;
      for (const word_def& w : s) {
        DOMElement* wn = paper.create_child(sn, -1, "word", 1, 1, 1);
        put_heap_string(&heap, w.text.c_str(), wn, "content", 0x101);
        put_heap_value(&heap, "index", wn, std::int32_t{index++}, 0x101);
        put_heap_value(&heap, "global_index", wn, std::int32_t{global++}, 0x101);
        put_heap_value(&heap, "property", wn, std::int32_t{1}, 0x101);
        seri::str_arr sym;
        sym.items = w.symbols;
        if (sym.items.empty()) {
          std::string t;
          for (char ch : w.text) t += (t.empty() ? "" : " ") + std::string(1, ch);
          sym.items.push_back(t);
        }
        put_heap_value(&heap, "fuzzy_phone_count", wn, static_cast<std::uint32_t>(w.text.size()), 0x101);
        put_private_value(&heap, wn, "symbol", sym, 0x11);
        text += (text.empty() ? "" : " ") + w.text;
      }
      put_heap_string(&heap, text.c_str(), sn, "content", 0x101);
      all += text + ".\r\n";
    }
    put_heap_string(&heap, all.c_str(), node, "content", 0x101);
    ctx.paper = &paper;
    ctx.rec_paper = &rec;
    ctx.heap = &heap;
    ctx.serialize_level = level;
    maker.set_context(&ctx);
    maker.set_rec_units(&units);
  }

  // One unit of len frames.
  decoded_unit& add(const char* label, int len = 3) {
    decoded_unit u;
    u.set_label(label);
    u.start = frame;
    u.end = frame + len;
    u.gwpp = 0.9f;
    u.total_likelihood = -6.0f;
    frame += len;
    units.push_back(u);
    return units.back();
  }
  // The units of a word read as its letters (or the given phones), claiming sentence s, word w.
  void read(int s, int w, int global, const std::string& phones_text = "") {
    std::vector<std::string> phones;
    if (phones_text.empty()) {
      for (char ch : text_of(global)) phones.emplace_back(1, ch);
    } else {
      std::string cur;
      for (char ch : phones_text + " ") {
        if (ch == ' ') {
          if (!cur.empty()) phones.push_back(cur);
          cur.clear();
        } else {
          cur += ch;
        }
      }
    }
    for (std::size_t i = 0; i < phones.size(); ++i) {
      decoded_unit& u = add(phones[i].c_str());
      u.set_item("sentence", s);
      u.set_item("word", w, global);
      u.set_item("phone", static_cast<int>(i), 0, static_cast<int>(phones.size() - i - 1));
    }
  }
  std::string text_of(int global) {
    std::string t;
    get_private_attr_text("content", paper.get_descendant(paper.get_root(), global, "word", 1), &t);
    return t;
  }
  void sil(int len = 3) { add("sil", len); }

  // Summary of the recognition paper: per sentence "[index b-e: word/dp@b-e ...]".
  std::string summary() {
    std::string out;
    DOMElement* root = rec.get_root();
    if (!root) return "(no root)";
    for (DOMElement* s = rec.first_at_level(root, "sentence", k_any); s; s = rec.next_of_kind(s, k_any, root)) {
      out += "[" + std::to_string(i32(s, "index", -1)) + " " + std::to_string(i32(s, "beg_pos")) + "-" +
             std::to_string(i32(s, "end_pos")) + ":";
      for (DOMElement* w = rec.first_at_level(s, "word", k_any); w; w = rec.next_of_kind(w, k_any, s)) {
        std::string c;
        get_private_attr_text("content", w, &c);
        out += " " + c;
        const int dp = i32(w, "dp_message", -1);
        if (dp >= 0) out += "/" + std::to_string(dp);
        out += "@" + std::to_string(i32(w, "beg_pos")) + "-" + std::to_string(i32(w, "end_pos"));
      }
      out += "]";
    }
    return out;
  }
  static int i32(DOMElement* n, const char* name, int fallback = 0) {
    std::int32_t v = fallback;
    get_private_value(name, n, &v);
    return v;
  }
  DOMElement* word_node(const char* content) {
    return rec.find_by_content(rec.get_root(), "word", "content", content, k_any);
  }
};

using W = std::vector<paper_world::word_def>;

TEST(TreeEnCommon, ReadsThePaper) {
  paper_world p({W{{"good"}, {"day"}}, W{{"hi"}}});
  EXPECT_EQ(p.maker.sentence_count(), 2);
  EXPECT_EQ(p.maker.word_count(), 3);
  EXPECT_EQ(p.maker.paper_text(), "good day.  hi.");
  paper_world w({W{{"cat"}}}, "read_word");
  EXPECT_EQ(w.maker.word_count(), 1);
}

TEST(TreeEnCommon, IncrementalBuildOfAWholeReading) {
  paper_world p({W{{"ab"}, {"cd"}}, W{{"ef"}}});
  p.sil();
  p.read(0, 0, 0);
  p.read(0, 1, 1);
  p.add("fil", 2);
  p.read(1, 0, 2);
  p.sil();
  ASSERT_EQ(p.maker.create_rec_by_sent(false), 0);
  EXPECT_EQ(p.summary(), "[0 0-15: silv@0-3 ab/0@3-9 cd/0@9-15]");
  // The same units again: the open sentence stays open.
  ASSERT_EQ(p.maker.create_rec_by_sent(false), 0);
  EXPECT_EQ(p.summary(), "[0 0-15: silv@0-3 ab/0@3-9 cd/0@9-15]");
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  EXPECT_EQ(p.summary(), "[0 0-15: silv@0-3 ab/0@3-9 cd/0@9-15][1 15-26: filv@15-17 ef/0@17-23 silv@23-26]");
  DOMElement* silv = p.word_node("silv");
  ASSERT_NE(silv, nullptr);
  EXPECT_TRUE(mark_is_set(silv, u"serialize"));
  EXPECT_FALSE(mark_is_set(silv, u"output"));
  DOMElement* ab = p.word_node("ab");
  EXPECT_EQ(paper_world::i32(ab, "phone_count"), 2);
  EXPECT_EQ(paper_world::i32(ab, "global_index", -1), 0);
  DOMElement* first_phone = p.rec.first_at_level(ab, "phone", 1);
  bool mark = false;
  EXPECT_EQ(get_private_value("is_first_sent_phone", first_phone, &mark), 0);
  EXPECT_TRUE(mark);
  DOMElement* d_phone = p.rec.last_at_level(p.word_node("cd"), "phone", 1);
  EXPECT_EQ(get_private_value("is_end_sent_phone", d_phone, &mark), 0);
  // phone likelihood = total / frames
  float like = 0;
  EXPECT_EQ(get_private_value("likelihood", d_phone, &like), 0);
  EXPECT_FLOAT_EQ(like, -2.0f);
  std::string root_name(64, 0);
  p.rec.get_node_name(p.rec.get_root(), root_name.data(), 64);
  EXPECT_STREQ(root_name.c_str(), "read_chapter");
}

// The search writes the phones left in the word into the phone item's third value; its second
// value (an id) says nothing about where the word ends.
TEST(TreeEnCommon, WordEndsWhereNoPhonesAreLeft) {
  paper_world p({W{{"abc"}, {"de"}}});
  p.read(0, 0, 0);
  p.read(0, 1, 1);
  for (decoded_unit& u : p.units) u.find_item("phone")->v[1] = 5;
  ASSERT_EQ(p.maker.create_rec_paper(), 0);
  EXPECT_EQ(p.summary(), "[0 0-15: abc/0@0-9 de/0@9-15]");
  EXPECT_EQ(paper_world::i32(p.word_node("abc"), "phone_count"), 3);
}

TEST(TreeEnCommon, SkippedWordIsMissingAtThePreviousEnd) {
  paper_world p({W{{"ab"}, {"cd"}, {"ef"}}});
  p.read(0, 0, 0);
  p.sil();
  p.read(0, 2, 2);
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  EXPECT_EQ(p.summary(), "[0 0-15: ab/0@0-6 cd/16@6-6 silv@6-9 ef/0@9-15]");
  DOMElement* cd = p.word_node("cd");
  EXPECT_EQ(paper_world::i32(cd, "phone_count"), 2);
  DOMElement* phone = p.rec.first_at_level(cd, "phone", 1);
  std::string c;
  get_private_attr_text("content", phone, &c);
  EXPECT_EQ(c, "c");
  EXPECT_EQ(paper_world::i32(phone, "dp_message"), 16);
}

TEST(TreeEnCommon, MissingFirstWordTakesTheNextWordsStart) {
  paper_world p({W{{"ab"}, {"cd"}}});
  p.sil();
  p.read(0, 1, 1);
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  EXPECT_EQ(p.summary(), "[0 0-9: silv@0-3 ab/16@3-3 cd/0@3-9]");
}

TEST(TreeEnCommon, WrongPlaceIsInsertedPlusMissingNeverReplaced) {
  paper_world p({W{{"ab"}, {"cd"}}});
  p.read(0, 0, 0);
  p.read(0, 0, 1);  // "cd" claimed at the place of "ab"
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  const std::string s = p.summary();
  EXPECT_NE(s.find("ab/0"), std::string::npos) << s;
  EXPECT_NE(s.find("cd/32"), std::string::npos) << s;
  EXPECT_NE(s.find("cd/16"), std::string::npos) << s;
  EXPECT_EQ(s.find("/128"), std::string::npos) << s;
}

TEST(TreeEnCommon, UnreadSentenceIsInsertedAtItsPlace) {
  paper_world p({W{{"ab"}}, W{{"cd"}, {"ef"}}, W{{"gh"}}});
  p.read(0, 0, 0);
  p.read(2, 0, 3);
  ASSERT_EQ(p.maker.create_rec_by_sent(false), 0);
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  EXPECT_EQ(p.summary(), "[0 0-6: ab/0@0-6][1 6-6: cd/16@6-6 ef/16@6-6][2 6-12: gh/0@6-12]");
}

TEST(TreeEnCommon, SentenceReadTwice) {
  // Twice in a row: one group of units, aligned within the sentence; the weaker reading is extra.
  {
    paper_world p({W{{"ab"}}, W{{"cd"}}});
    p.read(0, 0, 0);
    p.read(1, 0, 1);
    p.sil();
    p.read(1, 0, 1);
    p.units[5].gwpp = p.units[6].gwpp = 0.1f;
    ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
    EXPECT_EQ(p.summary(), "[0 0-6: ab/0@0-6][1 6-21: cd/0@6-12 silv@12-15 cd/32@15-21]");
  }
  // An extra reading before the matched one with no sentence before it merges into the next
  // sentence node, whose start becomes the extra reading's.
  {
    paper_world p({W{{"ab"}}, W{{"cd"}}});
    p.read(1, 0, 1);
    p.read(0, 0, 0);
    p.read(1, 0, 1);
    p.units[0].gwpp = p.units[1].gwpp = 0.1f;
    ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
    EXPECT_EQ(p.summary(), "[0 0-12: cd/32@0-6 ab/0@6-12][1 12-18: cd/0@12-18]");
    ASSERT_EQ(p.maker.sentence_alignment().size(), 3u);
    EXPECT_EQ(p.maker.sentence_alignment()[0].kind, 32);
  }
}

TEST(TreeEnCommon, ReReadingAnEarlierSentenceJoinsTheLaterOne) {
  paper_world p({W{{"ab"}}, W{{"cd"}}});
  p.read(0, 0, 0);
  p.read(1, 0, 1);
  p.read(0, 0, 0);
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  EXPECT_EQ(p.summary(), "[0 0-6: ab/0@0-6][1 6-18: cd/0@6-12 ab/32@12-18]");
}

TEST(TreeEnCommon, TwoExtraSentencesInOneRepair) {
  paper_world p({W{{"ab"}}, W{{"cd"}}});
  p.read(0, 0, 0);
  p.read(0, 0, 0);
  p.read(1, 0, 1);
  p.read(1, 0, 1);
  p.units[2].gwpp = p.units[3].gwpp = 0.1f;
  p.units[6].gwpp = p.units[7].gwpp = 0.1f;
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  EXPECT_EQ(p.summary(), "[0 0-12: ab/0@0-6 ab/32@6-12][1 12-24: cd/0@12-18 cd/32@18-24]");
}

TEST(TreeEnCommon, RepeatedPaperWordsAlignWhicheverPlaceIsClaimed) {
  // "very very" read twice (places swapped) and thrice.
  {
    paper_world p({W{{"ve"}, {"ve"}, {"go"}}});
    p.read(0, 1, 1);
    p.read(0, 0, 0);
    p.read(0, 2, 2);
    ASSERT_EQ(p.maker.create_rec_paper(), 0);
    EXPECT_EQ(p.summary(), "[0 0-18: ve/0@0-6 ve/0@6-12 go/0@12-18]");
  }
  {
    paper_world p({W{{"ve"}, {"ve"}, {"go"}}});
    p.read(0, 0, 0);
    p.read(0, 1, 1);
    p.read(0, 1, 1);
    p.read(0, 2, 2);
    ASSERT_EQ(p.maker.create_rec_paper(), 0);
    EXPECT_EQ(p.summary(), "[0 0-24: ve/0@0-6 ve/0@6-12 ve/32@12-18 go/0@18-24]");
  }
}

TEST(TreeEnCommon, PerSentenceBuildAlignsEachSentence) {
  paper_world p({W{{"ab"}, {"cd"}}, W{{"ef"}}});
  p.read(0, 0, 0);
  p.sil();
  p.read(1, 0, 2);
  ASSERT_EQ(p.maker.create_rec_paper_dp_by_sent(), 0);
  EXPECT_EQ(p.summary(), "[0 0-6: ab/0@0-6 cd/16@6-6][1 6-15: silv@6-9 ef/0@9-15]");
}

TEST(TreeEnCommon, SyllablesAccentsAndInsertedPhones) {
  paper_world p({W{{"hello", {"x y", "h ax - 'l ow"}}, {"me", {",m iy"}}}});
  p.read(0, 0, 0, "h ax q l ow");
  p.units[2].phone_dp_message = 32;  // an inserted phone inside the word
  p.read(0, 1, 1, "m iy");
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  DOMElement* hello = p.word_node("hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(paper_world::i32(hello, "phone_count"), 4);
  std::vector<std::string> sylls, phones;
  std::vector<int> accents;
  for (DOMElement* s = p.rec.first_at_level(hello, "syll", 1); s; s = p.rec.next_of_kind(s, 1, hello)) {
    std::string c;
    get_private_attr_text("content", s, &c);
    sylls.push_back(c);
    accents.push_back(paper_world::i32(s, "syll_accent", -1));
    for (DOMElement* ph = p.rec.first_at_level(s, "phone", 1); ph; ph = p.rec.next_of_kind(ph, 1, s)) {
      get_private_attr_text("content", ph, &c);
      phones.push_back(c);
    }
  }
  EXPECT_EQ(sylls, (std::vector<std::string>{"h ax", "l ow"}));
  EXPECT_EQ(accents, (std::vector<int>{0, 1}));
  EXPECT_EQ(phones, (std::vector<std::string>{"h", "ax", "q", "l", "ow"}));
  DOMElement* me_syll = p.rec.first_at_level(p.word_node("me"), "syll", 1);
  EXPECT_EQ(paper_world::i32(me_syll, "syll_accent", -1), 2);
}

TEST(TreeEnCommon, ZeroFramePhoneLikelihoodIsTheTotal) {
  paper_world p({W{{"ab"}}});
  p.read(0, 0, 0);
  p.units[1].end = p.units[1].start;
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  DOMElement* last = p.rec.last_at_level(p.word_node("ab"), "phone", 1);
  float like = 0;
  ASSERT_EQ(get_private_value("likelihood", last, &like), 0);
  EXPECT_FLOAT_EQ(like, -6.0f);
  std::uint32_t len = 1;
  ASSERT_EQ(get_private_value("time_len", last, &len), 0);
  EXPECT_EQ(len, 0u);
}

TEST(TreeEnCommon, ReadWordPaperGetsNoSentencePhoneMarks) {
  paper_world p({W{{"ab"}}}, "read_word");
  p.read(0, 0, 0);
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  DOMElement* phone = p.rec.first_at_level(p.word_node("ab"), "phone", 1);
  bool mark = false;
  EXPECT_NE(get_private_value("is_first_sent_phone", phone, &mark), 0);
}

TEST(TreeEnCommon, SerialisationLevels) {
  for (int level : {2, 3}) {
    paper_world p({W{{"ab"}}}, "read_chapter", level);
    p.read(0, 0, 0);
    ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
    DOMElement* w = p.word_node("ab");
    DOMElement* s = p.rec.first_at_level(w, "syll", 1);
    DOMElement* ph = p.rec.first_at_level(w, "phone", 1);
    EXPECT_EQ(mark_is_set(w, u"serialize"), level == 2);
    EXPECT_FALSE(mark_is_set(s, u"serialize"));
    EXPECT_FALSE(mark_is_set(ph, u"serialize"));
  }
}

TEST(TreeEnCommon, OtherKindSentencesAndZeroFrameLikelihood) {
  paper_world p({W{{"ab"}}});
  for (int len : {20, 21, 0}) {
    p.units.clear();
    p.frame = 0;
    p.rec.clear_paper();
    DOMElement* root = nullptr;
    p.rec.create_root("rec", &root, &p.heap);
    decoded_unit& u = p.add("noise", len);
    u.total_likelihood = -5.0f;
    decinvoke::rec_sent_item item;
    item.kind = 3;
    decinvoke::rec_word_item w;
    item.words.push_back(w);
    ASSERT_EQ(p.maker.inset_sent(item, false), 0);
    DOMElement* s = p.rec.first_at_level(p.rec.get_root(), "sentence", 3);
    ASSERT_NE(s, nullptr);
    DOMElement* word = p.rec.first_at_level(s, "word", 3);
    ASSERT_NE(word, nullptr);
    int dp = -1;
    const bool has_dp = get_private_value("dp_message", word, &dp) == 0;
    EXPECT_EQ(has_dp, len == 21) << len;
    if (has_dp) EXPECT_EQ(dp, 32);
    float like = 0;
    get_private_value("likelihood", word, &like);
    EXPECT_FLOAT_EQ(like, len ? -5.0f / static_cast<float>(len) : -5.0f);
  }
}

class fixed_dict : public decinvoke::rec_word_dict {
 public:
  std::int32_t word_id(const char* text) override { return static_cast<std::int32_t>(std::string(text).size()); }
};

TEST(TreeEnCommon, OneBestBuildWithConfusionCells) {
  heap_mgr heap;
  eva_data_mgr eval;
  DOMElement* eval_root = nullptr;
  eval.create_root("eval", &eval_root, &heap);
  const char* items[] = {"eval\\item"};
  eval.set_items(items, 1);
  eval.select_item(0);
  paper_info_mgr rec;
  fixed_dict dict;
  decinvoke::rec_tree_params params;
  params.root_name = "trc_paper";
  decinvoke::rec_tree_context ctx;
  ctx.data_mgr = &eval;
  ctx.rec_paper = &rec;
  ctx.heap = &heap;
  ctx.params = &params;
  ctx.dict = &dict;
  decinvoke::tree_en_common maker;
  maker.set_context(&ctx);
  std::vector<decinvoke::onebest_word> best{{"<s>", 0, 5, 1.0f}, {"hello", 5, 30, 0.8f}, {"world", 30, 60, 0.7f},
                                            {"</s>", 60, 70, 1.0f}};
  std::vector<decinvoke::cn_slot> slots{{{"", 0, 0, 1.0f}},
                                        {{"hello", 1, 2, 0.6f}, {"yellow", 3, 4, 0.4f}},
                                        {{"world", 5, 6, 0.7f}}};
  maker.set_onebest(&best, &slots);
  ASSERT_EQ(maker.create_rec_paper_by_onebest(), 0);
  DOMElement* root = rec.get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(paper_world::i32(root, "beg_pos"), 0);
  EXPECT_EQ(paper_world::i32(root, "end_pos"), 70);
  DOMElement* s = rec.first_at_level(root, "sentence", 1);
  std::string text;
  get_private_attr_text("content", s, &text);
  EXPECT_EQ(text, "hello world ");
  DOMElement* start = rec.first_at_level(s, "word", 1);
  EXPECT_FALSE(mark_is_set(start, u"output"));
  DOMElement* hello = rec.next_of_kind(start, 1, s);
  EXPECT_TRUE(mark_is_set(hello, u"output"));
  EXPECT_EQ(paper_world::i32(hello, "word_id"), 5);
  seri::seri_cn_cell_arr* cells = nullptr;
  ASSERT_EQ(get_private_attr_data("cn_net_cell", hello, &cells), 0);
  ASSERT_EQ(cells->cells.size(), 2u);
  EXPECT_STREQ(cells->cells[1].text, "yellow");
  EXPECT_EQ(cells->cells[1].word_id, 6);
  EXPECT_EQ(cells->cells[1].value2, 4);
  EXPECT_EQ(get_private_attr_data("cn_net_cell", start, &cells), scom::ec::data_not_found.code);
  // A second call adds a second sentence.
  ASSERT_EQ(maker.create_rec_paper_by_onebest(), 0);
  EXPECT_EQ(rec.count_descendants(root, "sentence", 1), 2);
  DOMElement* second = rec.last_at_level(root, "sentence", 1);
  EXPECT_EQ(paper_world::i32(second, "index"), 1);
  // Without a current item: FAIL.
  eval.select_item(-1);
  if (!eval.current_item()) EXPECT_EQ(maker.create_rec_paper_by_onebest(), static_cast<int>(0x80000000u));
}

}  // namespace

namespace {

// The recognition paper in its binary form (as the result travels to feature extraction): words,
// codes and the confusion cells survive; the cells come back as the block their array reads.
TEST(TreeEnCommon, RecognitionPaperSurvivesTheBinaryRoundTrip) {
  paper_world p({W{{"ab"}, {"cd"}}});
  p.read(0, 0, 0);
  ASSERT_EQ(p.maker.create_rec_by_sent(true), 0);
  DOMElement* ab = p.word_node("ab");
  seri::seri_cn_cell_arr cells;
  seri::cn_cell c;
  c.set_text("ab");
  c.word_id = 7;
  c.score = 0.75f;
  cells.cells.push_back(c);
  ASSERT_EQ(put_private_value(&p.heap, ab, "cn_net_cell", cells, 0x011), 0);

  std::int32_t size = 0;
  ASSERT_EQ(p.rec.get_serialize_size(&size), 0);
  std::vector<char> block(static_cast<std::size_t>(size));
  ASSERT_EQ(p.rec.serialize(block.data(), &size), 0);
  paper_info_mgr loaded;
  ASSERT_EQ(loaded.unserialize(block.data(), size), 0);
  DOMElement* root = loaded.get_root();
  ASSERT_NE(root, nullptr);
  DOMElement* w = loaded.find_by_content(root, "word", "content", "ab", 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(paper_world::i32(w, "dp_message", -1), 0);
  DOMElement* missing = loaded.find_by_content(root, "word", "content", "cd", 0);
  ASSERT_NE(missing, nullptr);
  EXPECT_EQ(paper_world::i32(missing, "dp_message", -1), 16);
  data_mgr_impl::private_attr* rec = find_private_attr("cn_net_cell", w);
  ASSERT_NE(rec, nullptr);
  ASSERT_TRUE(loaded.is_dormant(rec->data));
  seri::seri_cn_cell_arr back;
  ASSERT_EQ(back.unserialize(static_cast<const char*>(rec->data), rec->size), 0);
  ASSERT_EQ(back.cells.size(), 1u);
  EXPECT_STREQ(back.cells[0].text, "ab");
  EXPECT_EQ(back.cells[0].word_id, 7);
  EXPECT_EQ(back.cells[0].score, 0.75f);
  data_mgr_impl::private_attr* cont = find_private_attr("continuas_symbol", w);
  ASSERT_NE(cont, nullptr);
  EXPECT_TRUE(loaded.is_dormant(cont->data));
}

}  // namespace
