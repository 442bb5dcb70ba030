// The serialisable arrays: exact blocks, reading back, zero bytes in strings, the codes of bad
// buffers and lengths, and a string array read from a data-tree node.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/text/textproc/seri_arrays.h"
#include "engine/text/paper/seri_node.h"
#include "tests/engine/text/paper/testutil/content_node.h"

namespace {

// Builds expected blocks by hand and compares them byte for byte with what the array types write.
// i32 and f32 give a value's four bytes as the machine holds them. block_of makes the two calls a
// writer needs, the size first and then the write, and most of its results go back through
// unserialize, which appends to the array. The last test reads the same layout through a data-tree
// node.
std::string i32(std::int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string f32(float v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

// Passes in a length one byte over the reported size, so length equal to size afterwards shows
// that serialize stored the bytes used and did not just leave the capacity. The checks are EXPECT
// because ASSERT works only in functions returning void.
template <class A>
std::string block_of(A& a) {
  std::int32_t size = -1;
  EXPECT_EQ(a.get_serialize_size(&size), 0);
  std::string out(static_cast<std::size_t>(size) + 1, '\x7f');
  std::int32_t length = size + 1;
  EXPECT_EQ(a.serialize(out.data(), &length), 0);
  EXPECT_EQ(length, size);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

TEST(SeriArrays, StringArrayBlockIsExactAndReadsBack) {
  seri::str_arr a;
  a.items = {"ab", ""};
  const std::string block = block_of(a);
  // Four bytes for length 2, two letters and four bytes for length 0 make 10. The count is given
  // because the plain constructor would stop at the first zero.
  EXPECT_EQ(block, std::string("\x02\0\0\0ab\0\0\0\0", 10));
  seri::str_arr back;
  ASSERT_EQ(back.unserialize(block.data(), static_cast<std::int32_t>(block.size())), 0);
  EXPECT_EQ(back.items, a.items);
  // Reading twice appends.
  ASSERT_EQ(back.unserialize(block.data(), static_cast<std::int32_t>(block.size())), 0);
  EXPECT_EQ(back.items, (std::vector<std::string>{"ab", "", "ab", ""}));
}

TEST(SeriArrays, StoredZeroByteCutsTheStringAndTheNextIsStillRead) {
  // The stored length 3 still moves the reading position past the b, which is why the second
  // length field is found and "cd" is read.
  const std::string block = i32(3) + std::string("a\0b", 3) + i32(2) + "cd";
  seri::str_arr a;
  ASSERT_EQ(a.unserialize(block.data(), static_cast<std::int32_t>(block.size())), 0);
  EXPECT_EQ(a.items, (std::vector<std::string>{"a", "cd"}));
}

TEST(SeriArrays, FloatsKeepTheirBitsAndPairsTheirOrder) {
  seri::float_arr f;
  f.items = {1.5f, -0.0f, 3.4028235e38f};
  const std::string block = block_of(f);
  EXPECT_EQ(block, f32(1.5f) + f32(-0.0f) + f32(3.4028235e38f));
  seri::float_arr fb;
  ASSERT_EQ(fb.unserialize(block.data(), 12), 0);
  ASSERT_EQ(fb.items.size(), 3u);
  // Compared as bytes because -0.0f == 0.0f would hide a lost sign.
  EXPECT_EQ(std::memcmp(fb.items.data(), f.items.data(), 12), 0);

  seri::str_pair_arr p;
  p.items = {{"one", "1"}, {"two", ""}};
  const std::string pblock = block_of(p);
  EXPECT_EQ(pblock, i32(3) + "one" + i32(1) + "1" + i32(3) + "two" + i32(0));
  seri::str_pair_arr pb;
  ASSERT_EQ(pb.unserialize(pblock.data(), static_cast<std::int32_t>(pblock.size())), 0);
  EXPECT_EQ(pb.items, p.items);
}

TEST(SeriArrays, NestedArrayWritesEachInnerLengthAndStopsAtAnEmptyOne) {
  alg::flt_arr_arr n;
  n.items.resize(3);
  n.items[0].items = {1.0f, 2.0f};
  n.items[2].items = {3.0f};
  const std::string block = block_of(n);
  // Inner lengths count bytes, not floats: two floats give 8. Reading back takes the first array,
  // meets length 0 and returns 6, so the 3.0f behind it is never reached.
  EXPECT_EQ(block, i32(8) + f32(1.0f) + f32(2.0f) + i32(0) + i32(4) + f32(3.0f));
  alg::flt_arr_arr back;
  EXPECT_EQ(back.unserialize(block.data(), static_cast<std::int32_t>(block.size())), 6);
  ASSERT_EQ(back.items.size(), 1u);
  EXPECT_EQ(back.items[0].items, (std::vector<float>{1.0f, 2.0f}));
}

TEST(SeriArrays, BadBlocksGiveTheirCodesAndKeepWhatWasRead) {
  // Each block starts with one good 5-byte string, length 1 and "a", followed by the faulty tail.
  struct row {
    const char* what;
    std::string block;
    int code;
    std::size_t kept;
  } rows[] = {
      {"negative length", i32(1) + "a" + i32(-1), 40, 1},
      {"length past the end", i32(1) + "a" + i32(5) + "bcd", 40, 1},
      {"length field cut short", i32(1) + "a" + std::string("\x01\0", 2), 40, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    seri::str_arr a;
    EXPECT_EQ(a.unserialize(r.block.data(), static_cast<std::int32_t>(r.block.size())), r.code);
    EXPECT_EQ(a.items.size(), r.kept);
    seri::str_pair_arr p;
    // After the whole pair x and y, the "a" of the block becomes a first half whose second half
    // fails.
    const std::string pair_block = i32(1) + "x" + i32(1) + "y" + r.block;
    EXPECT_EQ(p.unserialize(pair_block.data(), static_cast<std::int32_t>(pair_block.size())), r.code);
    EXPECT_EQ(p.items.size(), 1u);  // the half pair is not added
    alg::flt_arr_arr n;
    // substr(5) drops the good string, leaving the faulty tail behind one inner array of 4 bytes.
    const std::string nested = i32(4) + f32(1.0f) + r.block.substr(5);
    EXPECT_EQ(n.unserialize(nested.data(), static_cast<std::int32_t>(nested.size())), r.code);
    EXPECT_EQ(n.items.size(), 1u);
  }
  seri::float_arr f;
  const std::string five = f32(2.0f) + "x";
  EXPECT_EQ(f.unserialize(five.data(), 5), 40);
  EXPECT_EQ(f.items, std::vector<float>{2.0f});
}

TEST(SeriArrays, EmptyArraysAndBadBuffersGiveTheirCodesAndMessages) {
  pexapi_test::test_log log;
  seri::str_arr a;
  std::int32_t size = -1;
  EXPECT_EQ(a.get_serialize_size(&size), 0);
  EXPECT_EQ(size, 0);
  char buf[4];
  std::int32_t length = 4;
  EXPECT_EQ(a.serialize(buf, &length), 0);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(a.serialize(nullptr, &length), 516);
  EXPECT_EQ(a.unserialize(buf, 0), 6);
  EXPECT_EQ(a.unserialize(nullptr, 4), 6);
  a.items = {"abc"};
  // "abc" needs 4 + 3 = 7 bytes. The stated 6 is more than buf really holds, so the refusal must
  // come before any write.
  length = 6;
  EXPECT_EQ(a.serialize(buf, &length), 6);
  alg::flt_arr_arr n;
  EXPECT_EQ(n.serialize(nullptr, &length), 516);
  seri::float_arr f;
  EXPECT_EQ(f.unserialize(buf, -3), 6);
  const std::string text = log.text();
  for (const char* line : {"seri::str_arr::serialize-->buf is NULL!", "seri::string::serialize buf_len(0) <= 0",
                           "seri::str_arr::unserialize-->buf is NULL!", "seri::str_arr::serialize buf_len(6) < size(7)",
                           "_Myt::serialize-->buf is NULL!", "seri::float_arr::serialize buf_len(-3) <= 0"})
    EXPECT_NE(text.find(line), std::string::npos) << line;
}

// ---- from a node ------------------------------------------------------------------------------------

TEST(NodeStrArr, ReadsDormantBytesOrALiveArray) {
  paper_test::content_node tree;
  DOMElement* node = tree.node();
  heap_mgr* heap = tree.heap();
  seri::str_arr out;
  EXPECT_EQ(seri::get_node_str_arr("keywords", nullptr, nullptr, &out), 6);
  EXPECT_EQ(seri::get_node_str_arr("keywords", node, nullptr, &out), 2055);

  // Raw bytes that a loaded block supplied: read through unserialize, appended.
  std::string raw = i32(2) + "hi" + i32(-4);
  ASSERT_EQ(put_private_record(heap, node, "keywords", raw.data(), 0, 0x111, static_cast<std::int32_t>(raw.size()),
                               false),
            0);
  // The set holds the address of the stored bytes, which marks the record as raw. The length -4
  // after "hi" ends the reading, yet the string before it is kept.
  std::set<const void*> dormant{raw.data()};
  out.items = {"old"};
  EXPECT_EQ(seri::get_node_str_arr("keywords", node, &dormant, &out), 0);  // 0 whatever unserialize gave
  EXPECT_EQ(out.items, (std::vector<std::string>{"old", "hi"}));

  // A live array: its strings replace the destination's.
  seri::str_arr live;
  live.items = {"a", "b"};
  ASSERT_EQ(put_private_object(heap, node, "keywords", &live), 0);
  // The address of live is not in the set, so the record is taken as an array object.
  EXPECT_EQ(seri::get_node_str_arr("keywords", node, &dormant, &out), 0);
  EXPECT_EQ(out.items, live.items);
}

}  // namespace
