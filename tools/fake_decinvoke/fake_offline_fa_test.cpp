// The recognition-paper stand-in: the paper's sentences and words with times spread over the
// item's MFCC frames, added to the shared record as the recognisers add their trees.
#include "tools/fake_decinvoke/fake_offline_fa.h"

#include <gtest/gtest.h>

#include "engine/data/datatrees/testutil/in_process_module.h"
#include "engine/decode/decinvoke/submod_factory.h"
#include "engine/decode/decinvoke/testutil/decinvoke_world.h"

namespace {

struct word_row {
  std::string content;
  int beg, end, dp;
};

std::vector<word_row> words_of(paper_info_mgr_i* t) {
  std::vector<word_row> out;
  DOMElement* root = t->get_root();
  for (DOMElement* w = t->first_at_level(root, "word", 0); w; w = t->next_of_kind(w, 0, root)) {
    word_row r{};
    get_private_attr_text("content", w, &r.content);
    get_heap_value("beg_pos", w, &r.beg);
    get_heap_value("end_pos", w, &r.end);
    r.dp = -1;
    get_heap_value("dp_message", w, &r.dp);
    out.push_back(r);
  }
  return out;
}

bool operator==(const word_row& a, const word_row& b) {
  return a.content == b.content && a.beg == b.beg && a.end == b.end && a.dp == b.dp;
}

TEST(FakeOfflineFa, WritesThePaperOverTheFrames) {
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  ASSERT_EQ(w.load(), 0);
  fake_decinvoke::install();
  decinvoke::decinvoke_submod_factory factory;
  ASSERT_EQ(factory.produce("fa_rec_paper"), 0);
  decinvoke::sub_module_i* m = factory.find("fa_rec_paper");
  ASSERT_NE(m, nullptr);
  EXPECT_STREQ(m->name(), "fa_rec_paper");
  decinvoke::submod_data d;
  d.set_refs(w.refs());
  factory.set_submod_data(&d);
  ASSERT_EQ(factory.bind_submod_data(), 0);

  paper_info_mgr* paper = w.make_tree(true, false, "read_sentence");
  DOMElement* proot = paper->get_root();
  for (const std::vector<const char*>& sentence : {std::vector<const char*>{"good", "morning"}, {"class"}}) {
    DOMElement* s = paper->create_child(proot, -1, "sentence", 1, 1, 1);
    for (const char* text : sentence) {
      DOMElement* word = paper->create_child(s, -1, "word", 1, 1, 1);
      put_private_attr_text(&w.heap, word, "content", text);
    }
  }
  w.tree.set_paper_info(w.make_node("NODE_PAPER"), paper);
  w.put_features("NODE_WORKED_MFCC", 100);
  w.make_node("NODE_RESULT");
  ASSERT_EQ(m->ready(), 0);
  ASSERT_EQ(m->final_run(0), 0);
  ASSERT_EQ(d.rec_trees.size(), 1u);
  EXPECT_EQ(d.rec_trees[0].name, "fa_rec_paper");
  EXPECT_EQ(d.rec_trees[0].flag, 1);
  EXPECT_FALSE(d.rec_trees[0].chosen);
  paper_info_mgr_i* rec = d.rec_trees[0].tree;
  ASSERT_NE(rec, nullptr);
  char name[64] = {};
  rec->get_node_name(rec->get_root(), name, sizeof name);
  EXPECT_STREQ(name, "read_sentence");
  EXPECT_EQ(rec->count_descendants(rec->get_root(), "sentence", 0), 2);
  EXPECT_EQ(words_of(rec), (std::vector<word_row>{{"good", 0, 32, 0}, {"morning", 33, 65, 0}, {"class", 66, 99, 0}}));

  // The next item: the tree is written anew.
  d.rec_trees.clear();
  ASSERT_EQ(m->final_run(0), 0);
  EXPECT_EQ(d.rec_trees.size(), 1u);
  EXPECT_EQ(words_of(d.rec_trees[0].tree).size(), 3u);
  factory.clear();  // the sub-module gives its tree back while the data manager is there
}

TEST(FakeOfflineFa, WithoutFeaturesNothingIsWritten) {
  datatrees_test::in_process_module data_mngr;
  decinvoke_test::world w;
  ASSERT_EQ(w.load(), 0);
  fake_decinvoke::fake_offline_fa m("fa_rec_paper");
  EXPECT_EQ(m.final_run(0), static_cast<int>(0x80000000u));
  decinvoke::submod_data d;
  d.set_refs(w.refs());
  m.set_submod_data(&d);
  EXPECT_EQ(m.final_run(0), static_cast<int>(0x80000000u));
  EXPECT_TRUE(d.rec_trees.empty());
}

}  // namespace
