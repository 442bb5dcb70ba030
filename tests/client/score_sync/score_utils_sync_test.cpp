// A paper's scores rebuilt from the service, the score reset and the scoring-resource look-ups.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/db/base_opr.h"
#include "client/core/homework_time.h"
#include "client/db/cpp_sqlite3.h"
#include "client/core/study_context.h"
#include "client/db/homework_list.h"
#include "client/db/resource_tables.h"
#include "client/db/score_tables.h"
#include "client/db/upload_tables.h"
#include "client/db/vek_global_db.h"
#include "client/score_sync/score_utils.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fakeservice/file_host.h"

namespace {

// Checks how CScoreUtils turns the service's score entries into rows of the local score tables,
// and how it sends resets and resource look-ups. A test seeds papers and rows through the fixture,
// prepares a reply (service_->Script for a set, the homeworkInfo function for a homework), makes
// the call and reads the result back with SQL. homeworkTables_ is the state they share: it selects
// the plain tables or their _HW counterparts, and SyncPaperScores changes it through
// services_.tables. A test must therefore set it before it stores rows, and expect it to have
// moved after a sync.
class ScoreSyncTest : public ScoreFixture {
 protected:
  void SetUp() override {
    ScoreFixture::SetUp();
    // A pointer is handed over, not a copy, so a sync that switches tables changes the very flag
    // that Store and the tests read.
    services_.tables.homeworkScoreTables = &homeworkTables_;  // the run's switch, as the start-up fills it
  }
  // Writes one score row to the table homeworkTables_ selects at the moment of the call. The ids
  // follow from the item: 102 gives PaperID 1 and SecID 10, matching the papers added with number
  // 1. The fixed WordList is a marker: it survives an update in place and is lost when the row is
  // cleared and written anew.
  void Store(int itemId, double score) {
    HistoryScoreRow row;
    row.PaperID = itemId / 100;
    row.SecID = row.PaperID * 10;
    row.ItemID = itemId;
    row.Score = score;
    row.WordList = "kept words";
    ASSERT_GE(CHistoryScoreTable::saveItemRow(row, homeworkTables_.load()), 1);
  }
  // The standard score is set one above the real one so that a check can tell which of the two
  // reached a column: Entry("E101", 1, 3) carries 3 and 4.
  static ScoreDetailEntry Entry(const char* entityId, int order, double score, const char* detail = "") {
    ScoreDetailEntry e;
    e.entity_id = entityId;
    e.order = order;
    e.real_score = score;
    e.standard_score = score + 1;
    e.detail = detail;
    e.client_time = 1767225600;  // 2026-01-01 00:00:00 UTC
    return e;
  }
  // Puts a canned answer in place of the homework request. The lambda holds the entries by value,
  // so they outlive this call and each sync gets the same list. The homework id is ignored, and a
  // non-zero result still fills the list, which lets a test show that the result code decides.
  void ServeHomework(std::vector<ScoreDetailEntry> entries, int result = 0) {
    services_.requests.homeworkInfo = [entries, result](const CString&, std::vector<ScoreDetailEntry>& out, bool) {
      out = entries;
      return result;
    };
  }
  double ScoreOf(const char* table, int itemId) {
    // The leading "0" keeps std::stod from throwing on an empty text: "" becomes "0" and "7.5"
    // becomes "07.5", still 7.5. An empty result thus reads like a score of 0, so use Rows to
    // prove that a row is absent. A negative score would not come through: "0-1" parses as 0.
    return std::stod("0" + Text(std::string("select Score from ") + table + " where ItemID=" + std::to_string(itemId)));
  }
  int Rows(const char* table, int itemId) {
    return Int(std::string("select count(*) from ") + table + " where ItemID=" + std::to_string(itemId));
  }
};

// A score row the database refuses while a set's scores are synced (another process reads VEK.db
// past the busy time-out) fails the sync instead of reporting it done; the next sync stores it.
TEST_F(ScoreSyncTest, ARefusedScoreRowFailsTheSync) {
  AddPaper(1, "P100", "Exam", {"read_sentence"});
  const auto reply = fake::ServiceReply::Ok(R"({"score":[{"entity_id":"E101","order":1,"real_score":6,)"
                                            R"("standard_score":6.5,"detail":"{}","client_time":1767225600}]})");
  // Two equal replies, one for each sync below, so the second has the same score to store once the
  // lock is gone.
  service_->Script("m/set/get-score-detail", {reply, reply});
  // The time-out is in milliseconds; a short one makes the refused write give up quickly instead
  // of holding up the test.
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  {
    CppSQLite3DB reader;
    // SQLite's file locks are held per connection, so a second connection in this process stands
    // in for the other program.
    reader.open(CBaseOpr::GetDBPath().c_str());
    CppSQLite3Query reading = reader.execQuery("select * from paper");  // holds a shared lock
    // The lock lasts only while the select is unfinished. Standing on a row proves that it is
    // still running when the sync tries to write.
    ASSERT_FALSE(reading.eof());
    EXPECT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "0", false, false, nullptr, services_.tables), -1);
    // The statement is ended before its connection is closed: that releases the shared lock, and
    // SQLite does not fully close a connection that still has open statements.
    reading.finalize();
    reader.close();
  }
  EXPECT_EQ(Rows("HistoryScore", 101), 0);
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "0", false, false, nullptr, services_.tables), 0);
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore", 101), 6);
}

TEST_F(ScoreSyncTest, HomeworkRecordsReplaceTheStoredScoresSetRecordsMergeIn) {
  AddPaper(1, "P100", "Exam", {"read_sentence", "read_sentence"});
  homeworkTables_ = true;
  // Both items have a row before the sync, but the homework's record lists only 101. Item 102
  // therefore shows what happens to a score the service does not mention.
  Store(101, 1);
  Store(102, 2);
  // One detail value is a quoted number and the other a bare one. The quoted "66.50" is read as a
  // number and written back without its trailing zero, as 66.5.
  ServeHomework({Entry("E101", 1, 7.5, R"({"fluency_score":"66.50","integrity_score":9})")});
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "H1", true, false, nullptr, services_.tables), 0);
  EXPECT_TRUE(homeworkTables_.load());
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore_HW", 101), 7.5);
  EXPECT_EQ(Text("select Fluency from HistoryScore_HW where ItemID=101"), "66.5");
  EXPECT_EQ(Text("select WordList from HistoryScore_HW where ItemID=101"), "") << "the cleared row is gone";
  EXPECT_EQ(Rows("HistoryScore_HW", 102), 0) << "unlisted items end without a score";

  // The switch is turned before the two Store calls; otherwise the rows would land in
  // HistoryScore_HW and the set's sync would have nothing to merge into.
  homeworkTables_ = false;
  Store(101, 1);
  Store(102, 2);
  service_->Script("m/set/get-score-detail",
                   {fake::ServiceReply::Ok(R"({"score":[{"entity_id":"E101","order":1,"real_score":6,)"
                                           R"("standard_score":6.5,"detail":"{}","client_time":1767225600}]})")});
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "0", false, false, nullptr, services_.tables), 0);
  EXPECT_FALSE(homeworkTables_.load());
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore", 101), 6);
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore", 102), 2) << "a set's unlisted items keep their scores";
  EXPECT_EQ(Text("select WordList from HistoryScore where ItemID=101"), "kept words");
  fake::ServiceCall call = service_->Calls("m/set/get-score-detail").at(0);
  EXPECT_EQ(call.Param("set_id"), "P100");
  EXPECT_EQ(call.Param("resource_id"), "R9");
}

// A homework's synchronisation leaves the run's score tables on the homework's: the rows the item
// windows store afterwards without naming the homework go to its tables, until an ordinary
// synchronisation switches them back. Services that carry no switch change no tables.
TEST_F(ScoreSyncTest, AHomeworksSyncKeepsTheHomeworksTablesInUseAfterIt) {
  AddPaper(1, "P100", "Exam", {"read_sentence", "read_sentence"});
  ServeHomework({Entry("E101", 1, 7.5)});
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "H1", true, false, nullptr, services_.tables), 0);
  EXPECT_TRUE(homeworkTables_.load());
  // Nothing here sets the flag: Store uses it as the sync left it, which is the point of the
  // check.
  Store(102, 4);
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore_HW", 102), 4) << "stored after the sync, naming no homework";
  EXPECT_EQ(Rows("HistoryScore", 102), 0);

  // An empty score list is still a successful reply, and it is enough to switch the tables back.
  service_->Script("m/set/get-score-detail", {fake::ServiceReply::Ok(R"({"score":[]})")});
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "0", false, false, nullptr, services_.tables), 0);
  EXPECT_FALSE(homeworkTables_.load());
  Store(102, 5);
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore", 102), 5);

  // The flag is set by hand to the value an ordinary sync would clear, so that leaving it alone
  // can be told from setting it.
  homeworkTables_ = true;
  service_->Script("m/set/get-score-detail", {fake::ServiceReply::Ok(R"({"score":[]})")});
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "0", false, false, nullptr, JobServices::Tables()), 0);
  EXPECT_TRUE(homeworkTables_.load()) << "services without the run's switch leave it";
}

// A homework's answers still queued for the service are not in its record yet: its stored
// scores stay (the service's entries over them) until the queue has sent them; then the
// service's record holds again.
// The queue keeps its rows by the active resource's account (what the recorder writes), not by the
// phone number the student signed in with; another account's queued answers change nothing.
TEST_F(ScoreSyncTest, AHomeworksQueuedAnswersKeepTheStoredScores) {
  // Three accounts are in play: the phone number signed in with, the resource's 20001 and the
  // other student's 20002. Only a queued row under 20001 may hold back the clearing. The same
  // homework is synced three times, with the other account's answer queued, then with this
  // account's too, then with both marked as sent.
  AddPaper(1, "P100", "Exam", {"read_sentence", "read_sentence"});
  UserRow user;
  user.Account = "13800000000";
  session_.SetAccount(user);
  ResourceRow resource;
  resource.ID = "R1";
  resource.Account = "20001";
  resourceRows_.SetCurrentUserInfo(resource);  // the rows the request services hand
  homeworkTables_ = true;
  Store(101, 1);
  Store(102, 2);
  UploadRecRow queued;
  queued.UserID = "20002";  // another account's answer of the same homework
  queued.PaperID = "P100";
  // Entity, order and homework point at item 102, the one the service's record leaves out. If its
  // row survives, the queue is the reason.
  queued.Entity_Id = "E102";
  queued.Entity_OrderId = "1";
  queued.HomeworkID = "H1";
  CHomeworkTime idle;  // no homework timed
  ASSERT_GE(CRecDataForUpload::insert(queued, idle), 1);
  ServeHomework({Entry("E101", 1, 7.5)});
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "H1", true, false, nullptr, services_.tables), 0);
  EXPECT_EQ(Rows("HistoryScore_HW", 102), 0) << "only another account's answer waits: the record holds";

  // The first sync removed this row, so it is stored again before the second case.
  Store(102, 2);
  // Only the user id differs from the row queued before, so the account alone explains the
  // different outcome.
  queued.UserID = resourceRows_.GetCurrentUserInfo().Account;
  ASSERT_GE(CRecDataForUpload::insert(queued, idle), 1);
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "H1", true, false, nullptr, services_.tables), 0);
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore_HW", 101), 7.5);
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore_HW", 102), 2) << "the answer still to send keeps its score";
  EXPECT_NE(Log().find("homework H1 has answers still to send"), std::string::npos);

  // Once sent, the service's record holds.
  CBaseOpr::execSql("update RecDataForUpload set IsUploadRec = 1");
  // The update has no where clause, so both accounts' rows now count as sent and nothing holds the
  // clearing back.
  ASSERT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "H1", true, false, nullptr, services_.tables), 0);
  EXPECT_EQ(Rows("HistoryScore_HW", 102), 0) << "sent, and not in the service's record: gone";
  resourceRows_.ClearCurrentUserInfo();
  session_.SetAccount(UserRow{});
  homeworkTables_ = false;
}

TEST_F(ScoreSyncTest, FailedFetchesTouchNothing) {
  AddPaper(1, "P100", "Exam", {"read_sentence"});
  homeworkTables_ = true;
  Store(101, 3);
  // The request's own code, 5, is not passed on: the sync reports its failures as -1.
  ServeHomework({}, 5);
  EXPECT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "H1", true, false, nullptr, services_.tables), -1);
  EXPECT_EQ(Rows("HistoryScore_HW", 101), 1) << "not cleared before the records arrived";

  // With the server gone, the direct fetch returns -8888 while the sync around it still gives -1,
  // so a caller that needs the cause cannot get it from the sync's result.
  server_.Stop();
  std::vector<ScoreDetailEntry> entries;
  EXPECT_EQ(CScoreUtils(services_.requests).GetSetScoreDetail(entries, "P100"), -8888);
  EXPECT_EQ(CScoreUtils(services_.requests).SyncPaperScores("P100", "", false, false, nullptr, services_.tables), -1);
}

// Four elements go in and three come out: the bare 7 is not an object and is skipped, so
// entries[2] is the fourth element. Numbers and strings are accepted for each other (42 becomes
// "42", "3" becomes 3), an absent score reads 0, and a detail that is an object instead of a
// string reads as empty.
TEST_F(ScoreSyncTest, ScoreElementsReadLeniently) {
  service_->Script("m/set/get-score-detail",
                   {fake::ServiceReply::Ok(R"({"score":[{"entity_id":42},{"order":"3","detail":{"x":1}},7,)"
                                           R"({"entity_id":"E1","real_score":"8.5","client_time":"12"}]})")});
  std::vector<ScoreDetailEntry> entries;
  ASSERT_EQ(CScoreUtils(services_.requests).GetSetScoreDetail(entries, "P100"), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].entity_id, "42");
  EXPECT_EQ(entries[0].real_score, 0);
  EXPECT_EQ(entries[1].order, 3);
  EXPECT_EQ(entries[1].detail, "");
  EXPECT_DOUBLE_EQ(entries[2].real_score, 8.5);
  EXPECT_EQ(entries[2].client_time, 12);

  service_->Script("m/set/get-score-detail", {fake::ServiceReply::Error(500, "busy")});
  // Emptied first, so that the size check shows the error reply added nothing. The return value of
  // 0 does not tell such a reply from an empty score list.
  entries.clear();
  EXPECT_EQ(CScoreUtils(services_.requests).GetSetScoreDetail(entries, "P100"), 0) << "a reply came";
  EXPECT_TRUE(entries.empty());
}

TEST_F(ScoreSyncTest, EntriesFindTheirItemsAndTakeTheRate) {
  AddPaper(1, "P100", "Exam", {"read_sentence"});
  AddPaper(2, "P200", "Exam", {"read_sentence"}, "subitem");
  homeworkTables_ = true;
  // With rate_flag set, the stored score comes from the rate and the item's maximum, not from the
  // real score of 3: 10 x 85 / 100 = 8.5. The standard score, 4, goes to EngineScore.
  ScoreDetailEntry rated = Entry("E101", 1, 3);
  rated.rate_flag = 1;
  rated.rate = 85;
  rated.seq_id = "s-9";
  // The entry that matches no item is logged and skipped without stopping the others, and the
  // logged count covers just the one stored.
  CScoreUtils(services_.requests).SyncHistoryScore({rated, Entry("nowhere", 1, 5)}, "P100", "H1", nullptr, homeworkTables_.load());
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore_HW", 101), 8.5);
  EXPECT_EQ(Text("select EngineScore from HistoryScore_HW where ItemID=101"), "4.0");
  EXPECT_EQ(Text("select SeqID from HistoryScore_HW where ItemID=101"), "s-9");
  EXPECT_EQ(Int("select MaxScore from HistoryScore_HW where ItemID=101"), 10);
  EXPECT_NE(Log().find("SyncHistoryScore cannot load item detail, PaperID=1, Entity_Id=nowhere"), std::string::npos);
  EXPECT_NE(Log().find("sync score count=1"), std::string::npos);

  // No PublishID "E201_5": the subitem whose Publish_no is the entity id takes it.
  CScoreUtils(services_.requests).SyncHistoryScore({Entry("E201", 5, 4)}, "P200", "H1", nullptr, homeworkTables_.load());
  EXPECT_DOUBLE_EQ(ScoreOf("HistoryScore_HW", 201), 4);
}

TEST_F(ScoreSyncTest, ChoiceEntriesGoToTheChoiceTable) {
  AddPaper(3, "P300", "Exam", {"choose", "choose", "choose"});
  homeworkTables_ = true;
  // Item 303 is left without a row, for the check that a rated entry does not create one. The
  // maximum of 4 stored here is what the rate of item 302 is applied to.
  for (int item : {301, 302}) {
    ChooseScoreRow stored;
    stored.PaperID = 3;
    stored.SecID = 30;
    stored.ItemID = item;
    stored.EntityID.Format("E%d", item);
    stored.Order = "1";
    stored.MaxScore = 4;
    stored.Choose = "A";
    ASSERT_EQ(CScoreForChoose::insertRow(stored), 1);
  }
  // The spaces around the choice are there to be trimmed. The real score is 0, so the 2.0 read
  // back can only come from the rate.
  ScoreDetailEntry rated = Entry("E302", 1, 0, R"({"choose":" B "})");
  rated.rate_flag = 1;
  rated.rate = 50;
  ScoreDetailEntry unknown = Entry("E303", 1, 0);
  unknown.rate_flag = 1;
  unknown.rate = 50;
  // Item 301 has a real score of 2 and a standard score of 3, and its row takes the 3; rows of
  // HistoryScore take the real score instead. Its choice of "." is stored as an empty one.
  CScoreUtils(services_.requests).SyncHistoryScore({Entry("E301", 1, 2, R"({"choose":"."})"), rated, unknown}, "P300", "H1", nullptr, homeworkTables_.load());
  EXPECT_EQ(Text("select Choose from ScoreForChoose_HW where ItemID=301"), "");
  EXPECT_EQ(Text("select Score from ScoreForChoose_HW where ItemID=301"), "3.0") << "the standard score";
  EXPECT_EQ(Text("select Choose from ScoreForChoose_HW where ItemID=302"), "B");
  EXPECT_EQ(Text("select Score from ScoreForChoose_HW where ItemID=302"), "2.0") << "max 4 x 50 %";
  EXPECT_EQ(Int("select count(*) from ScoreForChoose_HW where ItemID=303"), 0);
}

TEST_F(ScoreSyncTest, FollowEntryFetchesItsResultXmlAndDeletesIt) {
  std::string sample = testutil::ReadText(VEK_SOURCE_DIR "/tests/engine/data/datatrees/testdata/result_read_sentence.xml");
  ASSERT_FALSE(sample.empty());
  fake::FileHost files(server_);
  files.AddFile("/xml/E101.xml", sample);
  AddPaper(1, "P100", "Follow", {"read_sentence"});
  ScoreDetailEntry e = Entry("E101", 1, 9);
  // The entry's detail text is empty, so the word list, the fluency of 90.0 and the raw engine
  // score of 87.25 checked below can only come from the XML behind this address.
  e.detail_file = files.Url("/xml/E101.xml").c_str();
  CScoreUtils(services_.requests).SyncHistoryScore({e}, "P100", "0", nullptr, homeworkTables_.load());
  EXPECT_EQ(files.DownloadCount("/xml/E101.xml"), 1);
  EXPECT_EQ(Int("select IsXMLDownload from HistoryScore where ItemID=101"), 1);
  // A starts-with test: rfind from position 0 returns 0 only when the name begins with the entity
  // id and order. The rest of the name is left open.
  EXPECT_EQ(Text("select XMLFile from HistoryScore where ItemID=101").rfind("E101_1_", 0), 0u);
  EXPECT_NE(Text("select WordList from HistoryScore where ItemID=101").find("morning"), std::string::npos);
  EXPECT_EQ(Text("select Fluency from HistoryScore where ItemID=101"), "90.0");
  EXPECT_EQ(Text("select RawEngineScore from HistoryScore where ItemID=101"), "87.25");
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/userdata/xml")) << "the downloaded file is deleted";

  // An entity id that would leave the folder fetches nothing.
  CScoreUtils(services_.requests).SyncHistoryScore({Entry("../E101", 1, 9)}, "P100", "0", nullptr, homeworkTables_.load());
  EXPECT_EQ(files.DownloadCount("/xml/E101.xml"), 1);
}

TEST_F(ScoreSyncTest, ResetSendsItsParametersAndThrows91007) {
  service_->Script("m/set/reset-score-v2", {fake::ServiceReply::Ok("{}")});
  EXPECT_EQ(CScoreUtils(services_.requests).ResetScore("P100", "H1"), 0);
  fake::ServiceCall call = service_->Calls("m/set/reset-score-v2").at(0);
  EXPECT_EQ(call.Param("homework_id"), "H1");
  EXPECT_EQ(call.Param("token"), "tok-1") << "the handed session's token";
  EXPECT_NE(call.paramsJson.find("\"version\":2"), std::string::npos) << call.paramsJson;
  EXPECT_NE(Log().find("Reset score success for SetID=P100, homeworkid=H1"), std::string::npos);
  // This code leaves ResetScore as a thrown int, not as a return value, so a caller that only
  // tests the result would miss it.
  service_->Script("m/set/reset-score-v2", {fake::ServiceReply::Error(91007, "closed")});
  EXPECT_THROW(CScoreUtils(services_.requests).ResetScore("P100", "H1"), int);
}

// The resource id of a request with no homework is the current one of the study context the
// request services carry (none is installed for the process): a type "6" set's score detail and a
// reset outside a homework ask it; another set's detail, or services carrying none, send the
// active item's resource.
TEST_F(ScoreSyncTest, TheResourceIdComesFromTheHandedStudyContext) {
  // Only P6 gets a detail row of type "6"; P100 has none and so stands for the other sets in the
  // cases below.
  ResourceDetailRow detail;
  detail.ResID = "R9";
  detail.PaperPubNo = "P6";
  detail.Type = "6";
  CResourceDetailTable::saveRow(&detail);
  CStudyContext study;
  // The context's value differs from the active item's R9, so the parameter sent shows which
  // source was asked.
  study.SetCurrentValue("RS");
  struct Case {
    const char* what;
    bool handed;
    const char* route;
    const char* setId;
    const char* want;
  };
  const Case cases[] = {
      {"type 6 detail", true, "m/set/get-score-detail", "P6", "RS"},
      {"other detail", true, "m/set/get-score-detail", "P100", "R9"},
      {"type 6 detail, no context", false, "m/set/get-score-detail", "P6", "R9"},
      {"reset outside a homework", true, "m/set/reset-score-v2", "P100", "RS"},
      {"reset, no context", false, "m/set/reset-score-v2", "P100", "R9"},
  };
  for (const Case& c : cases) {
    // Each case works on its own copy, so clearing the study pointer does not carry over to the
    // next case or to services_. The copy borrows the local study object, which outlives the loop.
    JobServices::Requests requests = services_.requests;
    requests.study = c.handed ? &study : nullptr;
    service_->Script(c.route, {fake::ServiceReply::Ok("{}")});
    std::vector<ScoreDetailEntry> entries;
    if (std::string(c.route) == "m/set/reset-score-v2") {
      EXPECT_EQ(CScoreUtils(requests).ResetScore(c.setId, "0"), 0) << c.what;
    } else {
      EXPECT_EQ(CScoreUtils(requests).GetSetScoreDetail(entries, c.setId), 0) << c.what;
    }
    EXPECT_EQ(Last(c.route).Param("resource_id"), c.want) << c.what;
  }
}

// The two look-ups treat the caller's list differently: GetPprRes replaces the rows it was given
// with those received, while GetMaterialRes keeps them and appends. Code that walks the list
// afterwards must not expect the same layout from both.
TEST_F(ScoreSyncTest, ResourceLookUpsKeepTheirLists) {
  service_->Script("g/set/ppr-res",
                   {fake::ServiceReply::Ok(R"({"batch":[{"entity_id":7,"order":2,"res_id":"r7","mark_type":"m"}]})")});
  std::vector<SixFieldRow> rows(2);
  rows[0].Text3 = "E1";
  rows[0].Int = 1;
  // The quote inside the id checks that the batch parameter is escaped as JSON; unescaped, it
  // would end the string early.
  rows[1].Text3 = "E\"2";
  rows[1].Int = 2;
  EXPECT_EQ(CScoreUtils(services_.requests).GetPprRes("P100", rows), 0);
  ASSERT_EQ(rows.size(), 1u) << "only the rows received";
  // The reply does not carry the paper's id: this field is filled from the argument of the call.
  // The numeric entity_id 7 arrives as text.
  EXPECT_EQ(rows[0].Text2, "P100");
  EXPECT_EQ(rows[0].Text3, "7");
  EXPECT_EQ(rows[0].Int, 2);
  EXPECT_EQ(rows[0].Text4, "r7");
  EXPECT_EQ(rows[0].Text5, "m");
  EXPECT_EQ(service_->Calls("g/set/ppr-res").at(0).Param("batch"),
            R"([{"entity_id":"E1","order":1},{"entity_id":"E\"2","order":2}])");

  service_->Script("g/set/material-res",
                   {fake::ServiceReply::Ok(R"({"batch":[{"material_id":"m2","res_id":"r2","mark_type":"t"}]})")});
  std::vector<SixFieldRow> materials(1);
  materials[0].Text1 = "m1";
  EXPECT_EQ(CScoreUtils(services_.requests).GetMaterialRes(materials), 0);
  ASSERT_EQ(materials.size(), 2u) << "sent, then received";
  EXPECT_EQ(materials[0].Text1, "m1");
  EXPECT_EQ(materials[1].Text1, "m2");
  EXPECT_EQ(materials[1].Text4, "r2");

  // Valid JSON, but an array where an object is expected: the call still returns 0 and the list
  // keeps its two rows.
  service_->Script("g/set/material-res", {fake::ServiceReply::Ok("[1]")});
  EXPECT_EQ(CScoreUtils(services_.requests).GetMaterialRes(materials), 0);
  EXPECT_EQ(materials.size(), 2u);
}

}  // namespace
