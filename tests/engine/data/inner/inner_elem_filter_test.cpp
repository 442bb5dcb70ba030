// The element filter: its table, name lists and the bindings between wrappers and fields.
#include "engine/data/inner/inner_elem_filter.h"

#include <gtest/gtest.h>

#include "engine/data/inner/inner_elems.h"
#include "tests/engine/data/inner/testutil/inner_fixture.h"
#include "engine/data/inner/tree_values.h"

namespace {

using com_data_fmt::inner_elem_filter;
using inner_test::error_log;
using inner_test::tree;

// Tests the filter that turns a bar-separated list of element names into wrapper calls, which
// either fill a protobuf message from a tree or write such a message into a tree. A filter first
// gets a data manager and a heap through set_context; then the construct calls collect from a
// source tree and the parsing calls restore into a destination. Names are worked through in order,
// an unknown or failing one stops the rest, and what was done before it stays done.
TEST(InnerElemFilter, TableOfTwentySevenNames) {
  inner_elem_filter f;
  const std::vector<std::string> names = f.names();
  ASSERT_EQ(names.size(), 27u);
  EXPECT_EQ(names.front(), "ATTR_PARAMETERS");
  // The position of a name matters and not just its presence, because parse_all works through the
  // rows in order and a failing row keeps the later ones from running.
  EXPECT_EQ(names[15], "rec_paper");
  EXPECT_EQ(names.back(), "NODE_AUDIO_INFO");
  for (const std::string& n : names) {
    data_format::inner_elem_i* e = f.find_elem(n.c_str());
    ASSERT_NE(e, nullptr) << n;
    EXPECT_EQ(n, e->name());
  }
  // A name alone does not tell which wrapper class serves it, so the casts check the concrete type
  // behind the row.
  EXPECT_NE(dynamic_cast<data_format::inner_elem_rec_paper_tree*>(f.find_elem("NODE_REC_PAPER_MFC")), nullptr);
  EXPECT_EQ(dynamic_cast<data_format::inner_elem_rec_paper_tree*>(f.find_elem("NODE_SPLIT_TREE_MFC")), nullptr);
  EXPECT_NE(dynamic_cast<data_format::inner_elem_total_eva_ftr*>(f.find_elem("rej_eftr_NODE_REC_PAPER_DBN")), nullptr);
  EXPECT_EQ(f.find_elem(nullptr), nullptr);
  // Lookup is case-sensitive: "NODE_RESULT" is in the table, its lower-case form is not.
  EXPECT_EQ(f.find_elem("node_result"), nullptr);
}

// Names are cut at the bars, trimmed of blanks, tabs and full-width spaces, and dropped when
// nothing is left. The leading bar of "| rec_paper| NODE_RESULT" makes an empty part that
// disappears, leaving two names.
TEST(InnerElemFilter, NameLists) {
  const struct {
    const char* list;
    std::vector<std::string> names;
  } cases[] = {
      {"| rec_paper| NODE_RESULT", {"rec_paper", "NODE_RESULT"}},
      {"  NODE_RESULT  |\tNODE_PAPER", {"NODE_RESULT", "NODE_PAPER"}},
      {"\xA1\xA1NODE_RESULT\xA1\xA1", {"NODE_RESULT"}},  // full-width spaces
      {"|||", {}},
      {"| |  |", {}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(inner_elem_filter::split_names(c.list), c.names) << c.list;
}

// A tree with a result node of these scores.
void add_result(tree& t, float total) {
  tagPXEScoreResult s;
  // Word 0 of the record is the one that travels as the total score.
  s.words[0] = total;
  ASSERT_EQ(put_score_result(&t.heap, t.node("NODE_RESULT"), "score_struct", s, 0x101), 0);
}

TEST(InnerElemFilter, ConstructBindingsAppendAndParseBindingsTakeTheFirst) {
  tree src, dst;
  add_result(src, 42.0f);
  inner_elem_filter f;
  f.set_context({&src.dm, &src.heap});
  data_format::inner_data msg;
  // A name given twice is built twice: constructing appends to the message and does not replace an
  // earlier element of that name.
  ASSERT_EQ(f.execute_construct("NODE_RESULT|NODE_RESULT", &msg), 0);
  ASSERT_EQ(msg.elem_result_node_size(), 2);
  EXPECT_EQ(msg.elem_result_node(0).SerializePartialAsString(), msg.elem_result_node(1).SerializePartialAsString());

  // Bars only and empty lists.
  data_format::inner_data none;
  // A list with bars but no names is valid and does nothing, while an empty or null list is an
  // error.
  EXPECT_EQ(f.execute_construct("| |", &none), 0);
  EXPECT_EQ(none.ByteSizeLong(), 0u);
  EXPECT_EQ(f.execute_construct("", &none), -1);
  EXPECT_EQ(f.execute_construct(nullptr, &none), -1);
  EXPECT_EQ(f.execute_parsing(nullptr, &none), -1);

  // Parsing reads the first element of the name.
  msg.mutable_elem_result_node(1)->set_total_score(7.0f);
  inner_elem_filter g;
  g.set_context({&dst.dm, &dst.heap});
  ASSERT_EQ(g.execute_parsing(" NODE_RESULT ", &msg), 0);
  tagPXEScoreResult back;
  ASSERT_EQ(get_score_result("score_struct", dst.find("NODE_RESULT"), &dst.dm, &back), 0);
  EXPECT_FLOAT_EQ(back.words[0], 42.0f);

  // A message without the element changes nothing.
  tree other;
  g.set_context({&other.dm, &other.heap});
  EXPECT_EQ(g.execute_parsing("NODE_RESULT|NODE_AUDIO_INFO", &none), 0);
  EXPECT_EQ(other.find("NODE_RESULT"), nullptr);
  // The tree named other is declared after g and destroyed before it, so g lets go of its elements
  // while that tree's heap still exists.
  g.reset_all();
}

TEST(InnerElemFilter, UnknownNamesStopTheList) {
  tree src;
  add_result(src, 1.0f);
  audio_buffer* buf = nullptr;
  ASSERT_EQ(alloc_pooled(&src.heap, &buf), 0);
  const short s[2] = {1, 2};
  buf->write(s, 4);
  ASSERT_EQ(put_audio_buffer(&src.heap, src.node("NODE_ORI_WAV"), buf), 0);
  inner_elem_filter f;
  f.set_context({&src.dm, &src.heap});
  data_format::inner_data msg;
  {
    error_log log;
    // The audio element before the unknown name is already in the message and stays there, while
    // the result element after it is not built. The blanks around NOPE are gone from the message
    // text.
    EXPECT_EQ(f.execute_construct("NODE_ORI_WAV| NOPE |NODE_RESULT", &msg), -1);
    EXPECT_TRUE(log.has("com_data_fmt::inner_elem_filter::execute_construct cannot find \"NOPE\" pb inner elem."));
  }
  EXPECT_EQ(msg.elem_audio_size(), 1);
  EXPECT_EQ(msg.elem_result_node_size(), 0);
  {
    error_log log;
    EXPECT_EQ(f.execute_construct("node_result", &msg), -1);
    EXPECT_TRUE(log.has("cannot find \"node_result\""));
  }
  {
    error_log log;
    // "rec" is the beginning of "rec_paper", but a name has to match as a whole.
    EXPECT_EQ(f.execute_parsing("NODE_RESULT|rec", &msg), -1);
    EXPECT_TRUE(log.has("com_data_fmt::inner_elem_filter::execute_parsing cannot find \"rec\" pb inner elem."));
  }
  // Absent data leaves the element out silently; construct_all takes what there is.
  data_format::inner_data all;
  // Most nodes are missing on this tree, and still the answer is 0: absent data is no failure,
  // unlike an unknown name.
  EXPECT_EQ(f.construct_all(&all), 0);
  EXPECT_EQ(all.elem_audio_size(), 1);
  EXPECT_EQ(all.elem_result_node_size(), 1);
  EXPECT_EQ(all.elem_paper_tree_size(), 0);
  f.reset_all();
}

TEST(InnerElemFilter, AFailingWrapperStopsParsingWithItsCode) {
  tree dst;
  data_format::inner_data msg;
  msg.add_elem_user_model()->set_name("NODE_USER_MODEL");  // no record on the tree to take it
  msg.add_elem_result_node()->set_name("NODE_RESULT");
  inner_elem_filter f;
  f.set_context({&dst.dm, &dst.heap});
  error_log log;
  EXPECT_EQ(f.parse_all(&msg), -1);
  EXPECT_TRUE(log.has("com_data_fmt::inner_elem_filter::execute_parsing \"NODE_USER_MODEL\" pb parse inner elem failed."));
  EXPECT_EQ(dst.find("NODE_RESULT"), nullptr);  // after the failing row
}

TEST(InnerElemFilter, TwoPapersOfOneNameParseTheFirst) {
  // acquire_if needs the foundry of the data-manager module, so the module has to be there before
  // the first paper is asked for.
  ASSERT_NE(inner_test::data_mngr_module(), nullptr);
  tree src, dst;
  paper_info_mgr_i* a = nullptr;
  paper_info_mgr_i* b = nullptr;
  ASSERT_EQ(scom::acquire_if(&a), 0);
  ASSERT_EQ(scom::acquire_if(&b), 0);
  inner_test::paper_child(a, inner_test::paper_root(a), "sentence");
  // Paper a has a sentence only and paper b a word below its sentence, so a word count of 0 tells
  // that a was restored.
  inner_test::paper_child(b, inner_test::paper_child(b, inner_test::paper_root(b), "sentence"), "word");
  data_format::inner_data msg;
  {
    // The filters live in this inner block so that they are gone before the two papers are
    // released.
    inner_elem_filter f;
    f.set_context({&src.dm, &src.heap});
    ASSERT_EQ(src.dm.set_paper_info(src.node("NODE_PAPER"), a), 0);
    ASSERT_EQ(f.execute_construct("NODE_PAPER", &msg), 0);
    // The node now carries the second paper, but the element built before keeps the content of the
    // first.
    ASSERT_EQ(src.dm.set_paper_info(src.node("NODE_PAPER"), b), 0);
    ASSERT_EQ(f.execute_construct("NODE_PAPER", &msg), 0);
    ASSERT_EQ(msg.elem_paper_tree_size(), 2);
    inner_elem_filter g;
    g.set_context({&dst.dm, &dst.heap});
    ASSERT_EQ(g.execute_parsing("NODE_PAPER", &msg), 0);
    paper_info_mgr_i* restored = dst.dm.get_paper_info(dst.find("NODE_PAPER"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->count_descendants(restored->get_root(), "word", paper_info_mgr_i::kind_node), 0);  // the first paper
    EXPECT_EQ(restored->count_descendants(restored->get_root(), "sentence", paper_info_mgr_i::kind_node), 1);
  }
  ASSERT_EQ(scom::release_if(&a), 0);
  ASSERT_EQ(scom::release_if(&b), 0);
}

}  // namespace
