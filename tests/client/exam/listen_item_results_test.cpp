// The listening item window's results and playback on small papers in the built database: the
// scoring replies judged, logged, stored and queued (a table of the reply rules), the count that
// opens the result view, the result view's page scripts, the wait for a homework's uploads, and
// the material, the recordings and the page's record command on libVLC's dummy outputs.
#include <cJSON.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/db/vek_global_db.h"
#include "client/exam/listen_item_frame.h"
#include "client/exam/upload_wait.h"
#include "tests/client/exam/testutil/listen_window_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/scoring/score_error_text.h"
#include "client/scoring/task_resource.h"
#include "client/ui/item_cursor.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace listen_item_results_test {

class ResultListenWnd : public itemtest::PageRecordingWnd<CListenItemFrameWnd> {
 public:
  using PageRecordingWnd::PageRecordingWnd;
  using CCommonFrameWnd::m_wait;
  // The scripts that start with the prefix.
  std::vector<std::string> Scripts(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& s : scripts) {
      if (s.rfind(prefix, 0) == 0) out.push_back(s);
    }
    return out;
  }
};

class ListenResultTest : public itemtest::ListenWindowFixture<ResultListenWnd> {
 protected:
  void TearDown() override {
    CloseWindow();
    ListenWindowFixture::TearDown();
  }
  // Gives the current item's tasks what the recording step gives them: an id ("T<item>"), the
  // item, section and paper, the full mark and a recording file name.
  void ArmTasks(double full) {
    PracticeItemInfo* item = wnd_->CurrentItem();
    ASSERT_NE(item, nullptr);
    for (auto& [itemId, task] : item->Tasks) {
      task->id = ("T" + std::to_string(itemId)).c_str();
      task->itemId = itemId;
      task->sectionId = item->SecID;
      task->paperId = item->PaperID;
      task->fullScore = full;
      task->recordFile = ("rec" + std::to_string(itemId) + ".wav").c_str();
      task->scored = false;
    }
  }
  static std::string Reply(const std::string& id, int code, const std::string& fs, const std::string& task = "resultmark",
                           const std::string& xml = "", const std::string& category = "read_sentence") {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "id", id.c_str());
    cJSON_AddStringToObject(root, "sender", "RidiruVI");
    cJSON_AddStringToObject(root, "task", task.c_str());
    cJSON* content = cJSON_AddObjectToObject(root, "content");
    cJSON_AddStringToObject(content, "msgcode", std::to_string(code).c_str());
    cJSON_AddStringToObject(content, "msgstr", code == 0 ? "" : "engine error");
    cJSON_AddStringToObject(content, "resultxml", xml.c_str());
    cJSON_AddStringToObject(content, "wav_url", "http://cdn.test/r.wav");
    cJSON_AddStringToObject(content, "xml_url", "http://cdn.test/r.xml");
    cJSON_AddStringToObject(content, "resultfs", fs.c_str());
    cJSON_AddStringToObject(content, "category", category.c_str());
    char* text = cJSON_PrintUnformatted(root);
    std::string out = text;
    cJSON_free(text);
    cJSON_Delete(root);
    return out;
  }
  static std::string Str(const std::string& sql) { return CBaseOpr::getFirstFieldAsString(sql.c_str()); }
  // A number of the first row (-999 without one).
  static double Num(const std::string& sql) {
    CppSQLite3Query q = CBaseOpr::execQuery(sql.c_str());
    return q.eof() ? -999 : q.getFloatField(0);
  }
  LRESULT Send(const std::string& text) {
    const LRESULT r = SendCopyData(wnd_->GetHWND(), text);
    Pump();
    return r;
  }
  // The service's reject threshold in the configuration the window is made with.
  void Threshold(double value) {
    config_.clientSettings.Update([value](ClientSettingValues& v) { v.pc_accept_reject_score = value; });
  }
  static void ClearStores() {
    Exec("delete from MarkLog");
    Exec("delete from HistoryScore");
    Exec("delete from RecDataForUpload");
  }
  // A read item (11, full 2) waiting in a count-down before its recording step.
  void OpenReadItem(const char* category = "read_sentence", double full = 2) {
    AddPaper("L1");
    AddSection(1, category, {{"wait", 600}, {"action.record", 5, "r"}}, full);
    ASSERT_NE(OpenListen(), nullptr);
    ASSERT_NO_FATAL_FAILURE(ArmTasks(full));
  }
  // Runs the result view's page-loaded poll (timer 1019).
  void PageLoads() {
    WithClockMoving([this] {
      harness_->Advance(300, 100);
      Pump();
    });
  }
};

// The reply rules, one case per row on the read item (full 2): the threshold, the code and the
// engine's score against the stored points, the MarkLog status and the raw score kept.
TEST_F(ListenResultTest, RepliesAreJudgedStoredAndQueued) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem());
  const struct Case {
    const char* name;
    double threshold;  // < 0: not sent by the service
    int code;
    const char* fs;
    double points;
    int status;
    double raw;
  } cases[] = {
      {"accepted at the threshold", 3.0, 28678, "3.2", 1.28, 1, 3.2},
      {"below the threshold", 3.5, 28678, "3.2", 0, -3, 0},
      {"no threshold yet", -1, 28673, "0.2", 0.08, 1, 0.2},
      {"28676 below it", 3.0, 28676, "1.0", 0, -1, 0},
      {"28673 below it", 3.0, 28673, "1.0", 0, -5, 0},
      {"another engine code", 0, 28682, "4.0", 0, -3, 0},
      {"full 2 of 4.0", 0, 0, "4.0", 1.6, 1, 4.0},
      {"a score of 0", 0, 0, "0", 0, 0, 0},
  };
  for (const Case& c : cases) {
    ClearStores();
    config_.clientSettings.Set(ClientSettingValues());  // the defaults: none sent yet
    if (c.threshold >= 0) Threshold(c.threshold);
    wnd_->CurrentItem()->Tasks[11]->scored = false;
    EXPECT_EQ(Send(Reply("T11", c.code, c.fs)), 0) << c.name;
    EXPECT_EQ(Int("select count(*) from MarkLog"), 1) << c.name;
    EXPECT_EQ(Int("select ResultStatus from MarkLog"), c.status) << c.name;
    EXPECT_EQ(Int("select count(*) from HistoryScore where ItemID = 11"), 1) << c.name;
    EXPECT_DOUBLE_EQ(Num("select Score from HistoryScore where ItemID = 11"), c.points) << c.name;
    EXPECT_DOUBLE_EQ(Num("select RawEngineScore from HistoryScore where ItemID = 11"), c.raw) << c.name;
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1) << c.name;  // queued for upload
    EXPECT_DOUBLE_EQ(wnd_->CurrentItem()->Tasks[11]->point, c.points) << c.name;
  }
  EXPECT_EQ(wnd_->ResultCount(), static_cast<int>(std::size(cases)));
  EXPECT_NE(Log().find("taskid: T11, Error:Engine return error code 28682, err msg engine error"), std::string::npos);
}

// Replies that store nothing: an acknowledgement, a task name in another letter case (whose
// error still names its category), a text that is not JSON (a toast: the engine host waits in
// SendMessage), a reply for another item's task.
TEST_F(ListenResultTest, RepliesThatStoreNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem());
  EXPECT_EQ(Send(Reply("T11", 0, "4.0", "callback")), 0);
  EXPECT_EQ(Send(Reply("T11", 0, "4.0", "Resultmark")), 0);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);
  EXPECT_EQ(Send(Reply("T12", 0, "4.0")), 0);  // no task of the current item
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);  // the attempt is logged
  EXPECT_EQ(Send(Reply("T11", 28682, "4.0", "Resultmark")), 0);
  EXPECT_EQ(Str("select MarkType from MarkLog order by LogID desc limit 1"), "read_sentence");
  ClearStores();
  EXPECT_EQ(Send("{not json"), -1);
  EXPECT_EQ(Warnings("评分失败"), 1);
  EXPECT_TRUE(factory_.Count("MessageBox") == 0 && boxes_.empty());
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);
  EXPECT_EQ(wnd_->ResultCount(), 1);  // only the engine error stored a result
}

// An answer the engine could not judge (busy, its model unavailable, its host ended with the
// task) while the item waits for its scores: nothing stored or queued, the code's message, and
// the wait ends at once (no time-out warning), the item shown again for another recording.
TEST_F(ListenResultTest, AnAnswerTheEngineCouldNotJudgeIsNotStoredAndEndsTheWait) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem());
  for (const int code : {8207, 1282, -5}) {
    SCOPED_TRACE(code);
    ClearStores();
    ASSERT_NO_FATAL_FAILURE(ArmTasks(2));
    wnd_->m_wait.Begin();
    EXPECT_EQ(Send(Reply("T11", code, "4.0")), 0);
    EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
    EXPECT_EQ(Int("select count(*) from MarkLog"), 1);  // the attempt is logged
    EXPECT_EQ(Warnings(ScoreErrorText(code).GetString()), 1);
    EXPECT_FALSE(wnd_->WaitingResults());
    EXPECT_EQ(wnd_->ResultCount(), 0);
    EXPECT_FALSE(Shown("CompleteLbl"));
  }
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 0);
  // The item answered again and judged: its score stored, the result view opened.
  ASSERT_NO_FATAL_FAILURE(ArmTasks(2));
  wnd_->m_wait.Begin();
  EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  EXPECT_DOUBLE_EQ(Num("select Score from HistoryScore where ItemID = 11"), 1.6);
  EXPECT_FALSE(wnd_->WaitingResults());
  EXPECT_DOUBLE_EQ(wnd_->CurrentItem()->PointScore, 1.6);  // the result view's
}

// A score the database refuses (another process holds VEK.db): the toast says so, nothing is
// counted or queued and the task stays unscored, so the scoring again (the result wait's stream
// route) stores it once the lock is gone.
TEST_F(ListenResultTest, AScoreTheDatabaseRefusesIsSaidAndTheTaskKept) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem());
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  {
    ExclusiveHolder other;
    EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  }
  EXPECT_EQ(Warnings("成绩保存失败, 请重新练习"), 1);
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
  EXPECT_EQ(wnd_->ResultCount(), 0);
  EXPECT_FALSE(wnd_->CurrentItem()->Tasks[11]->scored);
  EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  EXPECT_DOUBLE_EQ(Num("select Score from HistoryScore where ItemID = 11"), 1.6);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  EXPECT_EQ(wnd_->ResultCount(), 1);
  EXPECT_EQ(Warnings("成绩保存失败, 请重新练习"), 1);
}

// A score the database refuses while the item waits for its scores: the toast says so, nothing is
// stored or queued, and the wait ends at once (no time-out warning), the item shown again for
// another recording, whose score is stored once the lock is gone.
TEST_F(ListenResultTest, AScoreTheDatabaseRefusesWhileWaitingEndsTheWait) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem());
  VekGlobal::GetSqlite()->setBusyTimeout(20);
  ASSERT_NO_FATAL_FAILURE(ArmTasks(2));
  wnd_->m_wait.Begin();
  {
    ExclusiveHolder other;
    EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  }
  EXPECT_EQ(Warnings("成绩保存失败, 请重新练习"), 1);
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
  EXPECT_FALSE(wnd_->WaitingResults());
  EXPECT_EQ(wnd_->ResultCount(), 0);
  EXPECT_FALSE(Shown("CompleteLbl"));
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 0);
  ASSERT_NO_FATAL_FAILURE(ArmTasks(2));
  wnd_->m_wait.Begin();
  EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  EXPECT_DOUBLE_EQ(Num("select Score from HistoryScore where ItemID = 11"), 1.6);
  EXPECT_FALSE(wnd_->WaitingResults());
}

// A repeated reply is stored and counted once; the item's detail follows the result XML, and an
// empty result XML keeps the detail the item had (the stored row gets none).
TEST_F(ListenResultTest, DetailFollowsTheResultXmlAndARepeatIsIgnored) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem());
  PracticeItemInfo* item = wnd_->CurrentItem();
  item->Score.Accuracy = 4.25;
  EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  EXPECT_DOUBLE_EQ(item->Score.Accuracy, 4.25);
  EXPECT_DOUBLE_EQ(Num("select Accuracy from HistoryScore where ItemID = 11"), 0);
  EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  EXPECT_EQ(wnd_->ResultCount(), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  EXPECT_NE(Log().find("Duplicate score task T11"), std::string::npos);

  ClearStores();
  item->Tasks[11]->scored = false;
  const std::string xml = testutil::ReadText(VEK_SOURCE_DIR "/tests/client/exam/testdata/engine_result_read_sentence_clean.xml");
  ASSERT_FALSE(xml.empty());
  EXPECT_EQ(Send(Reply("T11", 0, "4.0", "resultmark", xml)), 0);
  EXPECT_NE(item->Score.Accuracy, 4.25);
  EXPECT_GT(item->Score.Accuracy, 0);
  EXPECT_FALSE(item->Score.WordList.IsEmpty());
  EXPECT_EQ(std::string(item->ResultXml.GetString()), xml);
  EXPECT_DOUBLE_EQ(Num("select Accuracy from HistoryScore where ItemID = 11"), item->Score.Accuracy);
}

// 28676 on a chapter asks for a normal reading.
TEST_F(ListenResultTest, ARejectedChapterAsksForANormalReading) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem("read_chapter", 5));
  Threshold(3.0);
  EXPECT_EQ(Send(Reply("T11", 28676, "1.0", "resultmark", "", "read_chapter")), 0);
  EXPECT_EQ(Warnings("请正常朗读!"), 1);
  EXPECT_EQ(Int("select ResultStatus from MarkLog"), -1);
}

// A spoken section of three recordings opens its result view on the third stored reply once the
// last step has run: the tasks' points summed into the item, its stars, the answer page, and,
// once it has loaded, the score and the section's score entries.
TEST_F(ListenResultTest, ThreeTasksOpenTheResultViewOnTheThirdReply) {
  AddPaper("L1");
  AddSection(1);
  for (int n = 1; n <= 3; ++n) AddItem(1, n, "simple_expression", {{"action.record", 600, "r"}}, 5);
  ASSERT_NE(OpenListen(), nullptr);
  ASSERT_NO_FATAL_FAILURE(ArmTasks(5));
  PracticeItemInfo* item = wnd_->CurrentItem();
  item->FullScore = 15;
  wnd_->m_wait.Begin();
  EXPECT_EQ(Send(Reply("T11", 0, "4.0")), 0);
  EXPECT_EQ(Send(Reply("T12", 0, "3.0")), 0);
  EXPECT_TRUE(wnd_->WaitingResults());
  EXPECT_FALSE(Shown("CompleteLbl"));
  EXPECT_EQ(Send(Reply("T13", 0, "5.0")), 0);
  EXPECT_FALSE(wnd_->WaitingResults());
  EXPECT_TRUE(item->Tasks.empty());
  EXPECT_DOUBLE_EQ(item->PointScore, 12);
  EXPECT_TRUE(Shown("CompleteLbl"));
  EXPECT_NE(Node(1)->GetForeImage().find("star_8.png"), std::string::npos) << Node(1)->GetForeImage();
  EXPECT_EQ(wnd_->loads.back(), std::string(item->AnswerPagePath.GetString()));
  PageLoads();
  const auto scores = wnd_->Scripts("showScore(");
  ASSERT_EQ(scores.size(), 1u);
  EXPECT_EQ(scores[0], "showScore( 100, 80.00, 1)");
  const auto entries = wnd_->Scripts("set3q5aScore(");
  ASSERT_EQ(entries.size(), 1u);
  // Each item's share of the section's 100: 4 of 5 is 80 %, a third of it 26.67 out of 33.33.
  EXPECT_NE(entries[0].find("L1_I11\\u000126.67\\u000133.33\\u00011"), std::string::npos) << entries[0];
}

// A section of two read sentences, each a tree item of its own: the shown item's own percentage,
// and each item's share out of the section's 100, the shares adding up to the section's percentage
// (4.32 and 2.81 of 5: 43.2 and 28.1 of 50, 71.3 in all).
TEST_F(ListenResultTest, SentenceSectionTotalAgreesWithItsItems) {
  AddPaper("L1");
  AddSection(1);
  for (int n = 1; n <= 2; ++n) AddItem(1, n, "read_sentence", {{"wait", 600}}, 5);
  AddScore(1, 11, 4.32);
  AddScore(1, 12, 2.81);
  ASSERT_NE(OpenListen("0", true), nullptr);  // review mode: the stored results
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return !wnd_->Scripts("set3q5aScore(").empty();
  }));
  EXPECT_EQ(wnd_->Scripts("showScore(").at(0), "showScore( 100, 86.40, 1)");
  const std::string entries = wnd_->Scripts("set3q5aScore(").at(0);
  EXPECT_NE(entries.find("L1_I11\\u000143.20\\u000150.00\\u00011"), std::string::npos) << entries;
  EXPECT_NE(entries.find("L1_I12\\u000128.10\\u000150.00\\u00011"), std::string::npos) << entries;
}

// A "callback" runs only the completion test: with every result stored and the last step run, it
// opens the view.
TEST_F(ListenResultTest, ACallbackRunsOnlyTheCompletionTest) {
  ASSERT_NO_FATAL_FAILURE(OpenReadItem("read_sentence", 5));
  EXPECT_EQ(Send(Reply("T11", 0, "3.5")), 0);
  EXPECT_TRUE(Shown("StopBtn") || Shown("PlayBtn"));
  wnd_->m_wait.Begin();
  EXPECT_EQ(Send(Reply("T11", 0, "3.5", "callback")), 0);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
  EXPECT_FALSE(wnd_->WaitingResults());
  EXPECT_TRUE(Shown("btnRePraticeForSR"));  // a read item's result state
  EXPECT_NE(Node(1)->GetForeImage().find("star_7.png"), std::string::npos);
  PageLoads();
  EXPECT_EQ(wnd_->Scripts("showScore(").at(0), "showScore( 100, 70.00, 1)");
}

// The score levels of the tree's stars.
TEST_F(ListenResultTest, ScoreLevels) {
  const struct {
    double score, full;
    long long level;
  } levels[] = {{3.5, 5, 7}, {4.75, 5, 10}, {5.2, 5, 0}, {0.4, 5, 0}, {0.5, 5, 1}, {4.5, 5, 9}, {-1, 5, 0}};
  for (const auto& l : levels) EXPECT_EQ(CListenItemFrameWnd::GetScoreLevel(l.score, l.full), l.level) << l.score;
}

// The spoken scripts by category: a chapter of the engine list without words shows its score
// only; with words, the detail and the marked text; a sentence's words as a phrase.
TEST_F(ListenResultTest, SpokenScriptsByCategory) {
  AddPaper("L1");
  AddSection(1, "read_chapter", {{"wait", 600}}, 5);
  AddSection(2, "read_sentence", {{"wait", 600}}, 5);
  AddScore(1, 11, 6, 10);  // a chapter is a section's item: its section's full mark (10)
  AddScore(2, 21, 4, 5);
  CBaseOpr::execSql("insert into Word(ItemID, PaperID, SecID, Content) values (21, 1, 2, 'Hello world')");
  ASSERT_NE(OpenListen("0", true), nullptr);  // review mode: the stored results
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return !wnd_->Scripts("showScore(").empty();
  }));
  EXPECT_EQ(wnd_->Scripts("showScore(").at(0), "showScore( 100, 60.00, 1)");
  EXPECT_TRUE(wnd_->Scripts("showScoreDetail(").empty());
  EXPECT_TRUE(wnd_->Scripts("showEssay_2(").empty());

  wnd_->scripts.clear();
  SelectNode("TreeChild_2");
  PracticeItemInfo* item = wnd_->CurrentItem();
  ASSERT_EQ(item->Category, "read_sentence");
  item->Score.WordList = "hello\x01" "4.0\x02" "world\x01" "3.0";
  ASSERT_TRUE(PumpUntil([this] {
    WithClockMoving([this] { harness_->Advance(100); });
    return !wnd_->Scripts("showPhrase_2(").empty();
  }));
  EXPECT_EQ(wnd_->Scripts("showScore(").at(0), "showScore( 100, 80.00, 1)");
  EXPECT_EQ(wnd_->Scripts("showScoreDetail(").size(), 1u);
  const std::string phrase = wnd_->Scripts("showPhrase_2(").at(0);
  EXPECT_LT(phrase.find("Hello\\u0001"), phrase.find("world\\u0001")) << phrase;
  EXPECT_NE(phrase.find("\\u000180\\u0001100"), std::string::npos) << phrase;
  EXPECT_EQ(wnd_->Scripts("set3q5aScore(").size(), 1u);
}

// The wrongbook's correction in the listening window: the tree panel folded away, the answer
// stored and queued with its mistake (its upload reports the mistake revised), and the result's
// bar: 下一题 (the next mistake: 1287 with the mistake id, once the answer is submitted) from 80 %
// of the reading's section on (the line its page draws green), 订 正 below (the item is answered
// again).
TEST_F(ListenResultTest, ACorrectionsResultSaysWhetherTheItemIsNowRight) {
  AddPaper("L1");
  AddSection(1, "read_sentence", {{"wait", 600}, {"action.record", 5, "r"}}, 2);
  Threshold(0);
  const struct Case {
    const char* name;
    const char* fs;  // the engine's 0-5 score: points of the item's 2
    const char* text;
    const char* data;
  } cases[] = {
      {"80 % of the marks", "4.0", "下一题", "next"},
      {"just below", "3.9", "订 正", "fix"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStores();
    ASSERT_NE(OpenMistake("9101", false), nullptr);
    EXPECT_FALSE(Shown("LeftBannerLayout")) << "the tree panel folds away";
    EXPECT_FALSE(Shown("LeftBannerExpandBtn"));
    ASSERT_NO_FATAL_FAILURE(ArmTasks(2));
    wnd_->m_wait.Begin();
    EXPECT_EQ(Send(Reply("T11", 0, c.fs)), 0);
    EXPECT_EQ(Str("select MistakeID from RecDataForUpload"), "9101");
    auto* tab = dynamic_cast<DuiLib::CTabLayoutUI*>(C("TabBottom"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCurSel(), 1) << "the correction's bar";
    EXPECT_EQ(Text("BtnFix"), c.text);
    EXPECT_EQ(std::string(C("BtnFix")->GetUserData()), c.data);
    mainGot_.clear();
    Click("BtnFix");
    if (std::string(c.data) == "next") {
      // The service's list holds the mistake until the answer is submitted: the next one is asked
      // for once it is, not before.
      WithClockMoving([this] { harness_->Advance(1500, 100); });
      Pump();
      EXPECT_TRUE(MainGot(WM_WRONGBOOK_TEXT).empty()) << "the next mistake asked for before the correction is submitted";
      EXPECT_FALSE(C("BtnFix")->IsEnabled()) << "下一题 twice";
      Exec("update RecDataForUpload set IsUploadRec = 1");
      ASSERT_TRUE(PumpUntil([this] {
        WithClockMoving([this] { harness_->Advance(100); });
        return !MainGot(WM_WRONGBOOK_TEXT).empty();
      }));
      const auto got = MainGot(WM_WRONGBOOK_TEXT);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].text, "9101");
    } else {
      EXPECT_TRUE(MainGot(WM_WRONGBOOK_TEXT).empty());
      EXPECT_EQ(tab->GetCurSel(), 0) << "answered again";
      EXPECT_TRUE(wnd_->Stepping() || wnd_->CountingDown()) << "the item's steps run again";
    }
    CloseWindow();
  }
}

// Viewing a mistake: its stored result with the bar's 订 正, which turns the view into a
// correction of the item.
TEST_F(ListenResultTest, AViewedMistakesFixStartsItsCorrection) {
  AddPaper("L1");
  AddSection(1, "read_sentence", {{"wait", 600}, {"action.record", 5, "r"}}, 2);
  AddScore(1, 11, 0.5, 2);
  ASSERT_NE(OpenMistake("9101", true), nullptr);
  auto* tab = dynamic_cast<DuiLib::CTabLayoutUI*>(C("TabBottom"));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_EQ(std::string(C("BtnFix")->GetUserData()), "fix");
  EXPECT_FALSE(wnd_->Stepping() || wnd_->CountingDown()) << "viewing runs no step";
  Click("BtnFix");
  EXPECT_FALSE(wnd_->IsWrongbookDetail());
  EXPECT_FALSE(wnd_->ReviewMode());
  EXPECT_EQ(tab->GetCurSel(), 0);
  EXPECT_TRUE(wnd_->Stepping() || wnd_->CountingDown()) << "the item is answered again";
  // The review's result, due a moment after it opened, stays away from the correction: no bar
  // judged from the viewed answer, the recording still to come.
  int rounds = 0;
  PumpUntil([&] {
    WithClockMoving([this] { harness_->Advance(100); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return ++rounds > 20 || tab->GetCurSel() != 0;
  });
  EXPECT_EQ(tab->GetCurSel(), 0) << "the viewed answer's result over the correction";
  EXPECT_TRUE(wnd_->Scripts("showScore(").empty());
}

// Answer items: the choice marks a moment after the page loaded, the blank marks percent-encoded
// (an apostrophe stays inside one literal), nothing for "check_answers".
TEST_F(ListenResultTest, AnswerMarks) {
  AddPaper("L1");
  AddSection(1, "choose", {{"view.html", 0, "c.html"}}, 1);
  AddSection(2, "Fill_in_the_blanks", {{"view.html", 0, "c.html"}}, 1);
  AddSection(3, "check_answers", {{"view.html", 0, "c.html"}}, 1);
  Exec("insert into ScoreForChoose(PaperID, SecID, ItemID, EntityID, [Order], Answer, Choose, Score) values "
       "(1, 1, 11, 'E1', '1', 'B', 'C', 0), (1, 2, 21, 'E2', '1', 'it''s', 'it''s', 1)");
  ASSERT_NE(OpenListen(), nullptr);
  wnd_->ShowResult(0);
  PageLoads();
  EXPECT_TRUE(wnd_->Scripts("kttb_setPcChoise(").empty());  // 500 ms after the page
  WithClockMoving([this] {
    harness_->Advance(600, 100);
    Pump();
  });
  ASSERT_TRUE(PumpUntil([this] { return !wnd_->Scripts("kttb_setPcChoise(").empty(); }));
  EXPECT_EQ(wnd_->Scripts("kttb_setPcChoise(").at(0),
            R"(kttb_setPcChoise("[{\"id\":\"E1_1\",\"answer\":\"2\",\"user_answer\":\"3\"}]"))");
  EXPECT_TRUE(Shown("btnRePratice"));

  SelectNode("TreeChild_2");
  wnd_->ShowResult(0);
  PageLoads();
  EXPECT_EQ(wnd_->Scripts("kttb_setPcBlank(").at(0),
            R"(kttb_setPcBlank("[{\"id\":\"E2_1\",\"answer\":\"it%27s\",\"status\":\"1\"}]"))");

  SelectNode("TreeChild_3");
  wnd_->scripts.clear();
  wnd_->ShowResult(0);
  PageLoads();
  EXPECT_TRUE(wnd_->Scripts("kttb_").empty());
}

// The answer check of a homework waits for its uploads: without a homework it passes at once; the
// wait passes at its first check with nothing pending and gives up after its checks (two
// recordings: 40 checks, about 20 s); a failed wait warns, unscores the item and marks the uploads
// missed.
TEST_F(ListenResultTest, TheAnswerCheckWaitsForTheHomeworksUploads) {
  EXPECT_TRUE(UploadWait::Wait("H1", "u1", 40));
  Exec("insert into RecDataForUpload (UserID, HomeworkID, IsUploadRec, IsMissed) values ('u1', 'H1', 0, 0), "
       "('u1', 'H1', 0, 0), ('u1', 'H2', 0, 0)");
  std::atomic<bool> done{false};
  bool passed = true;
  const std::uint64_t start = harness_->Clock().NowMs();
  std::thread waiter([&] {
    passed = UploadWait::Wait("H1", "u1", 2 * CListenItemFrameWnd::kUploadWaitPerRecordingMs /
                                                           UploadWait::kCheckMs);
    done = true;
  });
  for (int i = 0; i < 4000 && !done; ++i) {
    harness_->Clock().Advance(50);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  waiter.join();
  EXPECT_FALSE(passed);
  EXPECT_GE(harness_->Clock().NowMs() - start, 39u * UploadWait::kCheckMs);

  AddPaper("L1");
  AddSection(1, "choose", {{"view.html", 0, "c.html"}}, 1);
  // The queue's rows are the active resource's account's, not the signed-in phone's.
  UserRow user;
  user.Account = "13800000000";
  rowsSession_.SetAccount(user);  // the signed-in phone
  ResourceRow resource;
  resource.ID = "r1";
  resource.Account = "u1";
  resourceRows_.SetCurrentUserInfo(resource);
  ASSERT_NE(OpenListen("H1"), nullptr);
  wnd_->CurrentItem()->PointScore = 1;
  factory_.loadingResult = -1;
  ::PostMessage(wnd_->GetHWND(), WM_LISTEN_CHOICES_SCORED, reinterpret_cast<WPARAM>(new bool(true)), 0);
  Pump();
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 1);
  EXPECT_DOUBLE_EQ(wnd_->CurrentItem()->PointScore, -1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where IsMissed = 1"), 3);
  // The wait on the pool ends by itself now that nothing is pending.
  WithClockMoving([this] {
    harness_->Advance(1000, 100);
    Pump();
  });
  ASSERT_TRUE(PumpUntil([this] { return factory_.Count("CloseLoading") == 1; }));
}

// Playback: listen while the recording replays (the replay stops, the material plays at the
// chosen speed), stop with nothing playing, the page's PlayRecord of an item without recording
// (the material named by its publish id, "-" read as ".", at normal speed), PauseRecord and
// StopRecord stop it.
TEST_F(ListenResultTest, MaterialRecordingAndThePagesRecordCommand) {
  const std::vector<espeak_fixture::recording> speech = espeak_fixture::read_list("listen_paper");
  ASSERT_EQ(speech.size(), 2u);
  AddPaper("L1");
  AddSection(1, "read_sentence", {{"wait", 600}}, 5);
  AddScore(1, 11, 3, 5);
  Exec("update HistoryScore set RecordFile = 'rec11.wav' where ItemID = 11");
  std::filesystem::create_directories(dir_ + "/Paper/L1/material");
  std::ofstream(dir_ + "/Paper/L1/material/I11.mp3", std::ios::binary)
      << espeak_fixture::read_bytes(espeak_fixture::list_dir("listen_paper") / "listen_material.mp3");
  std::ofstream(dir_ + "/Paper/L1/material/speech.wav", std::ios::binary) << speech[0].wav;
  std::ofstream(dir_ + "/userdata/record/rec11.wav", std::ios::binary) << speech[1].wav;
  ASSERT_NE(OpenListen(), nullptr);
  wnd_->VolumeWindow()->SetVoiceSpeed(1);
  wnd_->ShowListenButtons(true);
  wnd_->ShowReplayButtons(true);
  CMediaPlayer* player = wnd_->MediaPlayer();

  wnd_->PlayMaterial(false);  // nothing plays: the controls stay
  EXPECT_EQ(wnd_->GetMediaMode(), 0);
  EXPECT_TRUE(Shown("ListenBtn"));
  EXPECT_FALSE(Shown("ListenGif"));

  Click("ReplayBtn");
  EXPECT_EQ(wnd_->GetMediaMode(), 2);
  EXPECT_TRUE(Shown("ReplayGif"));
  EXPECT_NE(std::string(player->OpenedFile().GetString()).find("rec11.wav"), std::string::npos);
  EXPECT_TRUE(PumpUntil([player] { return player->IsPlaying(); }));
  Click("ListenBtn");
  EXPECT_EQ(wnd_->GetMediaMode(), 1);
  EXPECT_FALSE(Shown("ReplayGif"));
  EXPECT_TRUE(Shown("ReplayBtn"));
  EXPECT_TRUE(Shown("ListenGif"));
  EXPECT_NE(std::string(player->OpenedFile().GetString()).find("I11.mp3"), std::string::npos);
  EXPECT_EQ(player->PlayedSpeed(), 1);
  EXPECT_TRUE(PumpUntil([player] { return player->IsPlaying(); }));

  auto command = [this](const char* publishId, LPARAM mode) {
    auto* texts = new std::vector<CString>{"L1", publishId, publishId};
    ::PostMessage(wnd_->GetHWND(), WM_RECORD_COMMAND, reinterpret_cast<WPARAM>(texts), mode);
    Pump();
  };
  command("speech-wav", 1);
  EXPECT_NE(std::string(player->OpenedFile().GetString()).find("material\\speech.wav"), std::string::npos)
      << player->OpenedFile().GetString();
  EXPECT_EQ(player->PlayedSpeed(), 2);
  EXPECT_TRUE(Shown("ListenBtn"));  // listen stopped for the page's sound
  EXPECT_TRUE(PumpUntil([player] { return player->IsPlaying(); }));
  command("speech-wav", 2);
  EXPECT_FALSE(player->IsPlaying());
  command("speech-wav", 1);
  EXPECT_TRUE(PumpUntil([player] { return player->IsPlaying(); }));
  command("speech-wav", 3);
  EXPECT_FALSE(player->IsPlaying());
  command("../speech-wav", 1);  // not a plain name: nothing plays
  EXPECT_FALSE(player->IsPlaying());
}

// The page's material asked for while nothing of it exists: "音频播放失败".
TEST_F(ListenResultTest, MissingMaterialWarns) {
  AddPaper("L1");
  AddSection(1, "read_sentence", {{"wait", 600}}, 5);
  ASSERT_NE(OpenListen(), nullptr);
  wnd_->PlayMaterial(true);
  EXPECT_EQ(Warnings("音频播放失败"), 1);
  EXPECT_EQ(wnd_->GetMediaMode(), 0);
}

// The focus on the recording's animation ends the recording and goes on to the next step, once:
// the step after it plays (it is not skipped).
TEST_F(ListenResultTest, FocusOnTheRecordingAnimationEndsTheRecording) {
  AddPaper("L1");
  AddSection(1, "topic", {{"action.record", 600, "r"}, {"wait", 600, "w1"}, {"wait", 600, "w2"}}, 5);
  ASSERT_NE(OpenListen(), nullptr);
  ASSERT_EQ(wnd_->CurrentStep().PlayType, "action.record");
  DuiLib::TNotifyUI msg;
  msg.sType = DUI_MSGTYPE_SETFOCUS;
  msg.pSender = C("RecordStopGif");
  ASSERT_NE(msg.pSender, nullptr);
  WithClockMoving([&] {
    wnd_->OnSetFocus(msg);
    Pump();
  });
  EXPECT_EQ(wnd_->CurrentStep().PlayType, "wait");
  EXPECT_EQ(wnd_->Steps(1)->Index(), 1) << "the step after the recording";
}

// The history buttons never show the history-score button itself; the return buttons show only
// for spoken items.
TEST_F(ListenResultTest, HistoryAndReturnButtons) {
  AddPaper("L1");
  AddSection(1, "choose", {{"view.html", 0, "c.html"}}, 1);
  AddSection(2, "topic", {{"wait", 600}}, 5);
  ASSERT_NE(OpenListen(), nullptr);
  wnd_->ShowHistoryScoreButtons(true);
  EXPECT_FALSE(Shown("HistoryScoreBtn"));
  wnd_->ShowReturnButtons(true);
  EXPECT_FALSE(Shown("ReturnToFrameBtn"));
  SelectNode("TreeChild_2");
  wnd_->ShowReturnButtons(true);
  EXPECT_TRUE(Shown("ReturnToFrameBtn"));
}

}  // namespace listen_item_results_test
