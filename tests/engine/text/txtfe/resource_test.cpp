/*
 * Exercises reads from a resource through its block cache, and the streams and section lookup that
 * stand on those reads. Each test builds the resource bytes in memory and opens them in a world
 * whose reader logs every request as an (offset, length) pair, so the log tells a cache hit from a
 * block load or a direct read. Setting f.fail makes the reader refuse. Streams, stream sets and
 * mapped bytes take memory from the context's heap, and several tests compare the heap's ends
 * before and after to see that it all comes back.
 */
#include "engine/text/txtfe/resource.h"

#include "tests/engine/text/txtfe/testutil/resource_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace resource_test {

using namespace txtfe;

using txtfe_testutil::file;
using txtfe_testutil::resource_bytes;
using txtfe_testutil::section;

using world = txtfe_testutil::resource_world;

const fe_id id_a{0xec86dd40, 0x2a7b, 0x4db9, {0x92, 0x8b, 0x09, 0xc7, 0x81, 0xe3, 0x02, 0xda}};
const fe_id id_b{0xbd007d38, 0x3e20, 0x4d8c, {0xbc, 0xfe, 0x9b, 0x12, 0x7f, 0x84, 0x47, 0x17}};
// Never put into a directory, so looking it up must find nothing.
const fe_id id_absent{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};

TEST(TxtfeResource, DescriptorCheck) {
  std::uint8_t tags[4];
  unsigned char blocks[64];
  struct row {
    std::uint8_t* tags;
    unsigned char* blocks;
    std::uint32_t size;
    std::uint32_t count;
    bool valid;
  };
  // Having no cache at all is valid. Otherwise both buffers are needed, and the size 12 and the
  // counts 0 and 3 are refused where 16 and 4 pass.
  const row rows[] = {{nullptr, nullptr, 0, 0, true}, {tags, blocks, 16, 4, true}, {tags, nullptr, 16, 4, false},
                      {nullptr, blocks, 16, 4, false}, {tags, blocks, 12, 4, false}, {tags, blocks, 16, 0, false},
                      {tags, blocks, 16, 3, false}};
  for (const row& r : rows) {
    fe_res_desc d{};
    d.cache_tags = r.tags;
    d.cache_blocks = r.blocks;
    d.block_size = r.size;
    d.block_count = r.count;
    EXPECT_EQ(fe_desc_valid(&d), r.valid) << r.size << " " << r.count;
  }
}

TEST(TxtfeResource, CachedReadsTouchTheSlotsTheRangeNeeds) {
  world w(resource_bytes({}, "IsResV6", 8192), 512, 4, 8);
  const auto& bytes = w.f.bytes;
  unsigned char out[600];
  // 10 bytes 5 before a block boundary: two blocks loaded.
  ASSERT_NE(fe_read(507, &w.resource, 10, w.context, out), 0);
  EXPECT_EQ(0, std::memcmp(out, bytes.data() + 507, 10));
  ASSERT_EQ(w.f.reads.size(), 2u);
  // Bytes 507 to 516 cross offset 512, so both neighbouring blocks are loaded whole, not just the
  // ten bytes.
  EXPECT_EQ(w.f.reads[0], (std::pair<std::uint32_t, std::uint32_t>{0, 512}));
  EXPECT_EQ(w.f.reads[1], (std::pair<std::uint32_t, std::uint32_t>{512, 512}));
  // The same range again comes from the cache.
  ASSERT_NE(fe_read(510, &w.resource, 4, w.context, out), 0);
  EXPECT_EQ(w.f.reads.size(), 2u);
  // A range in the last regular slot spills into the extra slots.
  w.f.reads.clear();
  // The range runs from 1636 to 2235, so it needs the blocks at 1536 and 2048: two loads.
  ASSERT_NE(fe_read(3 * 512 + 100, &w.resource, 600, w.context, out), 0);
  EXPECT_EQ(0, std::memcmp(out, bytes.data() + 3 * 512 + 100, 600));
  EXPECT_EQ(w.f.reads.size(), 2u);
  // Past the slots: straight to the reader with the caller's range.
  w.f.reads.clear();
  // 6144 bytes from offset 100 end at 6243 and so touch 13 blocks.
  std::vector<unsigned char> big(12 * 512);
  ASSERT_NE(fe_read(100, &w.resource, static_cast<std::uint32_t>(big.size()), w.context, big.data()), 0);
  ASSERT_EQ(w.f.reads.size(), 1u);
  EXPECT_EQ(w.f.reads[0], (std::pair<std::uint32_t, std::uint32_t>{100, 12 * 512}));
  EXPECT_EQ(0, std::memcmp(big.data(), bytes.data() + 100, big.size()));
}

TEST(TxtfeResource, TheLastBlockIsLoadedOnlyToTheResourceEnd) {
  world w(resource_bytes({}, "IsResV6", 1000), 512, 4, 8);
  unsigned char out[10];
  ASSERT_NE(fe_read(990, &w.resource, 10, w.context, out), 0);
  EXPECT_EQ(0, std::memcmp(out, w.f.bytes.data() + 990, 10));
  // The second block would run to 1024, but the resource ends at 1000, so only 1000 - 512 = 488
  // bytes are asked for.
  EXPECT_EQ(w.f.reads.back(), (std::pair<std::uint32_t, std::uint32_t>{512, 488}));
}

// Cache tags are single bytes, which bounds how many spans they can tell apart; 255 is the last
// count that still gets a cache.
TEST(TxtfeResource, AResourceOfMoreThan255SpansIsReadWithoutTheCache) {
  struct row {
    std::size_t spans;
    bool cached;
  };
  for (const row& r : {row{255, true}, row{256, false}, row{300, false}}) {
    SCOPED_TRACE(r.spans);
    // Block size 16, one block per span.
    world w(resource_bytes({}, "IsResV6", r.spans * 16), 16, 1, 8);
    EXPECT_EQ(w.resource.cache_tags != nullptr, r.cached);
    // The start, a place far inside and the last six bytes; with 255 spans the last offset is 4080
    // - 6 = 4074.
    for (std::uint32_t at : {0u, 4000u, static_cast<std::uint32_t>(r.spans * 16 - 6)}) {
      unsigned char out[6];
      ASSERT_NE(fe_read(at, &w.resource, 6, w.context, out), 0);
      EXPECT_EQ(0, std::memcmp(out, w.f.bytes.data() + at, 6)) << at;
      if (!r.cached) {
        EXPECT_EQ(w.f.reads.back(), (std::pair<std::uint32_t, std::uint32_t>{at, 6}));
      }
    }
  }
}

TEST(TxtfeResource, AFailedReadDropsTheStatus) {
  world w(resource_bytes({}, "IsResV6", 2048), 512, 4, 8);
  unsigned char out[4];
  // Past the end: the reader is asked and refuses, whatever the cache holds.
  EXPECT_EQ(fe_read(2046, &w.resource, 4, w.context, out), 0);
  // The logged request is the caller's own range, not a block, which shows that the cache was
  // bypassed.
  EXPECT_EQ(w.f.reads.back(), (std::pair<std::uint32_t, std::uint32_t>{2046, 4}));
  w.f.fail = true;
  EXPECT_EQ(fe_read(10, &w.resource, 4, w.context, out), 0);
  EXPECT_EQ(w.context->status, 0);
  w.f.fail = false;  // the slot was not marked loaded
  // The test does not put the status back to 1 first; the read succeeds all the same.
  EXPECT_NE(fe_read(10, &w.resource, 4, w.context, out), 0);
  EXPECT_EQ(0, std::memcmp(out, w.f.bytes.data() + 10, 4));
}

TEST(TxtfeResource, VersionTag) {
  struct row {
    const char* tag;
    bool passes;
  };
  // The leading "Is" must match with its case, while "IsXXXXX" shows that the characters after it
  // may differ.
  for (const row& r : {row{"IsResV6", true}, row{"IsXXXXX", true}, row{"ISResV6", false}, row{"isResV6", false}}) {
    world w(resource_bytes({}, r.tag), 0, 0, 0);
    fe_stream_set* set = fe_stream_set_open(1, w.context, &w.resource);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(fe_check_resource_tag(w.context, set), r.passes) << r.tag;
    // A wrong tag is an answer, not an error, so the status stays 1.
    EXPECT_EQ(w.context->status, 1);
    fe_stream_set_release(set, w.context);
  }
}

TEST(TxtfeResource, SectionLookup) {
  // Eight filler bytes come first, so that the reads below have to start from a moved cursor.
  section a{id_a, {'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'e', 1, 2, 3}};
  section a_again{id_a, {'s', 'e', 'c', 'o', 'n', 'd'}};
  // Claims 100000 bytes, far more than the resource holds, and stands before the valid entry of
  // the same id, so the lookup has to go on past it.
  section b_too_long{id_b, {1, 2, 3}, 100000};
  section b{id_b, {9, 8, 7, 6}};
  world w(resource_bytes({a, a_again, b_too_long, b}), 512, 4, 8);
  fe_stream_set* set = fe_stream_set_open(1, w.context, &w.resource);
  ASSERT_NE(set, nullptr);
  fe_heap* h = w.context->heap;
  // Both ends of the heap are noted here, after the set was opened, so that later checks cover
  // only what the lookups take.
  unsigned char* low = h->low_top;
  unsigned char* high = h->high_bottom;

  // Absent: null, temporaries given back, nothing taken.
  EXPECT_EQ(fe_find_sections(set, w.context, &id_absent), nullptr);
  EXPECT_EQ(fe_find_section(set, w.context, &id_absent), nullptr);
  EXPECT_EQ(h->low_top, low);
  EXPECT_EQ(h->high_bottom, high);
  EXPECT_EQ(w.context->status, 1);

  // A repeated id: the first entry.
  fe_stream* s = fe_find_section(set, w.context, &id_a);
  ASSERT_NE(s, nullptr);
  // Twelve bytes is the length of the first entry; the repeated one has six.
  EXPECT_EQ(s->end - s->start, 12u);
  s->cursor += 8;
  EXPECT_EQ(fe_read_u8(s, w.context), 'e');
  // Multi-byte values are read low byte first: 1, 2 gives 0x0201.
  EXPECT_EQ(fe_read_u16(s, w.context), 0x0201);
  fe_stream_release(s, w.context);

  // An entry reaching past the resource is passed over.
  fe_stream_set* found = fe_find_sections(set, w.context, &id_b);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(found->count, 1u);
  EXPECT_EQ(fe_read_u32(&found->streams[0], w.context), 0x06070809u);
  fe_stream_set_release(found, w.context);
  EXPECT_EQ(h->low_top, low);
  EXPECT_EQ(h->high_bottom, high);

  // Two resources: one stream per resource that holds the id.
  world other(resource_bytes({b}), 0, 0, 0);
  // The streams found point into this array, as the check on streams[1].resource shows, so it must
  // outlive the sets opened on it.
  fe_resource both[2] = {w.resource, other.resource};
  fe_stream_set* pair = fe_stream_set_open(2, w.context, both);
  found = fe_find_sections(pair, w.context, &id_b);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->count, 2u);
  EXPECT_EQ(found->streams[1].resource, &both[1]);
  fe_stream_set_release(found, w.context);
  fe_stream_set_release(pair, w.context);
  fe_stream_set_release(set, w.context);
}

TEST(TxtfeResource, AFailedDirectoryReadEndsTheLookup) {
  world w(resource_bytes({section{id_a, {1}}}), 0, 0, 0);
  fe_stream_set* set = fe_stream_set_open(1, w.context, &w.resource);
  unsigned char* low = w.context->heap->low_top;
  // The reader starts to fail only after the set is open, so the failure falls in the directory
  // read of the lookup.
  w.f.fail = true;
  EXPECT_EQ(fe_find_sections(set, w.context, &id_a), nullptr);
  // Null alone would also mean an absent id; the status of 0 is what marks a failed read.
  EXPECT_EQ(w.context->status, 0);
  EXPECT_EQ(w.context->heap->low_top, low);
}

TEST(TxtfeResource, MappedBytesLockTheCacheUntilUnmapped) {
  world w(resource_bytes({}, "IsResV6", 4096), 512, 4, 8);
  // A length of 0 makes the stream unbounded; the next argument, 100, is its start in the
  // resource.
  fe_stream* s = fe_stream_new(w.context, 0, 100, &w.resource);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->end, fe_unbounded);
  const auto* p = static_cast<const unsigned char*>(fe_map_bytes(20, s, w.context));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(0, std::memcmp(p, w.f.bytes.data() + 100, 20));
  EXPECT_EQ(w.resource.locked, 1);
  EXPECT_EQ(s->cursor, 120u);
  // While locked every read goes to the reader, leaving the mapped blocks alone.
  w.f.reads.clear();
  unsigned char out[4];
  ASSERT_NE(fe_read(2000, &w.resource, 4, w.context, out), 0);
  // The log shows the exact four bytes asked for. Loading a block here could overwrite memory that
  // p still points to.
  EXPECT_EQ(w.f.reads.back(), (std::pair<std::uint32_t, std::uint32_t>{2000, 4}));
  fe_unmap(s, w.context);
  EXPECT_EQ(w.resource.locked, 0);

  // Without a cache or map callback the bytes are copied into a low-end buffer.
  world plain(resource_bytes({}, "IsResV6", 4096), 0, 0, 0);
  fe_stream* t = fe_stream_new(plain.context, 50, 10, &plain.resource);
  unsigned char* low = plain.context->heap->low_top;
  const auto* q = static_cast<const unsigned char*>(fe_map_bytes(9, t, plain.context));
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(0, std::memcmp(q, plain.f.bytes.data() + 10, 9));
  // Nine bytes take 16 from the heap, because the buffer size is rounded up.
  EXPECT_EQ(plain.context->heap->low_top, low + 16);
  fe_unmap(t, plain.context);
  EXPECT_EQ(plain.context->heap->low_top, low);
  // The cursor is an offset in the resource, not in the stream: the words are compared with the
  // bytes at 12, although the stream starts at 10.
  t->cursor = 12;
  const std::uint32_t* words = fe_load_u32s(t, plain.context, 2);
  ASSERT_NE(words, nullptr);
  std::uint32_t expect[2];
  std::memcpy(expect, plain.f.bytes.data() + 12, 8);
  EXPECT_EQ(words[0], expect[0]);
  EXPECT_EQ(words[1], expect[1]);
  // Words loaded this way hold a buffer like mapped bytes do, and the same fe_unmap gives it back.
  fe_unmap(t, plain.context);
  EXPECT_EQ(plain.context->heap->low_top, low);
}

}  // namespace resource_test
