/*
 * Tests resource access from the bottom up: descriptors and their block cache, little-endian
 * streams, and the lookup of sections by 16-byte ids in container files. A memory file supplies
 * the bytes and logs the reads made on it, a descriptor turns it into a record, and streams or
 * section sets then read through that record. The environment's status separates two kinds of null
 * result: a failed read sets it to 0, while an id that is simply absent leaves it nonzero. Streams
 * and sets are given back to the environment's pool, and tests that hold several streams free the
 * newest first.
 */
#include "engine/text/normalise/resource.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"

namespace {

using fe_test::container_section;
using fe_test::data_section;
using fe_test::memory_file;

// A file of n bytes whose byte i is i mod 251, with its size at offset 8.
memory_file patterned_file(std::uint32_t n) {
  // The period of 251 does not divide a block of 1024, so neighbouring blocks start with different
  // bytes and data from a wrong block shows up. The size overwrites bytes 8 to 11, so n must be at
  // least 12; 5000 is stored as 0x88, 0x13, 0, 0.
  memory_file f;
  f.bytes.resize(n);
  for (std::uint32_t i = 0; i < n; ++i) f.bytes[i] = static_cast<std::uint8_t>(i % 251);
  for (int i = 0; i < 4; ++i) f.bytes[8 + i] = static_cast<std::uint8_t>(n >> (8 * i));
  return f;
}

// Gives each test a fresh environment in its own 64 KB pool. Fixtures derived from it add a record
// on top and must build it in the test body, once the file's bytes are known.
struct env_fixture : ::testing::Test {
  fe_test::work_area work{1 << 16};
  tfe_env* env = nullptr;
  void SetUp() override { ASSERT_TRUE(pool_init(&env, work.data(), work.size)); }
};

TEST(FrontResource, DescriptorValidity) {
  std::int32_t tags[16];
  unsigned char blocks[16];
  // A cache is all or nothing: tags and blocks come together or both stay null. The refused counts
  // and sizes, 3, 1000 and 0, are not powers of two, which the shifts kept in the record need.
  const struct {
    const char* what;
    std::int32_t* tags;
    unsigned char* blocks;
    std::uint32_t size, count;
    bool valid;
  } cases[] = {
      {"no cache", nullptr, nullptr, 0, 0, true},
      {"cache", tags, blocks, 1024, 4, true},
      {"tags without blocks", tags, nullptr, 1024, 4, false},
      {"blocks without tags", nullptr, blocks, 1024, 4, false},
      {"block count 3", tags, blocks, 1024, 3, false},
      {"block size 1000", tags, blocks, 1000, 4, false},
      {"block count 0", tags, blocks, 1024, 0, false},
  };
  memory_file f;
  for (const auto& c : cases) {
    resource_desc d = f.desc();
    d.cache_tags = c.tags;
    d.cache_blocks = c.blocks;
    d.block_size = c.size;
    d.block_count = c.count;
    EXPECT_EQ(resource_desc_valid(&d), c.valid) << c.what;
  }
  // The cache fields here are the accepted all-zero set, so only the absent reader can cause the
  // refusal.
  resource_desc no_reader{};
  EXPECT_FALSE(resource_desc_valid(&no_reader));
}

TEST(FrontResource, RecordTakesTheSizeAtOffsetEight) {
  memory_file f = patterned_file(5000);
  resource_desc d = f.desc();
  // Filled with values other than -1 so that the loop below proves set-up empties the extra slots
  // as well as the four regular ones.
  std::int32_t tags[6] = {1, 2, 3, 4, 5, 6};
  std::vector<unsigned char> blocks(6 * 1024);
  d.cache_tags = tags;
  d.cache_blocks = blocks.data();
  d.block_size = 1024;
  d.block_count = 4;
  d.extra_blocks = 2;
  resource_record r{};
  r.index = 3;
  resource_desc_init(&r, &d);
  EXPECT_EQ(r.size, 5000u);
  EXPECT_EQ(r.index, 3u);
  // 1024 is 2 to the 10th, a page of 4 blocks is 4096 or 2 to the 12th, and 4 regular plus 2 extra
  // blocks make 6 tag slots.
  EXPECT_EQ(r.block_shift, 10u);
  EXPECT_EQ(r.page_shift, 12u);
  EXPECT_EQ(r.tag_slots, 6u);
  for (std::int32_t t : tags) EXPECT_EQ(t, -1);

  // The record still holds 5000 from above, so the 0 shows that a failed size read resets the
  // field and does not leave the old value.
  memory_file broken;  // the size read fails
  resource_desc bd = broken.desc();
  resource_desc_init(&r, &bd);
  EXPECT_EQ(r.size, 0u);
}

// Opens a record with 4 regular and 2 extra blocks of 1024 bytes. The tags and blocks are members
// because the record goes on using them after open returns, and the memory file passed in must
// live as long as the record.
struct cache_fixture : env_fixture {
  std::int32_t tags[6];
  std::vector<unsigned char> blocks = std::vector<unsigned char>(6 * 1024);
  resource_record record{};
  void open(memory_file& f) {
    resource_desc d = f.desc();
    d.cache_tags = tags;
    d.cache_blocks = blocks.data();
    d.block_size = 1024;
    d.block_count = 4;
    d.extra_blocks = 2;
    resource_desc_init(&record, &d);
    // Set-up itself reads the size from the file, so the log is emptied to let the tests count
    // only their own reads.
    f.calls.clear();
  }
  std::vector<std::uint8_t> read(std::uint32_t offset, std::uint32_t size) {
    std::vector<std::uint8_t> out(size);
    EXPECT_NE(resource_read(env, &record, out.data(), offset, size), 0) << offset << "+" << size;
    return out;
  }
};

TEST_F(cache_fixture, BlockPastTheEndOfTheFileFallsBackToADirectRead) {
  memory_file f = patterned_file(5000);
  open(f);
  // Offset 4990 lies in the block from 4096 to 5119, but the file ends at 5000. The block read is
  // refused and the 4 bytes are fetched alone, without the status showing the first failure.
  auto got = read(4990, 4);
  EXPECT_EQ(got, std::vector<std::uint8_t>(f.bytes.begin() + 4990, f.bytes.begin() + 4994));
  EXPECT_NE(env->status, 0);
  ASSERT_EQ(f.calls.size(), 2u);
  EXPECT_EQ(f.calls[0], std::make_pair(4096u, 1024u));  // the whole block, refused
  EXPECT_EQ(f.calls[1], std::make_pair(4990u, 4u));

  f.fail_all = true;  // only a failed direct read clears the status
  std::uint8_t b[4];
  // This failure also shows that the refused block was not tagged as cached, because a cached
  // block would have answered without touching the file.
  EXPECT_EQ(resource_read(env, &record, b, 4990, 4), 0);
  EXPECT_EQ(env->status, 0);
}

TEST_F(cache_fixture, BlocksAreReadOnceAndSpanIntoTheExtraSlots) {
  memory_file f = patterned_file(16384);
  open(f);
  EXPECT_EQ(read(100, 4), std::vector<std::uint8_t>(f.bytes.begin() + 100, f.bytes.begin() + 104));
  EXPECT_EQ(read(200, 16), std::vector<std::uint8_t>(f.bytes.begin() + 200, f.bytes.begin() + 216));
  EXPECT_EQ(f.calls.size(), 1u);  // the second read is served from the cached block

  // Starting in the last slot (3) and spanning two blocks uses an extra slot: one read of 2 blocks.
  f.calls.clear();
  // Offset 4092 plus 8 bytes touches blocks 3 and 4. Block 4 goes into the extra slot behind slot
  // 3, not into slot 0, so the two blocks lie side by side in memory and one read fills both.
  auto got = read(3 * 1024 + 1020, 8);
  EXPECT_EQ(got, std::vector<std::uint8_t>(f.bytes.begin() + 3 * 1024 + 1020, f.bytes.begin() + 3 * 1024 + 1028));
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0], std::make_pair(3u * 1024, 2048u));

  // The same slots on the next page hold other tags: read again, from that page.
  f.calls.clear();
  // Offset 8188 touches blocks 7 and 8, which map to the same slots 3 and 4, so the tags must be
  // compared and not just the slot numbers.
  read(4096 + 3 * 1024 + 1020, 8);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0], std::make_pair(4096u + 3 * 1024, 2048u));

  // More blocks than the slots left after the first one (extras included) bypass the cache.
  f.calls.clear();
  // Bytes 3082 to 7081 touch blocks 3 to 6, which is four blocks, while only slots 3, 4 and 5
  // remain from the first one on.
  got = read(3 * 1024 + 10, 4000);
  EXPECT_EQ(got, std::vector<std::uint8_t>(f.bytes.begin() + 3 * 1024 + 10, f.bytes.begin() + 3 * 1024 + 4010));
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0], std::make_pair(3u * 1024 + 10, 4000u));

  // The bypass flag reads directly too.
  f.calls.clear();
  record.bypass = 1;
  read(100, 4);
  ASSERT_EQ(f.calls.size(), 1u);
  EXPECT_EQ(f.calls[0], std::make_pair(100u, 4u));
}

TEST_F(env_fixture, StreamsReadLittleEndianAndKeepTheirPlaceOnFailure) {
  memory_file f;
  // The bytes stop at offset 10, before the size field at 8 to 11 is complete. The record's size
  // is therefore 0, and the stream reads below work without it.
  f.bytes = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xaa, 0xbb, 0xcc, 0xdd};
  resource_desc d = f.desc();
  resource_record r{};
  resource_desc_init(&r, &d);
  fe_stream s{};
  stream_init(&s, &r, 0, 0);
  // A size of 0 means that the stream has no end of its own, not that it is empty.
  EXPECT_EQ(s.end, stream_unbounded);
  EXPECT_EQ(stream_read_u8(env, &s), 0x01);
  EXPECT_EQ(stream_read_u16(env, &s), 0x1234);
  EXPECT_EQ(stream_read_u32(env, &s), 0x12345678u);
  EXPECT_EQ(s.pos, 7u);
  EXPECT_EQ(stream_read_u32(env, &s), 0xddccbbaau);
  // A failed read returns 0 like a genuine zero byte would, so only the status tells them apart.
  // The position stays at 11, so the stream has not moved past the failure.
  EXPECT_EQ(stream_read_u8(env, &s), 0);  // past the end
  EXPECT_EQ(env->status, 0);
  EXPECT_EQ(s.pos, 11u);

  // A loaded copy comes from the pool's bottom and goes back there.
  env->status = 1;
  unsigned char* bottom = env->pool->bottom;
  s.pos = 3;
  auto* copy = static_cast<std::uint8_t*>(stream_load_bytes(env, &s, 4));
  ASSERT_EQ(copy, bottom);
  EXPECT_EQ(copy[0], 0x78);
  EXPECT_EQ(s.loaded_size, 4u);
  stream_unload(env, &s);
  EXPECT_EQ(env->pool->bottom, bottom);
  EXPECT_EQ(s.loaded, nullptr);
  r.bypass = 1;
  stream_unload(env, &s);  // nothing loaded: clears the bypass flag
  EXPECT_EQ(r.bypass, 0u);

  fe_stream* sub = stream_open_sub(env, &r, 4, 3);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->base, 4u);
  EXPECT_EQ(sub->end, 7u);
  std::uint16_t pair[2];
  // Position 3 lies before the sub-stream's base of 4, and the read still starts there: base does
  // not act as a lower limit.
  sub->pos = 3;
  ASSERT_NE(stream_read_u16s(env, sub, pair, 2), 0);
  EXPECT_EQ(pair[0], 0x5678);  // positions are file offsets: bytes 3..6
  EXPECT_EQ(pair[1], 0x1234);
  stream_free(env, sub);
}

// Holds one file and a set with a single stream over it. The bytes must be complete before open is
// called, since the record takes its size from them at that point.
struct sections_fixture : env_fixture {
  memory_file file;
  resource_record record{};
  section_set* set = nullptr;
  void open() {
    resource_desc d = file.desc();
    resource_desc_init(&record, &d);
    set = section_set_create(env, &record, 1);
    ASSERT_NE(set, nullptr);
  }
};

constexpr const char* id_a = "{11111111-2222-3333-4444-555555555555}";
constexpr const char* id_b = "{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}";
constexpr const char* id_c = "{01020304-0506-0708-090a-0b0c0d0e0f10}";
constexpr const char* id_empty = "{99999999-8888-7777-6666-555555555555}";

fe_id id_of(const char* printed) {
  fe_id id{};
  // The ASSERT macros need a function that returns void, so a bad id is only reported here and the
  // test goes on.
  EXPECT_TRUE(id_parse(printed, std::strlen(printed), &id));
  return id;
}

TEST_F(sections_fixture, FindsNestedSectionsByTheirIds) {
  file.bytes = feres::container({data_section(id_a, {'h', 'i'}),
                                 container_section(id_b, {data_section(id_empty, {}), data_section(id_c, {7, 0, 0, 0})}),
                                 data_section(id_empty, std::vector<std::uint8_t>(128, 0))});
  open();
  EXPECT_TRUE(resource_is_valid(env, &set->streams[0]));
  fe_id a = id_of(id_a), b = id_of(id_b), c = id_of(id_c), empty = id_of(id_empty);

  fe_stream* sa = section_find(env, set, &a);
  ASSERT_NE(sa, nullptr);
  EXPECT_EQ(sa->end - sa->base, 2u);
  char hi[2];
  ASSERT_NE(stream_read_bytes(env, sa, hi, 2), 0);
  EXPECT_EQ(std::string(hi, 2), "hi");

  // The search does not descend into nested containers. A missing id is no error, hence the
  // nonzero status checked next.
  EXPECT_EQ(section_find(env, set, &c), nullptr);  // only inside b
  EXPECT_NE(env->status, 0);

  fe_stream* sb = section_find(env, set, &b);
  ASSERT_NE(sb, nullptr);
  // The stream of a nested container serves directly as a set of one, so sb must not be freed
  // before the lookups through inner are done.
  section_set inner{sb, 1};
  EXPECT_TRUE(resource_is_valid(env, sb));
  fe_stream* sc = section_find(env, &inner, &c);
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(stream_read_u32(env, sc), 7u);
  // The same id also names a 128-byte section at the top level. The unbounded end proves that the
  // nested one, of size 0, was found.
  fe_stream* se = section_find(env, &inner, &empty);
  ASSERT_NE(se, nullptr);
  EXPECT_EQ(se->end, stream_unbounded);  // size 0

  unsigned char head[section_head_size];
  // Reading the value above moved the position 4 bytes on, so it is put back to the start of the
  // section first.
  sc->pos = sc->base;
  resource_read_head(env, sc, head);
  std::uint32_t voice;
  std::memcpy(&voice, head + section_head_voice, 4);
  EXPECT_EQ(voice, 7u);
  sb->pos = sb->base;
  resource_read_head(env, sb, head);  // a nested container begins with "IsRe": its head is read
  EXPECT_EQ(std::memcmp(head, "IsResV6", 8), 0);
  // The pool frees last in, first out, so the streams go back in the reverse of the order in which
  // they were found.
  for (fe_stream* s : {se, sc, sb, sa}) stream_free(env, s);
}

// A directory entry's id is a uint32, two uint16 (all little-endian) and 8 bytes as printed: the
// lookup by an id constant and the lookup by its printed form find the same sections of a file
// written by hand, and the printed form's groups read in file byte order find nothing.
TEST_F(sections_fixture, IdConstantsAndPrintedIdsFindTheSameSections) {
  const std::vector<std::uint8_t> ids[2] = {
      // {adb4b0ca-ebdc-4872-974d-80e12bc2c068}, the English rule set
      {0xca, 0xb0, 0xb4, 0xad, 0xdc, 0xeb, 0x72, 0x48, 0x97, 0x4d, 0x80, 0xe1, 0x2b, 0xc2, 0xc0, 0x68},
      // {d4cca58d-745f-4bea-8f51-428e4ca7bac6}, speaker 3
      {0x8d, 0xa5, 0xcc, 0xd4, 0x5f, 0x74, 0xea, 0x4b, 0x8f, 0x51, 0x42, 0x8e, 0x4c, 0xa7, 0xba, 0xc6},
  };
  std::vector<std::uint8_t>& b = file.bytes;
  // The header is 16 bytes: 8 of magic, the file size at 8 and the number of entries at 12. The
  // size is left 0 here and filled in once the length is known.
  b = {'I', 's', 'R', 'e', 's', 'V', '6', 0, 0, 0, 0, 0, 2, 0, 0, 0};
  // The bodies follow the header and two entries of 24 bytes, so they start at 64 and 68.
  const std::uint32_t bodies[2] = {16 + 2 * 24, 16 + 2 * 24 + 4};
  // An entry is the 16 id bytes, then the body's offset and its size, both as little-endian 32-bit
  // values.
  for (int e = 0; e < 2; ++e) {
    b.insert(b.end(), ids[e].begin(), ids[e].end());
    for (std::uint32_t v : {bodies[e], 4u})
      for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  b.insert(b.end(), {11, 0, 0, 0, 22, 0, 0, 0});
  // The finished file has 72 bytes, so the lowest byte of the size field is enough.
  b[8] = static_cast<std::uint8_t>(b.size());
  open();

  const struct {
    const fe_id* constant;
    const char* printed;
    std::uint32_t value;
  } cases[] = {
      {&fe_english_rules_id, "{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", 11},
      {&fe_speaker_ids[2], "{d4cca58d-745f-4bea-8f51-428e4ca7bac6}", 22},
  };
  for (const auto& c : cases) {
    fe_stream* by_constant = section_find(env, set, c.constant);
    fe_stream* by_printed = section_find_printed(env, set, c.printed);
    ASSERT_NE(by_constant, nullptr) << c.printed;
    ASSERT_NE(by_printed, nullptr) << c.printed;
    // Equal bases show that both lookups reached the same section; the two reads then show that
    // each stream keeps its own position.
    EXPECT_EQ(by_constant->base, by_printed->base) << c.printed;
    EXPECT_EQ(stream_read_u32(env, by_constant), c.value) << c.printed;
    EXPECT_EQ(stream_read_u32(env, by_printed), c.value) << c.printed;
    stream_free(env, by_printed);
    stream_free(env, by_constant);
  }
  // The same 16 bytes printed in file order are another id.
  EXPECT_EQ(section_find_printed(env, set, "{cab0b4ad-dceb-7248-974d-80e12bc2c068}"), nullptr);
  EXPECT_NE(env->status, 0);
  // The file's own writer lays an id out the same way.
  std::uint8_t written[16];
  ASSERT_TRUE(feres::id_bytes("{adb4b0ca-ebdc-4872-974d-80e12bc2c068}", written));
  EXPECT_EQ(std::vector<std::uint8_t>(written, written + 16), ids[0]);
}

// The staged resource file: sections the code finds by id constants and sections it finds by
// printed ids are both there.
TEST_F(sections_fixture, StagedFileAnswersBothKindsOfLookup) {
  const std::string staged = std::string(VEK_ENGINE_HOME) + "/data/tts/kvOdrin_CE+PE_Front.16K.irf";
  // An absent file fails this test; it is not skipped.
  ASSERT_TRUE(fe_test::read_file(staged, &file.bytes)) << staged;
  open();
  for (const fe_id* id : {&fe_english_rules_id, &fe_rule_set_ids[0], &fe_speaker_ids[2]}) {
    fe_stream* s = section_find(env, set, id);
    EXPECT_NE(s, nullptr) << std::hex << id->d1;
    stream_free(env, s);
  }
  // The prosodic-word model and the Mandarin lexicon, looked up by their printed ids.
  for (const char* printed : {"{1a2d8b27-412d-441a-b98d-0528158762ca}", "{1dae236a-73c2-45d3-bb04-a780116bcdad}"}) {
    fe_stream* s = section_find_printed(env, set, printed);
    EXPECT_NE(s, nullptr) << printed;
    stream_free(env, s);
  }
}

TEST_F(sections_fixture, TruncatedDirectoryFailsWithStatusZero) {
  file.bytes = feres::container({data_section(id_a, {1}), data_section(id_b, {2})});
  // This leaves the header, the whole first entry and 10 bytes of the second. The search for b has
  // to get past the entry of a and then fails on a read, which is why the status becomes 0 and not
  // just the result null.
  file.bytes.resize(16 + 24 + 10);  // the second entry is cut off
  open();
  fe_id b = id_of(id_b);
  EXPECT_EQ(section_find(env, set, &b), nullptr);
  EXPECT_EQ(env->status, 0);
  env->status = 1;
  EXPECT_EQ(section_find_all(env, set, &b), nullptr);
  EXPECT_EQ(env->status, 0);
}

TEST_F(sections_fixture, FileThatIsNotAContainer) {
  // The size field says 16, the true length, so the wrong magic is what makes this file invalid.
  file.bytes = {'I', 'x', 0, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0};
  open();
  EXPECT_FALSE(resource_is_valid(env, &set->streams[0]));
}

constexpr const char* special_voice = "{07589bb0-456e-4a2a-965d-627bc831f840}";
constexpr const char* voice_head = "{b6dd9b54-be8d-4070-bcad-9b1078c4e0fb}";

// Builds one voice container. The mark tells the tests which voice a lookup chose, and the number
// is stored only with a head, as a little-endian value of up to 24 bits: 50002 becomes 0x52, 0xC3,
// 0, 0.
feres::section voice(std::uint32_t number, bool with_head, std::uint8_t mark) {
  std::vector<feres::section> inner{data_section(id_c, {mark})};
  if (with_head)
    inner.push_back(data_section(voice_head, {static_cast<std::uint8_t>(number), static_cast<std::uint8_t>(number >> 8),
                                              static_cast<std::uint8_t>(number >> 16), 0}));
  return container_section(special_voice, inner);
}

TEST_F(sections_fixture, FindAllCollectsEveryFileAndOneSpecialVoice) {
  memory_file second;
  file.bytes = feres::container({voice(0, false, 1), voice(50002, true, 2), voice(50003, true, 3), data_section(id_a, {})});
  second.bytes = feres::container({data_section(id_a, {})});
  // The set is built over two adjacent records, so this test does not use the fixture's open.
  resource_record records[2]{};
  resource_desc d1 = file.desc(), d2 = second.desc();
  resource_desc_init(&records[0], &d1);
  resource_desc_init(&records[1], &d2);
  set = section_set_create(env, records, 2);
  ASSERT_NE(set, nullptr);

  fe_id a = id_of(id_a);
  unsigned char* bottom = env->pool->bottom;
  section_set* all = section_find_all(env, set, &a);
  ASSERT_NE(all, nullptr);
  EXPECT_EQ(all->count, 2);
  EXPECT_EQ(all->streams[0].record, &records[0]);
  EXPECT_EQ(all->streams[1].record, &records[1]);
  EXPECT_EQ(env->pool->bottom, bottom);  // the temporary arrays are given back
  section_set_free(env, all);
  fe_id missing = id_of(id_empty);
  EXPECT_EQ(section_find_all(env, set, &missing), nullptr);
  EXPECT_NE(env->status, 0);

  // Looks inside the chosen voice for its marker section and returns the byte stored there.
  auto mark_of = [&](section_set* found) {
    fe_id c = id_of(id_c);
    fe_stream* s = section_find(env, found, &c);
    EXPECT_NE(s, nullptr);
    std::uint8_t m = s != nullptr ? stream_read_u8(env, s) : 0;
    stream_free(env, s);
    return m;
  };
  fe_id special = id_of(special_voice);
  // Number 99 (also without an instance): the first voice that has a head section.
  section_set* v = section_find_all(env, set, &special);
  ASSERT_NE(v, nullptr);
  // Three sections carry this id, but for it the search keeps a single voice. The one marked 1 is
  // passed over because it has no head.
  EXPECT_EQ(v->count, 1);
  EXPECT_EQ(mark_of(v), 2);
  section_set_free(env, v);

  auto inst = std::make_unique<tfe_instance>();
  env->instance = inst.get();
  inst->special_speaker = 50003;
  v = section_find_all(env, set, &special);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(mark_of(v), 3);
  section_set_free(env, v);
  inst->special_speaker = 50009;
  // A number that no head carries gives null; there is no falling back to the first voice.
  EXPECT_EQ(section_find_all(env, set, &special), nullptr);
  // The instance is destroyed at the end of this test, before the fixture's members, so the
  // environment must not keep pointing to it.
  env->instance = nullptr;
}

TEST(FrontIds, PrintedFormMatchesTheFileLayout) {
  fe_id id{};
  ASSERT_TRUE(id_parse("{a85cb2ef-6a9f-480a-9b92-86aeb5adcf37}", 38, &id));
  EXPECT_EQ(id.d1, 0xa85cb2efu);
  EXPECT_EQ(id.d2, 0x6a9f);
  EXPECT_EQ(id.d3, 0x480a);
  EXPECT_EQ(id.d4[0], 0x9b);
  EXPECT_EQ(id.d4[7], 0x37);
  std::uint8_t bytes[16];
  ASSERT_TRUE(feres::id_bytes("a85cb2ef-6a9f-480a-9b92-86aeb5adcf37", bytes));
  EXPECT_EQ(std::memcmp(bytes, &id, 16), 0);  // little-endian host: the same 16 bytes
  // The first id is a digit short, the second has a wrong separator, and the third has the right
  // length but ends in characters that are not hexadecimal.
  for (const char* bad : {"{a85cb2ef-6a9f-480a-9b92-86aeb5adcf3}", "a85cb2ef+6a9f-480a-9b92-86aeb5adcf37",
                          "{a85cb2ef-6a9f-480a-9b92-86aeb5adcfxx}", ""})
    EXPECT_FALSE(id_parse(bad, std::strlen(bad), &id)) << bad;
}

}  // namespace
