/*
 * Checks the 1024-byte resource head: its defaults, its setters, its binary and text forms, and
 * how read tells the two forms apart. The tests write small files into a temporary folder, read
 * them into a fresh head and compare getters or raw bytes at fixed offsets. read also records the
 * form it found, and write later follows it. The binary reader refuses a bad record as a whole,
 * while the text reader passes over lines it cannot use and keeps the defaults.
 */
#include "engine/res/res_head.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;
using head = sres::sr_res_head<sres::SRes_type_head_t>;

// Local time is UTC in these tests, so stored times have known values.
class ResHead : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
  }
  // googletest builds a new fixture for each test, so file names can repeat between tests without
  // meeting.
  temp_folder tmp_;
};

TEST_F(ResHead, NewHeadHasTheDefaultRecord) {
  head h;
  EXPECT_EQ(h.head_size(), 1024);
  EXPECT_FALSE(h.marker());
  EXPECT_STREQ(reinterpret_cast<const char*>(h.record() + 4), "Norvane Resource File");
  // The major number sits in the top byte, so this is 1.0.0; the build number is kept in a field
  // of its own.
  EXPECT_EQ(h.version(), 0x01000000u);
  EXPECT_STREQ(h.author(), "Norvane Lab.");
  EXPECT_STREQ(h.owner(), "Norvane.");
  EXPECT_STREQ(h.description(), "desc.");
  EXPECT_EQ(h.extra_1(), 1u);
  EXPECT_STREQ(h.name(), "");
  EXPECT_EQ(h.res_type_id(), 0);
  EXPECT_FALSE(h.text_form());
  // ASSERT stops at the first byte that is not zero and prints its offset, where EXPECT could
  // report hundreds.
  for (std::size_t i = 392; i < 1024; ++i) ASSERT_EQ(h.record()[i], 0) << i;
}

TEST_F(ResHead, MarkerReadsSetOnlyAtAllOnes) {
  head h;
  EXPECT_EQ(h.set_marker(true), 0xFFFF);
  EXPECT_TRUE(h.marker());
  // One bit short of all ones; a reader that tested for nonzero would take it as set.
  const std::uint16_t almost = 0xFFFE;
  std::memcpy(h.record(), &almost, 2);
  EXPECT_FALSE(h.marker());
}

TEST_F(ResHead, BinaryHeadKeepsEveryFieldThroughWriteAndRead) {
  head h;
  h.set_marker(true);
  // 0x0A is the newline byte and is planted in many fields: line-based reading or translated line
  // ends would change the record. The escape ends before the n, which is not a hex digit.
  h.set_name("lex\x0Aname");
  h.set_bundle("bundle");
  h.set_version(0x0A0B0C0Au);
  h.set_build(0x0A);
  h.set_create_time(0x0A0A0A0Au);
  h.set_modify_time(0x0000000Au);
  h.set_author("author");
  h.set_owner("owner");
  h.set_description("a description");
  h.set_res_type(10);
  h.set_res_type_id(0x0A00);
  h.set_extra_2(2);
  h.set_extra_3(3);
  h.set_extra_4(4);
  h.set_extra_5(5);
  h.set_data_size(0x0A0A);
  h.set_reserved_size(7);
  h.set_res_type_ex(8);
  std::memset(h.type_text_1(), 0x0A, 64);
  const std::string path = tmp_.file("bin.res");
  ASSERT_EQ(h.write_bin(path.c_str()), 0);
  EXPECT_EQ(read_file(path).size(), 1024u);

  head back;
  ASSERT_EQ(back.read(path.c_str()), 0);
  EXPECT_FALSE(back.text_form());
  // Everything up to the end of the binary head size (524) comes back byte for byte.
  EXPECT_EQ(std::memcmp(back.record(), h.record(), 524), 0);
  EXPECT_EQ(back.version(), 0x0A0B0C0Au);
  EXPECT_EQ(back.res_type_id(), 0x0A00);
  EXPECT_STREQ(back.name(), "lex\x0Aname");
}

TEST_F(ResHead, BinaryReaderRefusesBadHeadsAndKeepsItsRecord) {
  head good;
  const std::string path = tmp_.file("bad.res");
  ASSERT_EQ(good.write_bin(path.c_str()), 0);
  const std::string original = read_file(path);

  // Each row overwrites a few bytes of a good head. The length at offset 2 is little-endian: 01 08
  // is 2049 and 10 00 is 16. Those strings are given an explicit size because the second contains
  // a zero byte. The magic is compared with its case, unlike the magic line of a text head.
  struct bad_case {
    const char* what;
    std::size_t offset;
    std::string bytes;
  } cases[] = {
      {"lower-case letter of the magic", 4, "n"},
      {"last letter of the magic", 24, "E"},
      {"terminator of the magic", 25, "X"},
      {"head length beyond the buffer", 2, std::string("\x01\x08", 2)},
      {"head length below the common part", 2, std::string("\x10\x00", 2)},
  };
  for (const auto& c : cases) {
    // Starts from the good bytes every time, so the damage of one row does not carry over to the
    // next.
    std::string bytes = original;
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    write_file(path, bytes);
    head h;
    // The name shows that a refused read leaves the record as it was.
    h.set_name("kept");
    EXPECT_EQ(h.read_bin(path.c_str()), 1290) << c.what;
    EXPECT_STREQ(h.name(), "kept") << c.what;
  }
  head h;
  EXPECT_EQ(h.read_bin(tmp_.file("missing.res").c_str()), 1294);
  EXPECT_EQ(h.read(tmp_.file("missing.res").c_str()), 1294);
}

TEST_F(ResHead, UnterminatedTextFieldsAreCutInsideTheirWidth) {
  head h;
  std::string bytes(reinterpret_cast<const char*>(h.record()), 1024);
  // The name fills bytes 36 to 67 and the bundle follows at 68, so without a cut the name would
  // run on into the b's. The last byte of each field goes to the terminator: 32 become 31 and 156
  // become 155.
  bytes.replace(36, 32, std::string(32, 'n'));    // name without a terminator
  bytes.replace(68, 32, std::string(32, 'b'));    // bundle as well
  bytes.replace(164, 156, std::string(156, 'd'));  // description up to extra_1
  const std::string path = tmp_.file("noterm.res");
  write_file(path, bytes);
  ASSERT_EQ(h.read_bin(path.c_str()), 0);
  EXPECT_EQ(std::string(h.name()), std::string(31, 'n'));
  EXPECT_EQ(std::string(h.bundle()), std::string(31, 'b'));
  EXPECT_EQ(std::string(h.description()), std::string(155, 'd'));
}

TEST_F(ResHead, TextSettersCutAtTheFieldWidth) {
  head h;
  h.set_bundle("b");
  h.set_name(std::string(40, 'x').c_str());
  EXPECT_EQ(std::string(h.name()), std::string(31, 'x'));
  EXPECT_STREQ(h.bundle(), "b");  // the neighbour field is untouched
  h.set_author("a very long author name");
  // The author field holds 15 characters and a terminator, so the text breaks off in the middle of
  // a word.
  EXPECT_EQ(std::string(h.author()), "a very long aut");
}

// Text means that the first 1024 bytes hold no control byte other than the likes of tab, CR and
// LF; bytes from 0x80 are allowed. Position 1023 is the last one looked at, so the same byte one
// place later goes unnoticed. The row with a zero byte passes its length 9, because the string
// would otherwise end at the zero.
TEST_F(ResHead, FormDetection) {
  struct form_case {
    const char* what;
    std::string bytes;
    bool text;
  } cases[] = {
      {"empty file", "", true},
      {"printable text with tab, CR, LF", "[head]\r\n\tname = x\n", true},
      {"bytes from 0x80", "\xB0\xA1\xFF text\n", true},
      {"a 0x00 byte", std::string("[head]\n\0x", 9), false},
      {"a 0x1A byte", "[head]\n\x1A", false},
      {"a control byte at position 1023", std::string(1023, 'a') + "\x01", false},
      {"a control byte after the first 1024", std::string(1024, 'a') + "\x01", true},
  };
  for (const auto& c : cases) {
    const std::string path = tmp_.file("form.res");
    write_file(path, c.bytes);
    EXPECT_EQ(sres::is_text_file(path.c_str()), c.text) << c.what;
  }
  // A missing file does not count as text, while an empty one does.
  EXPECT_FALSE(sres::is_text_file(tmp_.file("none.res").c_str()));

  // An empty file reads as text and keeps the defaults.
  const std::string path = tmp_.file("empty.res");
  write_file(path, "");
  head h;
  EXPECT_EQ(h.read(path.c_str()), 0);
  EXPECT_TRUE(h.text_form());
  EXPECT_EQ(h.version(), 0x01000000u);
  EXPECT_STREQ(h.name(), "");
}

// Each row is a complete text file and a check of the head read from it. Keys and section names
// match in any case, and a value is stored only when its line lies between [head] and [data].
TEST_F(ResHead, TextHeadReader) {
  const std::string block49 = [] {
    std::string s;
    for (int i = 0; i < 49; ++i) s += "# comment\n";
    return s;
  }();
  // Two of the dates need working out. Year 1899 becomes 4900, whose 92461910400 seconds keep
  // their low 32 bits: less 21 x 4294967296 that is 2267597184. Month 0 of 2018 gives 5 December
  // 2018, in the same year.
  struct text_case {
    const char* what;
    std::string text;
    std::function<void(const head&)> check;
  } cases[] = {
      {"key in capitals, value lower-cased", "[head]\nName = MyLexicon\n",
       [](const head& h) { EXPECT_STREQ(h.name(), "mylexicon"); }},
      {"[HEAD] opens, magic line skipped", "NORVANE resource file\n[HEAD]\nname = x\n",
       [](const head& h) { EXPECT_STREQ(h.name(), "x"); }},
      {"full version", "[head]\nversion = 2.1.300.7\n",
       [](const head& h) {
         EXPECT_EQ(h.version(), 0x0201012Cu);
         EXPECT_EQ(h.build(), 7u);
       }},
      {"major only", "[head]\nversion = 2\n",
       [](const head& h) {
         EXPECT_EQ(h.version(), 0x02000000u);
         EXPECT_EQ(h.build(), 0u);
       }},
      {"minor keeps its low 8 bits", "[head]\nversion = 1.256.0.0\n",
       [](const head& h) { EXPECT_EQ(h.version(), 0x01000000u); }},
      {"hexadecimal type sets both copies", "[head]\nres_type = 0x0c\n",
       [](const head& h) {
         EXPECT_EQ(h.res_type(), 12);
         EXPECT_EQ(h.res_type_id(), 12);
       }},
      {"unquoted a=b ignored", "[head]\nname = a=b\n", [](const head& h) { EXPECT_STREQ(h.name(), ""); }},
      {"quoted a=b stored", "[head]\nname = 'a=b'\nbundle = \"x = y\"\n",
       [](const head& h) {
         // Quotes protect an equals sign inside a value; the unquoted line in the row above is
         // dropped whole.
         EXPECT_STREQ(h.name(), "a=b");
         EXPECT_STREQ(h.bundle(), "x = y");
       }},
      {"local creation time", "[head]\ncreate_time = 2014-05-06 10:20:30\n",
       [](const head& h) { EXPECT_EQ(h.create_time(), 1399371630u); }},
      {"year before 1900 capped at 4900", "[head]\nmodify_time = 1899-01-01\n",
       [](const head& h) { EXPECT_EQ(h.modify_time(), 2267597184u); }},
      {"month 0 is December", "[head]\ncreate_time = 2018/0/5\n",
       [](const head& h) { EXPECT_EQ(h.create_time(), 1543968000u); }},
      {"49 comment lines hide [head]", block49 + "[head]\nname = hidden\n",
       [](const head& h) { EXPECT_STREQ(h.name(), ""); }},
      {"47 comment lines do not", block49.substr(20) + "[head]\nname = seen\n",
       [](const head& h) { EXPECT_STREQ(h.name(), "seen"); }},
      {"[ data ] does not end the head", "[head]\n[ data ]\nname = after\n",
       [](const head& h) { EXPECT_STREQ(h.name(), "after"); }},
      {"[data] before [head] ignored", "[data]\n[head]\nname = after\n",
       [](const head& h) { EXPECT_STREQ(h.name(), "after"); }},
      {"[data] ends the head", "[head]\nname = before\n[DATA]\nbundle = item\n",
       [](const head& h) {
         EXPECT_STREQ(h.name(), "before");
         // The bundle line follows [DATA], so it belongs to the data and the field stays empty.
         EXPECT_STREQ(h.bundle(), "");
       }},
      {"other sections keep the head open", "[head]\n[extra]\nbundle = b\n",
       [](const head& h) { EXPECT_STREQ(h.bundle(), "b"); }},
      {"lines before [head] ignored", "name = early\n[head]\n", [](const head& h) { EXPECT_STREQ(h.name(), ""); }},
      {"data_size, reserved_size, res_type_ex", "[head]\ndata_size = 010\nreserved_size = 5\nres_type_ex = 0x10\n",
       [](const head& h) {
         // A leading 0 means octal, so 010 is 8, just as 0x10 is 16 further down.
         EXPECT_EQ(h.data_size(), 8);
         EXPECT_EQ(h.reserved_size(), 5);
         EXPECT_EQ(h.res_type_ex(), 16);
       }},
      {"long value cut to the field", "[head]\nname = " + std::string(50, 'z') + "\n",
       [](const head& h) { EXPECT_EQ(std::string(h.name()), std::string(31, 'z')); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = tmp_.file("text.res");
    write_file(path, c.text);
    // A new head for each row, so a key that was ignored shows up as its default.
    head h;
    ASSERT_EQ(h.read(path.c_str()), 0);
    EXPECT_TRUE(h.text_form());
    c.check(h);
  }
}

// The binary-data and i-vector heads keep their data size at 392.
struct body_size_head_t {
  static constexpr std::size_t bin_size = sres::k_head_common_type;
  // The text reader stores data_size at the offset named by the head type, so this constant alone
  // moves the field.
  static constexpr std::size_t data_size_offset = 392;
};

TEST_F(ResHead, DataSizeGoesWhereTheHeadKeepsIt) {
  const std::string path = tmp_.file("ds.res");
  write_file(path, "[head]\ndata_size = 77\n");
  sres::sr_res_head<body_size_head_t> body;
  ASSERT_EQ(body.read(path.c_str()), 0);
  std::int32_t at380, at392;
  std::memcpy(&at380, body.record() + 380, 4);
  std::memcpy(&at392, body.record() + 392, 4);
  // Byte 380 is where the common head keeps the size; zero there shows that the value was not
  // written to both places.
  EXPECT_EQ(at380, 0);
  EXPECT_EQ(at392, 77);
  head common;
  ASSERT_EQ(common.read(path.c_str()), 0);
  std::memcpy(&at380, common.record() + 380, 4);
  EXPECT_EQ(at380, 77);
}

TEST_F(ResHead, TextWriterLinesAndRoundTrip) {
  head h;
  h.set_name("mylex");
  h.set_res_type(12);
  h.set_res_type_id(12);
  h.set_version(0x0201012Cu);
  h.set_build(45);
  h.set_bundle("en");
  h.set_author("someone");
  const std::string path = tmp_.file("out.res");
  ASSERT_EQ(h.write_txt(path.c_str()), 0);
  // The name line ends in a space and the author is not written. The version is unpacked from
  // 0x0201012C, with build 45 as its fourth part.
  EXPECT_EQ(read_file(path),
            "Norvane Resource File\n[HEAD]\nname = mylex \nres_type = 12\nversion = 2.1.300.45\nbundle = en\n");

  head back;
  // Set before the read so that the last comparison can tell a field left alone from one reset to
  // its default.
  back.set_author("before");
  ASSERT_EQ(back.read(path.c_str()), 0);
  EXPECT_STREQ(back.name(), "mylex");
  EXPECT_EQ(back.res_type(), 12);
  EXPECT_EQ(back.res_type_id(), 12);
  EXPECT_EQ(back.version(), 0x0201012Cu);
  EXPECT_EQ(back.build(), 45u);
  EXPECT_STREQ(back.bundle(), "en");
  EXPECT_STREQ(back.author(), "before");  // not part of the text form

  // The parent folder does not exist, so the file cannot be opened and both writers return -1.
  EXPECT_EQ(h.write_txt(tmp_.file("no/such/folder.res").c_str()), -1);
  EXPECT_EQ(h.write_bin(tmp_.file("no/such/folder.res").c_str()), -1);
}

TEST_F(ResHead, WriteFollowsTheFormTheHeadWasReadFrom) {
  const std::string text = tmp_.file("t.res");
  write_file(text, "[head]\nname = t\n");
  head h;
  ASSERT_EQ(h.read(text.c_str()), 0);
  const std::string out = tmp_.file("t2.res");
  ASSERT_EQ(h.write(out.c_str()), 0);
  // rfind with start position 0 can match at the beginning only, which makes it a test for a
  // prefix.
  EXPECT_EQ(read_file(out).rfind("Norvane Resource File\n[HEAD]\n", 0), 0u);
  // Overrides the form remembered from the read, so the same head is now written as the binary
  // record.
  h.set_text_form(false);
  ASSERT_EQ(h.write(out.c_str()), 0);
  EXPECT_EQ(read_file(out).size(), 1024u);
}

TEST_F(ResHead, FindDataSectionSkipsCommentsAndStopsBehindTheLine) {
  const std::string path = tmp_.file("d.res");
  // Three marker lines are commented out with #, // and ;. The real one has blanks around it,
  // mixed case and a CR before the line end, and still counts.
  write_file(path, "[head]\n# [data]\n// [data]\n;[data]\n  [DaTa]  \r\nfirst\n");
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(sres::find_data_section(f), 0);
  char buf[32];
  // Reading goes on from the same stream, so the first data line must be the next one.
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "first\n");
  write_file(path, "[head]\nname = x\n");
  std::freopen(path.c_str(), "r", f);
  // Without a marker the search uses up the file, and the next fgets finds nothing.
  sres::find_data_section(f);
  EXPECT_EQ(std::fgets(buf, sizeof buf, f), nullptr);
  std::fclose(f);
}

}  // namespace
