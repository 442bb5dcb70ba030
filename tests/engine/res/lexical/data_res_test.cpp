/*
 * Loads binary list and binary data resources from small text descriptions that name a raw data
 * file, saves them in binary form and loads them back. Records are counting bytes, so a record's
 * content, its hex key and its place in the list can be worked out from its number. The tests also
 * fix the error codes for wrong sizes and cut files, and the folder from which a relative data
 * file is taken.
 */
#include "engine/res/lexical/data_res.h"

#include <gtest/gtest.h>

#include "engine/framework/srconf.h"
#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

// Serves both resource types here; the mode chooses between a text load, a binary load and reading
// the head alone.
template <class R>
int load(R& r, const std::string& path, int mode) {
  sres::sr_res_cfg c;
  c.set_file(path.c_str());
  c.set_mode(mode);
  return r.load(&c);
}

// Record i holds the bytes 16 * i to 16 * i + 15, so record 2 starts with 32. Past 16 records the
// values would wrap and the records repeat.
std::string records(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < 16; ++j) s.push_back(static_cast<char>(i * 16 + j));
  return s;
}

// The key is the record's bytes as 32 lower-case hex digits: key_of(2) starts with 2021 and ends
// with 2f. Indexes up to 15 fit, as the buffer has room for two digits and the terminator.
std::string key_of(int i) {
  std::string k;
  char b[3];
  for (int j = 0; j < 16; ++j) {
    std::snprintf(b, sizeof b, "%02x", i * 16 + j);
    k += b;
  }
  return k;
}

TEST(BinaryListRes, RecordLengthFromNameAndCount) {
  // The 16 in the file name gives the record length: 160 bytes make 10 records, so a declared 10
  // loads and a declared 9 gives 1289.
  temp_folder dir;
  write_file(dir.file("rec_16.bin"), records(10));
  struct {
    int declared;
    int want;
  } cases[] = {{10, 0}, {9, 1289}};
  for (const auto& c : cases) {
    write_file(dir.file("list.txt"), "[head]\nname = list\ndata_size = " + std::to_string(c.declared) + "\ndata_file = " +
                                         dir.file("rec_16.bin") + "\n[data]\n");
    sres::binary_list_res r;
    ASSERT_EQ(load(r, dir.file("list.txt"), sres::res_mode_text), c.want) << c.declared;
    if (c.want) continue;
    EXPECT_EQ(r.item_count(), 10);
    EXPECT_NE(r.GetOneItem(key_of(3).c_str()), nullptr);  // the text load fills the key map too
  }
  // Seventeen bytes are no whole number of 16-byte records, and the second name carries no length
  // at all; both give 6.
  write_file(dir.file("odd_16.bin"), records(1) + "x");
  write_file(dir.file("nolen.bin"), records(1));
  for (const char* bad : {"odd_16.bin", "nolen.bin"}) {
    write_file(dir.file("list.txt"), std::string("[head]\nname = list\ndata_size = 1\ndata_file = ") + dir.file(bad) + "\n");
    sres::binary_list_res r;
    EXPECT_EQ(load(r, dir.file("list.txt"), sres::res_mode_text), 6) << bad;
  }
}

TEST(BinaryListRes, BinaryRoundTripReversesAndFindsLowerCaseKeys) {
  temp_folder dir;
  write_file(dir.file("rec_16.bin"), records(3));
  write_file(dir.file("list.txt"), "[head]\nname = list\ndata_size = 3\ndata_file = " + dir.file("rec_16.bin") + "\n");
  sres::binary_list_res r;
  ASSERT_EQ(load(r, dir.file("list.txt"), sres::res_mode_text), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("list.bin").c_str(), true, false), 0);
  sres::binary_list_res b;
  ASSERT_EQ(load(b, dir.file("list.bin"), sres::res_mode_binary), 0);
  ASSERT_EQ(b.item_count(), 3);
  // Item 0 after the round trip is the last record written, number 2, whose first byte is 2 * 16 =
  // 32.
  EXPECT_EQ(static_cast<const sres::binary_list_item*>(b.GetOneItemImp(0))->record[0], 32);  // reverse order
  std::uint32_t len = 0;
  EXPECT_TRUE(b.item_length(key_of(2).c_str(), nullptr, &len));
  EXPECT_EQ(len, 16u);
  // This key contains the digits a to f, so its upper-case form is a different string and must not
  // be found.
  std::string upper = key_of(2);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(b.GetOneItem(upper.c_str()), nullptr);
  EXPECT_EQ(b.GetOneItem(""), nullptr);

  std::string cut = read_file(dir.file("list.bin"));
  cut.resize(cut.size() - 5);
  write_file(dir.file("cut.bin"), cut);
  sres::binary_list_res c;
  EXPECT_EQ(load(c, dir.file("cut.bin"), sres::res_mode_binary), 1290);
  // A cut file leaves no partly filled list behind.
  EXPECT_EQ(c.item_count(), 0);
}

TEST(BinaryListRes, EmptyListSavesItsHeadAlone) {
  // Read for its head only, the list has no records: the binary form is the head and loads back.
  temp_folder dir;
  write_file(dir.file("rec_16.bin"), records(3));
  write_file(dir.file("list.txt"), "[head]\nname = list\ndata_size = 3\ndata_file = " + dir.file("rec_16.bin") + "\n");
  sres::binary_list_res r;
  ASSERT_EQ(load(r, dir.file("list.txt"), sres::res_mode_head), 0);
  ASSERT_EQ(r.item_count(), 0);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("empty.bin").c_str(), true, false), 0);
  // The head is 1024 bytes, and with no records nothing follows it.
  EXPECT_EQ(read_file(dir.file("empty.bin")).size(), 1024u);
  sres::binary_list_res b;
  EXPECT_EQ(load(b, dir.file("empty.bin"), sres::res_mode_binary), 0);
  EXPECT_EQ(b.item_count(), 0);
}

TEST(BinaryDataRes, DataFileAndBinaryForm) {
  temp_folder dir;
  // The length is given because the data holds a zero byte, at which a plain C string would end.
  write_file(dir.file("blob.dat"), std::string("\x01\x02\x00\x03", 4));
  write_file(dir.file("data.txt"), "[head]\nname = blob\ndata_file = " + dir.file("blob.dat") + "\n");
  sres::binary_data_res r;
  ASSERT_EQ(load(r, dir.file("data.txt"), sres::res_mode_text), 0);
  ASSERT_EQ(r.size(), 4);
  ASSERT_EQ(r.SaveToBinaryFile(dir.file("data.bin").c_str(), true, false), 0);
  const std::string bin = read_file(dir.file("data.bin"));
  EXPECT_EQ(bin.substr(1024), std::string("\x01\x02\x00\x03", 4));
  std::int32_t at392;
  // The int32 at offset 392 of the head holds the payload size; memcpy reads it without assuming
  // alignment.
  std::memcpy(&at392, bin.data() + 392, 4);
  EXPECT_EQ(at392, 4);
  sres::binary_data_res b;
  ASSERT_EQ(load(b, dir.file("data.bin"), sres::res_mode_binary), 0);
  EXPECT_EQ(std::string(static_cast<const char*>(b.content()), b.size()), std::string("\x01\x02\x00\x03", 4));

  std::string longer = bin;
  // The head now claims 5000 bytes where four follow, so the load must refuse it and not read past
  // the end.
  const std::int32_t big = 5000;
  std::memcpy(longer.data() + 392, &big, 4);
  write_file(dir.file("bad.bin"), longer);
  sres::binary_data_res x;
  EXPECT_EQ(load(x, dir.file("bad.bin"), sres::res_mode_binary), 1290);

  write_file(dir.file("empty.dat"), "");
  write_file(dir.file("data.txt"), "[head]\nname = blob\ndata_file = " + dir.file("empty.dat") + "\n");
  sres::binary_data_res e;
  // An empty data file and a head without a data_file entry give the same code.
  EXPECT_EQ(load(e, dir.file("data.txt"), sres::res_mode_text), static_cast<int>(0x80000000u));
  write_file(dir.file("data.txt"), "[head]\nname = blob\n");
  sres::binary_data_res none;
  EXPECT_EQ(load(none, dir.file("data.txt"), sres::res_mode_text), static_cast<int>(0x80000000u));
}

}  // namespace

namespace {

TEST(BinaryDataRes, RelativeDataFileIsTakenFromTheEngineHome) {
  temp_folder home, elsewhere;
  auto& conf = cfg::srconf::instance();
  // The home folder belongs to a process-wide object, so the old value is copied first and put
  // back for the tests that follow.
  const std::string saved = conf.home();
  conf.set_home(home.file("").c_str());
  write_file(home.file("blob.dat"), "home");
  // blob.dat exists in the home folder but not beside this description, so a lookup next to the
  // text file would fail.
  write_file(elsewhere.file("data.txt"), "[head]\nname = blob\ndata_file = blob.dat\n");
  sres::binary_data_res r;
  const int rc = load(r, elsewhere.file("data.txt"), sres::res_mode_text);
  // Restored before the result is checked, because a failing ASSERT leaves the test at once and
  // would skip this.
  conf.set_home(saved.c_str());
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(std::string(static_cast<const char*>(r.content()), r.size()), "home");
}

}  // namespace
