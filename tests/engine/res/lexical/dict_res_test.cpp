/*
 * Loads pronunciation dictionaries from text, looks words up, saves them in binary form and checks
 * that the loaded copy answers the same. The plain dictionary is the base case; the others differ
 * in how they store phones, how strictly they treat bad lines and whether case matters. Damaged
 * binaries are made by changing single fields of a good file, and the console lookup is driven by
 * redirecting standard input.
 */
#include "engine/res/lexical/dict_res.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

#include "tests/engine/res/testutil/res_files.h"

namespace {

using sres::test::read_file;
using sres::test::temp_folder;
using sres::test::write_file;

template <class R>
int load(R& r, const std::string& path, int mode) {
  sres::sr_res_cfg c;
  c.set_file(path.c_str());
  c.set_mode(mode);
  return r.load(&c);
}

// The declared count n is independent of the number of lines in data, so tests can make the two
// disagree.
template <class R>
int load_text(R& r, const temp_folder& dir, const std::string& data, int n) {
  const std::string path = dir.file("dict.txt");
  write_file(path, "[head]\nname = dict\ndata_size = " + std::to_string(n) + "\n[data]\n" + data);
  return load(r, path, sres::res_mode_text);
}

// Keeps a missing word apart from a word with an empty pronunciation, which is found and gives "".
std::string lookup(sres::dict_res& r, const char* w) {
  std::string p;
  return r.Lookup(w, &p) ? p : "<none>";
}

TEST(DictRes, TextLoadLookupsAndEntries) {
  temp_folder dir;
  sres::dict_res r;
  // Six lines give four entries: the second "hello" is a duplicate and "bad line here" is dropped.
  // That is fewer than the declared 5, which is allowed.
  ASSERT_EQ(load_text(r, dir, "hello|hh ah l ow\nalone\nhello x\nworld|w er l d\nbad line here\nyo|hh ah l ow\n", 5), 0);
  EXPECT_EQ(r.entry_count(), 4);
  EXPECT_EQ(lookup(r, "Hello"), "hh ah l ow");  // the first line of a word wins
  EXPECT_EQ(lookup(r, "alone"), "");
  EXPECT_EQ(lookup(r, "world"), "w er l d");
  EXPECT_EQ(lookup(r, "nothing"), "<none>");
  EXPECT_EQ(lookup(r, std::string(32, 'a').c_str()), "<none>");
  std::string w, p;
  // Entries come in sorted order, not file order, so "alone" is first although "hello" was read
  // before it.
  ASSERT_TRUE(r.GetEntry(0, &w, &p));
  EXPECT_EQ(w, "alone");
  EXPECT_FALSE(r.GetEntry(4, &w, &p));

  sres::dict_res small;
  // More words than declared is an error, 7, unlike the opposite case below.
  EXPECT_EQ(load_text(small, dir, "a x\nb y\nc z\n", 2), 7);
  sres::dict_res big;  // more declared than held: the index covers the words read
  ASSERT_EQ(load_text(big, dir, "a x\nb y\n", 5), 0);
  EXPECT_EQ(big.entry_count(), 2);
  EXPECT_EQ(lookup(big, "b"), "y");
}

TEST(DictRes, BinaryRoundTripAndDamagedBodies) {
  temp_folder dir;
  sres::dict_res r;
  ASSERT_EQ(load_text(r, dir, "hello|hh ah l ow\nyo|hh ah l ow\nworld|w er l d\n", 3), 0);
  const std::string bin = dir.file("dict.bin");
  ASSERT_EQ(r.SaveToBinaryFile(bin.c_str(), true, false), 0);
  const std::string bytes = read_file(bin);
  // Equal pronunciations share one pool text: 3 words and 2 pronunciations.
  EXPECT_EQ(bytes.size(), 1024 + 3 * 8 + std::string("hello\0yo\0world\0hh ah l ow\0w er l d\0", 35).size());
  sres::dict_res b;
  ASSERT_EQ(load(b, bin, sres::res_mode_binary), 0);
  for (const char* w : {"hello", "yo", "world", "none"}) EXPECT_EQ(lookup(b, w), lookup(r, w)) << w;

  // The string is taken by value, so each damaged file starts from the good bytes.
  auto put_u32 = [](std::string s, std::size_t at, std::uint32_t v) {
    std::memcpy(s.data() + at, &v, 4);
    return s;
  };
  // The first case overwrites the second uint32 of the first entry with 5000, far past the 35-byte
  // pool. The second sets the count at offset 392 to 1000, for which the file is too short, and
  // the third removes 9 pool bytes.
  struct {
    const char* what;
    std::string file;
  } damaged[] = {
      {"offset past the pool", put_u32(bytes, 1024 + 4, 5000)},
      {"entry count too large", put_u32(bytes, 392, 1000)},
      {"cut pool", bytes.substr(0, bytes.size() - 9)},
  };
  for (const auto& d : damaged) {
    write_file(bin, d.file);
    sres::dict_res x;
    EXPECT_EQ(load(x, bin, sres::res_mode_binary), 1290) << d.what;
    EXPECT_EQ(x.entry_count(), 0) << d.what;
  }
}

TEST(EmbedDictRes, PhoneCodesAndVariants) {
  temp_folder dir;
  sres::embed_dict_res r;
  ASSERT_EQ(load_text(r, dir, "both|ae b|ah b\nodd|ao2 b\nbad zz\n", 1), 0);
  ASSERT_EQ(r.entry_count(), 1);  // ao2 codes as the variant separator and the unknown phone: refused
  const std::string bin = dir.file("embed.bin");
  ASSERT_EQ(r.SaveToBinaryFile(bin.c_str(), true, false), 0);
  // Skips the head and the single 8-byte entry, leaving just the pool.
  std::string pool = read_file(bin).substr(1024 + 8);
  // Pool bytes are stored inverted, so inverting them again gives the plain text; a terminator is
  // 0xFF in the file.
  for (char& c : pool) c = static_cast<char>(~static_cast<unsigned char>(c));
  // Each phone takes one byte and 0x7c, the bar, separates the variants; both variants end in 0x37
  // because both end in "b".
  EXPECT_EQ(pool, std::string("both\0\x30\x37\x7c\x31\x37\0", 11));
  // Decoding puts a space after each phone, so the text differs from the source line "ae b|ah b".
  EXPECT_EQ(lookup(r, "both"), "ae b |ah b ");
  sres::embed_dict_res b;
  ASSERT_EQ(load(b, bin, sres::res_mode_binary), 0);
  EXPECT_EQ(lookup(b, "both"), "ae b |ah b ");
}

TEST(CustomDictRes, CheckedWordList) {
  temp_folder dir;
  const std::string path = dir.file("user.txt");
  write_file(path, "Hello/hh ah l ow\n\nhello/zz\n");
  sres::custom_dict_res r;
  // One bad pronunciation refuses the whole list, whereas the plain text load above drops the bad
  // line and goes on.
  EXPECT_EQ(r.LoadFromTextFile(path.c_str(), false), 1290);  // zz is no phone
  write_file(path, "Hello/hh ah l ow\n\nhello/w\n");
  // The blank line is skipped, and the second "hello" does not replace the first once case is
  // folded, so one entry remains.
  ASSERT_EQ(r.LoadFromTextFile(path.c_str(), false), 0);
  EXPECT_EQ(lookup(r, "hello"), "hh ah l ow");
  EXPECT_STREQ(r.name(), "custom_dict");
  EXPECT_EQ(r.type(), 14);
  EXPECT_EQ(r.head()->data_size(), 1);

  struct {
    const char* line;
    bool ok;
    const char* normalised;
  } cases[] = {
      {"Hello/hh ah l ow", true, "hello|hh ah l ow"}, {"hello", false, ""},
      {"h\xC3\xA9 e", false, ""},                      {"hello/hh zz", false, ""},
  };
  for (const auto& c : cases) {
    // CheckLine rewrites its argument in place, folding case and turning the slash into a bar, so
    // it is given a copy.
    std::string l = c.line;
    EXPECT_EQ(r.CheckLine(l), c.ok) << c.line;
    if (c.ok) EXPECT_EQ(l, c.normalised);
  }
  EXPECT_EQ(r.LoadFromTextFile(dir.file("missing.txt").c_str(), false), 770);
}

TEST(HashDictRes, TextAndBinaryLoadsFillTheWordMap) {
  temp_folder dir;
  sres::hash_dict_res r;
  // The map is keyed by the word exactly as written, so unlike in the plain dictionary a different
  // case is not found.
  ASSERT_EQ(load_text(r, dir, "Hello|hh ah l ow\n", 1), 0);
  EXPECT_EQ(lookup(r, "Hello"), "hh ah l ow");  // found as given
  EXPECT_EQ(lookup(r, "hello"), "<none>");
  const std::string bin = dir.file("hash.bin");
  ASSERT_EQ(r.SaveToBinaryFile(bin.c_str(), true, false), 0);
  sres::hash_dict_res b;
  ASSERT_EQ(load(b, bin, sres::res_mode_binary), 0);
  EXPECT_EQ(lookup(b, "Hello"), "hh ah l ow");
}

TEST(DictRes, ConsoleLookupReadsStandardInput) {
  temp_folder dir;
  sres::dict_res r;
  ASSERT_EQ(load_text(r, dir, "hello|hh ah l ow\n", 1), 0);
  const std::string in = dir.file("stdin.txt");
  // The "hello" after "-s" would be found if it were read, so its absence from the output shows
  // that "-s" ends the loop.
  write_file(in, "Hello\nmissing\n-s\nhello\n");
  std::fflush(stdout);
  // freopen takes over descriptor 0, so a duplicate is kept from which the original input is put
  // back afterwards.
  const int saved_in = ::dup(0);
  std::FILE* redirected = std::freopen(in.c_str(), "r", stdin);
  ASSERT_NE(redirected, nullptr);
  testing::internal::CaptureStdout();
  r.lookup_console();
  const std::string out = testing::internal::GetCapturedStdout();
  ::dup2(saved_in, 0);
  ::close(saved_in);
  // Clears the end-of-file and error flags left from the redirected file, which would otherwise
  // make later reads fail.
  std::clearerr(stdin);
  EXPECT_NE(out.find("\nfound word: hh ah l ow\n"), std::string::npos);
  EXPECT_NE(out.find("\nnot found!\n"), std::string::npos);
  EXPECT_EQ(out.find("found word", out.find("not found!")), std::string::npos);  // stopped at -s
}

}  // namespace
