// The word dictionary import on a copy of the shipped database: new and known words, words the
// file no longer names, the once-only rule, a file that does not parse, and the audio cache
// removed without following links.
#include "client/practice/Word/word_dict.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"

namespace {

class WordDictTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    win::CreateDirectories(dir_ + "/Load");
    Exec("delete from WordDict");
    Exec("delete from Config where Section='DictData'");
    WordDictRow known;
    known.Word = "apple";
    known.Spell_US = "ˈæpəl";
    known.Spell_EN = "ˈæpl";
    known.Trans = "苹果";
    known.AudioUrl_US = "old-us";
    CWordDictTable::SaveWord(known);
    WordDictRow gone;
    gone.Word = "pear";
    gone.Spell_US = "pɛr";
    gone.AudioUrl_EN = "old-en";
    gone.AudioUrl_US = "old-us";
    CWordDictTable::SaveWord(gone);
  }
  void WriteDict(const std::string& text) { testutil::WriteText(dir_ + "/Load/dict.json", text); }
  static WordDictRow Row(const char* word) {
    CString w = word;
    WordDictRow row;
    CWordDictTable::GetWordInfo(w, row);
    return row;
  }
  static CString IsLoad() {
    CString value;
    CConfigTable::GetValue("DictData", "IsLoad", value);
    return value;
  }
};

TEST_F(WordDictTest, ImportKeepsSpellingsAndReplacesAddresses) {
  WriteDict(R"([{"word":"Apple","en_mp3":"http://a/en.mp3","us_mp3":"http://a/us.mp3"},
               {"word":"kiwi","us_mp3":"http://k/us.mp3"},
               {"word":"o'clock","en_mp3":"e","us_mp3":"u"}])");
  CWordDict_XST().LoadData();
  const WordDictRow apple = Row("apple");
  EXPECT_EQ(apple.Spell_US, "ˈæpəl");
  EXPECT_EQ(apple.Spell_EN, "ˈæpl");
  EXPECT_EQ(apple.Trans, "苹果");
  EXPECT_EQ(apple.AudioUrl_EN, "http://a/en.mp3");
  EXPECT_EQ(apple.AudioUrl_US, "http://a/us.mp3");
  EXPECT_EQ(Int("select count(*) from WordDict where Word='Apple'"), 0);  // stored lower-case

  const WordDictRow kiwi = Row("kiwi");
  EXPECT_EQ(kiwi.Word, "kiwi");
  EXPECT_EQ(kiwi.AudioUrl_US, "http://k/us.mp3");
  EXPECT_EQ(kiwi.AudioUrl_EN, "");
  EXPECT_EQ(kiwi.Spell_US, "");
  EXPECT_EQ(kiwi.Trans, "");
  EXPECT_EQ(Row("o'clock").AudioUrl_EN, "e");

  const WordDictRow pear = Row("pear");  // not in the file: keeps its row, loses its addresses
  EXPECT_EQ(pear.Spell_US, "pɛr");
  EXPECT_EQ(pear.AudioUrl_EN, "");
  EXPECT_EQ(pear.AudioUrl_US, "");
  EXPECT_EQ(IsLoad(), "1");

  // Once per installation: a new file changes nothing while IsLoad is set.
  WriteDict(R"([{"word":"apple","en_mp3":"x","us_mp3":"y"}])");
  CWordDict_XST().LoadData();
  EXPECT_EQ(Row("apple").AudioUrl_EN, "http://a/en.mp3");
}

TEST_F(WordDictTest, UnreadableFileChangesNothing) {
  for (const char* text : {"", "{\"word\":\"apple\"}", "[{\"word\":\"apple\"", "not json"}) {
    WriteDict(text);
    CWordDict_XST().LoadData();
    EXPECT_EQ(IsLoad(), "") << text;
    EXPECT_EQ(Row("apple").AudioUrl_US, "old-us") << text;
    EXPECT_EQ(Row("pear").AudioUrl_EN, "old-en") << text;
  }
  // An installation without the file (none shipped): nothing loaded, nothing printed or logged as
  // an error; the next start looks again.
  std::filesystem::remove(dir_ + "/Load/dict.json");
  testing::internal::CaptureStdout();
  CWordDict_XST().LoadData();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(IsLoad(), "");
  EXPECT_EQ(Log().find("Open file fail"), std::string::npos);
}

TEST_F(WordDictTest, AudioCacheGoesWithoutFollowingLinks) {
  testutil::ScratchDir outside("/tmp/vek-wdo-XXXXXX");
  testutil::WriteText(outside.path() + "/keep.mp3", "x");
  win::CreateDirectories(dir_ + "/userdata/WordDict/media");
  testutil::WriteText(dir_ + "/userdata/WordDict/media/apple.mp3", "a");
  std::filesystem::create_directory_symlink(outside.path(), dir_ + "/userdata/WordDict/media/link");
  testutil::WriteText(dir_ + "/userdata/other.txt", "o");
  WriteDict(R"([{"word":"apple","en_mp3":"e","us_mp3":"u"}])");
  CWordDict_XST().LoadData();
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/userdata/WordDict"));
  EXPECT_TRUE(std::filesystem::exists(outside.path() + "/keep.mp3"));
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/userdata/other.txt"));

  // The cache folder itself a link: the link goes, its target stays whole.
  Exec("delete from Config where Section='DictData'");
  std::filesystem::create_directory_symlink(outside.path(), dir_ + "/userdata/WordDict");
  CWordDict_XST().LoadData();
  EXPECT_FALSE(std::filesystem::is_symlink(dir_ + "/userdata/WordDict"));
  EXPECT_TRUE(std::filesystem::exists(outside.path() + "/keep.mp3"));
}

}  // namespace
