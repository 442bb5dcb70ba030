// Online file scoring over the fake web service, object store and poll endpoint.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/db/paper_tables.h"
#include "tests/client/scoring/testutil/online_fixture.h"

namespace {

using route_test::OnlineFileTest;
using route_test::WaveBytes;

TEST_F(OnlineFileTest, RecordingIsEncodedUploadedMarkedAndPolled) {
  Finished();
  // The return value reports that the run went through; the score itself arrives as a message to
  // the window. Reply() therefore has to succeed before received[0] is read.
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(32000)), target_->hwnd(), services_.scores), 0);
  ASSERT_TRUE(Reply());
  const auto& r = target_->received[0];
  EXPECT_EQ(r["id"], "SCORE_1");
  EXPECT_EQ(r.c("resultfs"), "87.50");
  // The encoder appends ".ogg" to the full recording name, so "a.wav.ogg" turns into "a.wav.wav"
  // in the reply. The doubled ending is expected.
  EXPECT_EQ(r.c("wav_url"), "http://cdn.test/r/a.wav.wav") << "'.ogg' becomes '.wav'";
  EXPECT_EQ(r.c("wav_file_id"), "U7");
  ASSERT_EQ(store_->Keys().size(), 1u);
  EXPECT_NE(store_->Keys()[0].find(".ogg"), std::string::npos) << store_->Keys()[0];
  // "OggS" is the mark at the start of an Ogg page. It shows that the content was really encoded
  // and that the ending was not merely changed.
  EXPECT_EQ(store_->Object(store_->Keys()[0])->content.substr(0, 4), "OggS");
  ASSERT_EQ(online_->Marks().size(), 1u);
  const fake::ServiceCall m = online_->Marks()[0];
  // The list is compared in order and in full, so a parameter that is added or moved fails here.
  // "txt" is sent even though its value is not checked in this test.
  EXPECT_EQ(m.ParamNames(), (std::vector<std::string>{"resource_id", "upload_file_id", "set_id", "entity_id", "order",
                                                       "material_id", "txt", "practice", "type", "area", "sn",
                                                       "token", "system", "global_client_version"}));
  EXPECT_EQ(m.Param("resource_id"), "R9");
  EXPECT_EQ(m.Param("upload_file_id"), "U7");
  EXPECT_EQ(m.Param("entity_id"), "E5");
  EXPECT_EQ(m.Param("order"), "2");
  // The value comes from the first argument of ScoreFile: 1 here, and 0 in the test of the loose
  // mode.
  EXPECT_EQ(m.Param("practice"), "1");
  EXPECT_EQ(m.Param("area"), "beijing");
  EXPECT_EQ(m.Param("token"), "tok-1");
  // The id from the mark's answer is used again for every poll, and the second poll is the one
  // that ends the run.
  EXPECT_EQ(online_->PolledSeqIds(), (std::vector<std::string>{"seq-1", "seq-1"}));
}

// The mark request goes through the request services the score services carry, with their
// session's token (not the process's); score services carrying none send nothing, and the poll
// host follows their configuration's test switch.
TEST_F(OnlineFileTest, TheMarkGoesThroughTheHandedRequestServices) {
  SignedInSessionRecord own;
  own.SetToken("tok-own");
  // The services are changed in a copy, which leaves the fixture's own set intact. The copy keeps
  // a plain pointer to the session, so the session has to outlive the calls.
  JobServices::Scores scores = services_.scores;
  scores.requests.session = &own;
  Finished();
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), scores), 0);
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("token"), "tok-own");

  scores.requests = JobServices::Requests();
  // The upload goes through them too: without them it has no object-store address and fails.
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), scores), -1);
  // The counts run on over the whole test: one mark and two polls are left from the first run, so
  // unchanged numbers mean that the second run added none.
  EXPECT_EQ(online_->Marks().size(), 1u) << "no request services: nothing is sent";
  EXPECT_EQ(online_->PollCount(), 2) << "nothing is polled either";

  // The test switch of the handed configuration picks the test servers' poll host (production's
  // answers nothing).
  config_.Update([](ProgramConfig& c) { c.hosts.onlineScorePollHost = "http://127.0.0.1:1/"; });
  ProgramConfigRecord config;
  config.Update([](ProgramConfig& c) { c.testVersion = true; });
  // The copy is taken afresh because its request services were emptied above. With the production
  // host pointing at a dead port, the 0 below has to come from the test host.
  scores = services_.scores;
  scores.config = &config;
  Finished();
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), scores), 0);
}

TEST_F(OnlineFileTest, RecordingTheEncoderRefusesIsUploadedAsWave) {
  Finished();
  TaskResource t = Task(WaveBytes(3200));
  // The encoder cannot write its output: a folder stands where the ".ogg" file would go.
  ASSERT_TRUE(win::CreateDirectories(std::string(t.wavPath.GetString()) + ".ogg"));
  EXPECT_EQ(FileScoreEngine::ScoreFile(0, t, target_->hwnd(), services_.scores), 0);
  ASSERT_TRUE(Reply());
  ASSERT_EQ(store_->Keys().size(), 1u);
  EXPECT_NE(store_->Keys()[0].find(".wav"), std::string::npos) << store_->Keys()[0];
  // The stored bytes equal the recording itself, so a failed encoding costs the compression but
  // not the score.
  EXPECT_EQ(store_->Object(store_->Keys()[0])->content, WaveBytes(3200));
  EXPECT_EQ(Log().find("FileScoreEngine->wavToSpeex end"), std::string::npos);
}

TEST_F(OnlineFileTest, FinishedWithoutDataPollsUntilTheLimitAndSendsNothing) {
  // Code 0 alone does not end the polling; the data must be there too. An empty answer is treated
  // as not ready yet.
  online_->ScriptPolls({R"({"code":0,"data":""})"});
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), services_.scores), -1);
  // The limit of 60 s spread over 240 polls makes one poll about every 250 ms. The upper bound
  // leaves room for a few polls at the edges.
  EXPECT_GE(online_->PollCount(), 240);
  EXPECT_LE(online_->PollCount(), 243);
  // A message could still be waiting in the queue, so the queue is emptied before the window is
  // said to have received nothing.
  wintest::Pump();
  EXPECT_TRUE(target_->received.empty());
  EXPECT_NE(Log().find("Online engine checkmark timeout (60s) seq_id:seq-1"), std::string::npos);
}

// The student leaves the item: the window that asked is closed, and the poll ends at once
// instead of going on to its limit.
TEST_F(OnlineFileTest, PollingEndsWhenTheAskingWindowCloses) {
  online_->ScriptPolls({R"({"code":1,"data":""})"});
  const TaskResource task = Task(WaveBytes(3200));
  // The handle is copied out first, because target_ is reset while the job is still using the
  // handle.
  const HWND owner = target_->hwnd();
  // The start value 1 is neither success nor the expected -1, so the result checked below must
  // have been written by the job.
  std::atomic<int> result{1};
  std::thread job([&] { result = FileScoreEngine::ScoreFile(1, task, owner, services_.scores); });
  // Up to 2000 waits of 5 ms, about 10 s, are allowed for the first poll. Closing the window
  // earlier would test the upload or the mark and not the polling.
  for (int i = 0; i < 2000 && online_->PollCount() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_GT(online_->PollCount(), 0);
  // The window is closed on the thread that created it, as Windows demands. That is why the
  // scoring runs on the other thread.
  target_.reset();
  job.join();
  EXPECT_EQ(result.load(), -1);
  // The count is read after the join, when no further poll can raise it.
  EXPECT_LT(online_->PollCount(), 240) << "polled to the limit";
  EXPECT_NE(Log().find("Online engine checkmark ends, its window is closed: seq_id:seq-1"), std::string::npos);
  EXPECT_EQ(Log().find("checkmark timeout"), std::string::npos);
}

TEST_F(OnlineFileTest, ServiceCode10008RepliesEmptyAtOnce) {
  online_->SetMarkCode(10008);
  // This code ends the run right after the mark: the window gets a reply with "0" in both fields,
  // no poll is made and the caller sees -2, distinct from the -1 of an upload failure or a
  // timeout.
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), services_.scores), -2);
  ASSERT_TRUE(Reply());
  EXPECT_EQ(target_->received[0].c("resultfs"), "0");
  EXPECT_EQ(target_->received[0].c("msgcode"), "0");
  EXPECT_EQ(online_->PollCount(), 0);
  // The by-ids variant has no such reply.
  target_->received.clear();
  EXPECT_EQ(FileScoreEngine::ScoreFileByIds(1, Task(WaveBytes(3200)), target_->hwnd(), services_.scores), -2);
  wintest::Pump();
  EXPECT_TRUE(target_->received.empty());
}

TEST_F(OnlineFileTest, UploadFailureSendsNothing) {
  store_->Script({fake::Reply::Text(500, "down")});
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), services_.scores), -1);
  // The mark request carries the id of the uploaded file, so it cannot be made before the upload
  // has succeeded.
  EXPECT_TRUE(online_->Marks().empty());
}

TEST_F(OnlineFileTest, ItemIdTakesEntityAndOrderFromTheItemTable) {
  AddPaper(1, "P1", "Test", {"read_sentence"});
  const int itemId = 101;  // PublishID "E101_1", Publish_no "E101", Publish_xh "1"
  Finished();
  TaskResource t = Task(WaveBytes(3200));
  // The item id takes precedence over the ids in the task. The task's own values are "E5" and "2",
  // as the first test shows, so "E101" and "1" can come from the table alone.
  t.itemId = itemId;
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, t, target_->hwnd(), services_.scores), 0);
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("entity_id"), "E101");
  EXPECT_EQ(online_->Marks()[0].Param("order"), "1");
}

TEST_F(OnlineFileTest, ListedResourceIdIsMarkedLoose) {
  ScoringSettingsRecord settings;
  settings.SetLooseModeList({"R9"});
  services_.scores.requests.scoringSettings = &settings;
  Finished();
  EXPECT_EQ(FileScoreEngine::ScoreFileByIds(0, Task(WaveBytes(3200)), target_->hwnd(), services_.scores), 0);
  // The pointer leads to a local record and is taken back before the checks, since a failing
  // ASSERT leaves the test early and the fixture would keep it.
  services_.scores.requests.scoringSettings = nullptr;
  ASSERT_EQ(online_->Marks().size(), 1u);
  const fake::ServiceCall m = online_->Marks()[0];
  const std::vector<std::string> names = m.ParamNames();
  // The size is unsigned, so subtracting 2 from a shorter list would wrap to a huge index.
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "loose") << "after \"system\"";
  EXPECT_EQ(m.Param("loose"), "1");
  EXPECT_EQ(m.Param("practice"), "0");
  ASSERT_TRUE(Reply());
  EXPECT_EQ(target_->received[0].c("wav_url"), "") << "the by-ids variant reports no address";
  EXPECT_NE(Log().find("audiomark, mode=loose"), std::string::npos);
}

TEST_F(OnlineFileTest, ResourceTextOnlyFromInsideThePaperRoot) {
  const std::string root = dir_ + "/papers";
  win::CreateDirectories(root + "/S1/E5_2");
  ASSERT_TRUE(win::WriteFileBytes(root + "/S1/E5_2/E5_2.txt", "Good morning."));
  // A real file of the expected name is placed outside the root. An empty result for it therefore
  // means that the path was refused, not that the file was missing.
  win::CreateDirectories(dir_ + "/secret/E5_2");
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/secret/E5_2/E5_2.txt", "private"));
  paperRoot_.Set(root.c_str());
  struct Case {
    std::string prefix;
    const char* setId;
    const char* want;
  } cases[] = {
      {root, "S1", "Good morning."},
      {root + "\\S1\\..", "S1", "Good morning."},
      {root + "/..", "secret", ""},
      {root, "..\\secret", ""},
      {dir_, "secret", ""},
      {"", "S1", ""},
  };
  int n = 0;
  // The resolved path decides, not the mere presence of "..". The prefix ending in "\S1\.." leads
  // back to the root and is read, whereas "/.." with the set id "secret" leads out of it. The file
  // sought is the set id's folder, then "E5_2", then "E5_2.txt".
  for (const Case& c : cases) {
    cJSON* s = cJSON_CreateObject();
    cJSON_AddStringToObject(s, "aliyun_link_prefix", c.prefix.c_str());
    char* text = cJSON_PrintUnformatted(s);
    Settings(text);
    // The printed text belongs to the caller and is released with cJSON's own function, separately
    // from the object tree.
    cJSON_free(text);
    cJSON_Delete(s);
    EXPECT_EQ(FileScoreEngine::ReadResourceText(&config_, root.c_str(), c.setId, "E5", "2"), c.want) << n++ << " " << c.prefix;
  }
  // Sent as "txt" when the request has no material id.
  Settings("{\"aliyun_link_prefix\":\"" + root + "\"}");
  Finished();
  EXPECT_EQ(FileScoreEngine::ScoreFile(1, Task(WaveBytes(3200)), target_->hwnd(), services_.scores), 0);
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("txt"), "Good morning.");
}

TEST_F(OnlineFileTest, PollAddressFollowsTheTestSwitch) {
  // The built-in hosts go over TLS; a host that is set or named is used as it is.
  EXPECT_EQ(FileScoreEngine::MakePointUrl("s1", ServiceHosts(), true, ""),
            "https://score-test.norvanevek.cn/point?seq_id=s1");
  EXPECT_EQ(FileScoreEngine::MakePointUrl("s1", ServiceHosts(), false, ""),
            "https://score.norvanevek.cn/point?seq_id=s1");
  ServiceHosts set;
  set.onlineScorePollTestHost = "http://t.example/";
  set.onlineScorePollHost = "http://p.example";
  // A slash at the end of the host is not doubled and a missing one is added, so both ways of
  // writing it give the same path. The id is percent-encoded: the space becomes "%20".
  EXPECT_EQ(FileScoreEngine::MakePointUrl("a b", set, true, ""), "http://t.example/point?seq_id=a%20b");
  EXPECT_EQ(FileScoreEngine::MakePointUrl("s1", set, false, ""), "http://p.example/point?seq_id=s1");
  // The installation's config.ini names the host; an address that is not http(s) is not taken.
  win::CreateDirectories(dir_ + "/pollcfg");
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/pollcfg/config.ini",
                                  "[Web]\nOnlineScoreBaseUrl=http://127.0.0.1:8080\nOnlineScoreTestBaseUrl=file:///etc/\n"));
  const CString folder = (dir_ + "/pollcfg").c_str();
  EXPECT_EQ(FileScoreEngine::MakePointUrl("s1", set, false, folder), "http://127.0.0.1:8080/point?seq_id=s1");
  // The name in the file normally wins over the host that was set, as the line above shows. Here
  // the file names a "file:" address, which is passed over, and the host that was set is used
  // again.
  EXPECT_EQ(FileScoreEngine::MakePointUrl("s1", set, true, folder), "http://t.example/point?seq_id=s1");
}

}  // namespace
