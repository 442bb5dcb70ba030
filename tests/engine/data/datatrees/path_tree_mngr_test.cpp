// The path tree: nodes made and found by paths of names, with their marks, and the slots a path
// tree leaves without a binary form.
#include <gtest/gtest.h>

#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/path_tree_mngr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

namespace {

using datatrees_test::name_of;

struct PathTree : ::testing::Test {
  path_tree_mngr tree;
  DOMElement* root = nullptr;
  void SetUp() override { ASSERT_EQ(tree.create_root("cfg", &root, nullptr), 0); }
  static bool marked(DOMElement* n, const char16_t* key) { return n->getUserData(key) != nullptr; }
};

TEST_F(PathTree, AnAbsolutePathNamesTheRootFirst) {
  EXPECT_EQ(tree.find_by_path("cfg", nullptr), root);
  EXPECT_EQ(tree.create_by_path("cfg", nullptr, 1, 1, 0), nullptr);  // a creation needs a second name
  EXPECT_EQ(tree.create_by_path("other\\a", nullptr, 1, 1, 0), nullptr);
  EXPECT_EQ(tree.find_by_path("other", nullptr), nullptr);
  EXPECT_FALSE(tree.has_children(root));
}

TEST_F(PathTree, CreatingTwiceGivesOneNodeWithItsFirstMarks) {
  DOMElement* b = tree.create_by_path("cfg\\a\\b", nullptr, 0, 0, 0);
  ASSERT_NE(b, nullptr);
  DOMElement* a = tree.first_child(root);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(name_of(a), "a");
  EXPECT_TRUE(marked(a, u"serialize"));  // made for an earlier component: both marks
  EXPECT_TRUE(marked(a, u"output"));
  EXPECT_FALSE(marked(b, u"serialize"));
  EXPECT_FALSE(marked(b, u"output"));
  EXPECT_EQ(tree.create_by_path("cfg\\a\\b", nullptr, 1, 1, 0), b);
  EXPECT_FALSE(marked(b, u"serialize"));  // an existing node keeps its marks
  EXPECT_EQ(tree.child_count(root), 1);
  EXPECT_EQ(tree.child_count(a), 1);
  // Only the last node follows the flags.
  DOMElement* c = tree.create_by_path("a\\c", root, 1, 0, 0);
  EXPECT_TRUE(marked(c, u"serialize"));
  EXPECT_FALSE(marked(c, u"output"));
}

TEST_F(PathTree, SlashesCreateButOnlyBackslashesFind) {
  DOMElement* b = tree.create_by_path("cfg/a/b", nullptr, 1, 1, 0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(tree.find_by_path("cfg/a/b", nullptr), nullptr);  // "cfg/a/b" is one name there
  EXPECT_EQ(tree.find_by_path("cfg\\a\\b", nullptr), b);
}

TEST_F(PathTree, BlanksAndEmptyComponentsDoNotChangeTheNode) {
  DOMElement* b = tree.create_by_path("cfg\\a\\b", nullptr, 1, 1, 0);
  const char* same[] = {" cfg \\ a\\\tb ", "cfg\\\\a\\\\b\\", "\\cfg\\a\\b"};
  for (const char* path : same) {
    EXPECT_EQ(tree.find_by_path(path, nullptr), b) << path;
    EXPECT_EQ(tree.create_by_path(path, nullptr, 1, 1, 0), b) << path;
  }
  EXPECT_EQ(tree.child_count(root), 1);
  // A relative path without a name reaches nothing.
  for (const char* path : {"", " ", "\\\\"}) {
    EXPECT_EQ(tree.find_by_path(path, root), nullptr) << '"' << path << '"';
    EXPECT_EQ(tree.create_by_path(path, root, 1, 1, 0), nullptr) << '"' << path << '"';
  }
  EXPECT_EQ(tree.find_by_path(nullptr, root), nullptr);
}

TEST_F(PathTree, NamesCompareExactlyAndTheFirstOfANameIsReached) {
  DOMElement* first = datatrees_test::child(root, "x");
  DOMElement* second = datatrees_test::child(root, "x");
  ASSERT_NE(first, second);
  EXPECT_EQ(tree.find_by_path("x", root), first);
  EXPECT_EQ(tree.create_by_path("x", root, 1, 1, 0), first);
  EXPECT_EQ(tree.find_by_path("X", root), nullptr);
  EXPECT_EQ(tree.find_by_path("x ", root), first);  // trimmed
  EXPECT_EQ(tree.find_by_path("xx", root), nullptr);
}

TEST_F(PathTree, LongComponentsAreCutAt2048Characters) {
  const std::string name(2048, 'n');
  DOMElement* made = tree.create_by_path((name + "tail").c_str(), root, 1, 1, 0);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(name_of(made), name);
  EXPECT_EQ(tree.find_by_path(name.c_str(), root), made);
}

TEST_F(PathTree, ANameThatCannotBeAnElementMakesNothing) {
  EXPECT_EQ(tree.create_by_path("a\\1bad", root, 1, 1, 0), nullptr);
  EXPECT_NE(tree.find_by_path("a", root), nullptr);  // the nodes before it stay
}

TEST_F(PathTree, TheHeapFlagSharesTheParentsPoolRegistry) {
  heap_mgr heap;
  path_tree_mngr other;
  DOMElement* r = nullptr;
  ASSERT_EQ(other.create_root("cfg", &r, &heap), 0);
  EXPECT_EQ(node_heap(r), &heap);
  DOMElement* a = other.create_by_path("cfg\\a", nullptr, 1, 1, 1);
  EXPECT_EQ(node_heap(a), &heap);
  DOMElement* b = other.create_by_path("cfg\\a\\b", nullptr, 1, 1, 0);
  EXPECT_EQ(node_heap(b), nullptr);
  EXPECT_EQ(other.create_by_path("cfg\\a\\b", nullptr, 1, 1, 1), b);  // also for a node that existed
  EXPECT_EQ(node_heap(b), &heap);
  DOMElement* c = other.create_by_path("cfg\\c\\d", nullptr, 1, 1, 1);  // its parent has none
  EXPECT_EQ(node_heap(c), nullptr);
}

TEST_F(PathTree, DeletingByPath) {
  tree.create_by_path("cfg\\a\\b", nullptr, 1, 1, 0);
  EXPECT_EQ(tree.delete_by_path("cfg\\a\\nothing", nullptr), 6);
  EXPECT_EQ(tree.delete_by_path("cfg\\a\\b", nullptr), 0);
  EXPECT_EQ(tree.find_by_path("cfg\\a\\b", nullptr), nullptr);
  EXPECT_NE(tree.find_by_path("cfg\\a", nullptr), nullptr);
  // The root's name alone releases the document.
  EXPECT_EQ(tree.delete_by_path("cfg", nullptr), 0);
  EXPECT_EQ(tree.get_root(), nullptr);
  EXPECT_EQ(tree.find_by_path("cfg", nullptr), nullptr);
  EXPECT_EQ(tree.create_by_path("cfg\\a", nullptr, 1, 1, 0), nullptr);
  DOMElement* again = nullptr;
  EXPECT_EQ(tree.create_root("cfg", &again, nullptr), 0);
}

TEST_F(PathTree, HasNoBinaryFormOfItsOwn) {
  tree.create_by_path("cfg\\a", nullptr, 1, 1, 0);
  std::int32_t size = 77;
  char buffer[64] = {};
  std::int32_t length = sizeof buffer;
  EXPECT_EQ(tree.get_tree_serial_size(&size), 0);
  EXPECT_EQ(tree.get_node_serial_size(root, &size), 0);
  EXPECT_EQ(size, 77);  // not written
  EXPECT_EQ(tree.serialize_tree(buffer, &length), 0);
  EXPECT_EQ(tree.serialize_node(root, buffer, &length), 0);
  EXPECT_EQ(length, 64);
  EXPECT_EQ(tree.load_tree(buffer, length), 0);
  EXPECT_EQ(tree.load_into_node(root, buffer, &length), 0);
  EXPECT_EQ(tree.child_count(root), 1);
}

}  // namespace
