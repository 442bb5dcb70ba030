// The evaluation data tree: items from a category of the parameter store, item selection, the
// binary form with its items, and paper trees hanging on its nodes (live ones in the result XML,
// loaded ones rebuilt on request).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/params/cfg_mngr.h"
#include "engine/data/datatrees/eva_data_mgr.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "tests/engine/data/datatrees/testutil/category_store.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

namespace {

using datatrees_test::category_store;
using datatrees_test::name_of;

struct EvalTree : ::testing::Test {
  category_store store;
  eva_data_mgr tree;
  heap_mgr heap;
  static bool marked(DOMElement* n, const char16_t* key) { return n && n->getUserData(key) != nullptr; }
  // The tree's binary form (empty when it cannot be written).
  static std::vector<char> block_of(eva_data_mgr& t) {
    std::int32_t size = 0;
    if (t.get_serialize_size(&size) != 0 || size <= 0) return {};
    std::vector<char> block(static_cast<std::size_t>(size));
    if (t.serialize(block.data(), &size) != 0) return {};
    block.resize(static_cast<std::size_t>(size));
    return block;
  }
  static std::string xml_of(eva_data_mgr& t) {
    const int size = t.get_xml_size(0, nullptr);
    std::string xml(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) t.get_xml(xml.data(), size, 0, nullptr);
    return xml;
  }
};

TEST_F(EvalTree, OneAtomMakesTheRootTheItem) {
  store.category("read_sentence", {""});
  ASSERT_EQ(tree.create_from_category(&store, "read_sentence", &heap), 0);
  DOMElement* root = tree.get_root();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(name_of(root), "read_sentence");
  EXPECT_EQ(tree.item_count(), 1);
  EXPECT_EQ(tree.item_at(0), root);
  EXPECT_EQ(tree.current_item(), root);
  EXPECT_STREQ(tree.current_category_path(), "read_sentence");
  EXPECT_TRUE(marked(root, u"eval_item"));
  EXPECT_TRUE(marked(root, u"serialize"));
  EXPECT_EQ(node_heap(root), &heap);
  // An unknown category, a missing store or path: 6, and no tree.
  EXPECT_EQ(tree.create_from_category(&store, "nothing", &heap), 6);
  EXPECT_EQ(tree.get_root(), nullptr);
  EXPECT_EQ(tree.select_item(0), 6);
  EXPECT_EQ(tree.create_from_category(nullptr, "read_sentence", &heap), 6);
  EXPECT_EQ(tree.create_from_category(&store, nullptr, &heap), 6);
}

TEST_F(EvalTree, AtomsOnOnePathShareANode) {
  store.category("chapter", {"", "chapter\\part\\item1", "chapter\\part\\item2", "chapter\\part\\item1"}, 4);
  store.node("chapter\\part\\item2");
  ASSERT_EQ(tree.create_from_category(&store, "chapter", nullptr), 0);
  ASSERT_EQ(tree.item_count(), 4);
  EXPECT_EQ(tree.item_at(0), tree.get_root());  // the category itself: no path to make
  EXPECT_EQ(name_of(tree.item_at(1)), "item1");
  EXPECT_EQ(tree.item_at(1), tree.item_at(3));
  EXPECT_NE(tree.item_at(1), tree.item_at(2));
  EXPECT_EQ(tree.item_at(1)->getParentNode(), tree.item_at(2)->getParentNode());
  EXPECT_TRUE(marked(tree.item_at(2), u"output"));
  EXPECT_TRUE(marked(tree.item_at(2), u"eval_item"));
  // No structure entry for an item atom: its category path is the atom's own path.
  ASSERT_EQ(tree.select_item(2), 0);
  EXPECT_STREQ(tree.current_category_path(), "chapter\\part\\item2");
  EXPECT_EQ(tree.get_root()->getUserData(u"heap_mgr"), nullptr);
}

TEST_F(EvalTree, ARepeatingCategoryMapsItsItemsOntoOnePeriod) {
  // Seven atoms, the first with three children, one item index: period (7 - 1) / 3 = 2.
  store.node("rep\\first\\a");
  store.node("rep\\first\\b");
  store.node("rep\\first\\c");
  store.category("rep", {"rep\\first", "rep\\grp\\item1", "rep\\grp\\item2", "rep\\grp\\item3", "rep\\grp\\item4",
                         "rep\\grp\\item5", "rep\\grp\\item6"});
  store.texts["rep\\first\\category_structure"] = {{"item1", "grp\\sentence_unit"}, {"item2", "  "}};
  ASSERT_EQ(tree.create_from_category(&store, "rep", nullptr), 0);
  ASSERT_EQ(tree.item_count(), 7);
  for (int i : {2, 4, 6}) EXPECT_EQ(tree.item_at(i), tree.item_at(0)) << i;
  for (int i : {3, 5}) EXPECT_EQ(tree.item_at(i), tree.item_at(1)) << i;
  // The repeated path loses its second name: rep\item1 below the root.
  EXPECT_EQ(name_of(tree.item_at(1)), "item1");
  EXPECT_EQ(tree.item_at(1)->getParentNode(), tree.get_root());
  ASSERT_EQ(tree.select_item(1), 0);
  EXPECT_STREQ(tree.current_category_path(), "sentence_unit");
  ASSERT_EQ(tree.select_item(2), 0);  // an entry without a name gives the atom's path
  EXPECT_STREQ(tree.current_category_path(), "rep\\grp\\item2");
}

TEST_F(EvalTree, ItemBoundsAndACategoryWithoutAtoms) {
  // A repeating category whose first atom has no children does not repeat.
  store.category("flat", {"flat\\x\\item1", "flat\\x\\item2", "flat\\x\\item3"});
  ASSERT_EQ(tree.create_from_category(&store, "flat", nullptr), 0);
  ASSERT_EQ(tree.item_count(), 3);
  EXPECT_NE(tree.item_at(1), tree.item_at(2));
  ASSERT_EQ(tree.select_item(1), 0);
  DOMElement* current = tree.current_item();
  EXPECT_EQ(tree.item_at(3), nullptr);
  EXPECT_EQ(tree.item_at(-1), nullptr);
  EXPECT_EQ(tree.select_item(3), 6);
  EXPECT_EQ(tree.current_item(), current);
  EXPECT_EQ(tree.current_index(), 1);
  // Clearing an item takes its children out.
  ASSERT_NE(tree.create_by_path("NODE_PAPER", current, 1, 0, 0), nullptr);
  EXPECT_EQ(tree.clear_item(1), 0);
  EXPECT_FALSE(tree.has_children(current));
  EXPECT_EQ(tree.clear_item(3), 6);

  store.category("none", {});
  ASSERT_EQ(tree.create_from_category(&store, "none", nullptr), 0);
  EXPECT_NE(tree.get_root(), nullptr);
  EXPECT_EQ(tree.item_count(), 0);
  EXPECT_EQ(tree.current_item(), nullptr);
  EXPECT_EQ(tree.select_item(0), 6);
  EXPECT_STREQ(tree.current_category_path(), "");
}

TEST_F(EvalTree, ItemsGivenByPath) {
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("ev", &root, nullptr), 0);
  const char* paths[] = {"ev\\a", "ev\\b\\c"};
  ASSERT_EQ(tree.set_items(paths, 2), 0);
  EXPECT_EQ(tree.item_count(), 2);
  EXPECT_EQ(tree.current_item(), tree.item_at(0));
  EXPECT_EQ(name_of(tree.item_at(1)), "c");
  EXPECT_EQ(tree.set_items(nullptr, 2), 6);
}

// A block of a tree whose root holds item nodes (marked), read into an empty tree.
std::vector<char> block_with_items(int items, bool same_names = false) {
  eva_data_mgr source;
  DOMElement* root = nullptr;
  EXPECT_EQ(source.create_root("ev", &root, nullptr), 0);
  for (int i = 0; i < items; ++i) {
    const std::string name = same_names ? "item" : "item" + std::to_string(i);
    DOMElement* item = source.get_root()->getOwnerDocument()->createElement(scom::a2w(name.c_str()).c_str());
    root->appendChild(item);
    datatrees_test::mark(item, true, true);
    item->setUserData(u"eval_item", datatrees_test::k_mark, nullptr);
    datatrees_test::child(item, (same_names ? "part" + std::to_string(i) : std::string("part")).c_str());
  }
  std::int32_t size = 0;
  EXPECT_EQ(source.get_serialize_size(&size), 0);
  std::vector<char> block(static_cast<std::size_t>(size));
  EXPECT_EQ(source.serialize(block.data(), &size), 0);
  return block;
}

TEST_F(EvalTree, ABlockBringsItsItemsInDocumentOrder) {
  for (int count : {2, 25}) {
    const std::vector<char> block = block_with_items(count);
    eva_data_mgr back;
    ASSERT_EQ(back.load_tree(block.data(), static_cast<std::int32_t>(block.size())), 0);
    ASSERT_EQ(back.item_count(), count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(name_of(back.item_at(i)), "item" + std::to_string(i));
    EXPECT_EQ(back.current_item(), back.item_at(0));
    // Written again, the items come back once more.
    std::int32_t size = 0;
    ASSERT_EQ(back.get_serialize_size(&size), 0);
    std::vector<char> again(static_cast<std::size_t>(size));
    ASSERT_EQ(back.serialize(again.data(), &size), 0);
    eva_data_mgr third;
    ASSERT_EQ(third.load_tree(again.data(), size), 0);
    EXPECT_EQ(third.item_count(), count);
  }
  // Without item marks the root is the one item.
  eva_data_mgr plain_source;
  DOMElement* root = nullptr;
  ASSERT_EQ(plain_source.create_root("ev", &root, nullptr), 0);
  std::int32_t size = 0;
  ASSERT_EQ(plain_source.get_serialize_size(&size), 0);
  std::vector<char> block(static_cast<std::size_t>(size));
  ASSERT_EQ(plain_source.serialize(block.data(), &size), 0);
  eva_data_mgr back;
  ASSERT_EQ(back.load_tree(block.data(), size), 0);
  EXPECT_EQ(back.item_count(), 1);
  EXPECT_EQ(back.item_at(0), back.get_root());
}

TEST_F(EvalTree, LoadedChildrenOfOneNameMerge) {
  const std::vector<char> block = block_with_items(3, true);
  eva_data_mgr back;
  ASSERT_EQ(back.load_tree(block.data(), static_cast<std::int32_t>(block.size())), 0);
  ASSERT_EQ(back.child_count(back.get_root()), 1);
  DOMElement* item = back.first_child(back.get_root());
  EXPECT_EQ(back.child_count(item), 3);  // part0, part1, part2 under the one item
  // A malformed block leaves nothing, items neither.
  std::vector<char> junk = block;
  junk[0] = '\x7f';
  eva_data_mgr broken;
  EXPECT_EQ(broken.load_tree(junk.data(), static_cast<std::int32_t>(junk.size())), 40);
  EXPECT_EQ(broken.get_root(), nullptr);
  EXPECT_EQ(broken.item_count(), 0);
  // The path-tree slot 32 reads nothing; slot 64 reads below a node.
  std::int32_t length = static_cast<std::int32_t>(block.size());
  EXPECT_EQ(back.load_into_node(item, block.data(), &length), 0);
  EXPECT_EQ(back.child_count(item), 3);
  ASSERT_EQ(back.load_into_node(item, block.data(), length), 0);
  EXPECT_EQ(back.child_count(item), 4);
}

// A paper tree of one sentence and two words, marked for output.
struct small_paper {
  paper_info_mgr tree;
  DOMElement* root = nullptr;
  small_paper() {
    tree.create_root("paper", &root, nullptr);
    DOMElement* s = tree.create_child(root, -1, "sentence", paper_info_mgr_i::kind_paper, 1, 1);
    tree.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 1);
    tree.create_child(s, -1, "word", paper_info_mgr_i::kind_paper, 1, 0);
  }
};

TEST_F(EvalTree, ALivePaperTreeIsWrittenAsTheNodesLastChild) {
  store.category("read_sentence", {""});
  ASSERT_EQ(tree.create_from_category(&store, "read_sentence", &heap), 0);
  DOMElement* rec = tree.create_by_path("rec_paper", tree.get_root(), 1, 1, 0);
  ASSERT_NE(tree.create_by_path("before", rec, 1, 1, 0), nullptr);
  small_paper paper;
  ASSERT_EQ(tree.set_paper_info(rec, &paper.tree), 0);
  EXPECT_EQ(tree.get_paper_info(rec), &paper.tree);
  EXPECT_EQ(tree.set_paper_info(nullptr, &paper.tree), 6);
  const int size = tree.get_xml_size(0, nullptr);
  ASSERT_GT(size, 0);
  std::string xml(static_cast<std::size_t>(size), '\0');
  ASSERT_EQ(tree.get_xml(xml.data(), size, 0, nullptr), 0);
  EXPECT_EQ(xml.find("paper_info"), std::string::npos) << xml;
  const std::size_t before = xml.find("<before");
  const std::size_t paper_at = xml.find("<paper>");
  ASSERT_NE(paper_at, std::string::npos) << xml;
  EXPECT_LT(before, paper_at);
  EXPECT_LT(paper_at, xml.find("</rec_paper>"));
  EXPECT_EQ(xml.find("<word"), xml.rfind("<word")) << xml;  // the unmarked word stays out
}

TEST_F(EvalTree, ALoadedPaperTreeIsRebuiltOnRequest) {
  store.category("read_sentence", {""});
  ASSERT_EQ(tree.create_from_category(&store, "read_sentence", &heap), 0);
  DOMElement* rec = tree.create_by_path("rec_paper", tree.get_root(), 1, 1, 0);
  small_paper paper;
  ASSERT_EQ(tree.set_paper_info(rec, &paper.tree), 0);
  const std::vector<char> block = block_of(tree);
  ASSERT_FALSE(block.empty());
  const std::int32_t size = static_cast<std::int32_t>(block.size());

  eva_data_mgr back;
  ASSERT_EQ(back.load_tree(block.data(), size), 0);
  DOMElement* loaded_rec = back.find_by_path("rec_paper", back.get_root());
  ASSERT_NE(loaded_rec, nullptr);
  // Dormant: the text keeps the value out and has no paper yet.
  const std::string xml = xml_of(back);
  EXPECT_EQ(xml.find("<paper"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("paper_info"), std::string::npos) << xml;
  paper_info_mgr_i* rebuilt = back.get_paper_info(loaded_rec);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_EQ(back.owned_paper_trees(), 1u);
  EXPECT_EQ(back.get_paper_info(loaded_rec), rebuilt);  // rebuilt once
  EXPECT_EQ(rebuilt->count_descendants(rebuilt->get_root(), "word", paper_info_mgr_i::kind_paper), 2);
  // The evaluation tree with its rebuilt paper tree can be written again.
  std::int32_t again = 0;
  ASSERT_EQ(back.get_serialize_size(&again), 0);
  EXPECT_EQ(again, size);
  back.clear_eval();
  EXPECT_EQ(back.owned_paper_trees(), 0u);
}

TEST_F(EvalTree, ClearingForgetsTheOutputRules) {
  output_rule_list rules{{"read_sentence", {}, "read_sentence"}};
  store.category("read_sentence", {""});
  ASSERT_EQ(tree.create_from_category(&store, "read_sentence", &heap), 0);
  tree.set_output_rules(&rules);
  EXPECT_EQ(tree.output_rules(), &rules);
  ASSERT_EQ(tree.create_from_category(&store, "read_sentence", &heap), 0);  // a new tree
  EXPECT_EQ(tree.output_rules(), nullptr);
  tree.set_output_rules(&rules);
  tree.reset();
  EXPECT_EQ(tree.output_rules(), nullptr);
  EXPECT_EQ(tree.item_count(), 0);
}

// A block may carry any value under the paper tree's name: a text there is no paper tree, is not
// rebuilt and stays out of the result XML.
TEST_F(EvalTree, ATextValueNamedPaperInfoIsNoPaperTree) {
  store.category("read_sentence", {""});
  ASSERT_EQ(tree.create_from_category(&store, "read_sentence", &heap), 0);
  DOMElement* rec = tree.create_by_path("rec_paper", tree.get_root(), 1, 1, 0);
  std::string text = "not a paper";
  ASSERT_NE(datatrees_test::put_text(heap, rec, "paper_info", text, 0x101), nullptr);
  EXPECT_EQ(tree.get_paper_info(rec), nullptr);
  const std::vector<char> block = block_of(tree);
  ASSERT_FALSE(block.empty());

  eva_data_mgr back;
  ASSERT_EQ(back.load_tree(block.data(), static_cast<std::int32_t>(block.size())), 0);
  DOMElement* loaded = back.find_by_path("rec_paper", back.get_root());
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(back.get_paper_info(loaded), nullptr);
  EXPECT_EQ(back.owned_paper_trees(), 0u);
  datatrees_test::mark(loaded, true, true);
  const std::string xml = xml_of(back);
  EXPECT_NE(xml.find("rec_paper"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("paper_info"), std::string::npos) << xml;
  back.clear_eval();
}

}  // namespace
