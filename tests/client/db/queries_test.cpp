// Item lists, structure queries, score history queries and homework queries.
#include <atomic>
#include <ctime>
#include <functional>

#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/homework_context.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/user_tables.h"

namespace {

// Paper "P1" (PaperID 1): sections 1, 2, 3; items 11, 12 in section 1, 21 in section 2,
// 31 in section 3 (without play steps). Item 11 has three steps, the others one.
class QueriesTest : public DbFixture {
 protected:
  // The base set-up must run first, as the inserts below need the database it prepares.
  void SetUp() override {
    DbFixture::SetUp();
    PaperRow paper;
    paper.PaperID = 1;
    paper.Publish_no = "P1";
    paper.Paper_mc = "Paper one";
    CPaperTable::insertPaper(paper);
    for (int sec = 1; sec <= 3; ++sec) {
      SectionRow s;
      s.SecID = sec;
      s.PaperID = 1;
      s.Sec_order = sec;
      // The full scores are 10, 20 and 30, so they differ from the items' 10 everywhere but in
      // section 1.
      s.Score_max = 10 * sec;
      s.Sec_mc.Format("Section %d", sec);
      CSectionTable::insertSection(s);
    }
    AddItem(11, 1);
    AddItem(12, 1);
    AddItem(21, 2);
    AddItem(31, 3);
    AddStep("I11_1", 1, "file.audio", "a.mp3");
    AddStep("I11_1", 2, "action.record", "");
    AddStep("I11_1", 3, "pause", "");
    AddStep("I12_1", 1, "action.record", "");
    AddStep("I21_1", 1, "file.video", "v.mp4");
  }
  // The order is the last digit of the id, so it starts again in each section: 11 and 12 get 1 and
  // 2, and 21 gets 1. The PublishID is built as "I11_1", the key by which AddStep attaches steps.
  static void AddItem(int id, int secId) {
    ItemRow i;
    i.ItemID = id;
    i.PaperID = 1;
    i.SecID = secId;
    i.Item_order = id % 10;
    i.Item_mc = "subitem";
    i.Category = "read";
    i.PublishID.Format("I%d_1", id);
    i.Publish_no.Format("I%d", id);
    i.Score_max = 10;
    CItemTable::insertItem(i);
  }
  // The play time is fixed at 7, which is the value the audio play time query is expected to
  // return.
  static void AddStep(const char* publishId, int serial, const char* type, const char* file) {
    ItemCtrlRow c;
    c.PaperID = 1;
    c.PublishID = publishId;
    c.Serial = serial;
    c.Playtype = type;
    c.Filename = file;
    c.Playtime = 7;
    CItemCtrlTable::insertItemCtrl(&c);
  }
  // The maximum is fixed at 10. The time matters only to tests that pass their own.
  static void AddScore(int secId, int itemId, double score, const char* time = "2026-01-01 10:00:00") {
    HistoryScoreRow r;
    r.PaperID = 1;
    r.SecID = secId;
    r.ItemID = itemId;
    r.Score = score;
    r.MaxScore = 10;
    r.RecordTime = time;
    CHistoryScoreTable::saveItemRow(r, false);  // the ordinary tables
  }
};

TEST_F(QueriesTest, ItemListsAndGrouping) {
  std::vector<PaperItemRow> items;
  // The list has one entry per play step: three for item 11 and one each for 12 and 21. The last
  // argument 0 means all sections; a number limits the list to that section.
  EXPECT_EQ(CTblOpr::getPaperItems("P1", items, 0), 5);  // item 31 has no steps: no entry
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].ItemID, 11);
  EXPECT_EQ(items[0].Control.Serial, 1);
  EXPECT_EQ(items[2].Control.PlayType, "pause");
  EXPECT_EQ(items[0].FullScore, 10);  // the section's full score
  EXPECT_EQ(items[0].Control.ItemScoreMax, 10);
  EXPECT_EQ(items[4].SectionName, "Section 2");
  EXPECT_EQ(items[4].PaperPublishNo, "P1");

  items.clear();
  EXPECT_EQ(CTblOpr::getPaperItems("P1", items, 2), 1);
  EXPECT_EQ(items[0].ItemID, 21);

  items.clear();
  AddScore(1, 12, 4);
  // This list has one entry per item instead, so its size is 4, and item 31 is in it although it
  // has no steps.
  EXPECT_EQ(CTblOpr::getPaperItemsWithScores("P1", items, homeworkTables_.load()), 4);
  // A score of -1 marks an item without a score row, since 0 is a score that can really be
  // reached.
  EXPECT_EQ(items[0].Score.Score, -1);
  EXPECT_EQ(items[1].Score.Score, 4);
  EXPECT_EQ(items[1].Score.MaxScore, 10);

  PaperItemMap bySection = CTblOpr::groupItemsBySection(items);
  ASSERT_EQ(bySection.size(), 3u);
  EXPECT_EQ(bySection[1].size(), 2u);
  EXPECT_TRUE(CTblOpr::groupItemsByItemID({}).empty());
}

TEST_F(QueriesTest, SectionListAndControlCount) {
  std::vector<PaperItemRow> items;
  CTblOpr::getPaperItems("P1", items, 0);
  PaperItemMap sections;
  sections[9].push_back(PaperItemRow{});  // emptied first
  // The result is the number of sections in the map. Section 3 is missing because its only item
  // has no steps and so never entered the list.
  EXPECT_EQ(CTblOpr::getSectionTypeList(sections, items), 2);
  ASSERT_EQ(sections.count(1), 1u);
  ASSERT_EQ(sections[1].size(), 4u);  // item 11's three steps, then item 12's
  EXPECT_EQ(sections[1][2].Control.Serial, 3);
  EXPECT_EQ(sections[1][3].ItemID, 12);
  // The check uses count because indexing the map with 9 would itself create the entry.
  EXPECT_EQ(sections.count(9), 0u);

  // Steps are counted, not items: three of item 11 and one of item 12.
  EXPECT_EQ(CTblOpr::getSectionControlCount(1, 1), 4);
  EXPECT_EQ(CTblOpr::getSectionControlCount(1, 2), 1);
  EXPECT_EQ(CTblOpr::getSectionControlCount(1, 3), 0);  // an item without steps
  EXPECT_EQ(CTblOpr::getSectionControlCount(2, 1), 0);  // another paper
}

TEST_F(QueriesTest, StructureQueries) {
  CString file, type;
  EXPECT_TRUE(CTblOpr::getItemMediaFile("I21_1", file, type));
  EXPECT_EQ(file + "|" + type, "v.mp4|file.video");
  EXPECT_FALSE(CTblOpr::getItemMediaFile("I12_1", file, type));
  // The failed lookup leaves both outputs as they were, so the values of I21_1 are still there.
  // Callers must go by the result, not by the texts.
  EXPECT_EQ(file, "v.mp4");
  // The item's last audio or video step with a file name.
  AddStep("I11_1", 4, "file.video", "later.mp4");
  AddStep("I11_1", 5, "file.audio", "");
  // Step 4 wins over the audio of step 1 because it comes later, and step 5 is passed over as it
  // names no file.
  EXPECT_TRUE(CTblOpr::getItemMediaFile("I11_1", file, type));
  EXPECT_EQ(file + "|" + type, "later.mp4|file.video");
  Exec("update Section set SecTypeID = 7 where SecID = 2");
  EXPECT_EQ(CTblOpr::getSectionTypeID(2), 7);
  EXPECT_EQ(CTblOpr::getSectionTypeID(9), 0);
  EXPECT_EQ(CTblOpr::getItemAudioPlayTime(11), 7);
  EXPECT_TRUE(CTblOpr::hasRecordControl("I12_1"));
  EXPECT_FALSE(CTblOpr::hasRecordControl("I21_1"));
  // Item 31 counts here as well; having no play steps does not matter for this number.
  EXPECT_EQ(CTblOpr::getSubitemCount("P1"), 4);
  EXPECT_FALSE(CTblOpr::isPaperMissing("P1"));
  EXPECT_TRUE(CTblOpr::isPaperMissing("P'9"));
  EXPECT_TRUE(CTblOpr::hasScoredSubitems(1));
  // One scored sub-item is not enough for a true answer; section 1 has two of them.
  EXPECT_FALSE(CTblOpr::hasScoredSubitems(2));  // exactly one scored sub-item
  int id = 0;
  EXPECT_EQ(CTblOpr::getItemIDByPubID("P1", "I21_1", id), 1);
  EXPECT_EQ(id, 21);
  EXPECT_EQ(CTblOpr::getSectionOrder(3), 3);
  std::vector<int> ids;
  EXPECT_EQ(CTblOpr::getItemIDsOfSection(1, ids), 2);
  EXPECT_EQ(CTblOpr::getPaperPubNoByItemID(31), "P1");
  EXPECT_EQ(CTblOpr::getItemCategory(31), "read");
}

TEST_F(QueriesTest, SectionTotalsAndItemScores) {
  double total = 0, maxTotal = 0;
  EXPECT_EQ(CTblOpr::getSectionTotal(1, 1, total, homeworkTables_.load()), 1);
  // Without a score row the total is -1; after item 11 is stored with a score of 0 it becomes 0.
  // The two must not be confused, as the first means "not answered yet".
  EXPECT_EQ(total, -1);
  AddScore(1, 11, 0);
  CTblOpr::getSectionTotal(1, 1, total, homeworkTables_.load());
  EXPECT_EQ(total, 0);
  AddScore(1, 12, 2.5);
  CTblOpr::getSectionScoreTotals(1, 1, total, maxTotal, homeworkTables_.load());
  EXPECT_EQ(total, 2.5);
  // The maximum adds up the MaxScore of the two score rows, 10 + 10. It does not come from the
  // section's own full score of 10.
  EXPECT_EQ(maxTotal, 20);

  double score = 0, maxScore = 0;
  CTblOpr::getItemScore(1, 2, 21, score, maxScore, homeworkTables_.load());
  EXPECT_EQ(score, -1);
  // The item has no score row, yet its maximum is filled. It is the item's own 10 and not the 20
  // of section 2.
  EXPECT_EQ(maxScore, 10);

  // A leftover value on purpose: a lookup without a result has to set it back to 0.
  int itemId = 5;
  EXPECT_EQ(CTblOpr::getScoredItemIDBySec(2, itemId, homeworkTables_.load()), 0);
  EXPECT_EQ(itemId, 0);
  EXPECT_EQ(CTblOpr::getScoredItemIDBySec(1, itemId, homeworkTables_.load()), 1);
  EXPECT_EQ(itemId, 11);
}

TEST_F(QueriesTest, ScoreEntriesCarryTheColourFlag) {
  AddScore(1, 12, 2.5);
  std::vector<CString> entries;
  EXPECT_EQ(CTblOpr::getSectionScoreList(1, entries, homeworkTables_.load()), 1);
  // An entry is the paper's publish number joined with the PublishID, then score, maximum and
  // flag, divided by the character 1. The literals are split after each \x01 because a hex escape
  // would otherwise take in the digits that follow.
  EXPECT_EQ(entries[0], CString("P1_I12_1\x01" "2.50\x01" "10.00\x01" "1"));
  // Setting this value to "1" turns the flag at the end of the entries from 1 to 0; nothing else
  // in them changes.
  CConfigTable::SetValueNow("User", "ColorSample", "1");
  entries.clear();
  EXPECT_EQ(CTblOpr::getItemScoreList(1, 12, entries, homeworkTables_.load()), 1);
  EXPECT_EQ(entries[0], CString("P1_I12_1\x01" "2.50\x01" "10.00\x01" "0"));
  entries.clear();
  // The section has no score row, so no entry is added.
  EXPECT_EQ(CTblOpr::getSectionScoreListIfScored(2, entries, homeworkTables_.load()), 0);
  EXPECT_TRUE(entries.empty());
  // Each item's share of a section of two score rows, out of 100 ÷ 2: 2.5 of 10 → 25 % ÷ 2; the
  // shares add up to the section's percentage. The entries come in the items' order, though the
  // second item's score was stored first (as a wrongbook correction of it stores it).
  AddScore(1, 11, 10);
  entries.clear();
  EXPECT_EQ(CTblOpr::getSectionScoreEntries(1, entries, homeworkTables_.load()), 2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], CString("P1_I11_1\x01" "50.00\x01" "50.00\x01" "0"));
  EXPECT_EQ(entries[1], CString("P1_I12_1\x01" "12.50\x01" "50.00\x01" "0"));
  entries.clear();
  EXPECT_EQ(CTblOpr::getSectionScoreList(1, entries, homeworkTables_.load()), 2);
  ASSERT_EQ(entries.size(), 2u);
  // The plain score list also puts item 11 first, although item 12 was stored before it.
  EXPECT_TRUE(entries[0].Find("P1_I11_1") == 0) << entries[0].GetString();
  entries.clear();
  EXPECT_EQ(CTblOpr::getSectionScoreEntries(2, entries, homeworkTables_.load()), 0);
}

TEST_F(QueriesTest, DownloadEntriesOnlyForPendingFiles) {
  AddScore(1, 11, 1);
  std::vector<CString> entries;
  // The row exists and is not marked as downloaded, but without an address there is nothing to
  // fetch.
  EXPECT_EQ(CTblOpr::getDownloadXMLFile(11, entries, homeworkTables_.load()), 0);  // empty address
  Exec("update HistoryScore set XMLFileUrl='http://x/r.xml', RecordFileUrl='http://x/r.mp3', IsXmlDownload=0, "
       "IsRecordDownload=0");
  EXPECT_EQ(CTblOpr::getDownloadXMLFile(11, entries, homeworkTables_.load()), 1);
  EXPECT_EQ(entries[0], CString("11\x01http://x/r.xml\x01I11_1\x01xml"));
  // The vector is not emptied in between: the call returns its own count of 1 and appends, so the
  // new entry is at index 1.
  EXPECT_EQ(CTblOpr::getDownloadRecordFiles(1, entries, homeworkTables_.load()), 1);
  EXPECT_EQ(entries[1], CString("11\x01http://x/r.mp3\x01I11_1\x01record"));
  // The end of the address is enough to find the row of item 11. After the mark the file is no
  // longer pending, and the next query gives 0.
  CTblOpr::setFileDownloaded("/r.xml", 11, "xml", homeworkTables_.load());
  EXPECT_EQ(CTblOpr::getDownloadXMLFile(11, entries, homeworkTables_.load()), 0);
}

TEST_F(QueriesTest, NextItemCompletenessAndWeakItems) {
  EXPECT_EQ(CTblOpr::getNextUnansweredItemID("P1", homeworkTables_.load()), 11);
  // Item 12 is stored first but with the later time, so neither list order nor insertion order
  // alone matches the time order.
  AddScore(1, 12, 6, "2026-01-02 10:00:00");
  AddScore(1, 11, 5, "2026-01-01 10:00:00");
  // Items 11 and 12 of section 1 have scores, so the next one is 21 in section 2.
  EXPECT_EQ(CTblOpr::getNextUnansweredItemID("P1", homeworkTables_.load()), 21);
  EXPECT_EQ(CTblOpr::getNextUnansweredSecID("P1", homeworkTables_.load()), 2);
  AddScore(3, 31, 1, "2026-01-03 10:00:00");
  // The answer is 0 although item 21 has no score: once the later item 31 is answered, the search
  // does not go back to the gap before it.
  EXPECT_EQ(CTblOpr::getNextUnansweredItemID("P1", homeworkTables_.load()), 0);
  EXPECT_EQ(CTblOpr::getNextUnansweredSecID("P1", homeworkTables_.load()), 0);

  // Section 1 has two recording steps.
  Exec("delete from HistoryScore where ItemID=31");
  EXPECT_TRUE(CTblOpr::isSectionComplete(1, 1, homeworkTables_.load()));
  // A third score row in a section with two recording steps makes it incomplete again, so the two
  // numbers must be equal; having enough rows is not sufficient.
  Exec("insert into HistoryScore(PaperID, SecID, ItemID, Score, MaxScore) values(1, 1, 99, 1, 1)");
  EXPECT_FALSE(CTblOpr::isSectionComplete(1, 1, homeworkTables_.load()));

  std::vector<CString> weak = CTblOpr::getWeakItems("P1", false);
  // Item 11 has 5 of 10 and is weak, while item 12 with 6 of 10 is not.
  ASSERT_EQ(weak.size(), 1u);
  EXPECT_EQ(weak[0], "I11");
  // With true the scores stored above in the ordinary tables are not looked at, so nothing is
  // weak.
  EXPECT_TRUE(CTblOpr::getWeakItems("P1", true).empty());
}

TEST_F(QueriesTest, HomeworkResourceRowsAskServiceTimeOnlyForAList) {
  int asked = 0;
  std::atomic<std::int64_t> anchor{0};  // the run's service-time anchor, the test's own
  HomeworkContext page;                 // the run's page in view, the test's own
  const std::function<int(std::int64_t&, std::int64_t&)> serverTime = [&](std::int64_t& date, std::int64_t& stamp) {
    ++asked;
    date = 1700000000;
    stamp = 1700000000123;
    return 0;
  };
  // The one row put in beforehand must be gone after the call, even though the page has no items.
  std::vector<ResourceDetailRow> rows(1);
  EXPECT_EQ(CTblOpr::getHomeworkResourceRows(rows, page, anchor, serverTime), 0);
  EXPECT_TRUE(rows.empty());
  EXPECT_EQ(asked, 0);

  tag_HomeworkItem a;
  a.HomeworkID = "H1";
  a.FirstColumnID = "9";
  a.Type = 3;
  tag_HomeworkItem b = a;
  b.HomeworkID = "H2";
  b.Type = 2;
  {
    // The inner block ends the lock as soon as the items are set, before the query is called with
    // the same page.
    vek::MutexLock lock(page.lock);
    page.items = {a, b};
  }
  EXPECT_EQ(CTblOpr::getHomeworkResourceRows(rows, page, anchor, serverTime), 2);
  // Both items have first column "9". The one of type 3 is turned into "11", while type 2 keeps
  // its column.
  EXPECT_EQ(rows[0].Type, "11");
  EXPECT_EQ(rows[1].Type, "9");
  EXPECT_EQ(rows[1].Homework.HomeworkID, "H2");
  EXPECT_EQ(anchor.load(), 1700000000);
  CTblOpr::getHomeworkResourceRows(rows, page, anchor, serverTime);
  // The second call finds the anchor already set and does not ask the clock again.
  EXPECT_EQ(asked, 1);
}

// The service clock's outcomes while the anchor is not known: an unreadable reply anchors the local
// time now, a request that failed (0, nothing filled) leaves it to be asked again, none handed asks
// nothing.
TEST_F(QueriesTest, HomeworkResourceRowsAnchorByTheClocksAnswer) {
  HomeworkContext page;
  // One default item is enough, because only a list that is not empty leads to the clock.
  page.items.resize(1);
  struct Case {
    const char* name;
    int rc;
    std::int64_t date;
    bool handed;
  };
  const Case cases[] = {{"unreadable reply", -1, 0, true}, {"failed request", 0, 0, true}, {"no clock", 0, 0, false}};
  for (const Case& c : cases) {
    std::atomic<std::int64_t> anchor{0};
    int asked = 0;
    const std::function<int(std::int64_t&, std::int64_t&)> clock = [&](std::int64_t& date, std::int64_t&) {
      ++asked;
      date = c.date;
      return c.rc;
    };
    std::vector<ResourceDetailRow> rows;
    // The anchor must lie between this moment and the time after the call, so the check does not
    // depend on the exact second.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    // The null pointer turns into an empty std::function, which is how a caller says that it has
    // no clock.
    EXPECT_EQ(CTblOpr::getHomeworkResourceRows(rows, page, anchor, c.handed ? clock : nullptr), 1) << c.name;
    if (c.rc == -1) {
      EXPECT_GE(anchor.load(), before) << c.name;
      EXPECT_LE(anchor.load(), static_cast<std::int64_t>(std::time(nullptr))) << c.name;
    } else {
      EXPECT_EQ(anchor.load(), 0) << c.name;
    }
    CTblOpr::getHomeworkResourceRows(rows, page, anchor, c.handed ? clock : nullptr);
    // After two calls an unreadable reply was asked for once, because it set the anchor. The
    // failed request was asked twice as the anchor stayed 0, and without a clock nothing was
    // asked.
    EXPECT_EQ(asked, c.handed ? (c.rc == -1 ? 1 : 2) : 0) << c.name;
  }
}

TEST_F(QueriesTest, HomeworkQueries) {
  // PA is the parent of CH, and LO has the parent id "0", which stands for no parent. All three
  // share the set P1, by which the answer times further down are found.
  Exec("insert into homeworklist(HomeworkID, Set_ID, Exam, FirstColumnID, ParentHWID, UserNo, Status) "
       "values('PA', 'P1', 0, '112', '', 'u1', 0), ('CH', 'P1', 1, '103', 'PA', 'u1', 1), "
       "('LO', 'P1', 0, '112', '0', 'u2', 0)");
  EXPECT_FALSE(CTblOpr::getHomeworkExam("0"));
  EXPECT_TRUE(CTblOpr::getHomeworkExam("CH"));
  EXPECT_TRUE(CTblOpr::isFirstColumn103("CH"));
  EXPECT_FALSE(CTblOpr::isFirstColumn103("PA"));
  EXPECT_TRUE(CTblOpr::isParentFirstColumn112("CH"));
  EXPECT_FALSE(CTblOpr::isParentFirstColumn112("LO"));  // no parent, whatever its own column
  EXPECT_EQ(CTblOpr::getHomeworkSetID("CH"), "P1");
  // Of the two rows of u1 only PA is still open with Status 0; CH has Status 1.
  EXPECT_EQ(CTblOpr::getOpenHomeworkCount("u1"), 1);
  EXPECT_EQ(CTblOpr::getOpenHomeworkCount("u1' or '1'='1"), 0) << "the account stays inside its literal";
  CTblOpr::updateHomeworkCompleteCount("CH", 3, 1);
  EXPECT_EQ(Text("select CompleteCount || '/' || Pass from homeworklist where HomeworkID='CH'"), "3/1");

  // Compared as times: a later day with an earlier hour wins.
  Exec("insert into HistoryScore_HW(PaperID, SecID, ItemID, RecordTime, SeqID) values "
       "(1, 1, 11, '2026-01-01 23:00:00', 'S1'), (1, 1, 12, '2026-01-02 01:00:00', 'S1')");
  // Parent and child have the same set and so get the same answer time.
  EXPECT_EQ(CTblOpr::getHomeworkLastAnswerTime("CH"), CTblOpr::getHomeworkLastAnswerTime("PA"));
  std::tm tm{};
  // tm_year counts from 1900, so 126 is 2026, and tm_mon starts at 0. The stored times are read as
  // local time, and tm_isdst -1 lets mktime work out daylight saving.
  tm.tm_year = 126;
  tm.tm_mon = 0;
  tm.tm_mday = 2;
  tm.tm_hour = 1;
  tm.tm_isdst = -1;
  EXPECT_EQ(CTblOpr::getHomeworkLastAnswerTime("CH"), static_cast<std::int64_t>(std::mktime(&tm)));
  EXPECT_EQ(CTblOpr::getHomeworkLastAnswerTime("none"), 0);
  // Damaged stored times (absurd years or months) count as no time; the good one stays latest.
  Exec("insert into HistoryScore_HW(PaperID, SecID, ItemID, RecordTime, SeqID) values "
       "(1, 1, 13, '-2147483648-01-01 00:00:00', 'S1'), (1, 1, 14, '2147483647-01-01 00:00:00', 'S1'), "
       "(1, 1, 15, '2026-2147483647-01 00:00:00', 'S1'), (1, 1, 16, '2026--2147483648-01 00:00:00', 'S1'), "
       "(1, 1, 17, '99999-01-01 00:00:00', 'S1')");
  // The years at the limits of a 32-bit int matter because tm_year needs 1900 subtracted, which
  // would overflow for the smallest one. The year 99999 fits an int but must not win as the latest
  // time either.
  EXPECT_EQ(CTblOpr::getHomeworkLastAnswerTime("CH"), static_cast<std::int64_t>(std::mktime(&tm)));
  EXPECT_EQ(CTblOpr::getHomeworkSeqId("P1"), "S1");
}

}  // namespace
