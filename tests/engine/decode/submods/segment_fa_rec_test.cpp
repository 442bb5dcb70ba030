// The segmenting alignment and recognition on real inputs: espeak-ng readings (two clips one after
// the other), the staged CI model, error list and embedded dictionary, and a recognition tree
// written as the Trellis recognition writes it. Sentence by sentence: only the selected sentences
// are aligned, each within its own frames, every aligned phone measured (gwpp) and the sentences
// written into the published recognition paper; with a passage found by the book search, the
// whole item aligned once against it. And the refusals of settings, resources and papers.
#include "engine/decode/submods/segment_fa_rec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "tests/engine/decode/submods/testutil/bin_paper.h"
#include "tests/engine/decode/submods/testutil/sfr_item.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/res_cfg.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/acmodel/refalign/features.h"

namespace {

using decinvoke::segment_fa_rec;

// Two readings one after the other.
struct sfr_item : submods_test::sfr_item {
  explicit sfr_item(bool new_words = true)
      : submods_test::sfr_item({{"fa_submods", "good morning"}, {"fa_submods", "she sells sea shells"}}, new_words) {}
};

// The words of the recognition paper's sentences (pauses left out), one text a sentence.
std::vector<std::string> paper_sentences(paper_info_mgr_i* paper) {
  std::vector<std::string> out;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root) return out;
  constexpr int any = paper_info_mgr_i::kind_node;
  for (DOMElement* s = paper->first_at_level(root, "sentence", any); s; s = paper->next_of_kind(s, any, root)) {
    std::string text;
    for (DOMElement* w = paper->first_at_level(s, "word", any); w; w = paper->next_of_kind(w, any, s)) {
      std::string c;
      if (read_node_text("content", &c, w) != 0 || c == "sil" || c == "silv") continue;
      text += (text.empty() ? "" : " ") + c;
    }
    out.push_back(text);
  }
  return out;
}

// Every non-pause phone of a path has a finite gwpp at most 0 (a log posterior), and the path
// lies within [first, last].
void expect_measured(const std::vector<TPathLabel>& path, std::int32_t first, std::int32_t last) {
  ASSERT_FALSE(path.empty());
  int speech = 0, measured = 0;
  for (const TPathLabel& r : path) {
    EXPECT_GE(r.start, first) << r.label;
    EXPECT_LE(r.end, last + 1) << r.label;
    const std::string l = r.label;
    if (l == "sil" || l == "sp" || l == "silv") continue;
    ++speech;
    EXPECT_TRUE(std::isfinite(r.gwpp)) << l;
    EXPECT_LE(r.gwpp, 1e-4f) << l;
    measured += r.gwpp != 0.0f;
  }
  EXPECT_GT(speech, 3);
  EXPECT_GT(measured, 0);
}

TEST(SegmentFaRec, SelectedSentencesAreAlignedWithinTheirOwnFrames) {
  sfr_item t;
  ASSERT_TRUE(t.ready());
  const std::int32_t mid = t.split(), end = t.last_frame();
  // Sentence 1 and 3 are read; sentence 2 is only marks; sentence 4 is below the threshold.
  t.sentence({{"<s>", 0.9f, 0, 3}, {"good", 0.8f, 3, mid / 2}, {"morning", 0.7f, mid / 2, mid - 4}, {"</s>", 0.9f, mid - 4, mid - 1}});
  t.sentence({{"<s>", 0.9f, mid, mid}, {"</s>", 0.9f, mid, mid}});
  t.sentence({{"she", 0.9f, mid, mid + 20}, {"sells", 0.8f, mid + 20, mid + 40}, {"sea", 0.8f, mid + 40, mid + 60},
              {"shells", 0.8f, mid + 60, end}});
  t.sentence({{"good", -2.0f, end, end}, {"morning", -3.0f, end, end}});
  t.item.cfg.sfr_strategy.is_sel_data = true;
  t.item.cfg.sfr_strategy.slt_sent_thred = -1.0f;
  t.item.cfg.sub_module_strategy.is_output_result = true;
  // Vector mode publishes the frames consumed; the per-frame table (1, frame) is summed over
  // each record's own frames of the item.
  t.item.cfg.sub_module_strategy.is_use_vec_buf = true;
  for (std::size_t f = 0; f < t.item.frames.size(); ++f)
    t.item.data.frame_values.push_back({1.0f, static_cast<float>(f), 0.0f, 0.0f, 0.0f});
  auto m = t.make();
  ASSERT_EQ(m->init(), 0);
  ASSERT_EQ(m->first_run(0), 0);
  // The recognition paper is published under the sub-module's name.
  ASSERT_EQ(t.item.data.rec_trees.size(), 1u);
  EXPECT_EQ(t.item.data.rec_trees[0].tree, m->rec_paper());
  ASSERT_EQ(m->final_run(0), 0);
  EXPECT_EQ(m->sentences_done(), 4);
  // The last path aligned is the third sentence's, within its frames, measured.
  expect_measured(m->last_path(), mid, end);
  EXPECT_EQ(m->consumed_frames(), end + 1);
  for (const TPathLabel& r : m->last_path()) {
    if (std::string(r.label) == "sil" || r.end <= r.start) continue;
    double frames = 0.0;
    for (int f = r.start; f < r.end; ++f) frames += f;
    EXPECT_FLOAT_EQ(r.abn_sing_like, static_cast<float>(r.end - r.start)) << r.label;
    EXPECT_NEAR(r.abn_dialect_like, frames, 1e-3 * frames) << r.label;
  }
  // The consumed-frame count is the item's NODE_REC_CALCU_SIZE.
  DOMElement* size_node = t.dm()->find_by_path("NODE_REC_CALCU_SIZE", t.dm()->current_item());
  std::int32_t* published = nullptr;
  ASSERT_NE(size_node, nullptr);
  ASSERT_EQ(get_slot_data(t.dm(), size_node, &published), 0);
  ASSERT_NE(published, nullptr);
  EXPECT_EQ(*published, end + 1);
  EXPECT_EQ(paper_sentences(m->rec_paper()), (std::vector<std::string>{"good morning", "she sells sea shells"}));
  // The search's verdict, an integer on the paper's root, which the free-reading score reads.
  std::int32_t search = -1;
  EXPECT_EQ(get_private_value("is_search_paper", m->rec_paper()->get_root(), &search), 0);
  EXPECT_EQ(search, 0);
  // The debug files: one line an aligned record, one a measured phone.
  std::ifstream fa(t.debug / "fa_1st.txt"), rec(t.debug / "rec_1st.txt");
  std::stringstream fa_text, rec_text;
  fa_text << fa.rdbuf();
  rec_text << rec.rdbuf();
  EXPECT_NE(fa_text.str().find(" sh "), std::string::npos) << fa_text.str();
  EXPECT_NE(rec_text.str().find("\t("), std::string::npos);
  // A second final call handles nothing new.
  ASSERT_EQ(m->run(0), 0);
  EXPECT_EQ(m->sentences_done(), 4);
}

TEST(SegmentFaRec, APassageFoundByTheSearchIsAlignedOverTheWholeItem) {
  sfr_item t;
  ASSERT_TRUE(t.ready());
  // The recognised sentences are left alone: the passage is aligned instead.
  t.sentence({{"good", 0.9f, 0, 10}, {"morning", 0.9f, 10, 20}});
  t.item.data.search_started = true;
  t.item.data.kept_flag = true;
  t.item.data.kept_text = "Good morning. She sells sea shells.";
  auto m = t.make();
  ASSERT_EQ(m->init(), 0);
  ASSERT_EQ(m->first_run(0), 0);
  // While the search runs in the flow, the streaming calls align nothing.
  ASSERT_EQ(m->run(0), 0);
  EXPECT_TRUE(m->last_path().empty());
  ASSERT_EQ(m->final_run(0), 0);
  EXPECT_EQ(m->sentences_done(), 0);
  expect_measured(m->last_path(), 0, t.last_frame());
  // Both sentences of the passage, the second one's phones in the second reading's frames.
  int late_sh = 0;
  for (const TPathLabel& r : m->last_path()) late_sh += std::string(r.label) == "sh" && r.start >= t.split() - 10;
  EXPECT_EQ(late_sh, 2);
  EXPECT_EQ(paper_sentences(m->rec_paper()).size(), 2u);
  std::int32_t search = -1;
  EXPECT_EQ(get_private_value("is_search_paper", m->rec_paper()->get_root(), &search), 0);
  EXPECT_EQ(search, 1);
  // The paper of the passage: one sentence per ",.?!" piece, each word with its pronunciations.
  paper_info_mgr_i* std_paper = m->std_paper();
  ASSERT_NE(std_paper, nullptr);
  DOMElement* w = std_paper->first_at_level(std_paper->get_root(), "word", paper_info_mgr_i::kind_node);
  ASSERT_NE(w, nullptr);
  std::int32_t fuzzy = 0;
  EXPECT_EQ(get_private_value("fuzzy_phone_count", w, &fuzzy), 0);
  EXPECT_GE(fuzzy, 1);
}

TEST(SegmentFaRec, APassageWordMissingFromTheSearchDictionaryFailsTheAlignment) {
  sfr_item t;
  ASSERT_TRUE(t.ready());
  t.item.data.kept_flag = true;
  t.item.data.kept_text = "good qqzzxv morning";
  auto m = t.make();
  ASSERT_EQ(m->init(), 0);
  ASSERT_EQ(m->first_run(0), 0);
  EXPECT_EQ(m->final_run(0), 0x502);
  t.item.pack->resources.erase("search_dict");
  t.item.data.kept_text = "good morning";
  EXPECT_EQ(m->final_run(0), 0x501);
}

TEST(SegmentFaRec, AWordWithoutPronunciationSkipsItsSentenceOnly) {
  sfr_item t;
  ASSERT_TRUE(t.ready());
  const std::int32_t mid = t.split(), end = t.last_frame();
  // "qqzzxv" is in no dictionary; "blorp" comes from the paper's new words, "zork" from the
  // customer dictionary.
  t.sentence({{"good", 0.9f, 0, 10}, {"qqzzxv", 0.9f, 10, mid - 1}});
  t.sentence({{"she", 0.9f, mid, mid + 20}, {"sells", 0.8f, mid + 20, mid + 40}, {"sea", 0.8f, mid + 40, mid + 60},
              {"shells", 0.8f, mid + 60, end}});
  auto m = t.make();
  ASSERT_EQ(m->init(), 0);
  ASSERT_EQ(m->first_run(0), 0);
  std::vector<std::string> prons;
  EXPECT_EQ(m->get_vocabulary_from_res("blorp", &prons), 0);
  EXPECT_EQ(prons, (std::vector<std::string>{"b l ao r p"}));
  EXPECT_EQ(m->get_vocabulary_from_res("zork", &prons), 0);
  EXPECT_EQ(m->get_vocabulary_from_res("qqzzxv", &prons), 0x807);
  ASSERT_EQ(m->final_run(0), 0);
  EXPECT_EQ(paper_sentences(m->rec_paper()), (std::vector<std::string>{"she sells sea shells"}));
}

TEST(SegmentFaRec, SettingsResourcesAndPapersGiveTheirCodes) {
  struct row {
    const char* what;
    void (*change)(sfr_item&);
    int init, first_run;
    bool new_words = true;
  } rows[] = {
      {"another tree maker", [](sfr_item& t) { t.item.cfg.sub_module.tree_maker = "tree_xx"; }, 6, -1},
      {"no hmm_res", [](sfr_item& t) { t.item.cfg.res.hmm_res.clear(); }, 0, 0x34},
      {"hmm_res not in the package", [](sfr_item& t) { t.item.cfg.res.hmm_res = "nosuch"; }, 0, 0x501},
      {"no error_list", [](sfr_item& t) { t.item.cfg.sub_module_res.error_list.clear(); }, 0, 0x34},
      {"no embed_dict", [](sfr_item& t) { t.item.cfg.sub_module_res.embed_dict.clear(); }, 0, 0x34},
      {"customer_dict not in the package", [](sfr_item& t) { t.item.cfg.sub_module_res.customer_dict = "nosuch"; }, 0,
       0x501},
      {"a paper without new words", [](sfr_item&) {}, 0, 28693, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    sfr_item t(r.new_words);
    ASSERT_TRUE(t.ready());
    r.change(t);
    auto m = t.make();
    ASSERT_EQ(m->init(), r.init);
    if (r.first_run >= 0) {
      EXPECT_EQ(m->first_run(0), r.first_run);
    }
  }
}

TEST(SegmentFaRec, ASecondItemIsHandledAfterClear) {
  sfr_item t;
  ASSERT_TRUE(t.ready());
  const std::int32_t mid = t.split();
  t.sentence({{"good", 0.9f, 0, mid / 2}, {"morning", 0.9f, mid / 2, mid - 1}});
  auto m = t.make();
  ASSERT_EQ(m->init(), 0);
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    ASSERT_EQ(m->first_run(0), 0);
    ASSERT_EQ(m->final_run(0), 0);
    EXPECT_EQ(paper_sentences(m->rec_paper()), (std::vector<std::string>{"good morning"}));
    expect_measured(m->last_path(), 0, mid - 1);
    ASSERT_EQ(m->clear(), 0);
  }
}

}  // namespace
