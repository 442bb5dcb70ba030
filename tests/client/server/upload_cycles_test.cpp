// The two upload loops' cycles against the fake service and the fake object store: reserved
// ids, the score sync's parameters and outcomes, the file posts and the row's changes applied
// on the UI thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "client/core/md5.h"
#include "client/core/homework_time.h"
#include "client/core/window_messages.h"
#include "client/db/upload_tables.h"
#include "client/server/ali_oss.h"
#include "tests/client/server/testutil/score_fixture.h"
#include "client/server/upload_cycles.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

// Runs single passes of the score loop and the file loop over rows in RecDataForUpload, then
// checks what reached the fake service and store and how the row changed. The score pass reports a
// row and sets IsUploadRec; the file pass then settles the files of reported rows through
// IsUploadXml and IsUploadData. A pass does not write these changes itself but hands them to the
// UI thread, so PumpUntilSettled has to run before a test reads the flags. The return value is the
// loop's pause: 0 after a row was handled, 1000 (score) or 2000 (file) when there was none to
// take.
class UploadCycleTest : public ScoreFixture {
 protected:
  void SetUp() override {
    ScoreFixture::SetUp();
    // Hands out "pre-1", "pre-2" and so on, so a test can tell how many ids were reserved and
    // which file got which.
    service_->AddRoute("m/file/pre-upload", [this](const fake::ServiceCall&) {
      return fake::ServiceReply::Ok("{\"id\":\"pre-" + std::to_string(++reserved_) + "\"}");
    });
    // Default replies; tests about completion or error codes script their own over them.
    service_->Script("m/audio/sync-v2", {fake::ServiceReply::Ok("{\"point\":8,\"complete\":50}")});
    service_->Script("m/mistake/update", {fake::ServiceReply::Ok("{\"correct_count\":1}")});
    ServeStorePolicy();
  }

  // A queued row as the recorder leaves it.
  int Queue(const char* homeworkId, const char* wav, const char* xml, const char* wavUrl = "",
            const char* time = "2026-01-01 08:00:00") {
    // The row belongs to account "20001", and a pass takes it while that account is the current
    // one.
    UploadQueueRow row;
    row.UserID = "20001";
    row.Resource_id = "R9";
    row.Serial_id = "1";
    row.PaperID = "P100";
    row.Entity_Id = "E101";
    row.Entity_OrderId = "1";
    row.Score = 81.5;
    row.ScoreJson = R"({"total_score":"81.50"})";
    row.FilePath = wav;
    row.XmlPath = xml;
    row.WavUrl = wavUrl;
    // A known address means the recording is already stored, so just the XML is left to upload.
    // IsUploadXml is not set here; tests that want no file work left set it themselves.
    row.IsUploadData = *wavUrl ? 1 : 0;
    row.C_Time = time;
    row.HomeworkID = homeworkId;
    CHomeworkTime idle;  // no homework timed
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot be used
    // in a function that returns int.
    EXPECT_EQ(CRecDataForUpload::insert(row, idle), 1);
    // The newest row has the highest RecID, so this is the id of the row just inserted.
    return Int("select max(RecID) from RecDataForUpload");
  }
  // The column name is pasted into the SQL, so pass a plain column name. This one reads a number,
  // Field reads text.
  int Flag(int recId, const char* column) {
    return Int(std::string("select ") + column + " from RecDataForUpload where RecID=" + std::to_string(recId));
  }
  std::string Field(int recId, const char* column) {
    return Text(std::string("select ") + column + " from RecDataForUpload where RecID=" + std::to_string(recId));
  }

  // Atomic because the route's handler raises it while serving a request, which need not happen on
  // the test's thread.
  std::atomic<int> reserved_{0};
};

TEST_F(UploadCycleTest, KnownRecordingUrlSendsZeroIdAndReservesOnlyTheXml) {
  int rec = Queue("0", "a.wav", "a.xml", "https://files/a.wav");
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/file/pre-upload"), 1);
  std::vector<fake::ServiceCall> calls = service_->Calls("m/audio/sync-v2");
  // ASSERT, since calls[0] below would read past an empty vector.
  ASSERT_EQ(calls.size(), 1u);
  const fake::ServiceCall& sync = calls[0];
  // The complete list in sending order, for a row outside homework. The conditional parameters
  // graduation, auto_submit and correct are absent from it.
  EXPECT_EQ(sync.ParamNames(),
            (std::vector<std::string>{"sn", "resource_id", "serial_id", "upload_file_id", "detail_file_id", "set_id",
                                      "entity_id", "order", "score", "score_detail", "client_time", "token",
                                      "homework_id", "upload_file_url", "detail_file_url", "version", "mistake_id",
                                      "use_time", "mark_service", "seq_id", "system", "global_client_version"}));
  // "0" goes out in place of a reserved id when the address is already known; the address itself
  // goes in upload_file_url.
  EXPECT_EQ(sync.Param("upload_file_id"), "0");
  EXPECT_EQ(sync.Param("detail_file_id"), "pre-1");
  EXPECT_EQ(sync.Param("upload_file_url"), "https://files/a.wav");
  // The score is sent with six decimals, so 81.5 becomes "81.500000".
  EXPECT_EQ(sync.Param("score"), "81.500000");
  EXPECT_EQ(sync.Param("score_detail"), R"({"total_score":"81.50"})");
  EXPECT_EQ(sync.Param("token"), "tok-1");
  // Searched in the raw JSON to pin down that these two go out as numbers and not as quoted
  // strings.
  EXPECT_NE(sync.paramsJson.find("\"use_time\":0"), std::string::npos) << sync.paramsJson;
  EXPECT_NE(sync.paramsJson.find("\"mark_service\":1"), std::string::npos) << sync.paramsJson;
  EXPECT_EQ(Field(rec, "Detail_file_id"), "pre-1");
  // The "0" that was sent is not written back to the row; the XML's reserved id is.
  EXPECT_EQ(Field(rec, "Upload_File_Id"), "");
  EXPECT_EQ(Flag(rec, "IsUploadRec"), 1);
}

TEST_F(UploadCycleTest, OptionalParametersFollowTheirConditions) {
  ResourceRow resource = resourceRows_.GetCurrentUserInfo();
  // This setting on the current account brings the graduation parameter, checked as "0.125" below.
  resource.rate_scale = 1;
  resourceRows_.SetCurrentUserInfo(resource);
  // OnSentence=1 on the homework is what the auto_submit check relies on.
  Exec("insert into homeworklist(HomeworkID, Set_ID, FirstColumnID, OnSentence) values('H1', 'P100', '9', 1)");
  int rec = Queue("H1", "", "", "https://f/a.wav");
  // With the address known and the XML marked done, the row needs no reserved id and goes straight
  // to the score sync.
  Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(rec));
  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, /*streamEngine=*/true), 0);
  PumpUntilSettled();
  fake::ServiceCall sync = service_->Calls("m/audio/sync-v2").at(0);
  EXPECT_EQ(sync.Param("graduation"), "0.125");
  // mark_service is 0 with the stream engine and 1 without it, as the previous test shows.
  EXPECT_NE(sync.paramsJson.find("\"mark_service\":0"), std::string::npos);
  EXPECT_NE(sync.paramsJson.find("\"auto_submit\":0"), std::string::npos);
  EXPECT_FALSE(sync.HasParam("correct"));

  int correct = Queue("H1", "", "", "https://f/a.wav");
  Exec("update RecDataForUpload set IsUploadXml=1, Correct=1 where RecID=" + std::to_string(correct));
  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  // Calls add up over the test, so the second sync is at index 1. The first row is not sent again
  // because the pump has marked it reported.
  sync = service_->Calls("m/audio/sync-v2").at(1);
  EXPECT_NE(sync.paramsJson.find("\"correct\":1"), std::string::npos);
  // Both rows belong to H1, so it is the row's Correct=1 that puts correct in the place of
  // auto_submit.
  EXPECT_FALSE(sync.HasParam("auto_submit"));
}

// Two students on one computer: what the first queued waits while the second is signed in (it
// never goes up under the second one's token) and goes up under the first one's own token when
// they are back.
TEST_F(UploadCycleTest, RowsWaitForTheAccountThatQueuedThem) {
  int rec = Queue("0", "", "", "https://f/a.wav");
  Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(rec));
  ResourceRow first = resourceRows_.GetCurrentUserInfo();
  ResourceRow second = first;
  // Just the account differs; the resource and the rest stay equal, so the account alone has to
  // hold the row back.
  second.Account = "20002";
  resourceRows_.SetCurrentUserInfo(second);
  session_.SetToken("tok-2");
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 1000) << "nothing of the signed-in student's to send";
  // Turns the row into one the file pass would take, already reported but with its recording not
  // uploaded, to check that this loop also goes by the account.
  Exec("update RecDataForUpload set IsUploadRec=1, IsUploadData=0 where RecID=" + std::to_string(rec));
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 2000);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/audio/sync-v2"), 0);
  EXPECT_EQ(Flag(rec, "IsUploadData"), 0);

  // Puts the flags back so that the score pass can take the row again.
  Exec("update RecDataForUpload set IsUploadRec=0, IsUploadData=1 where RecID=" + std::to_string(rec));
  resourceRows_.SetCurrentUserInfo(first);
  session_.SetToken("tok-1");
  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  ASSERT_EQ(service_->CallCount("m/audio/sync-v2"), 1);
  EXPECT_EQ(service_->Calls("m/audio/sync-v2")[0].Param("token"), "tok-1");
  EXPECT_EQ(Flag(rec, "IsUploadRec"), 1);
}

TEST_F(UploadCycleTest, ChoiceRowIsDoneAfterItsScoreSync) {
  // Inserted directly and without file names: both file flags are already 1, so the score sync is
  // the only work left.
  Exec("insert into RecDataForUpload(UserID, PaperID, IsUploadData, IsUploadXml, IsUploadRec, IsMissed, "
       "HomeworkID, C_Time, Score) values('20001', 'P100', 1, 1, 0, 0, '0', '2026-01-01 08:00:00', 2)");
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/file/pre-upload"), 0);
  EXPECT_EQ(Int("select IsUploadRec from RecDataForUpload"), 1);
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 2000) << "the file loop never sees it";
  // The upload policy is not even asked for.
  EXPECT_EQ(server_.CallCount("GET", "/oss/config"), 0);
}

TEST_F(UploadCycleTest, MissingLocalFilesCountAsUploaded) {
  int rec = Queue("0", "gone.wav", "", "");
  // The file pass takes rows that are already reported, so the flag is set by hand here.
  Exec("update RecDataForUpload set IsUploadRec=1 where RecID=" + std::to_string(rec));
  // A pass settles one file: this one the XML, the next one the recording. That is why
  // IsUploadData is still 0 after it.
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 0);
  PumpUntilSettled();
  EXPECT_EQ(Flag(rec, "IsUploadXml"), 1) << "an empty XML name is the folder, not a file";
  EXPECT_EQ(Flag(rec, "IsUploadData"), 0);
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 0);
  PumpUntilSettled();
  EXPECT_EQ(Flag(rec, "IsUploadData"), 1);
  // A missing file is settled locally, with neither a policy request nor a post.
  EXPECT_EQ(server_.CallCount("GET", "/oss/config"), 0);
  EXPECT_EQ(store_->UploadCount(), 0);
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 2000);
}

// Once the student has confirmed the exit the score loop takes no more rows (its pause as when none
// waits), while the file loop still posts the files of a row already reported; the row not yet
// reported waits for the next run.
TEST_F(UploadCycleTest, ClosingStopsSubmissionButNotFiles) {
  // Two rows, one for each loop: this one still has its score to report, the later one is reported
  // and has its files left.
  int waiting = Queue("0", "", "", "https://f/a.wav", "2026-01-01 08:00:00");
  Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(waiting));
  int reported = Queue("0", "gone.wav", "", "", "2026-01-01 08:01:00");
  Exec("update RecDataForUpload set IsUploadRec=1 where RecID=" + std::to_string(reported));
  closing_ = true;
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 1000);
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 0);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/audio/sync-v2"), 0);
  EXPECT_EQ(Flag(waiting, "IsUploadRec"), 0);
  EXPECT_EQ(Flag(reported, "IsUploadXml"), 1) << "the file loop goes on";
  // Clearing the flag stands for the next run, and the row left behind is then sent as usual.
  closing_ = false;
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/audio/sync-v2"), 1);
  EXPECT_EQ(Flag(waiting, "IsUploadRec"), 1);
}

TEST_F(UploadCycleTest, EqualContentsGetEqualKeysAndThePreIdIsEncoded) {
  // The two files differ in name and in the case of the extension, but not in content.
  testutil::WriteText(dir_ + "/one.WAV", "same bytes");
  testutil::WriteText(dir_ + "/two.wav", "same bytes");
  CAliOSS oss(services_.requests);
  EXPECT_TRUE(oss.UploadFile((dir_ + "/one.WAV").c_str(), "", nullptr, nullptr));
  EXPECT_TRUE(oss.UploadFile((dir_ + "/two.wav").c_str(), "a b&c", nullptr, nullptr));
  // The key is the policy's folder, the MD5 of the content and the extension in lower case.
  // Neither the name nor the id goes into it, so both uploads end up as one object.
  EXPECT_EQ(store_->Keys(), (std::vector<std::string>{"rec/" + Md5Digest("same bytes").toString() + ".wav"}));
  std::vector<fake::Request> gets = server_.Requests("GET", "/oss/config");
  // The policy is fetched for each of the two uploads, not kept from the first.
  ASSERT_EQ(gets.size(), 2u);
  EXPECT_TRUE(gets[0].query.empty()) << "no ?pre_id= without an id";
  // Unencoded, the "&" would end the value, and the service would read "a b" and a separate
  // parameter c.
  EXPECT_EQ(gets[1].Query("pre_id"), "a b&c");
  EXPECT_FALSE(oss.UploadFile("", "x", nullptr, nullptr));
}

TEST_F(UploadCycleTest, ForeignPolicyHostCountsARetryAndPostsNothing) {
  // The policy names a host outside the configured object-store domain, "localhost".
  ServePolicy(store_->PolicyJson("rec/", "https://upload.example.net/oss"));
  // The file has to exist, because a missing one would count as uploaded before the policy is
  // read.
  testutil::WriteText(dir_ + "/userdata/record/f.wav", "wave");
  int rec = Queue("0", "f.wav", "", "");
  Exec("update RecDataForUpload set IsUploadRec=1, IsUploadXml=1, Upload_File_Id='u1' where RecID=" +
       std::to_string(rec));
  // The pass returns 0 although nothing was uploaded; the failure shows in the row, where Retry
  // goes up and IsUploadData stays 0.
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 0);
  PumpUntilSettled();
  EXPECT_EQ(Flag(rec, "Retry"), 1);
  EXPECT_EQ(Flag(rec, "IsUploadData"), 0);
  EXPECT_EQ(store_->UploadCount(), 0);
}

TEST_F(UploadCycleTest, CompleteOutsideHomeworkUpdatesTheNotebookForTheSetWithoutTask) {
  // A completion of 100 for a row whose HomeworkID is "0", that is, outside homework.
  service_->Script("m/audio/sync-v2", {fake::ServiceReply::Ok("{\"point\":8,\"complete\":100}")});
  int rec = Queue("0", "", "", "https://f/a.wav");
  Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(rec));
  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  PumpUntilSettled();
  std::vector<fake::ServiceCall> updates = service_->Calls("m/mistake/update");
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].Param("set_id"), "P100");
  EXPECT_FALSE(updates[0].HasParam("entity_id")) << "the whole set";
  EXPECT_EQ(updates[0].Param("resource_id"), "R9");
  EXPECT_EQ(Count(Log(), "update complate rate"), 0);
}

TEST_F(UploadCycleTest, HomeworkSyncHandsTheCompletionToTheUiThread) {
  service_->Script("m/audio/sync-v2",
                   {fake::ServiceReply::Ok(R"({"point":8,"total_point":10,"avg_point":7,"complete":40,)"
                                           R"("complete_count":3,"pass":1})")});
  // FirstColumnID 103 makes the notebook update go out for the row's entity, where the test above
  // updates the whole set.
  Exec("insert into homeworklist(HomeworkID, Set_ID, FirstColumnID) values('H2', 'P100', '103')");
  int rec = Queue("H2", "", "", "https://f/a.wav");
  Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(rec));
  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  EXPECT_EQ(Int("select CompleteCount from homeworklist where HomeworkID='H2'"), 0) << "not before the UI runs";
  PumpUntilSettled();
  // complete_count 3 lands in CompleteCount and complete 40 in Complete, once the UI thread has
  // run.
  EXPECT_EQ(Int("select CompleteCount from homeworklist where HomeworkID='H2'"), 3);
  EXPECT_EQ(Int("select Complete from homeworklist where HomeworkID='H2'"), 40);
  std::vector<fake::ServiceCall> updates = service_->Calls("m/mistake/update");
  ASSERT_EQ(updates.size(), 1u) << "first column 103: per entity";
  EXPECT_EQ(updates[0].Param("entity_id"), "E101");
}

TEST_F(UploadCycleTest, ServiceCodesDecideTheRow) {
  // Three codes give the row up by marking it missed. Code 500 sets neither flag, so the row stays
  // pending. A refused report never counts as done.
  const struct {
    int code;
    int missed, done;
  } cases[] = {{91002, 1, 0}, {91006, 1, 0}, {20001, 1, 0}, {500, 0, 0}};
  for (const auto& c : cases) {
    service_->Script("m/audio/sync-v2", {fake::ServiceReply::Error(c.code, "no")});
    int rec = Queue("0", "", "", "https://f/a.wav");
    Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(rec));
    // The pass returns 0 for refused reports too; the outcome is in the row's flags.
    ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
    PumpUntilSettled();
    EXPECT_EQ(Flag(rec, "IsMissed"), c.missed) << c.code;
    EXPECT_EQ(Flag(rec, "IsUploadRec"), c.done) << c.code;
    // Empties the table so that the next case finds just its own row, and max(RecID) in Queue
    // still points at it.
    Exec("delete from RecDataForUpload");
  }
}

TEST_F(UploadCycleTest, FailedPreUploadPausesAndLeavesTheRow) {
  // Removes the counting handler from SetUp so that the scripted reply, which carries no id,
  // answers instead.
  service_->RemoveRoute("m/file/pre-upload");
  service_->Script("m/file/pre-upload", {fake::ServiceReply::Ok("{}")});
  int rec = Queue("0", "a.wav", "a.xml");
  // Neither file has an address, so an id has to be reserved. Without one the pass returns 500,
  // and the score is not sent.
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 500);
  PumpUntilSettled();
  EXPECT_EQ(service_->CallCount("m/audio/sync-v2"), 0);
  EXPECT_EQ(Field(rec, "Upload_File_Id"), "");
}

TEST_F(UploadCycleTest, Code91007MissesTheHomeworksPendingRowsOnly) {
  std::vector<UINT> messages;
  // Notes each message and passes it on, since window creation depends on the default handling.
  // The window is given a pointer to this handler, so it is destroyed before the test returns.
  wintest::Handler recorder = [&messages](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    messages.push_back(msg);
    return DefWindowProc(h, msg, w, l);
  };
  HWND main = wintest::MakeWindow(&recorder);
  service_->Script("m/audio/sync-v2", {fake::ServiceReply::Error(91007, "closed")});
  // H1's rows are the newest of the five, so taking h1 first cannot come from its time.
  int h1 = Queue("H1", "", "", "https://f/a.wav", "2026-01-01 08:00:00");
  int h1b = Queue("H1", "", "", "https://f/a.wav", "2026-01-01 09:00:00");
  int h2 = Queue("H2", "", "", "https://f/a.wav", "2026-01-01 07:00:00");
  int p1 = Queue("0", "", "", "https://f/a.wav", "2026-01-01 06:00:00");
  int p2 = Queue("0", "", "", "https://f/a.wav", "2026-01-01 06:30:00");
  Exec("update RecDataForUpload set IsUploadXml=1");
  Exec("insert into homeworklist(HomeworkID, Set_ID) values('H1', 'P100')");
  // H1 is the one homework in the list, with set P100. The other rows get another paper so that
  // they do not match it.
  Exec("update RecDataForUpload set PaperID='P900' where HomeworkID<>'H1'");

  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false, main), 0);  // homework rows first: h1
  PumpUntilSettled();
  // One refused sync marks both rows of H1 as missed, although h1b was never sent itself.
  EXPECT_EQ(Flag(h1, "IsMissed") + Flag(h1b, "IsMissed"), 2);
  EXPECT_EQ(Flag(h2, "IsMissed") + Flag(p1, "IsMissed") + Flag(p2, "IsMissed"), 0);
  // The window hears of the expired homework once, not once per row.
  EXPECT_EQ(std::count(messages.begin(), messages.end(), WM_HOMEWORK_EXPIRED), 1);

  // With the list empty, no row has its homework listed any more, so the next pass goes by time
  // and takes p1 from 06:00. The one scripted 91007 reply still answers.
  Exec("delete from homeworklist");
  ASSERT_EQ(RunScoreUploadCycle(services_.requests, closing_, false, main), 0);  // oldest: p1, outside homework
  PumpUntilSettled();
  EXPECT_EQ(Flag(p1, "IsMissed"), 1);
  EXPECT_EQ(Flag(p2, "IsMissed"), 0) << "outside homework only the row itself";
  EXPECT_EQ(Flag(h2, "IsMissed"), 0);
  DestroyWindow(main);
}

TEST_F(UploadCycleTest, RowWithUnappliedChangesIsNotTakenAgain) {
  int rec = Queue("0", "", "", "https://f/a.wav");
  Exec("update RecDataForUpload set IsUploadXml=1 where RecID=" + std::to_string(rec));
  // No pump before the next pass on purpose: the sync is done, but the table does not show it yet.
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 0);
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 1000) << "the only row waits for the UI thread";
  // The file loop has nothing to take either while the row's report is not yet applied.
  EXPECT_EQ(RunFileUploadCycle(services_.requests), 2000);
  PumpUntilSettled();
  // One sync over all these passes; a second would have reported the same score twice.
  EXPECT_EQ(service_->CallCount("m/audio/sync-v2"), 1);
  EXPECT_EQ(Flag(rec, "IsUploadRec"), 1);
  EXPECT_EQ(RunScoreUploadCycle(services_.requests, closing_, false), 1000);
  // The in-flight list has to end empty, or the row would stay blocked for later passes. If the
  // first look still finds an entry, the queue is pumped once more before the second.
  EXPECT_TRUE(UploadRowsInFlight().empty() || (PumpUntilSettled(), UploadRowsInFlight().empty()));
}

}  // namespace
