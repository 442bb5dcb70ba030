/*
 * Exercises the generic resource object from outside: files and memory blocks are built byte by
 * byte, loaded, and the resulting items, head fields and return codes compared with fixed values.
 * Tests mostly follow one path: write a file into the fixture's temporary folder, describe it with
 * a configuration of path, mode and access, call load, then read the items back as strings. A
 * counting subclass shows whether the adjust hook ran after the items were read. Binary input
 * comes from a small encoder kept apart from the code under test, so a save and a load that were
 * wrong in the same way would still be noticed.
 */
#include "engine/res/res_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/framework/cfgunit.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

// An interface with nothing of its own; it gives the resource template a distinct base whose
// address the query_if test can compare.
class test_item_i : public sres::res_if {};

// The generic key item type, counting its AdjustResource calls; it can be told to fail them.
class test_item_res : public sres::sr_res_if<test_item_i, sres::SRes_type_head_t> {
 public:
  // The count goes up before the result is chosen, so a failing call is counted too.
  int AdjustResource() override {
    ++adjusted;
    return fail_adjust ? -1 : 0;
  }
  int adjusted = 0;
  bool fail_adjust = false;
};

// Items come back as untyped pointers and are read here as C strings. A null shows as "<null>",
// which keeps a missing item distinct from an item holding the empty string.
std::string key_of(void* item) { return item ? static_cast<const char*>(item) : "<null>"; }

// Walks by position, so the comparisons check order and duplicates as well as content.
std::vector<std::string> keys(test_item_res& r) {
  std::vector<std::string> out;
  for (int i = 0; i < r.item_count(); ++i) out.push_back(key_of(r.GetOneItemImp(i)));
  return out;
}

// A binary resource file: head (name, type id) and coded records of the given payloads.
std::string binary_file(const std::vector<std::string>& payloads, const char* name = "lex", int type = 7) {
  // The data size field of the head is not set here, so tests that compare saved bytes have to
  // account for it separately.
  sres::sr_res_head<sres::SRes_type_head_t> h;
  h.set_name(name);
  h.set_res_type_id(type);
  std::string out(reinterpret_cast<const char*>(h.record()), 1024);
  for (const auto& p : payloads) {
    // A record is a 4-byte length followed by the payload, and the complement covers both. The
    // head stays plain. Payload "ab" with its terminator has length 3, so the record takes 7
    // bytes. The length is copied in host order, which the expected bytes elsewhere take to be
    // little-endian.
    std::string rec(4, '\0');
    const std::uint32_t len = static_cast<std::uint32_t>(p.size());
    std::memcpy(rec.data(), &len, 4);
    rec += p;
    for (char& c : rec) c = static_cast<char>(~static_cast<unsigned char>(c));
    out += rec;
  }
  return out;
}

class ResObject : public ::testing::Test {
 protected:
  // Access defaults to 0, with which save() answers -1; tests that save through the configuration
  // pass 1.
  sres::sr_res_cfg cfg(const std::string& file, int mode, int access = 0) {
    sres::sr_res_cfg c;
    c.set_file(file.c_str());
    c.set_mode(mode);
    c.set_access(access);
    return c;
  }
  temp_folder tmp_;
};

TEST_F(ResObject, ModeZeroOnATextFileLoadsAsText) {
  const std::string path = tmp_.file("t.res");
  write_file(path, "Norvane Resource File\n[HEAD]\nname = words \nres_type = 7\n\n[DATA]\nalpha\n  \n# beta\n\tgamma \n");
  test_item_res r;
  auto c = cfg(path, 0);
  ASSERT_EQ(r.load(&c), 0);
  // Mode 0 asks load to detect the format. The mode it settles on, 5 for text, is written both to
  // the caller's configuration and to the object's own, so a later save or reload works with the
  // detected format.
  EXPECT_EQ(c.mode(), 5);
  EXPECT_EQ(r.cfg()->mode(), 5);
  EXPECT_STREQ(r.name(), "words");
  EXPECT_EQ(r.type(), 7);
  // The line of blanks is dropped and the tab and trailing blank around "gamma" are trimmed. A
  // leading # does not make a comment inside the data section: "# beta" is an ordinary item.
  EXPECT_EQ(keys(r), (std::vector<std::string>{"alpha", "# beta", "gamma"}));
  EXPECT_TRUE(r.data_loaded());
  EXPECT_EQ(r.adjusted, 1);
  char line[64];
  // Although load has already parsed the whole file, reading starts again at its first line.
  ASSERT_NE(r.gets_data(line, sizeof line, nullptr), nullptr);  // the open text file
  EXPECT_STREQ(line, "Norvane Resource File\n");
}

TEST_F(ResObject, LoadModes) {
  const std::string bin = tmp_.file("b.res");
  // The explicit length 4 keeps the terminator in the payload; a plain literal would stop at the
  // zero byte.
  write_file(bin, binary_file({std::string("one\0", 4), std::string("two\0", 4)}));
  struct mode_case {
    int mode;
    int rc;
    // Counts only parsed items. Mode 1 succeeds with 0 because the body stays a raw block.
    std::size_t items;
    bool opened;
  } cases[] = {
      {0, 0, 2, true},   // binary: records read, file kept open
      {1, 0, 0, true},   // memory image, no items
      {4, 0, 0, false},  // head only
      {2, 3, 0, false},  // refused after the head was read
      {3, 3, 0, false},
      {7, 3, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // A new object per row, so neither items nor the adjust count carry over from the mode before.
    test_item_res r;
    auto conf = cfg(bin, c.mode);
    EXPECT_EQ(r.load(&conf), c.rc);
    EXPECT_STREQ(r.name(), "lex");  // the head is read in every mode
    EXPECT_EQ(r.type(), 7);
    EXPECT_EQ(static_cast<std::size_t>(r.item_count()), c.items);
    EXPECT_EQ(r.data() != nullptr, c.opened);
    // The hook runs once after a successful load even when no items were read, as in modes 1 and
    // 4, and not at all after a refusal.
    EXPECT_EQ(r.adjusted, c.rc == 0 ? 1 : 0);
  }
}

TEST_F(ResObject, LoadRefusesMissingConfigurationAndFiles) {
  test_item_res r;
  EXPECT_EQ(r.load(nullptr), 6);
  auto missing = cfg(tmp_.file("none.res"), 0);
  EXPECT_EQ(r.load(&missing), 769);
  auto folder = cfg(tmp_.file(""), 0);
  EXPECT_EQ(r.load(&folder), 769);
  const std::string bad = tmp_.file("bad.res");
  // Exactly as long as a head, so the refusal with 1290 comes from the content and not from a
  // short read.
  write_file(bad, std::string(1024, '\0'));
  auto no_magic = cfg(bad, 0);
  EXPECT_EQ(r.load(&no_magic), 1290);
}

TEST_F(ResObject, FailedAdjustResourceClearsTheItems) {
  const std::string path = tmp_.file("t.res");
  write_file(path, "[head]\n[data]\na\nb\n");
  test_item_res r;
  r.fail_adjust = true;
  auto c = cfg(path, 5);
  // The hook's own -1 is not passed on: load reports 16 and drops "a" and "b", which had been read
  // by then. A reader failure differs, as it leaves the earlier items in place.
  EXPECT_EQ(r.load(&c), 16);
  EXPECT_EQ(r.item_count(), 0);
}

// A type whose item reader ends the pass at "stop" (success without an item) and rejects "bad".
class stopping_res : public test_item_res {
 public:
  // Returning 0 without touching the item pointer is the signal to end the pass. The exact
  // comparison works because the text arrives without its line break.
  int LoadOneItemFromText(void** item, const char* text) override {
    if (std::strcmp(text, "stop") == 0) return 0;
    if (std::strcmp(text, "bad") == 0) return 1292;
    return test_item_res::LoadOneItemFromText(item, text);
  }
};

TEST_F(ResObject, ItemReaderEndsOrRejectsTheTextPass) {
  struct pass_case {
    // In the first row "a" is kept, "stop" ends the pass and "b" is not read, yet load returns 0
    // and the hook still runs. In the second the reader's 1292 becomes the result of load, "a"
    // stays and the hook is skipped.
    const char* data;
    int rc;
    std::vector<std::string> items;
  } cases[] = {
      {"a\nstop\nb\n", 0, {"a"}},
      {"a\nbad\nb\n", 1292, {"a"}},
      {"a\nb\n", 0, {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    const std::string path = tmp_.file("p.res");
    write_file(path, std::string("[head]\n[data]\n") + c.data);
    stopping_res r;
    auto conf = cfg(path, 5);
    EXPECT_EQ(r.load(&conf), c.rc);
    EXPECT_EQ(keys(r), c.items);
    EXPECT_EQ(r.adjusted, c.rc == 0 ? 1 : 0);
  }
}

TEST_F(ResObject, MemoryImageIsAlignedAndBounded) {
  const std::string path = tmp_.file("img.res");
  std::string body;
  for (int i = 0; i < 100; ++i) body += static_cast<char>(i);
  // The 100 body bytes follow the head uncoded. Byte i has value i, so a value read back tells its
  // position. Mode 1 hands them out as they are, without complementing.
  write_file(path, binary_file({}) + body);
  test_item_res r;
  auto c = cfg(path, 1, 1);
  ASSERT_EQ(r.load(&c), 0);
  auto* block = static_cast<unsigned char*>(r.data());
  ASSERT_NE(block, nullptr);
  // The body starts at a 32-byte boundary inside the block, and the offset is never 0. A block 16
  // bytes past a boundary gets offset 16; one already on a boundary gets 32.
  EXPECT_GE(r.image_offset(), 1);
  EXPECT_LE(r.image_offset(), 32);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block + r.image_offset()) % 32, 0u);

  char buf[200];
  // The length goes in as the number of bytes wanted and comes out as the number moved, so it has
  // to be set again before the next call.
  std::int64_t len = sizeof buf;
  ASSERT_EQ(r.read_data(buf, &len, 90, nullptr), 0);
  EXPECT_EQ(len, 10);  // only the bytes left in the body
  EXPECT_EQ(buf[0], 90);
  len = 5;
  // Position 100 is just past the last byte. It moves nothing, as does the negative position
  // below; the outcome is read from the length.
  r.read_data(buf, &len, 100, nullptr);
  EXPECT_EQ(len, 0);
  len = 5;
  r.read_data(buf, &len, -1, nullptr);
  EXPECT_EQ(len, 0);
  const char patch[4] = {'w', 'x', 'y', 'z'};
  len = 4;
  // Two bytes remain from position 98, so 'w' lands at 98, 'x' at 99, and 'y' and 'z' are left out
  // instead of running past the image.
  r.write_data(patch, &len, 98, nullptr);
  EXPECT_EQ(len, 2);
  EXPECT_EQ(block[r.image_offset() + 99], 'x');

  // A reload takes the file as it is now.
  write_file(path, binary_file({}) + body + body);
  // The file now holds two copies of the body, so the image has 200 bytes. The earlier block
  // pointer is not used after this call.
  ASSERT_EQ(r.reload(), 0);
  len = sizeof buf;
  r.read_data(buf, &len, 0, nullptr);
  EXPECT_EQ(len, 200);

  // A file of exactly the head gives an empty image.
  const std::string head_only = tmp_.file("h.res");
  write_file(head_only, binary_file({}));
  test_item_res e;
  auto ce = cfg(head_only, 1);
  ASSERT_EQ(e.load(&ce), 0);
  len = 8;
  e.read_data(buf, &len, 0, nullptr);
  EXPECT_EQ(len, 0);
  EXPECT_EQ(e.unload(), 0);
  EXPECT_EQ(e.data(), nullptr);
}

TEST_F(ResObject, TextFileWithoutDataSectionLoadsEmpty) {
  const std::string path = tmp_.file("t.res");
  write_file(path, "[head]\nname = x\nline that is not an item\n");
  test_item_res r;
  auto c = cfg(path, 5);
  ASSERT_EQ(r.load(&c), 0);
  EXPECT_EQ(r.item_count(), 0);
  // The flag tells that the data pass finished, not that it found items.
  EXPECT_TRUE(r.data_loaded());
}

TEST_F(ResObject, BinarySaveAndLoadKeepItemsAndDataSize) {
  const std::string text = tmp_.file("src.res");
  write_file(text, "[head]\nname = lex\nres_type = 9\n[data]\nab\ncd\nab\n");
  test_item_res src;
  auto c = cfg(text, 5);
  ASSERT_EQ(src.load(&c), 0);
  const std::string bin = tmp_.file("out.res");
  ASSERT_EQ(src.SaveToBinaryFile(bin.c_str(), true, false), 0);
  const std::string bytes = read_file(bin);
  // Three records of 4 length bytes, two letters and a terminator: 3 * 7 = 21 bytes after the
  // head.
  ASSERT_EQ(bytes.size(), 1024u + 3 * 7);
  EXPECT_EQ(src.head()->data_size(), static_cast<std::int32_t>(bytes.size() - 1024));
  std::int32_t stored;
  // The data size sits at byte 380 of the head as a plain 32-bit number, uncoded unlike the
  // records, and does not include the 1024 bytes of the head itself.
  std::memcpy(&stored, bytes.data() + 380, 4);
  EXPECT_EQ(stored, 21);
  // "ab": length 3, then the complemented letters and terminator.
  EXPECT_EQ(bytes.substr(1024, 7), std::string("\xFC\xFF\xFF\xFF\x9E\x9D\xFF", 7));

  test_item_res back;
  auto cb = cfg(bin, 0);
  ASSERT_EQ(back.load(&cb), 0);
  EXPECT_EQ(keys(back), (std::vector<std::string>{"ab", "cd", "ab"}));
  EXPECT_STREQ(back.name(), "lex");
  EXPECT_EQ(back.type(), 9);
  EXPECT_EQ(key_of(back.GetOneItemImp("ab")), "ab");
  EXPECT_EQ(back.GetOneItemImp("ab"), back.GetOneItemImp(0));  // the first of two equal keys
  // With three items the valid positions are 0 to 2; one step outside either end gives null, as do
  // a null key and an unknown one.
  EXPECT_EQ(back.GetOneItemImp(-1), nullptr);
  EXPECT_EQ(back.GetOneItemImp(3), nullptr);
  EXPECT_EQ(back.GetOneItemImp(static_cast<const char*>(nullptr)), nullptr);
  EXPECT_EQ(back.GetOneItemImp("zz"), nullptr);
}

TEST_F(ResObject, EmptyResourceSavedWithHeadIsTheHeadAlone) {
  test_item_res r;
  const std::string path = tmp_.file("e.res");
  ASSERT_EQ(r.SaveToBinaryFile(path.c_str(), true, false), 0);
  const std::string bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 1024u);
  // With no records the size field holds zero, and loading such a file counts as a completed pass
  // with no items.
  EXPECT_EQ(bytes.substr(380, 4), std::string(4, '\0'));
  test_item_res back;
  ASSERT_EQ(back.LoadFromBinaryFile(path.c_str(), true), 0);
  EXPECT_EQ(back.item_count(), 0);
  EXPECT_TRUE(back.data_loaded());
}

TEST_F(ResObject, AppendingWithHeadRewritesTheHeadInPlace) {
  const std::string path = tmp_.file("a.res");
  write_file(path, "prefix");
  test_item_res r;
  // 1031 is the 1024-byte head plus one 7-byte record. The string is a temporary that ends with
  // this statement, so the object needs its own copy of the item for the save below.
  ASSERT_EQ(r.LoadFromMemory(binary_file({std::string("ab\0", 3)}).data(), 1031, true), 0);
  ASSERT_EQ(r.SaveToBinaryFile(path.c_str(), true, true), 0);
  const std::string bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 6u + 1024 + 7);
  EXPECT_EQ(bytes.substr(0, 6), "prefix");
  std::int32_t stored;
  // The head begins at byte 6, after the existing content, so its size field is at 6 + 380. An
  // offset counted from the start of the file would miss it.
  std::memcpy(&stored, bytes.data() + 6 + 380, 4);
  EXPECT_EQ(stored, 7);
}

TEST_F(ResObject, BadRecordsAreRefusedAndEarlierItemsStay) {
  // The rows separate broken data from a normal end. The cut file keeps the second record's length
  // but only one of its three payload bytes, which is an error; two stray bytes cannot form a
  // length and simply end the pass. A payload without terminator still reads as "xyz", and length
  // 0 gives an item with an empty string, not a null.
  struct record_case {
    const char* what;
    std::string file;
    int rc;
    std::vector<std::string> items;
  } cases[] = {
      {"file cut inside a record", binary_file({std::string("ab\0", 3), std::string("cd\0", 3)}).substr(0, 1024 + 7 + 5),
       1292, {"ab"}},
      {"record of 200,000 bytes", binary_file({std::string("ab\0", 3), std::string(200000, 'x')}), 1292, {"ab"}},
      {"trailing bytes shorter than a length", binary_file({std::string("ab\0", 3)}) + "\xFF\xFF", 0, {"ab"}},
      {"record without terminator", binary_file({"xyz"}), 0, {"xyz"}},
      {"empty record", binary_file({""}), 0, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp_.file("r.res");
    write_file(path, c.file);
    test_item_res r;
    EXPECT_EQ(r.LoadFromBinaryFile(path.c_str(), true), c.rc);
    EXPECT_EQ(keys(r), c.items);
    // The memory loader gets the same bytes and has to agree with the file loader on both result
    // and surviving items.
    test_item_res m;
    EXPECT_EQ(m.LoadFromMemory(c.file.data(), static_cast<std::int64_t>(c.file.size()), true), c.rc);
    EXPECT_EQ(keys(m), c.items);
  }
  // Through load: the failure is reported and the items read stay for the caller to unload.
  const std::string path = tmp_.file("cut.res");
  write_file(path, cases[0].file);
  test_item_res r;
  auto c = cfg(path, 0);
  EXPECT_EQ(r.load(&c), 1292);
  EXPECT_EQ(r.item_count(), 1);
}

TEST_F(ResObject, MemoryFormsRoundTrip) {
  test_item_res src;
  const std::string file = binary_file({std::string("k1\0", 3), std::string("k2\0", 3)}, "mem", 4);
  ASSERT_EQ(src.load_from_memory(file.data(), static_cast<std::int64_t>(file.size())), 0);
  EXPECT_EQ(keys(src), (std::vector<std::string>{"k1", "k2"}));
  // This form also runs the adjust hook, once.
  EXPECT_EQ(src.adjusted, 1);

  std::vector<char> buf(1024 + 14);
  // On entry the size is the buffer's capacity, head included. On return it is 14, the two 7-byte
  // records without the head, so the tests below set it again before calling.
  int size = static_cast<int>(buf.size());
  ASSERT_EQ(src.SaveToMemory(buf.data(), &size, true), 0);
  EXPECT_EQ(size, 14);
  // The saved bytes equal the input except for the size field at 380, which the save fills with 14
  // (0x0E).
  EXPECT_EQ(std::string(buf.begin(), buf.end()), std::string(file.data(), 1024 + 14).replace(380, 4, std::string("\x0E\0\0\0", 4)));

  size = 1024 + 13;  // one byte short
  EXPECT_EQ(src.SaveToMemory(buf.data(), &size, true), 521);
  size = -1;
  EXPECT_EQ(src.SaveToMemory(buf.data(), &size, true), 6);
  EXPECT_EQ(src.LoadFromMemory(nullptr, 10, true), 6);
  EXPECT_EQ(src.LoadFromMemory(file.data(), -1, true), 6);
  EXPECT_EQ(src.LoadFromMemory(file.data(), 100, true), 1292);  // shorter than a head
}

TEST_F(ResObject, TextSaveWritesHeadThenItems) {
  const std::string path = tmp_.file("t.res");
  write_file(path, "[head]\nname = lex\nres_type = 3\nversion = 1.2.3.4\n[data]\nx y\nz\n");
  test_item_res r;
  auto c = cfg(path, 0, 1);
  // Mode 0 is detected as text here, so save() below writes text again; access 1 is what permits
  // it.
  ASSERT_EQ(r.load(&c), 0);
  ASSERT_EQ(r.save(), 0);
  // Saving normalises the file: the banner line appears, section names turn to capitals, the name
  // gets a trailing blank and an empty bundle line is added. The reload then has to accept this
  // form and keep the blank inside "x y".
  EXPECT_EQ(read_file(path),
            "Norvane Resource File\n[HEAD]\nname = lex \nres_type = 3\nversion = 1.2.3.4\nbundle = \n\n[DATA]\nx y\nz\n");
  ASSERT_EQ(r.reload(), 0);
  EXPECT_EQ(keys(r), (std::vector<std::string>{"x y", "z"}));
  EXPECT_EQ(r.SaveToTextFile("", true), 6);
  EXPECT_EQ(r.LoadFromTextFile(nullptr, true), 6);
  // The direct call gives 769 for a folder that does not exist, while save() with such a path
  // gives 771.
  EXPECT_EQ(r.SaveToTextFile(tmp_.file("no/dir.res").c_str(), false), 769);
}

TEST_F(ResObject, SaveByAccessAndMode) {
  const std::string path = tmp_.file("s.res");
  write_file(path, binary_file({std::string("ab\0", 3)}));
  struct save_case {
    // Access is checked before the mode: mode 2 gives -1 with access 0, and its own refusal, 3,
    // only once access is 1.
    int mode;
    int access;
    int rc;
  } cases[] = {{0, 0, -1}, {2, 0, -1}, {0, 1, 0}, {1, 1, 0}, {4, 1, 0}, {2, 1, 3}, {5, 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " access " << c.access);
    test_item_res r;
    // The configuration is filled in directly and nothing is loaded, so these saves write an empty
    // resource.
    r.cfg()->set_file(path.c_str());
    r.cfg()->set_mode(c.mode);
    r.cfg()->set_access(c.access);
    EXPECT_EQ(r.save(), c.rc);
  }
  test_item_res r;
  r.cfg()->set_file(tmp_.file("no/dir.res").c_str());
  r.cfg()->set_access(1);
  EXPECT_EQ(r.save(), 771);
}

TEST_F(ResObject, ReferenceCount) {
  test_item_res r;
  EXPECT_EQ(r.ref_count(), 0);
  EXPECT_EQ(r.release(), -1);
  EXPECT_EQ(r.add_ref(), 1);
  EXPECT_EQ(r.add_ref(), 2);
  EXPECT_EQ(r.release(), 1);
  // Dropping the last reference returns -1, not 0, the same value as a release with no reference
  // held. The count still ends at 0, as the next add_ref shows.
  EXPECT_EQ(r.release(), -1);
  EXPECT_EQ(r.add_ref(), 1);
}

TEST_F(ResObject, QueryInterfaceByNameIgnoringCase) {
  const std::string path = tmp_.file("q.res");
  write_file(path, binary_file({}, "MyDict"));
  test_item_res r;
  auto c = cfg(path, 4);
  // Mode 4 is enough, because the name that query_if compares comes from the head.
  ASSERT_EQ(r.load(&c), 0);
  void* out = nullptr;
  EXPECT_EQ(r.query_if("mydict", &out), 0);
  // The pointer leaves as void*, so it has to be the address of the interface base; a caller
  // casting it back to that interface would otherwise get a wrong address.
  EXPECT_EQ(out, static_cast<test_item_i*>(&r));
  out = nullptr;
  // A null name matches whatever the resource is called.
  EXPECT_EQ(r.query_if(nullptr, &out), 0);
  EXPECT_NE(out, nullptr);
  out = nullptr;
  EXPECT_EQ(r.query_if("other", &out), -1);
  EXPECT_EQ(out, nullptr);
  auto* typed = static_cast<test_item_i*>(static_cast<void*>(static_cast<test_item_i*>(&r)));
  EXPECT_EQ(typed->head_text_1(), r.head()->record() + 396);
  EXPECT_EQ(typed->head_text_2(), r.head()->record() + 460);
  EXPECT_TRUE(r.matches("MyDict", nullptr));
  // Unlike query_if, matches compares the case of letters.
  EXPECT_FALSE(r.matches("mydict", nullptr));

  sres::sr_res<sres::SRes_head_t> generic;
  // The plain resource type carries no interface to hand out, so even the null name is refused.
  EXPECT_EQ(generic.query_if(nullptr, &out), -1);
}

TEST_F(ResObject, DataCodeComplementsEveryByte) {
  unsigned char in[3] = {0x00, 0x61, 0xFF};
  unsigned char out[3];
  EXPECT_EQ(sres::res_data_code(out, in, 3), 0);
  EXPECT_EQ(out[0], 0xFF);
  EXPECT_EQ(out[1], 0x9E);
  EXPECT_EQ(out[2], 0x00);
  test_item_res r;
  // Source and destination are the same buffer. The complement is its own inverse, so a second
  // pass restores the input: 0x61 becomes 0x9E and then 0x61 again.
  EXPECT_EQ(r.DataDecode(out, out, 3), 0);
  EXPECT_EQ(std::memcmp(out, in, 3), 0);
  EXPECT_EQ(r.DataCode(nullptr, in, 3), 6);
  EXPECT_EQ(r.DataCode(out, in, -1), 6);
}

TEST_F(ResObject, EntryConfigurationFromAUnit) {
  cfgunit_ini_root root;
  cfgunit_ini* entry = root.add_child_unit("dict", 0);
  entry->put_item("file", "res/dict.res", 0);
  entry->put_item("name", "dict", 0);
  entry->put_item("mode", "5", 0);
  entry->put_item("access", "1", 0);
  sres::sr_res_cfg c;
  ASSERT_EQ(c.load_from_node(entry), 0);
  EXPECT_STREQ(c.file(), "res/dict.res");
  EXPECT_STREQ(c.name(), "dict");
  EXPECT_EQ(c.mode(), 5);
  EXPECT_EQ(c.access(), 1);
  EXPECT_EQ(c.preload(), 0);
  // The configuration keeps the pointer to the unit itself, and its key is the unit's path.
  EXPECT_EQ(c.node(), entry);
  EXPECT_STREQ(c.key(), entry->path());

  // A number that is not a 32-bit whole number in decimal digits refuses the whole entry.
  int n = 0;
  for (const char* key : {"mode", "access", "preload"})
    for (const char* text : {"five", "", "2.5", "1e3", "0x10", "4294967296"}) {
      SCOPED_TRACE(std::string(key) + " = " + text);
      cfgunit_ini* bad = root.add_child_unit("bad_" + std::to_string(n++), 0);
      bad->put_item("file", "other.res", 0);
      bad->put_item(key, text, 0);
      sres::sr_res_cfg b;
      // A value set beforehand shows that a refused entry changes nothing. The valid file item is
      // not taken over either, so the numbers must be accepted before any field is stored.
      b.set_mode(4);
      EXPECT_EQ(b.load_from_node(bad), 1296);
      EXPECT_EQ(b.mode(), 4);
      EXPECT_STREQ(b.file(), "");
      EXPECT_EQ(b.node(), nullptr);
    }
  // The 32-bit values an entry has always taken: a negative one and an unsigned one past the
  // signed range, which wraps; a key left out keeps the field.
  struct {
    const char* text;
    // 4294967295 is 2^32 - 1 and wraps to -1; 2147483648 wraps to the lowest int, written as a
    // subtraction because its positive digits do not fit an int. One more than the first,
    // 4294967296, is refused above.
    int mode;
  } const good[] = {{"-1", -1}, {"4294967295", -1}, {"2147483648", -2147483647 - 1}, {"007", 7}};
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    cfgunit_ini* unit = root.add_child_unit("good_" + std::to_string(n++), 0);
    unit->put_item("mode", g.text, 0);
    sres::sr_res_cfg b;
    b.set_access(3);
    b.set_file("kept.res");
    ASSERT_EQ(b.load_from_node(unit), 0);
    EXPECT_EQ(b.mode(), g.mode);
    EXPECT_EQ(b.access(), 3);
    EXPECT_STREQ(b.file(), "kept.res");
  }
  EXPECT_EQ(c.load_from_node(nullptr), 6);
}

}  // namespace
