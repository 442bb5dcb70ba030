// The binary form of a tree: its exact layout, what is counted and written, sizes and buffers,
// reading a block back (objects stay dormant until rebuilt) and the refusal of malformed blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "tests/engine/data/datatrees/testutil/trees.h"

namespace {

using datatrees_test::child;
using datatrees_test::name_of;
using datatrees_test::plain_tree;
using datatrees_test::put;
using datatrees_test::u32_at;

// An object value that writes its own bytes.
struct blob : seri_class {
  std::string bytes;
  int get_serialize_size(std::int32_t* size) override {
    *size = static_cast<std::int32_t>(bytes.size());
    return 0;
  }
  int serialize(char* buffer, std::int32_t* length) override {
    if (*length < static_cast<std::int32_t>(bytes.size())) return 6;
    std::memcpy(buffer, bytes.data(), bytes.size());
    *length = static_cast<std::int32_t>(bytes.size());
    return 0;
  }
  int unserialize(const char* buffer, std::int32_t length) override {
    bytes.assign(buffer, static_cast<std::size_t>(length));
    return 0;
  }
};

std::vector<char> write(data_mgr_impl& tree, DOMElement* node) {
  std::int32_t size = 0;
  EXPECT_EQ(tree.get_node_serial_size(node, &size), 0);
  std::vector<char> block(static_cast<std::size_t>(size), '\x7f');
  std::int32_t length = size;
  EXPECT_EQ(tree.serialize_node(node, block.data(), &length), 0);
  EXPECT_EQ(length, size);
  return block;
}

// The tree of the layout example: root with one marked child "item" holding a 4-byte value "v"
// and a 5-byte text value.
struct Example : ::testing::Test {
  plain_tree tree;
  heap_mgr heap;
  DOMElement* root = nullptr;
  DOMElement* item = nullptr;
  std::int32_t v = 0x04030201;
  char text[5] = {'a', 'b', 'c', 'd', '\0'};
  void SetUp() override {
    ASSERT_EQ(tree.create_root("root", &root, nullptr), 0);
    item = child(root, "item");
    put(heap, item, "v", 1, 0x01, &v, 4);
    put(heap, item, "cont_data", 5, 0x101, text, 5, false);
  }
};

TEST_F(Example, TheBlockHasTheDocumentedLayout) {
  std::int32_t size = 0;
  ASSERT_EQ(tree.get_tree_serial_size(&size), 0);
  EXPECT_EQ(size, 156);  // 16 + 49 * 2 + 24 * 1 + 9 + 9
  std::vector<char> b(156, '\0');
  std::int32_t length = 156;
  ASSERT_EQ(tree.serialize_tree(b.data(), &length), 0);
  EXPECT_EQ(length, 156);
  // Head: sections B, D, C, E.
  EXPECT_EQ(u32_at(b, 0), 40u);
  EXPECT_EQ(u32_at(b, 4), 138u);
  EXPECT_EQ(u32_at(b, 8), 114u);
  EXPECT_EQ(u32_at(b, 12), 147u);
  // Index: root (element 0, children from record 12, one), item (element 37, none).
  const std::uint32_t index[] = {0, 12, 1, 37, 24, 0};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(u32_at(b, 16 + 4 * i), index[i]) << i;
  // Element records.
  EXPECT_EQ(u32_at(b, 40), 0u);
  EXPECT_EQ(u32_at(b, 44), 4u);
  EXPECT_EQ(b[48], 1);
  for (std::size_t at = 49; at < 77; at += 4) EXPECT_EQ(u32_at(b, at), 0u) << at;
  const std::uint32_t item_rec[] = {4, 4};
  EXPECT_EQ(u32_at(b, 77), item_rec[0]);
  EXPECT_EQ(u32_at(b, 81), item_rec[1]);
  EXPECT_EQ(b[85], 1);
  const std::uint32_t item_rest[] = {0, 1, 4, 5, 0x101, 5, 0};  // values at 0 (1), text at 4 (5 bytes)
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(u32_at(b, 86 + 4 * i), item_rest[i]) << i;
  // Value record: name at 8 (1 byte), data at 0 (4 bytes), flags, type.
  const std::uint32_t value[] = {8, 1, 0, 4, 1, 1};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(u32_at(b, 114 + 4 * i), value[i]) << i;
  EXPECT_EQ(std::string(b.data() + 138, 9), "rootitemv");
  EXPECT_EQ(std::memcmp(b.data() + 147, &v, 4), 0);
  EXPECT_EQ(std::string(b.data() + 151, 5), std::string("abcd\0", 5));
}

TEST_F(Example, SizesAndBuffersAreChecked) {
  std::int32_t size = 0;
  char buf[200];
  std::int32_t length = sizeof buf;
  EXPECT_EQ(tree.serialize_node(root, buf, &length), 17);  // no size computed yet
  ASSERT_EQ(tree.get_node_serial_size(root, &size), 0);
  length = size - 1;
  EXPECT_EQ(tree.serialize_node(root, buf, &length), 521);
  EXPECT_EQ(tree.serialize_node(root, nullptr, &length), 6);
  length = sizeof buf;
  EXPECT_EQ(tree.serialize_node(root, buf, &length), 0);
  EXPECT_EQ(length, size);
  EXPECT_EQ(tree.get_node_serial_size(root, nullptr), 6);
  plain_tree empty;
  size = 9;
  EXPECT_EQ(empty.get_tree_serial_size(&size), 17);
  EXPECT_EQ(size, 0);
}

TEST_F(Example, TheLastSizeDecidesAndWritingNeverPassesIt) {
  std::int32_t whole = 0, part = 0;
  ASSERT_EQ(tree.get_node_serial_size(root, &whole), 0);
  ASSERT_EQ(tree.get_node_serial_size(item, &part), 0);
  EXPECT_LT(part, whole);
  std::vector<char> buf(static_cast<std::size_t>(whole), '\0');
  std::int32_t length = whole;
  ASSERT_EQ(tree.serialize_node(item, buf.data(), &length), 0);
  EXPECT_EQ(length, part);  // the second size
  // The whole tree against the counts of its part: refused, nothing written past the part.
  std::vector<char> exact(static_cast<std::size_t>(part), '\0');
  length = part;
  EXPECT_EQ(tree.serialize_node(root, exact.data(), &length), 521);
}

TEST(Binary, UnmarkedNodesAndUnflaggedValuesAreLeftOut) {
  plain_tree tree;
  heap_mgr heap;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("r", &root, nullptr), 0);
  DOMElement* a = child(root, "a");
  DOMElement* skipped = child(root, "skipped", false, true);
  child(skipped, "below");  // marked, below an unmarked node: counted, not written
  child(root, "c");
  std::int32_t n = 5;
  put(heap, a, "xml_only", 1, 0x100, &n, 4);
  put(heap, a, "kept", 1, 0x101, &n, 4);
  char text[3] = "tx";
  put(heap, a, "cont_data", 5, 0x100, text, 3, false);
  std::int32_t size = 0;
  ASSERT_EQ(tree.get_tree_serial_size(&size), 0);
  // Elements r, a, below, c; one value; names r a kept below c; data 4.
  EXPECT_EQ(size, 16 + 49 * 4 + 24 + 1 + 1 + 4 + 5 + 1 + 4);
  std::vector<char> b = write(tree, root);
  const std::uint32_t elements = u32_at(b, 0);
  EXPECT_EQ(u32_at(b, 16 + 8), 2u);  // the root has two written children
  EXPECT_EQ(u32_at(b, 28), 37u);     // a, then c: consecutive index records
  EXPECT_EQ(u32_at(b, 40), 74u);
  const std::uint32_t names = u32_at(b, 4);
  const std::size_t c_rec = elements + 74;
  EXPECT_EQ(std::string(b.data() + names + u32_at(b, c_rec), u32_at(b, c_rec + 4)), "c");
  const std::size_t a_rec = elements + 37;
  EXPECT_EQ(u32_at(b, a_rec + 13), 1u);  // one value written of two
  EXPECT_EQ(u32_at(b, a_rec + 17), 0u);  // the text without flag 0x01: offset and size 0
  EXPECT_EQ(u32_at(b, a_rec + 21), 0u);
}

TEST(Binary, AnUnmarkedStartNodeWritesNothing) {
  plain_tree tree;
  DOMElement* root = nullptr;
  ASSERT_EQ(tree.create_root("r", &root, nullptr), 0);
  DOMElement* loose = child(root, "loose", false, true);
  std::int32_t size = 0;
  ASSERT_EQ(tree.get_node_serial_size(loose, &size), 0);
  EXPECT_EQ(size, 16);
  char buf[16];
  std::int32_t length = 16;
  EXPECT_EQ(tree.serialize_node(loose, buf, &length), 3);
}

// A tree of three levels with values, texts and an object, written and read back by a tree that
// makes loaded nodes.
struct RoundTrip : ::testing::Test {
  plain_tree tree;
  heap_mgr heap;
  blob object;
  std::int32_t numbers[4] = {1, 2, 3, 4};
  std::string texts[3] = {"sentence one", "w1", "w2"};
  DOMElement* root = nullptr;

  void SetUp() override {
    object.bytes = std::string("\x01\x00\x02object", 9);
    ASSERT_EQ(tree.create_root("paper", &root, nullptr), 0);
    put(heap, root, "total", 1, 0x101, &numbers[0], 4);
    put(heap, root, "obj", 0, 0x111, static_cast<seri_class*>(&object), 200);
    for (int s = 0; s < 2; ++s) {
      DOMElement* sentence = child(root, "sentence");
      datatrees_test::put_text(heap, sentence, "cont_data", texts[0], 0x101, false);
      for (int w = 0; w < 2; ++w) {
        DOMElement* word = child(sentence, "word", true, w == 0);
        put(heap, word, "score", 1, 0x101, &numbers[1 + w], 4);
        datatrees_test::put_text(heap, word, "text", texts[1 + w], 0x101);
      }
    }
    tree.ext_of = [](DOMElement* e) { return name_of(e) == "word" ? 7 : 0; };
  }

  // Names and values of a subtree, depth-first, as one text.
  static std::string shape(DOMNode* n) {
    std::string out = name_of(n) + "(";
    if (auto* score = find_private_attr("score", static_cast<DOMElement*>(n)))
      out += "score=" + std::to_string(*static_cast<std::int32_t*>(score->data)) + ";";
    if (auto* text = find_private_attr("text", static_cast<DOMElement*>(n)))
      out += "text=" + std::string(static_cast<char*>(text->data)) + ";";
    if (auto* content = static_cast<data_mgr_impl::private_attr*>(n->getUserData(u"cont_data")))
      out += "content=" + std::string(static_cast<char*>(content->data)) + ";";
    for (DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) out += shape(c);
    return out + ")";
  }
};

TEST_F(RoundTrip, AReadBlockGivesTheSameTreeWithDormantObjects) {
  const std::vector<char> block = write(tree, root);
  plain_tree loaded(true);
  std::int32_t length = static_cast<std::int32_t>(block.size());
  ASSERT_EQ(loaded.load_tree_ex(block.data(), &length), 0);
  DOMElement* r = loaded.get_root();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(shape(r), shape(root));
  EXPECT_TRUE(r->hasAttribute(u"total"));      // values come with their attribute
  EXPECT_FALSE(r->hasAttribute(u"cont_data"));  // the text value without one
  EXPECT_EQ(loaded.ext_seen, (std::vector<std::int32_t>{0, 7, 7, 0, 7, 7}));
  // Output marks follow the record's byte in this tree's node maker.
  DOMElement* second_word = static_cast<DOMElement*>(r->getFirstChild()->getLastChild());
  EXPECT_EQ(second_word->getUserData(u"output"), nullptr);
  // The object came back as its raw bytes, dormant until rebuilt.
  auto* obj = find_private_attr("obj", r);
  ASSERT_NE(obj, nullptr);
  EXPECT_EQ(obj->flags, 0x111);
  EXPECT_EQ(obj->size, 9);
  EXPECT_EQ(std::string(static_cast<char*>(obj->data), 9), object.bytes);
  EXPECT_TRUE(loaded.is_dormant(obj->data));
  // The root a block makes carries no marks; once marked, it is written again, a dormant value
  // as the bytes it holds.
  EXPECT_EQ(r->getUserData(u"serialize"), nullptr);
  datatrees_test::mark(r, true, true);
  const std::vector<char> again = write(loaded, r);
  EXPECT_EQ(again.size(), block.size());
  EXPECT_EQ(loaded.forget_dormant_object(obj->data), 1);
  EXPECT_EQ(loaded.forget_dormant_object(obj->data), 0);
  EXPECT_FALSE(loaded.is_dormant(obj->data));
}

TEST_F(RoundTrip, ATextFlaggedAsAnObjectStaysItsBytes) {
  // The element text of a block is a value record too: flags that call it an object make it the
  // object's dormant bytes, never an object to call.
  DOMElement* sentence = static_cast<DOMElement*>(root->getFirstChild());
  put(heap, sentence, "cont_data", 0, 0x111, static_cast<seri_class*>(&object), 200, false);
  const std::vector<char> block = write(tree, root);
  plain_tree loaded(true);
  std::int32_t length = static_cast<std::int32_t>(block.size());
  ASSERT_EQ(loaded.load_tree_ex(block.data(), &length), 0);
  DOMElement* r = loaded.get_root();
  ASSERT_NE(r, nullptr);
  auto* text = static_cast<data_mgr_impl::private_attr*>(r->getFirstChild()->getUserData(u"cont_data"));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->flags, 0x111);
  EXPECT_EQ(std::string(static_cast<char*>(text->data), 9), object.bytes);
  EXPECT_TRUE(loaded.is_dormant(text->data));
  datatrees_test::mark(r, true, true);
  EXPECT_EQ(write(loaded, r).size(), block.size());
}

TEST_F(RoundTrip, AReadBlockGoesBelowTheRootOrTheGivenNode) {
  const std::vector<char> block = write(tree, root);
  plain_tree loaded(true);
  DOMElement* r = nullptr;
  ASSERT_EQ(loaded.create_root("holder", &r, nullptr), 0);
  std::int32_t length = static_cast<std::int32_t>(block.size());
  ASSERT_EQ(loaded.load_tree_ex(block.data(), &length), 0);
  ASSERT_EQ(loaded.child_count(r), 1);
  EXPECT_EQ(shape(loaded.first_child(r)), shape(root));
  DOMElement* slot = child(r, "slot");
  ASSERT_EQ(loaded.load_into_node(slot, block.data(), &length), 0);
  EXPECT_EQ(shape(loaded.first_child(slot)), shape(root));
  // A node of another tree is refused.
  EXPECT_EQ(loaded.load_into_node(root, block.data(), &length), 6);
  EXPECT_EQ(loaded.load_tree_ex(nullptr, &length), 6);
  std::int32_t zero = 0;
  EXPECT_EQ(loaded.load_tree_ex(block.data(), &zero), 6);
}

TEST_F(RoundTrip, APlainTreeTakesOnlyABlockOfOneElement) {
  plain_tree one;
  std::vector<char> block = write(tree, root);
  std::int32_t length = static_cast<std::int32_t>(block.size());
  EXPECT_EQ(one.load_tree_ex(block.data(), &length), 3);
  EXPECT_EQ(one.get_root(), nullptr);  // nothing stays
  EXPECT_FALSE(one.is_dormant(nullptr));

  plain_tree single;
  DOMElement* r = nullptr;
  ASSERT_EQ(single.create_root("alone", &r, nullptr), 0);
  std::int32_t n = 42;
  put(heap, r, "n", 1, 0x101, &n, 4);
  block = write(single, r);
  length = static_cast<std::int32_t>(block.size());
  ASSERT_EQ(one.load_tree_ex(block.data(), &length), 0);
  ASSERT_NE(one.get_root(), nullptr);
  EXPECT_EQ(name_of(one.get_root()), "alone");
  std::int32_t got = 0;
  ASSERT_EQ(get_private_value("n", one.get_root(), &got), 0);
  EXPECT_EQ(got, 42);
  // With a root, a plain tree has no node to put the block under.
  EXPECT_EQ(one.load_tree_ex(block.data(), &length), 3);
  EXPECT_EQ(one.child_count(one.get_root()), 0);
}

// ---- malformed blocks ---------------------------------------------------------------------------------

void set_u32(std::vector<char>& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// A chain of n elements, each the only child of the one before, all named "e".
std::vector<char> chain(std::uint32_t n) {
  const std::uint32_t B = 16 + 12 * n, C = B + 37 * n, D = C, E = D + 1;
  std::vector<char> b(E, '\0');
  set_u32(b, 0, B);
  set_u32(b, 4, D);
  set_u32(b, 8, C);
  set_u32(b, 12, E);
  for (std::uint32_t i = 0; i < n; ++i) {
    set_u32(b, 16 + 12 * i, 37 * i);
    set_u32(b, 16 + 12 * i + 4, 12 * (i + 1));
    set_u32(b, 16 + 12 * i + 8, i + 1 < n ? 1 : 0);
    set_u32(b, B + 37 * i + 4, 1);  // name at 0, one byte
  }
  b[D] = 'e';
  return b;
}

struct malformed_case {
  const char* what;
  void (*spoil)(std::vector<char>&);
};

TEST_F(Example, MalformedBlocksAreRefusedAndLeaveNoTree) {
  const std::vector<char> good = write(tree, root);
  const malformed_case cases[] = {
      {"short head", [](std::vector<char>& b) { b.resize(10); }},
      {"no index record", [](std::vector<char>& b) { set_u32(b, 0, 16); }},
      {"sections out of order", [](std::vector<char>& b) { set_u32(b, 8, 30); }},
      {"data offset past the end", [](std::vector<char>& b) { set_u32(b, 12, 4000); }},
      {"element record past its section", [](std::vector<char>& b) { set_u32(b, 28, 80); }},
      {"child run past the index", [](std::vector<char>& b) { set_u32(b, 24, 1000); }},
      {"child run not on a record", [](std::vector<char>& b) { set_u32(b, 20, 13); }},
      {"a record its own child", [](std::vector<char>& b) { set_u32(b, 20, 0); }},
      {"name length 2^31", [](std::vector<char>& b) { set_u32(b, 81, 0x80000000u); }},
      {"name longer than 1024", [](std::vector<char>& b) { set_u32(b, 81, 1025); }},
      {"empty name", [](std::vector<char>& b) { set_u32(b, 44, 0); }},
      {"name that is no element name", [](std::vector<char>& b) { b[138] = '1'; }},
      {"value records past their section", [](std::vector<char>& b) { set_u32(b, 90, 2); }},
      {"value data outside the data section", [](std::vector<char>& b) { set_u32(b, 122, 7); }},
      {"value size 2^31", [](std::vector<char>& b) { set_u32(b, 126, 0x80000000u); }},
      {"text outside the data section", [](std::vector<char>& b) { set_u32(b, 98, 9); }},
      {"more data than the section holds", [](std::vector<char>& b) { set_u32(b, 126, 9); }},
      {"a very deep chain", [](std::vector<char>& b) { b = chain(300); }},
  };
  for (const malformed_case& c : cases) {
    std::vector<char> block = good;
    c.spoil(block);
    plain_tree loaded(true);
    std::int32_t length = static_cast<std::int32_t>(block.size());
    EXPECT_EQ(loaded.load_tree_ex(block.data(), &length), 40) << c.what;
    EXPECT_EQ(loaded.get_root(), nullptr) << c.what;
    // A tree that has a root keeps it as it was.
    plain_tree holder(true);
    DOMElement* r = nullptr;
    ASSERT_EQ(holder.create_root("holder", &r, nullptr), 0);
    EXPECT_EQ(holder.load_tree_ex(block.data(), &length), 40) << c.what;
    EXPECT_EQ(holder.child_count(r), 0) << c.what;
  }
  // A value may not take the key of a mark, of the pool registry or of a link.
  for (const char* reserved : {"heap_mgr", "serialize", "output", "prev_sil"}) {
    plain_tree t;
    DOMElement* r = nullptr;
    ASSERT_EQ(t.create_root("r", &r, nullptr), 0);
    const std::string stand_in(std::strlen(reserved), 'q');
    put(heap, r, stand_in.c_str(), 1, 0x101, &v, 4);
    std::vector<char> block = write(t, r);
    std::string bytes(block.begin(), block.end());
    const std::size_t at = bytes.find(stand_in);
    ASSERT_NE(at, std::string::npos);
    std::memcpy(block.data() + at, reserved, stand_in.size());
    plain_tree loaded(true);
    std::int32_t length = static_cast<std::int32_t>(block.size());
    EXPECT_EQ(loaded.load_tree_ex(block.data(), &length), 40) << reserved;
    EXPECT_EQ(loaded.get_root(), nullptr) << reserved;
  }
  // A chain within the nesting bound reads.
  std::vector<char> ok = chain(200);
  plain_tree loaded(true);
  std::int32_t length = static_cast<std::int32_t>(ok.size());
  EXPECT_EQ(loaded.load_tree_ex(ok.data(), &length), 0);
}

}  // namespace
