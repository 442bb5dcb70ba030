// Import of older paper packages, built at test time by the package fixture.
#include <atomic>
#include <thread>

#include "client/core/program_config.h"
#include "client/db/log_tables.h"
#include "client/db/parse_paper.h"
#include "client/db/tbl_opr.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/word_table.h"
#include "client/paper/paper_util.h"
#include "tools/paperfixture/paper_fixture.h"

namespace {

// Imports small packages into a database and reads the resulting tables, log and readers back. A
// test describes a package as a struct, Import writes it to disk and runs the importer over it,
// and the test then queries what was stored. Basic supplies a package that imports successfully,
// and several tests break or extend one part of it. The package folder and the data folder are
// shared by all imports within a test, so files written by one import are still there for the next
// unless the test removes them.
class PaperImportTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    package_ = dir_ + "/pkg";
    data_ = dir_ + "/data";
  }
  // Returns the importer's code, 0 on success and -1 on failure. The write is checked with
  // EXPECT_TRUE because a fatal ASSERT cannot be used in a function that returns a value.
  int Import(const paperfix::Package& p, const char* publishNo = "") {
    EXPECT_TRUE(paperfix::Write(p, package_, data_));
    return CPaperUtil::ImportAPaper(data_.c_str(), package_.c_str(), "Paper", "L1", "L2", publishNo);
  }
  // One read section, one choice section whose answer file is present.
  static paperfix::Package Basic() {
    paperfix::Package p;
    p.publishNo = "5001";
    // The ids cover three shapes: one underscore, none, and two. Import splits at the first
    // underscore, so C_2_3 is stored as C with 2_3, and B gets an empty second part. The scores 2,
    // 3 and 1 give the section 6, and the choice item adds 2 for a paper total of 8.
    p.sections = {{"Read", "read", {{"subitem", "2", "A_1"}, {"subitem", "3", "B"}, {"subitem", "1", "C_2_3"}}},
                  {"Choose", "choose", {{"subitem", "2", "Q_1"}}}};
    // An answer file lies under publish number, item id, then the item id again as file name. The
    // three answers are one complete entry, one whose xth has no underscore, and one without fs.
    p.dataFiles = {{"5001/Q_1/Q_1.txt",
                    R"({"answerlist":[{"xth":"Q_1","answer":"A","fs":"1"},{"xth":"bad","answer":"B"},)"
                    R"({"xth":"Q_2","answer":"C"}]})"}};
    return p;
  }
  std::string package_;
  std::string data_;
};

TEST_F(PaperImportTest, StructurePublishIdsAndChoiceAnswers) {
  ASSERT_EQ(Import(Basic()), 0);
  EXPECT_EQ(Text("select Publish_no || '/' || Score_max || '/' || Paper_mc from paper"), "5001/8.0/Paper");
  // Item_order runs on across sections, so the first item of the second section is 4 rather than
  // 1.
  EXPECT_EQ(Text("select group_concat(Publish_no || ':' || Publish_xh || ':' || Item_order, ' ') from item"),
            "A:1:1 B::2 C:2_3:3 Q:1:4");
  EXPECT_EQ(Text("select group_concat(Sec_mc || ':' || Score_max || ':' || SecTypeID, ' ') from section"),
            "Read:6.0:0 Choose:2.0:0");
  // Answers: the element without "_" is skipped; the one without "fs" does not keep the first's.
  EXPECT_EQ(Text("select group_concat(EntityID || '_' || [Order] || ':' || Answer || ':' || MaxScore, ' ') "
                 "from ScoreForChoose"),
            "Q_1:A:1.0 Q_2:C:0.0");
  EXPECT_EQ(Int("select count(*) from ScoreForChoose_HW"), 2);
  // The skipped answer is logged, not fatal: the import still returned 0. The ids in the line are
  // those of the choice item, fourth in the paper and in section 2.
  EXPECT_NE(Log().find("Get choose detail fail, paperid=1, secid=2, itemid=4, publishno=bad"), std::string::npos);
}

TEST_F(PaperImportTest, TypeFiveCaptionsMakeSectionTypes) {
  // With this row a caption is split at the bar: the left part names the section type and the
  // right part becomes the section's caption.
  Exec("insert into resourcedetail(PaperPubNo, Type) values('5001', '5')");
  paperfix::Package p;
  p.publishNo = "5001";
  p.sections = {{"听力|Part A", "read", {{"subitem", "1", "A_1"}}},
                {"听力|Part B", "read", {{"subitem", "1", "B_1"}}},
                {"Plain", "read", {{"subitem", "1", "C_1"}}}};
  ASSERT_EQ(Import(p), 0);
  // Both Part sections share type 1 because their left parts are equal, so a type is stored once.
  // The caption without a bar keeps its full text and falls under the type named Undefined.
  EXPECT_EQ(Text("select group_concat(Sec_mc || ':' || SecTypeID, ' ') from section"), "Part A:1 Part B:1 Plain:2");
  EXPECT_EQ(Text("select group_concat(SecTypeName, ' ') from SecType"), "听力 Undefined");
}

TEST_F(PaperImportTest, LyricsAndCheckAnswersAreTextFiles) {
  paperfix::Package p;
  p.publishNo = "7";
  p.sections = {{"L", "Listening_lyrics", {{"subitem", "4", "L_1"}}}, {"K", "check_answers", {{"subitem", "1", "K_1"}}}};
  // The stored lyric loses its [content] markers, the line break and the blank before the closing
  // marker, which leaves Helloworld. For check_answers the file's text is not stored; the answer
  // is 1. MaxScore is the item's own score in both cases.
  p.dataFiles = {{"7/L_1/L_1.txt", "[content]Hello\r\nworld [content]\n"}, {"7/K_1/K_1.txt", "anything"}};
  ASSERT_EQ(Import(p), 0);
  EXPECT_EQ(Text("select group_concat(EntityID || ':' || [Order] || ':' || Answer || ':' || MaxScore, '|') "
                 "from ScoreForChoose"),
            "L:1:Helloworld:4.0|K:1:1:1.0");
}

TEST_F(PaperImportTest, FailuresRollTheWholeImportBack) {
  struct Case {
    const char* name;
    paperfix::Package package;
    const char* logLine;
  };
  paperfix::Package missing = Basic();
  missing.dataFiles.clear();
  paperfix::Package broken = Basic();
  broken.dataFiles = {{"5001/Q_1/Q_1.txt", "{not json"}};
  paperfix::Package unsafe = Basic();
  unsafe.sections[0].items[0].id = "a\\..\\b";
  paperfix::Package slash = Basic();
  slash.sections[1].items[0].id = "../x";
  Case cases[] = {{"missing answer file", missing, "File not exists"},
                  {"answer file not json", broken, "Insert data to ScoreForChoose Fail"},
                  {"id with backslashes and ..", unsafe, "Invalid item id in package: a\\..\\b"},
                  {"id with a slash", slash, "Invalid item id in package: ../x"}};
  for (Case& c : cases) {
    // Clears both folders so that a case cannot find files left by the one before it.
    std::system(("rm -rf " + package_ + " " + data_).c_str());
    EXPECT_EQ(Import(c.package), -1) << c.name;
    // Counts cannot be negative, so a sum of 0 proves that each of the four tables is empty.
    EXPECT_EQ(Int("select count(*) from paper") + Int("select count(*) from item") +
                  Int("select count(*) from section") + Int("select count(*) from ScoreForChoose"),
              0)
        << c.name;
    EXPECT_NE(Log().find(c.logLine), std::string::npos) << c.name;
  }
  // The connection is usable afterwards and no transaction is left open.
  EXPECT_EQ(Import(Basic()), 0);
  EXPECT_EQ(Int("select count(*) from paper"), 1);
}

// Imports that fail run while a second thread saves rows through the same table classes. Rolling
// back an import must undo the import's own rows and leave the other thread's rows in place.
TEST_F(PaperImportTest, ARolledBackImportKeepsOtherThreadsRows) {
  paperfix::Package failing = Basic();
  failing.dataFiles.clear();
  std::atomic<bool> go{false};
  std::atomic<int> stored{0};
  // The lambda holds references to go and stored, so the thread has to be joined before they go
  // out of scope. It spins until go is set, which lets the saves start together with the imports
  // instead of during the package write.
  std::thread writer([&] {
    while (!go) std::this_thread::yield();
    for (int i = 0; i < 20; ++i) {
      HistoryScoreRow row;
      row.PaperID = 900;
      row.ItemID = i;
      if (CHistoryScoreTable::saveItemRow(row, homeworkTables_.load()) == 1) ++stored;
      MarkLogRow log;
      log.Memo = "other thread";
      if (CMarkLogTable::saveLog(log, "", "") == 1) ++stored;
    }
  });
  ASSERT_TRUE(paperfix::Write(failing, package_, data_));
  go = true;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(CPaperUtil::ImportAPaper(data_.c_str(), package_.c_str(), "P", "", "", ""), -1);
  writer.join();
  // Twenty rounds with two saves each make 40. This shows that each save reported success; the
  // table counts below show that the rows also survived the rollbacks.
  EXPECT_EQ(stored.load(), 40);
  EXPECT_EQ(Int("select count(*) from HistoryScore where PaperID=900"), 20);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 20);
  EXPECT_EQ(Int("select count(*) from paper"), 0);
}

TEST_F(PaperImportTest, ContentIsNormalisedAndElementsStartEmpty) {
  paperfix::Package p = Basic();
  // The escaped bytes are UTF-8 curly double quotes, a curly apostrophe and a long dash. The
  // doubled backslash leaves a JSON newline escape, which the parser turns into a real line break.
  p.content = R"({"tzid":"5001","txlist":[{"cjq_no":"collector.word","stlist":[)"
              "{\"stid\":\"A\",\"st_fs\":\"2\",\"value\":\"\xE2\x80\x9CHi\xE2\x80\x9D it\xE2\x80\x99s \xE2\x80\x94 ok\\nnext\","
              "\"translate\":\"t1\"},"
              R"({"stid":"B","st_fs":"3","value":"plain"}]},)"
              R"({"cjq_no":"collector.repeat_essay","stlist":[{"stid":"C","audio":"c.mp3","title":"Essay",)"
              R"("sublist":[{"seq":"2_3","text":"S1","begintime":"1.5","endtime":"2.5","role":"M"}]}]}]})";
  ASSERT_EQ(Import(p), 0);
  std::vector<WordRow> words;
  // A and B give one word each, and C gives one for its single sublist entry.
  EXPECT_EQ(CWordTable::getWordsByPubNo("5001", words), 3);
  ASSERT_EQ(words.size(), 3u);
  // Typographic marks become their ASCII forms, and the line break becomes a paragraph boundary.
  EXPECT_EQ(words[0].Content, "\"Hi\" it's - ok</p><p>next");
  EXPECT_EQ(words[0].Translate, "t1");
  EXPECT_EQ(words[1].Translate, "");  // not the previous element's
  EXPECT_EQ(words[2].Content, "S1");
  // The audio name stands on the outer element but is stored with the word made from its sublist.
  // The title of that element goes to the paper row instead.
  EXPECT_EQ(words[2].AudioFilename, "c.mp3");
  EXPECT_EQ(words[2].EndTime, 2.5);
  EXPECT_EQ(Text("select Interface_sim from paper"), "Essay");
}

TEST_F(PaperImportTest, WordReadersByEndTimeEmptyPaperAndWithScores) {
  PaperRow paper;
  paper.PaperID = 3;
  paper.Publish_no = "E";
  CPaperTable::insertPaper(paper);
  std::vector<WordRow> words;
  // A paper without words still yields a record, so a return of 1 does not prove that a word
  // exists.
  EXPECT_EQ(CWordTable::getWordsByPubNo("E", words), 1);  // one record for the paper row
  EXPECT_EQ(words[0].Content, "");
  EXPECT_EQ(words[0].PaperPublishNo, "E");

  WordRow late, early;
  late.ItemID = 1;
  late.PaperID = 3;
  late.Content = "late";
  late.EndTime = 9;
  early = late;
  early.ItemID = 2;
  early.Content = "early";
  early.EndTime = 1;
  // Late is inserted first, so reading early first below shows the order comes from EndTime and
  // not from insertion.
  EXPECT_EQ(CWordTable::insertWords({late, early}), 1);
  words.clear();
  EXPECT_EQ(CWordTable::getWordsByPubNo("E", words), 2);
  EXPECT_EQ(words[0].Content, "early");

  HistoryScoreRow score;
  score.PaperID = 3;
  score.ItemID = 1;
  score.Score = 4;
  score.WordList = "w";
  CHistoryScoreTable::saveItemRow(score, homeworkTables_.load());
  words.clear();
  // Only item 1 has a saved score, so the word of item 2 is left out.
  EXPECT_EQ(CWordTable::getWordsWithScores(3, words, homeworkTables_.load()), 1);
  EXPECT_EQ(words[0].Content, "late");
  EXPECT_EQ(words[0].ScorePart.Score, 4);
  EXPECT_EQ(words[0].ScorePart.WordList, "w");
}

TEST_F(PaperImportTest, ContentOfAnUnknownPaperWritesNothing) {
  CParsePaper parser;
  paperfix::Package p;
  p.content = R"({"tzid":"404","txlist":[{"cjq_no":"collector.word","stlist":[{"stid":"A","value":"x"}]}]})";
  ASSERT_TRUE(paperfix::Write(p, package_, data_));
  // The parser is called directly, with no paper row for 404. It still returns 1, so the return
  // code alone does not tell whether words were stored.
  EXPECT_EQ(parser.ParseContentFile((package_ + "/paper.Jason").c_str(), ""), 1);
  EXPECT_EQ(Int("select count(*) from word"), 0);
}

TEST_F(PaperImportTest, StepFilesOfItems) {
  Exec("insert into resourcedetail(PaperPubNo, Type) values('5001', '4')");
  paperfix::Package p = Basic();
  // Z_9 matches no item of the package and has no step file, yet it gets its row in PaperCtrl.
  // Steps without a playtime are stored with 0.
  p.ctrl = R"({"id":"5001","set":[{"type":"view.html","filename":"intro.html","playtime":3},)"
           R"({"type":"vari.item","filename":"A_1"},{"type":"vari.item","filename":"B"},)"
           R"({"type":"vari.item","filename":"Z_9"}]})";
  p.packageFiles = {{"A_1/A_1.json", R"({"audio":"a.mp3","playtime":12})"},
                    {"B/B.json", R"({"view":"b.html"})"}};
  ASSERT_EQ(Import(p), 0);
  EXPECT_EQ(Text("select group_concat(Serial || ':' || Playtype || ':' || Playtime, ' ') from PaperCtrl"),
            "1:view.html:3 2:vari.item:0 3:vari.item:0 4:vari.item:0");
  // One step file becomes two rows: the audio, then a pause of the same length with no file name.
  EXPECT_EQ(Text("select group_concat(Playtype || ':' || Filename || ':' || Playtime, ' ') from ItemCtrl "
                 "where PublishID='A_1' order by Serial"),
            "file.audio:a.mp3:12 pause::12");
  EXPECT_EQ(Text("select group_concat(Playtype || ':' || Playtime, ' ') from ItemCtrl where PublishID='B' "
                 "order by Serial"),
            "view.html:0 pause:0");
}

TEST_F(PaperImportTest, SubstringsAndFolders) {
  struct Case {
    const char* text;
    int n, m;
    // The text is cut at the separator and pieces n up to but not including m are joined again; m
    // of -1 means to the end. So a_b_c with 1 and -1 gives b_c, while a negative n or an n past
    // the last piece gives an empty string.
    const char* expected;
  } cases[] = {{"a_b_c", 0, 1, "a"}, {"a_b_c", 1, -1, "b_c"}, {"abc", 0, 1, "abc"},
               {"abc", 1, -1, ""},   {"a_b_c", -1, 1, ""},    {"a_b_c", 1, 2, "b"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CParsePaper::GetSubstringBetween(c.text, "_", c.n, c.m), c.expected) << c.text << c.n << c.m;
  }
  // The folder keeps its trailing separator, and both slash styles are recognised.
  EXPECT_EQ(CParsePaper::GetFileFolder("C:\\pkg\\paper.ctrl"), "C:\\pkg\\");
  EXPECT_EQ(CParsePaper::GetFileFolder("/tmp/pkg/paper.ctrl"), "/tmp/pkg/");
}

}  // namespace
