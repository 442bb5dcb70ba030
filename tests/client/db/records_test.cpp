// Mark-log and telemetry queues, scoring-failure and crash records, small paper-side tables.
#include "client/db/failure_records.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/log_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/user_tables.h"
#include "platform/dbghelp/crash_journal.h"

namespace {

using RecordsTest = DbFixture;

// Items that share a section need it written only once, so withSection is true for the first of
// them. The section's Sec_mc and the item's Category end up in different places of a failure
// record: the first in the memo, the second in MarkType.
void AddItem(int itemId, int secId, int paperId, bool withSection) {
  ItemRow item;
  item.ItemID = itemId;
  item.SecID = secId;
  item.PaperID = paperId;
  item.PublishID.Format("I%d_1", itemId);
  item.Category = "read_chapter";
  CItemTable::insertItem(item);
  if (withSection) {
    SectionRow section;
    section.SecID = secId;
    section.PaperID = paperId;
    section.Sec_mc = "朗读";
    CSectionTable::insertSection(section);
  }
}

// ---- queues ---------------------------------------------------------------------------------

TEST_F(RecordsTest, TelemetryRowsRoundTripOldestFirst) {
  TlmLogRow late;
  late.MsgType = "dolog";
  late.EventID = "late";
  // The value is 4294967301. Cut to 32 bits it would be 5, which sorts before 1000 and reads back
  // wrong, so both the order and the round trip need all 64 bits. Saving the late row first also
  // shows that the queue goes by LogTime and not by insertion.
  late.LogTime = (std::int64_t{1} << 32) + 5;
  EXPECT_EQ(CTlmLogTable::saveLog(late), 1);
  TlmLogRow early = late;
  early.EventID = "early";
  early.LogTime = 1000;
  EXPECT_EQ(CTlmLogTable::saveLog(early), 1);

  TlmLogRow next;
  ASSERT_EQ(CTlmLogTable::getNextUnhandled(next), 1);
  EXPECT_EQ(next.EventID, "early");
  EXPECT_EQ(CTlmLogTable::setHandled(next.LogID, 1), 1);
  ASSERT_EQ(CTlmLogTable::getNextUnhandled(next), 1);
  EXPECT_EQ(next.EventID, "late");
  EXPECT_EQ(next.LogTime, (std::int64_t{1} << 32) + 5);
  EXPECT_EQ(next.IsHandled, 0);
  EXPECT_GT(next.LogID, 0);

  // A record naming an existing row changes that row only.
  next.EventMsg = "it's";
  // The row read from the queue carries its LogID, which turns the save into an update: the count
  // stays at 2. The new rows above had no LogID set and were inserted.
  EXPECT_EQ(CTlmLogTable::saveLog(next), 1);
  EXPECT_EQ(Int("select count(*) from TLMLog"), 2);
  EXPECT_EQ(Text("select EventMsg from TLMLog where EventID='late'"), "it's");
  CTlmLogTable::setHandled(next.LogID, 1);
  TlmLogRow untouched;
  untouched.EventID = "kept";
  // With both rows handled the queue returns 0 and does not touch the output, so the return value
  // must be checked before the row is used.
  EXPECT_EQ(CTlmLogTable::getNextUnhandled(untouched), 0);
  EXPECT_EQ(untouched.EventID, "kept");
}

TEST_F(RecordsTest, MarkLogMemoCarriesVersionSetAndType) {
  // The type in the memo is looked up from this row by set id. "none" has no such row, and its log
  // is still saved with the type left blank.
  Exec("insert into resourcedetail(PaperPubNo, Type) values('S1', '7')");
  MarkLogRow row;
  row.Memo = "  broken pipe  ";
  row.MarkType = "朗读";
  // A negative time is stored as 0, and the memo's outer spaces are trimmed before the prefix is
  // put in front.
  row.UseTime = -5;
  EXPECT_EQ(CMarkLogTable::saveLog(row, "S1", "3.1.0"), 1);
  row.Memo = "second";
  EXPECT_EQ(CMarkLogTable::saveLog(row, "none", "3.1.0"), 1);

  MarkLogRow next;
  ASSERT_EQ(CMarkLogTable::getNextUnhandled(next), 1);
  EXPECT_EQ(next.Memo, "Version:3.1.0, set_id:S1, type:7, broken pipe");
  EXPECT_EQ(next.MarkType, "朗读");
  EXPECT_EQ(next.UseTime, 0);
  EXPECT_EQ(next.System, 4);
  CMarkLogTable::setHandled(next.LogID, 1);
  ASSERT_EQ(CMarkLogTable::getNextUnhandled(next), 1);
  EXPECT_EQ(next.Memo, "Version:3.1.0, set_id:none, type:, second");
}

// ---- scoring-failure and crash records ------------------------------------------------------

TEST_F(RecordsTest, TimeoutReportsUnfinishedTasksInKeyOrder) {
  PaperRow paper;
  paper.PaperID = 1;
  paper.Publish_no = "P1";
  CPaperTable::insertPaper(paper);
  AddItem(10, 1, 1, true);
  AddItem(11, 1, 1, false);
  AddItem(12, 1, 1, false);
  AddItem(13, 2, 1, false);  // no section row: skipped
  // Each task holds an item id and a finished flag. Listed out of order, the map still walks keys
  // 1 to 4: item 10 is reported, 11 is finished, 12 is reported and 13 has no section. That leaves
  // two rows, with I10_1 first.
  std::map<int, FailureRecords::ScoringTaskState> tasks = {
      {3, {12, false}}, {1, {10, false}}, {2, {11, true}}, {4, {13, false}}};
  FailureRecords::ReportScoreTimeout(tasks, "6.0.1");
  EXPECT_EQ(Int("select count(*) from MarkLog"), 2);
  EXPECT_EQ(Text("select Memo from MarkLog order by LogID limit 1"),
            "Version:6.0.1, set_id:P1, type:, paperitem_id:I10_1, paperitem_type:朗读, Error:评分超时");
  EXPECT_EQ(Text("select group_concat(ResultStatus || '/' || UseTime || '/' || MarkType) from MarkLog"),
            "-2/300000/read_chapter,-2/300000/read_chapter");

  // Item 13 is skipped here too, so the two calls raise the count only from 2 to 3. An engine
  // error is stored with status -4, a timeout with -2.
  FailureRecords::ReportEngineError(13, "6.0.1");  // no section
  FailureRecords::ReportEngineError(10, "6.0.1");
  EXPECT_EQ(Int("select count(*) from MarkLog"), 3);
  EXPECT_EQ(Text("select ResultStatus || '/' || UploadStatus || '/' || RecordStatus from MarkLog order by LogID desc"),
            "-4/0/1");
}

TEST_F(RecordsTest, CrashIsRecordedOnceAndNotAgainAtEqualTime) {
  CString when = "2026-03-04 05:06:07";
  const FailureRecords::CrashEventReader crashed = [&](CString& time, CString& text) {
    time = when;
    text = "Vek faulted";
    return true;
  };
  FailureRecords::UploadTLM_Crash(crashed);
  // The second call meets a crash time equal to the last one recorded and adds nothing. Without
  // that comparison the same crash would be recorded again on each call.
  FailureRecords::UploadTLM_Crash(crashed);
  EXPECT_EQ(Int("select count(*) from UserOper where Action='Crash'"), 1);
  EXPECT_EQ(CUserOperTable::getLastRecordTime("Crash"), when);
  FailureRecords::UploadTLM_Crash([](CString&, CString&) { return false; });
  EXPECT_EQ(Int("select count(*) from UserOper where Action='Crash'"), 1);
  // Despite the function's name, the crash goes to UserOper and no row reaches the telemetry
  // queue.
  EXPECT_EQ(Int("select count(*) from TLMLog"), 0);
}

TEST_F(RecordsTest, CrashFromTheClientsCrashJournal) {
  // The journal path outlives this test's objects, so it points into the fixture's directory here
  // and is reset at the end.
  SetCrashJournalPath(dir_ + "/crash/journal.bin");
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"APPCRASH", "Vek.exe", "c0000005"}, 1700000000));
  FailureRecords::UploadTLM_Crash();
  FailureRecords::UploadTLM_Crash();
  EXPECT_EQ(Int("select count(*) from UserOper where Action='Crash'"), 1);
  // The strings of the journal record are joined with single spaces to form the description.
  EXPECT_EQ(CString(Text("select ActionDesc from UserOper")), "APPCRASH Vek.exe c0000005");
  // This record is 100 later than the first, so it passes the time comparison and becomes a second
  // row.
  ASSERT_TRUE(AppendCrashRecord(EVENTLOG_INFORMATION_TYPE, {"APPCRASH", "Vek.exe", "later"}, 1700000100));
  FailureRecords::UploadTLM_Crash();
  EXPECT_EQ(Int("select count(*) from UserOper where Action='Crash'"), 2);
  SetCrashJournalPath("");
}

// ---- small paper-side tables ----------------------------------------------------------------

TEST_F(RecordsTest, ResourceIdKeysAndMissingIds) {
  std::vector<SixFieldRow> rows(1);
  rows[0].Text3 = "12";
  rows[0].Int = 3;
  rows[0].Text4 = "R12";
  rows[0].Text5 = "read_chapter";
  EXPECT_EQ(CTblOpr::savePprRes(rows), 1);
  EXPECT_EQ(CTblOpr::savePprRes(rows), 1);  // replaced, not doubled
  EXPECT_EQ(Int("select count(*) from PPRRes"), 1);
  // The key joins the saved Text3 and Int with an underscore: "12" and 3 make "12_3".
  EXPECT_EQ(CTblOpr::getPprResId("S", "12_3", "6.0.1"), "R12");
  EXPECT_EQ(CTblOpr::getPprMarkType("S", "12_3"), "read_chapter");
  // Keys with no underscore or with two are malformed. They give an empty result and log nothing,
  // as the MarkLog count of 0 confirms.
  for (const char* key : {"12", "1_2_3"}) {
    EXPECT_EQ(CTblOpr::getPprResId("S", key, "6.0.1"), "") << key;
    EXPECT_EQ(CTblOpr::getPprMarkType("S", key), "") << key;
  }
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);

  // "12_4" is well formed but has no resource, and that is what gets logged, with status -213 and
  // the key split into entity_id 12 and order 4. A missing material is logged in the same way
  // under its material_id.
  EXPECT_EQ(CTblOpr::getPprResId("S", "12_4", "6.0.1"), "");
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("M'1", ""), "");
  EXPECT_EQ(Text("select group_concat(ResultStatus || '/' || System || '/' || Memo, '|') from MarkLog"),
            "-213/4/Version:6.0.1, set_id:, type:, set_id:S, entity_id:12, order:4|"
            "-213/4/Version:, set_id:, type:, material_id:M'1");

  rows[0].Text1 = "M'1";
  rows[0].Text4 = "RM";
  EXPECT_EQ(CTblOpr::savePprResMtl(rows), 1);
  EXPECT_EQ(CTblOpr::getPprResIdByMaterial("M'1", ""), "RM");
  EXPECT_EQ(CTblOpr::getPprMarkTypeByMaterial("M'1"), "read_chapter");
}

TEST_F(RecordsTest, ResumePointsPerPaperAndHomework) {
  Exec("insert into LastAccess values(1, 1, 4, '')");  // an older row without "0"
  CTblOpr::saveLastAccess(1, 2, 5, "");
  // An empty homework id is stored as "0", and the save also removes the older row that lacks it,
  // so one row is left for the paper.
  EXPECT_EQ(Text("select group_concat(LastAccessItemID || ':' || HomeworkID) from LastAccess"), "5:0");
  EXPECT_EQ(CTblOpr::getLastAccessItem(1, ""), 5);

  CTblOpr::saveLastAccess(1, 2, 6, "H1");
  EXPECT_EQ(CTblOpr::getLastAccessItem(1, "H1"), 6);  // not in HomeworkList: the stored item
  Exec("insert into homeworklist(HomeworkID, Complete) values('H1', 0)");
  EXPECT_EQ(CTblOpr::getLastAccessItem(1, "H1"), 0);  // unstarted homework starts at its beginning
  // The stored item 6 was kept while Complete was 0 and only held back, so it is returned again as
  // soon as there is progress.
  Exec("update homeworklist set Complete=10");
  EXPECT_EQ(CTblOpr::getLastAccessItem(1, "H1"), 6);

  // A failed insert leaves the old row (the table is made to refuse the insert).
  Exec("create trigger refuse before insert on LastAccess begin select raise(abort, 'no'); end");
  CTblOpr::saveLastAccess(1, 3, 9, "");
  // The save replaces a row, so when the insert is refused the old item 5 must still be there.
  // Losing it would lose the user's place.
  EXPECT_EQ(CTblOpr::getLastAccessItem(1, "0"), 5);
  Exec("drop trigger refuse");
}

TEST_F(RecordsTest, LastModeAndColumnReplaceTheirRow) {
  // The empty id and "0" name the same row, so mode 3 replaces mode 2. H1 has a row of its own,
  // which makes two in total.
  EXPECT_EQ(CTblOpr::saveLastSelectMode("P'1", 2, ""), 1);
  EXPECT_EQ(CTblOpr::saveLastSelectMode("P'1", 3, "0"), 1);
  EXPECT_EQ(CTblOpr::saveLastSelectMode("P'1", 4, "H1"), 1);
  EXPECT_EQ(CTblOpr::getLastSelectMode("P'1", ""), 3);
  EXPECT_EQ(CTblOpr::getLastSelectMode("P'1", "H1"), 4);
  EXPECT_EQ(CTblOpr::getLastSelectMode("P'2", ""), 0);
  EXPECT_EQ(Int("select count(*) from lastselectmode"), 2);

  CTblOpr::saveLastSelectCol("list", "a");
  CTblOpr::saveLastSelectCol("list", "b");
  EXPECT_EQ(CTblOpr::getLastSelectCol("list"), "b");
  Exec("create trigger refuse before insert on lastSelectCol begin select raise(abort, 'no'); end");
  CTblOpr::saveLastSelectCol("list", "c");
  EXPECT_EQ(CTblOpr::getLastSelectCol("list"), "b");
  Exec("drop trigger refuse");
}

TEST_F(RecordsTest, MarkTypesDigestsAndSideReads) {
  // The mark type is saved under the publish id "I4_1" but read by item id 4, so the item row is
  // needed to link the two.
  ItemRow item;
  item.ItemID = 4;
  item.PublishID = "I4_1";
  CItemTable::insertItem(item);
  CTblOpr::saveSpecMarkType("P1", "I4_1", "I4", 1, "read_chapter_special");
  // "read_chapter_special" is read back as "read_chapter", while "read_sentence" below comes back
  // unchanged. The second save replaces the first, leaving one row.
  EXPECT_EQ(CTblOpr::getSpecMarkType("P1", 4), "read_chapter");
  CTblOpr::saveSpecMarkType("P1", "I4_1", "I4", 1, "read_sentence");
  EXPECT_EQ(CTblOpr::getSpecMarkType("P1", 4), "read_sentence");
  EXPECT_EQ(Int("select count(*) from SpecMarkType"), 1);

  EXPECT_EQ(CTblOpr::insertFileMD5("P1", "abc"), 1);
  EXPECT_EQ(CTblOpr::updateFileMD5("P1", "def"), 1);
  EXPECT_EQ(CTblOpr::getFileMD5("P1"), "def");

  Exec("insert into setcolumn(L2_id, AvgPoint, Complete) values('c1', 81.5, 40)");
  std::map<CString, double> avg, complete;
  CTblOpr::getSetColumnAvgPoints(avg);
  CTblOpr::getSetColumnCompletes(complete);
  EXPECT_DOUBLE_EQ(avg["c1"], 81.5);
  EXPECT_DOUBLE_EQ(complete["c1"], 40);

  Exec("insert into resourcedetail(PaperPubNo, Type, UnitName, IsNew) values('P1', '2', 'U1', 0)");
  // P1 itself is not new, so the answer depends on the other papers of its unit. It turns true
  // once P2, with the same type and unit, is marked new.
  EXPECT_FALSE(CTblOpr::hasNewPaperInUnit("P1"));
  Exec("insert into resourcedetail(PaperPubNo, Type, UnitName, IsNew) values('P2', '2', 'U1', 1)");
  EXPECT_TRUE(CTblOpr::hasNewPaperInUnit("P1"));
  Exec("insert into resourcedetail(PaperPubNo, Type, UnitName, IsNew) values('P3', '3', 'U2', 1)");
  // P2 stops being new, which leaves P3 as the only new paper. P3 has another type and unit, so it
  // must not count for P1.
  Exec("update resourcedetail set IsNew=0 where PaperPubNo='P2'");
  EXPECT_FALSE(CTblOpr::hasNewPaperInUnit("P1"));
}

}  // namespace
