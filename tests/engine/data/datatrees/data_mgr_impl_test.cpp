// The shared tree model: the root and its marks, walking and changing children, values, imports
// between trees, clearing, and the position shift of XML fragments.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"
#include "engine/framework/text.h"

namespace {

using datatrees_test::child;
using datatrees_test::name_of;
using datatrees_test::plain_tree;

// The first call stores the new root through the out pointer, marks it for "serialize" and
// "output", and attaches the heap it was given. A further call on a tree that has a root returns
// 8.
TEST(Root, ASecondCreateGives8AndTheFirstRoot) {
  plain_tree tree;
  heap_mgr heap;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("first", &root, &heap), 0);
  EXPECT_EQ(tree.get_root(), root);
  EXPECT_EQ(root->getUserData(u"serialize"), datatrees_test::k_mark);
  EXPECT_EQ(root->getUserData(u"output"), datatrees_test::k_mark);
  EXPECT_EQ(node_heap(root), &heap);
  DOMElement* again = nullptr;
  // The new name and the null heap are ignored here, but the out pointer is still filled with the
  // existing root, so a caller that gets 8 holds a usable element.
  EXPECT_EQ(tree.create_root("second", &again, nullptr), 8);
  EXPECT_EQ(again, root);
  EXPECT_EQ(name_of(tree.get_root()), "first");

  plain_tree bare;
  DOMElement* r = nullptr;
  ASSERT_EQ(bare.create_root("bare", &r, nullptr), 0);
  EXPECT_EQ(node_heap(r), nullptr);  // no heap value: no "heap_mgr"
  plain_tree refused;
  DOMElement* untouched = reinterpret_cast<DOMElement*>(&heap);
  EXPECT_EQ(refused.create_root("1 not a name", &untouched, nullptr), 520);
  EXPECT_EQ(untouched, reinterpret_cast<DOMElement*>(&heap));
  EXPECT_EQ(refused.get_root(), nullptr);
}

TEST(Root, DeletingTheRootLeavesNoDocumentUntilTheNextCreate) {
  plain_tree tree;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("r", &root, nullptr), 0);
  child(root, "a");
  // delete_node takes the address of the pointer and nulls it, so a copy is passed. The other
  // variable, root, keeps a stale address until the next create_root overwrites it.
  DOMElement* gone = root;
  EXPECT_EQ(tree.delete_node(&gone), 0);
  EXPECT_EQ(gone, nullptr);
  EXPECT_EQ(tree.get_root(), nullptr);
  // With no document the size is 0, so a caller sizing a buffer must handle zero.
  EXPECT_EQ(tree.get_xml_size(0, nullptr), 0);
  ASSERT_EQ(tree.create_root("r2", &root, nullptr), 0);
  EXPECT_EQ(name_of(tree.get_root()), "r2");
  EXPECT_EQ(tree.delete_node(nullptr), 6);
}

TEST(Children, IndexesCountsAndInsertion) {
  plain_tree tree;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("r", &root, nullptr), 0);
  EXPECT_FALSE(tree.has_children(root));
  EXPECT_EQ(tree.first_child(root), nullptr);
  EXPECT_EQ(tree.child_at(root, 0), nullptr);
  DOMElement* a = child(root, "a");
  DOMElement* b = child(root, "b");
  EXPECT_TRUE(tree.has_children(root));
  EXPECT_EQ(tree.child_count(root), 2);
  EXPECT_EQ(tree.child_at(root, 1), b);
  EXPECT_EQ(tree.child_at(root, 2), nullptr);  // index == count
  EXPECT_EQ(tree.child_at(root, -1), nullptr);
  EXPECT_EQ(tree.first_child(root), a);
  EXPECT_EQ(tree.last_child(root), b);
  EXPECT_EQ(tree.next_sibling(a), b);
  EXPECT_EQ(tree.prev_sibling(a), nullptr);
  EXPECT_EQ(tree.parent_of(a), root);
  // The root's parent is the document node and not null, so a walk upwards has to stop at the
  // document.
  EXPECT_EQ(tree.parent_of(root), static_cast<DOMNode*>(root->getOwnerDocument()));

  // The clone has no place in the tree until insert_child puts it there. Starting from a, b, the
  // three insertions give a, b, c, then d, a, b, c, then d, a, b, c, e.
  DOMElement* c = tree.clone_node(a, false);
  tree.insert_child(root, c, 2);  // index == count appends
  EXPECT_EQ(tree.last_child(root), c);
  DOMElement* d = tree.clone_node(a, false);
  tree.insert_child(root, d, 0);
  EXPECT_EQ(tree.first_child(root), d);
  DOMElement* e = tree.clone_node(a, false);
  // For insertion -1 means append, while child_at treats -1 as out of range and returns null.
  tree.insert_child(root, e, -1);
  EXPECT_EQ(tree.last_child(root), e);
  // A null child is ignored. The count of 5 below covers this call and the refused ancestor move,
  // which would otherwise make the tree a cycle.
  tree.insert_child(root, nullptr, 0);
  tree.insert_child(a, root, 0);  // an ancestor stays where it is
  EXPECT_EQ(tree.child_count(root), 5);

  DOMElement* removed = b;
  EXPECT_EQ(tree.delete_node(&removed), 0);
  EXPECT_EQ(tree.child_count(root), 4);
  EXPECT_EQ(tree.remove_children(root), 0);
  EXPECT_EQ(tree.child_count(root), 0);
  EXPECT_EQ(tree.remove_children(nullptr), 6);
}

TEST(Names, TheBufferMustHoldTheNameAndItsTerminator) {
  plain_tree tree;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("name", &root, nullptr), 0);
  char out[8];
  // The filler makes a write by the failing call visible: "name" needs 4 characters plus a
  // terminator, so capacity 4 gives 36 with out[0] still 'x', and capacity 5 succeeds.
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(tree.get_node_name(root, out, 4), 36);
  EXPECT_EQ(out[0], 'x');
  EXPECT_EQ(tree.get_node_name(root, out, 5), 0);
  EXPECT_STREQ(out, "name");
  EXPECT_EQ(tree.get_node_name(nullptr, out, 8), 6);
  EXPECT_EQ(tree.get_node_name(root, nullptr, 8), 6);
}

TEST(Values, RemovingAValue) {
  plain_tree tree;
  heap_mgr heap;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("r", &root, nullptr), 0);
  std::int32_t v = 3;
  // The record points at v itself and holds no copy, so v has to outlive every read through the
  // record.
  data_mgr_impl::private_attr* rec = datatrees_test::put(heap, root, "v", 1, 0x101, &v, 4);
  std::string text = "content";
  datatrees_test::put_text(heap, root, "cont_data", text, 0x101, false);
  EXPECT_EQ(tree.remove_value(root, "never"), 2055);
  EXPECT_TRUE(root->hasAttribute(u"v"));
  EXPECT_EQ(tree.remove_value(root, "v"), 0);
  EXPECT_FALSE(root->hasAttribute(u"v"));
  // Removal drops both the DOM attribute and the lookup of the record by name. A pointer to the
  // record taken earlier still reads the old data.
  EXPECT_EQ(find_private_attr("v", root), nullptr);
  EXPECT_EQ(rec->data, &v);  // the record itself stays
  EXPECT_EQ(tree.remove_value(root, "v"), 2055);
  // Text is removed without a key. The second call returns 2055 because the first has already
  // taken the text away.
  EXPECT_EQ(tree.remove_text(root), 0);
  EXPECT_EQ(tree.remove_text(root), 2055);
  EXPECT_EQ(tree.remove_value(nullptr, "v"), 6);
  EXPECT_EQ(tree.remove_value(root, nullptr), 6);
}

TEST(Import, CopiesTheRecordsAndSharesTheirData) {
  plain_tree from, into;
  heap_mgr heap;
  DOMElement* src_root = nullptr;
  DOMElement* dst_root = nullptr;
  ASSERT_EQ(from.create_root("src", &src_root, nullptr), 0);
  ASSERT_EQ(into.create_root("dst", &dst_root, nullptr), 0);
  DOMElement* word = child(src_root, "word");
  char bytes[4] = {'a', 'b', 'c', '\0'};
  data_mgr_impl::private_attr* rec = datatrees_test::put(heap, word, "w", 5, 0x101, bytes, 4);
  std::string text = "t";
  datatrees_test::put_text(heap, word, "cont_data", text, 0x101, false);
  DOMElement* below = child(word, "syll");
  std::int32_t n = 1;
  datatrees_test::put(heap, below, "n", 1, 0x101, &n, 4);
  word->setAttribute(u"plain", u"kept");

  // The copy belongs to the destination's document but has no parent, so the caller still has to
  // insert it.
  DOMElement* copy = into.import_node(word, true);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->getOwnerDocument(), dst_root->getOwnerDocument());
  EXPECT_EQ(copy->getParentNode(), nullptr);  // not inserted
  // A record is carried over where the imported node has both an attribute and a record under one
  // name. "w" has both, "cont_data" lacks the attribute, and "plain" has no record.
  auto* copied = static_cast<data_mgr_impl::private_attr*>(copy->getUserData(u"w"));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, rec);  // a record of its own
  EXPECT_EQ(copied->flags, 0x101);
  EXPECT_EQ(copied->data, bytes);
  bytes[0] = 'X';  // the data is shared
  EXPECT_EQ(static_cast<char*>(copied->data)[0], 'X');
  EXPECT_EQ(copy->getUserData(u"cont_data"), nullptr);  // no attribute of the text key
  EXPECT_EQ(copy->getUserData(u"serialize"), nullptr);  // marks stay behind
  EXPECT_EQ(copy->getUserData(u"plain"), nullptr);
  ASSERT_NE(copy->getFirstChild(), nullptr);
  EXPECT_EQ(copy->getFirstChild()->getUserData(u"n"), nullptr);  // values below are not carried
  EXPECT_EQ(into.import_node(nullptr, true), nullptr);
  // A shallow import leaves out "syll", although word has it as a child.
  EXPECT_EQ(into.import_node(word, false)->getFirstChild(), nullptr);
}

TEST(Clear, ReleasesTheDocumentAndThePoolsAndTheTreeIsUsableAgain) {
  plain_tree tree;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("r", &root, nullptr), 0);
  EXPECT_EQ(tree.clear(), 0);
  EXPECT_EQ(tree.get_root(), nullptr);
  // This returns 0 and not 8 because clear has emptied the root slot. Until then root still holds
  // the address of the released element.
  ASSERT_EQ(tree.create_root("again", &root, nullptr), 0);
  EXPECT_EQ(tree.reset(), 0);
  EXPECT_EQ(tree.get_root(), nullptr);
}

// One row of the shift table. The out text is compared even when code reports a failure, so a
// failing row repeats its input there.
struct shift_case {
  const char* what;
  const char16_t* in;
  int offset;
  int code;
  const char16_t* out;
};

TEST(ShiftPositions, PositionsMoveAndAZeroPositionGrowsItsLength) {
  // With offset 5, position 0 stays and length 3 becomes 8, while position 4 becomes 9 and keeps
  // its length. In the run with offset 1 the first item grows from 2 to 3 and the second moves
  // from 2 to 3, so the items still adjoin.
  const shift_case cases[] = {
      {"zero position keeps, length grows", u"<w pos=\"0\" len=\"3\"/>", 5, 0, u"<w pos=\"0\" len=\"8\"/>"},
      {"position moves, length stays", u"<w pos=\"4\" len=\"3\"/>", 5, 0, u"<w pos=\"9\" len=\"3\"/>"},
      {"a run of items", u"<a pos=\"0\" len=\"2\"/><b pos=\"2\" len=\"6\"/>", 1, 0,
       u"<a pos=\"0\" len=\"3\"/><b pos=\"3\" len=\"6\"/>"},
      {"negative offset", u"<w pos=\"10\" len=\"3\"/>", -4, 0, u"<w pos=\"6\" len=\"3\"/>"},
      {"eight digits are fine", u"<w pos=\"12345678\"/>", 1, 0, u"<w pos=\"12345679\"/>"},
      {"nine digits fail", u"<w pos=\"123456789\" len=\"1\"/>", 5, -1, u"<w pos=\"123456789\" len=\"1\"/>"},
      {"no position", u"<w len=\"3\"/>", 5, 0, u"<w len=\"3\"/>"},
      {"too short to scan", u"po", 5, 0, u"po"},
      {"a position without a value", u"<w pos>", 5, 0, u"<w pos>"},
  };
  // No root is created, since the shift works on the text alone.
  plain_tree tree;
  for (const shift_case& c : cases) {
    // The text is edited in place, so each row works on its own copy of the literal.
    std::u16string text = c.in;
    EXPECT_EQ(tree.shift_positions(&text, c.offset), c.code) << c.what;
    EXPECT_EQ(text, c.out) << c.what;
  }
}

}  // namespace
