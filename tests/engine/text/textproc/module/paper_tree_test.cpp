/*
 * Checks the paper tree helpers: the root name for each paper type, which child level an element
 * accepts, and what survives a round trip through bytes. The two tree tests start from the same
 * small fixture, which writes one element per level through a paper_tree over its own manager. One
 * edits that tree in place; the other serialises it, loads the bytes into a second manager and
 * reads the attributes back there.
 */
#include "engine/text/textproc/module/paper_tree.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/text/textproc/module/text_proc.h"

namespace {

namespace tree = textproc::tree;

TEST(PaperTree, RootNamesByPaperType) {
  // Types 1 to 8 have names, with 4 and 7 sharing one; 0 and 9 sit just outside that range and
  // must give null.
  const std::vector<std::pair<int, const char*>> rows = {
      {1, "read_chapter"}, {2, "choices"}, {3, "free_choice"}, {4, "read_word"}, {5, "topic"},
      {6, "read_sentence"}, {7, "read_word"}, {8, "read_syllable"}, {0, nullptr}, {9, nullptr},
  };
  for (const auto& [type, name] : rows) {
    const char* got = textproc::root_name_of(type);
    if (name)
      EXPECT_STREQ(got, name) << type;
    else
      EXPECT_EQ(got, nullptr) << type;
  }
}

// A small content element: node > part > sentence > word with the attribute types of the tree.
struct written_tree {
  written_tree() {
    DOMElement* root = nullptr;
    mgr.create_root("read_sentence", &root, &heap);
    // The paper_tree is local to the constructor, yet the elements it inserts stay usable: tests
    // reach them through a new paper_tree on the same manager.
    const tree::paper_tree t(&mgr);
    node = t.insert_child(root, tree::k_node);
    put_heap_string(&heap, "content", node, tree::k_node_name, tree::k_flag_value);
    part = t.insert_child(node, tree::k_part);
    sentence = t.insert_child(part, tree::k_sentence);
    put_heap_value(&heap, tree::k_index, sentence, std::int32_t{0}, tree::k_flag_value);
    word = t.insert_child(sentence, tree::k_word);
    put_heap_string(&heap, "good", word, tree::k_content, tree::k_flag_value);
    put_heap_value(&heap, tree::k_property, word, std::int32_t{tree::prop_keyword | tree::prop_digit},
                   tree::k_flag_value);
    put_heap_bool(&heap, "ignore_prev", word, true);
    put_heap_value(&heap, "fuzzy_phone_count", word, std::uint32_t{3}, tree::k_flag_value);
  }
  // Declared before mgr so that it is destroyed after it, because the tree's root and attributes
  // are created with this heap.
  heap_mgr heap;
  paper_info_mgr mgr;
  DOMElement *node = nullptr, *part = nullptr, *sentence = nullptr, *word = nullptr;
};

TEST(PaperTree, LevelsAreFixedByName) {
  written_tree w;
  const tree::paper_tree t(&w.mgr);
  EXPECT_EQ(t.insert_child(t.root(), tree::k_sentence), nullptr);
  // A sentence under a node skips the part level, so it is refused just as it is directly under
  // the root.
  EXPECT_EQ(t.insert_child(w.node, tree::k_sentence), nullptr);
  EXPECT_NE(t.insert_child(w.node, tree::k_part), nullptr);
  EXPECT_EQ(t.first_descendant(t.root(), tree::k_word), w.word);
  EXPECT_EQ(t.find_by_attr(t.root(), tree::k_node, tree::k_node_name, "content"), w.node);
  EXPECT_EQ(t.remove_attr(w.word, "ignore_prev"), 0);
  // The first call already removed the attribute, so the second reports 2055 instead of 0.
  EXPECT_EQ(t.remove_attr(w.word, "ignore_prev"), 2055);
}

TEST(PaperTree, SerialisedTreeKeepsNamesKindsTypesAndFlags) {
  written_tree w;
  std::int32_t size = 0;
  ASSERT_EQ(w.mgr.get_tree_serial_size(&size), 0);
  std::vector<char> bytes(static_cast<std::size_t>(size));
  ASSERT_EQ(w.mgr.serialize_tree(bytes.data(), &size), 0);
  paper_info_mgr back;
  ASSERT_EQ(back.load_tree(bytes.data(), size), 0);
  const tree::paper_tree t(&back);
  ASSERT_NE(t.root(), nullptr);
  char name[64] = {};
  back.get_node_name(t.root(), name, sizeof name);
  EXPECT_STREQ(name, "read_sentence");
  DOMElement* word = t.first_descendant(t.root(), tree::k_word, tree::k_kind);
  ASSERT_NE(word, nullptr);
  EXPECT_NE(t.first_descendant(t.root(), tree::k_sentence, tree::k_kind), nullptr);
  struct row {
    const char* name;
    int type;
  };
  // The type code follows the value written by the fixture: string 5, int32 1, bool 6, uint32 2.
  for (const row& r : {row{"content", 5}, row{"property", 1}, row{"ignore_prev", 6}, row{"fuzzy_phone_count", 2}}) {
    const data_mgr_impl::private_attr* rec = find_private_attr(r.name, word);
    ASSERT_NE(rec, nullptr) << r.name;
    EXPECT_EQ(rec->type, r.type) << r.name;
    // Both bits of 0x101 must be set and other bits are ignored; ignore_prev needs them too,
    // though it was written without a flag argument.
    EXPECT_EQ(rec->flags & 0x101, 0x101) << r.name;
  }
  std::string text;
  EXPECT_EQ(read_node_text("content", &text, word), 0);
  EXPECT_EQ(text, "good");
  std::int32_t property = 0;
  EXPECT_EQ(get_heap_value("property", word, &property), 0);
  EXPECT_EQ(property, 0x201);
}

}  // namespace
