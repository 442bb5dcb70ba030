/*
 * Checks the queue of recordings waiting for upload, and the tables of play steps, against a real
 * database. A queued row moves through flags: it is first submitted, then its data and xml files
 * follow, and it can be marked as missed along the way. The tests put rows into chosen states
 * through the setters or plain SQL, then check which row the queue hands out next, what the counts
 * include and which rows a removal takes. Calls depend on the state left by earlier ones, so the
 * order of the steps within a test matters.
 */
#include "client/db/upload_tables.h"

#include "client/core/homework_time.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/db_util.h"
#include "client/db/vek_global_db.h"

namespace {

// Queue fills in only what the ordering and the counts need and leaves the upload flags at their
// defaults. Its entity "E" with order "2" is what appears as E_2 in the log line of
// removeAbandoned.
class UploadQueueTest : public DbFixture {
 protected:
  // Queues a row and answers its RecID.
  int Queue(const char* paperId, const char* homeworkId, const char* time, const char* userId = "u1") {
    UploadRecRow row;
    row.UserID = userId;
    row.PaperID = paperId;
    row.HomeworkID = homeworkId;
    row.C_Time = time;
    row.Entity_Id = "E";
    row.Entity_OrderId = "2";
    EXPECT_EQ(CRecDataForUpload::insert(row, keeper_), 1);
    // The highest RecID is the new row's, since ids grow with each insert. This holds as long as
    // nothing else writes to the table in between.
    return Int("select max(RecID) from RecDataForUpload");
  }
  // The test's homework use-time keeper (nothing timed unless a test says so).
  CHomeworkTime keeper_;
};

TEST_F(UploadQueueTest, InsertWritesTheRecordAndNormalisesFlags) {
  // For a homework row the keeper's time wins over the row's own: H1 is stored with 321, not 5.
  keeper_.SetCostSource([](const CString& id) { return id == "H1" ? 321 : 0; });
  UploadRecRow row;
  row.UserID = "u1";
  row.Serial_id = "1";
  row.PaperID = "S'1";
  row.PaperItemType = "朗读";
  row.Score = 3.456;
  row.IsUploadData = 1;
  row.IsUploadXml = 7;
  row.IsUploadRec = -1;
  row.HomeworkID = "H1";
  row.UseTime = 5;
  row.Correct = 1;
  row.SeqID = "seq";
  ASSERT_EQ(CRecDataForUpload::insert(row, keeper_), 1);
  // Only a flag of exactly 1 is stored as 1. The values 1, 7 and -1 become 1, 0 and 0, and the two
  // zeros after them are IsMissed and Retry.
  EXPECT_EQ(Text("select IsUploadData||IsUploadXml||IsUploadRec||IsMissed||Retry from RecDataForUpload"), "10000");
  EXPECT_EQ(Int("select UseTime from RecDataForUpload"), 321);
  // quote() would put a text value in quotes, so the bare 3.46 shows that the score is stored as a
  // number, rounded from 3.456.
  EXPECT_EQ(Text("select quote(Score) from RecDataForUpload"), "3.46");
  EXPECT_EQ(Text("select PaperID from RecDataForUpload"), "S'1");
  EXPECT_FALSE(Text("select C_Time from RecDataForUpload").empty());

  // Outside a homework the record's own UseTime is kept.
  row.HomeworkID = "0";
  ASSERT_EQ(CRecDataForUpload::insert(row, keeper_), 1);
  EXPECT_EQ(Int("select UseTime from RecDataForUpload where RecID=2"), 5);

  UploadRecRow back;
  ASSERT_EQ(CRecDataForUpload::getNextToSubmit(&back), 1);
  EXPECT_EQ(back.RecID, 1);
  EXPECT_EQ(back.PaperItemType, "朗读");
  EXPECT_DOUBLE_EQ(back.Score, 3.46);
  EXPECT_EQ(back.IsUploadData, 1);
  EXPECT_EQ(back.Correct, 1);
  EXPECT_EQ(back.SeqID, "seq");
}

// The homework row is the newest of the three and still goes first. Practice rows then follow by
// C_Time, not by the order of queueing. A row leaves this queue when it is submitted or marked as
// missed.
TEST_F(UploadQueueTest, HomeworkRowsLeaveFirstThenOldest) {
  Exec("insert into homeworklist(HomeworkID, Set_ID) values('H1', 'S-HW')");
  Exec("insert into homeworklist(HomeworkID) values('H2')");  // a homework without a set id
  int practice = Queue("S-PR", "0", "2026-12-16 10:00:00");
  int homework = Queue("S-HW", "H1", "2026-12-16 10:05:00");
  int older = Queue("S-PR", "0", "2026-12-16 09:00:00");
  UploadRecRow row;
  ASSERT_EQ(CRecDataForUpload::getNextToSubmit(&row), 1);
  EXPECT_EQ(row.RecID, homework);
  CRecDataForUpload::setRecUploaded(homework);
  ASSERT_EQ(CRecDataForUpload::getNextToSubmit(&row), 1);
  EXPECT_EQ(row.RecID, older);
  CRecDataForUpload::setMissed(older);
  ASSERT_EQ(CRecDataForUpload::getNextToSubmit(&row), 1);
  EXPECT_EQ(row.RecID, practice);

  // Files: the submitted homework row is pending; once both files are up, nothing is.
  ASSERT_EQ(CRecDataForUpload::getNextWithFilesPending(&row), 1);
  EXPECT_EQ(row.RecID, homework);
  CRecDataForUpload::setDataUploaded(homework);
  ASSERT_EQ(CRecDataForUpload::getNextWithFilesPending(&row), 1);
  CRecDataForUpload::setXmlUploaded(homework);
  EXPECT_EQ(CRecDataForUpload::getNextWithFilesPending(&row), 0);
}

// Row a is the older one but has not been submitted, so it must not be offered for its files. Row
// b is submitted and is offered only for them.
TEST_F(UploadQueueTest, RowsToSubmitAndRowsWithFilesPendingAreApart) {
  int a = Queue("S", "0", "2026-12-16 10:00:00");
  int b = Queue("S", "0", "2026-12-16 10:01:00");
  CRecDataForUpload::setRecUploaded(b);
  UploadRecRow row;
  ASSERT_EQ(CRecDataForUpload::getNextWithFilesPending(&row), 1);
  EXPECT_EQ(row.RecID, b);
  ASSERT_EQ(CRecDataForUpload::getNextToSubmit(&row), 1);
  EXPECT_EQ(row.RecID, a);
}

TEST_F(UploadQueueTest, CountsOfPendingRows) {
  int missed = Queue("S", "H1", "t1");
  Queue("S", "H1", "t2", "other");
  CRecDataForUpload::setMissed(missed);
  Queue("S", "", "t3");
  Queue("S", "0", "t4");
  Queue("S", "H2", "t5");

  // An empty or "0" homework id makes no query: a broken connection would log an error.
  VekGlobal::ResetDatabaseForTest();
  CBaseOpr::SetAppDirectoryForTest(dir_ + "/missing");
  EXPECT_EQ(CRecDataForUpload::countPending("u1", "", true), 0);
  EXPECT_EQ(CRecDataForUpload::countPending("u1", "0", true), 0);
  EXPECT_EQ(Log().find("ERR in DB"), std::string::npos);
  CBaseOpr::SetAppDirectoryForTest(dir_);

  EXPECT_EQ(CRecDataForUpload::countPending("u1", "H1", false), 0);
  // The third argument decides whether missed rows count. The only H1 row of u1 is missed, so the
  // count is 0 without them and 1 with them; the other user's row is never included.
  EXPECT_EQ(CRecDataForUpload::countPending("u1", "H1", true), 1);
  EXPECT_EQ(CRecDataForUpload::countPending("u1", "H2", false), 1);
  // Homework rows of the user whose recording is pending; practice rows do not count.
  EXPECT_EQ(CRecDataForUpload::countPendingData("u1"), 1);
  // This count looks at neither the user nor IsMissed, so it finds both H1 rows.
  EXPECT_EQ(CRecDataForUpload::countUnsubmittedOfHomework("H1"), 2);
}

TEST_F(UploadQueueTest, PendingXmlPaths) {
  const char* paths[] = {"a.xml", "", "   "};
  for (const char* p : paths) {
    UploadRecRow row;
    row.XmlPath = p;
    CRecDataForUpload::insert(row, keeper_);
  }
  std::vector<CString> out;
  // The return value counts the three pending rows, while the list takes only paths that are not
  // blank.
  EXPECT_EQ(CRecDataForUpload::getPendingXmlPaths(out), 3);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], "a.xml");
}

TEST_F(UploadQueueTest, SettersAndRemovals) {
  int a = Queue("S1", "H1", "t1");
  int b = Queue("S2", "H2", "t2");
  int c = Queue("S2", "H3", "t3");
  EXPECT_EQ(CRecDataForUpload::setUploadFileId(a, "f'1"), 1);
  EXPECT_EQ(CRecDataForUpload::setDetailFileId(a, "d1"), 1);
  EXPECT_EQ(CRecDataForUpload::incrementRetry(a), 1);
  EXPECT_EQ(CRecDataForUpload::incrementRetry(a), 1);
  EXPECT_EQ(Text("select Upload_File_Id||Detail_file_id||Retry from RecDataForUpload where RecID=" + std::to_string(a)),
            "f'1d12");
  EXPECT_EQ(CRecDataForUpload::setAllUploaded(b), 1);
  EXPECT_EQ(CRecDataForUpload::markOthersMissed("H1"), 1);  // c only: b is submitted
  EXPECT_EQ(Int("select IsMissed from RecDataForUpload where RecID=" + std::to_string(c)), 1);
  EXPECT_EQ(CRecDataForUpload::markMissed("H1"), 1);
  // Rows a and c are both missed by now, yet an empty homework id deletes nothing instead of
  // matching widely.
  EXPECT_EQ(CRecDataForUpload::deleteMissedOfHomework(""), 0);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 3);
  EXPECT_EQ(CRecDataForUpload::deleteMissedOfHomework("H3"), 1);
  EXPECT_EQ(CRecDataForUpload::deletePendingOfPaper("S2"), 0);  // b is submitted and stays
  EXPECT_EQ(CRecDataForUpload::deletePendingOfPaper("S1"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
}

TEST_F(UploadQueueTest, RemoveAbandonedGivesUpOldFailingRowsOnce) {
  auto daysAgo = [](int days) {
    return Text("select datetime('now', 'localtime', '-" + std::to_string(days) + " day')");
  };
  std::string old = daysAgo(4);
  std::string recent = daysAgo(2);
  int abandoned = Queue("S-OLD", "H1", old.c_str());
  int young = Queue("S-NEW", "H1", recent.c_str());
  int fewRetries = Queue("S-FEW", "H1", old.c_str());
  // The three rows start out alike, submitted with the xml still pending, and then one is set back
  // to 100 retries. Each row that must survive thus fails a single condition: one is only two days
  // old, the other has 100 retries where 101 is enough.
  Exec("update RecDataForUpload set IsUploadRec=1, IsUploadData=1, IsUploadXml=0, Retry=101");
  Exec("update RecDataForUpload set Retry=100 where RecID=" + std::to_string(fewRetries));

  EXPECT_EQ(CRecDataForUpload::removeAbandoned(), 1);
  // Giving up a row marks it as missed and does not delete it, so it can still be read by its
  // RecID. The mark also keeps the second call from counting and logging it again.
  EXPECT_EQ(Int("select IsMissed from RecDataForUpload where RecID=" + std::to_string(abandoned)), 1);
  EXPECT_EQ(Int("select IsMissed from RecDataForUpload where RecID=" + std::to_string(young)), 0);
  EXPECT_EQ(Int("select IsMissed from RecDataForUpload where RecID=" + std::to_string(fewRetries)), 0);
  std::string line = "Remove abandon rec, homeworkid=H1, set_id=S-OLD, entityid=E_2, retry=101, rectime=" + old;
  EXPECT_EQ(Count(Log(), line), 1);
  EXPECT_EQ(Count(Log(), "Remove abandon rec"), 1);
  // A second start finds nothing more to give up.
  EXPECT_EQ(CRecDataForUpload::removeAbandoned(), 0);
  EXPECT_EQ(Count(Log(), "Remove abandon rec"), 1);
}

TEST_F(UploadQueueTest, PlaySteps) {
  EXPECT_EQ(CItemCtrlTable::insertItemCtrls({}), 0);
  ItemCtrlRow step;
  step.PublishID = "A_1";
  step.PaperID = 3;
  step.Playtype = "file.audio";
  step.Playhint = "播放录音";
  step.extendedfield2 = "x";
  ItemCtrlRow second = step;
  second.Serial = 2;
  // Success is answered with 1 for the whole list, not with the number of rows. The first step
  // keeps the default Serial 0, which gives "0,2".
  EXPECT_EQ(CItemCtrlTable::insertItemCtrls({step, second}), 1);
  EXPECT_EQ(Text("select group_concat(Serial) from ItemCtrl where PublishID='A_1'"), "0,2");
  PaperCtrlRow paperStep;
  paperStep.PaperID = 3;
  paperStep.Serial = 1;
  paperStep.Playtype = "vari.item";
  EXPECT_EQ(CPaperCtrlTable::insertPaperCtrl(paperStep), 1);
  EXPECT_EQ(Text("select Playtype from PaperCtrl where PaperID=3"), "vari.item");
}

}  // namespace
