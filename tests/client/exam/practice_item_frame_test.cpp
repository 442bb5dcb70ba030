// The practice item window on a copy of the built database with the manual clock: the tree and
// the current item, the title of a unit paper, replay and translation, the recording clock, the
// reply rules (reject threshold, sender, task id), the time-out with its one resubmission, the
// store guard and a completed homework's better score.
#include "client/core/window_messages.h"
#include "client/exam/practice_item_frame.h"

#include <cJSON.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/db/paper_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/upload_tables.h"
#include "client/db/word_table.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/exam/testutil/wrongbook_service.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/score_error_text.h"
#include "platform/win/file.h"

namespace {

using itemtest::ItemWindowFixture;

class TestPracticeWnd : public CPracticeItemFrameWnd {
 public:
  TestPracticeWnd(CHomeworkTime& homeworkTime, RunState& run, const WindowOpeners& openers, const JobServices& services = JobServices())
      : CPracticeItemFrameWnd(services, homeworkTime, run, openers) {}
  std::vector<std::string> pages;
  std::vector<std::string> scripts;
  std::vector<std::string> recordings;
  int Scripts(const std::string& prefix) const {
    int n = 0;
    for (const std::string& s : scripts) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }
  using CCommonFrameWnd::m_wrongbook;
  using CCommonFrameWnd::m_sel;
  using CCommonFrameWnd::m_run;

 protected:
  void LoadPage(const CString& url) override { pages.push_back(url.str()); }
  void RunPageScript(const CString& script) override { scripts.push_back(script.str()); }
  void StartRecorder(const CString& path) override { recordings.push_back(path.str()); }
};

// The result document of one scoring with its total and sub-scores.
std::string ResultXml(const char* category, double total) {
  const std::string inner = std::string(category) == "read_word" ? "read_word" : "read_chapter";
  char scores[160];
  std::snprintf(scores, sizeof scores,
                "total_score=\"%.2f\" accuracy_score=\"4\" fluency_score=\"3\" integrity_score=\"5\"", total);
  return "<?xml version=\"1.0\"?><xml_result><" + std::string(category) + " version=\"7.1\"><rec_paper><" + inner +
         " " + scores + "><sentence><word content=\"hello\" total_score=\"4\"/></sentence></" + inner +
         "></rec_paper></" + category + "></xml_result>";
}

// A result the staged engine host wrote for an espeak-ng answer (client/exam/testdata; the
// result contract's road test keeps its layout the engine's).
std::string EngineResult(const char* name) {
  std::ifstream in(std::string(VEK_SOURCE_DIR) + "/tests/client/exam/testdata/engine_result_" + name + ".xml", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

CString Reply(const CString& id, const char* sender, int code, const char* category, double total, const char* fs,
              const std::string& xml = "") {
  cJSON* root = cJSON_CreateObject();
  cJSON_AddStringToObject(root, "id", id.GetString());
  cJSON_AddStringToObject(root, "task", "resultmark");
  cJSON_AddStringToObject(root, "sender", sender);
  cJSON* content = cJSON_AddObjectToObject(root, "content");
  cJSON_AddStringToObject(content, "msgcode", std::to_string(code).c_str());
  cJSON_AddStringToObject(content, "msgstr", "m");
  cJSON_AddStringToObject(content, "category", category);
  cJSON_AddStringToObject(content, "resultxml", xml.empty() ? ResultXml(category, total).c_str() : xml.c_str());
  cJSON_AddStringToObject(content, "resultfs", fs);
  cJSON_AddStringToObject(content, "wav_url", "http://127.0.0.1:9/w.wav");
  cJSON_AddStringToObject(content, "xml_url", "http://127.0.0.1:9/r.xml");
  char* text = cJSON_PrintUnformatted(root);
  CString out(text);
  cJSON_free(text);
  cJSON_Delete(root);
  return out;
}

class PracticeItemTest : public ItemWindowFixture {
 protected:
  void SetUp() override {
    ItemWindowFixture::SetUp();
    services_.scores.route = &scoreRoute_;
    services_.tables.homeworkScoreTables = &homeworkTables_;  // the run's switch, as the start-up fills it
    services_.requests.config = &config_;                     // the run's configuration
    PaperRow paper;
    paper.PaperID = 1;
    paper.Publish_no = "P100";
    paper.Paper_mc = "Unit 1";
    CPaperTable::insertPaper(paper);
  }
  void TearDown() override {
    if (practice_ != nullptr && ::IsWindow(practice_->GetHWND())) ::DestroyWindow(practice_->GetHWND());
    Pump();
    ItemWindowFixture::TearDown();
  }
  void AddSection(int sec, const char* title) {
    SectionRow s;
    s.SecID = sec;
    s.PaperID = 1;
    s.Sec_order = sec;
    s.Sec_mc = title;
    CSectionTable::insertSection(s);
  }
  // An item of the section with its text (may be empty) and category; score_max 10.
  void AddItem(int id, int sec, const char* category, const char* text, int playTime = 0) {
    ItemRow i;
    i.ItemID = id;
    i.PaperID = 1;
    i.SecID = sec;
    i.Item_order = id;
    i.Category = category;
    i.PublishID.Format("I%d", id);
    i.Publish_no.Format("I%d", id);
    i.Score_max = 10;
    CItemTable::insertItem(i);
    WordRow w;
    w.ItemID = id;
    w.PaperID = 1;
    w.SecID = sec;
    w.Publishid = i.PublishID;
    w.Content = text;
    w.AudioFilename.Format("a%d.mp3", id);
    CWordTable::insertWord(&w);
    if (playTime > 0) {
      ItemCtrlRow c;
      c.PaperID = 1;
      c.PublishID = i.PublishID;
      c.Serial = 1;
      c.Playtype = "file.audio";
      c.Playtime = playTime;
      CItemCtrlTable::insertItemCtrl(&c);
    }
  }
  void Score(int id, int sec, double score) {
    HistoryScoreRow h;
    h.PaperID = 1;
    h.SecID = sec;
    h.ItemID = id;
    h.Score = score;
    h.MaxScore = 10;
    h.EngineScore = score / 2;
    CHistoryScoreTable::saveItemRow(h, homeworkTables_.load());
  }
  TestPracticeWnd* OpenPractice(const char* homework = "0", bool wrongbookMode = false) {
    practice_ = new TestPracticeWnd(homeworkTime_, run_, openers_, services_);
    ItemWindowOpening open = practice_->Opening();
    open.pubNo = "P100";
    open.paperName = "Unit 1\nReading";
    open.homeworkId = homework;
    open.wrongbookMode = wrongbookMode;
    open.wrongbookDetail = false;
    practice_->SetOpening(open);
    HWND hwnd = practice_->Create(nullptr, CPracticeItemFrameWnd::WindowTitle().GetString(), WS_POPUP | WS_VISIBLE,
                                  0, 100, 50, 1000, 700);
    if (hwnd == nullptr) practice_ = nullptr;
    Pump();
    return practice_;
  }
  DuiLib::CControlUI* P(const char* name) { return practice_->PaintManager().FindControl(name); }
  bool Visible(const char* name) {
    DuiLib::CControlUI* c = P(name);
    return c != nullptr && c->IsVisible();
  }
  int Warnings(const std::string& text) const {
    int n = 0;
    for (const auto& c : factory_.calls) n += c.name == "ShowWarning" && c.text == text ? 1 : 0;
    return n;
  }
  int MarkLogRows(int status) {
    return Int("select count(*) from MarkLog where ResultStatus=" + std::to_string(status));
  }
  // Starts a recording of the current item and stops it: the request is outstanding.
  void RecordAndStop() {
    harness_->Click(practice_->PaintManager(), "RecordBtn");
    Pump();
    practice_->StopRecording();
    Pump();
  }

  TestPracticeWnd* practice_ = nullptr;
  // The run's route record (its score-while-recording switch) the window's services point at.
  ScoreRouteRecord scoreRoute_;
  // The run's configuration the window's services carry (the service's reject threshold and
  // standard-score switch among its client settings).
  ProgramConfigRecord config_;
  JobServices services_;
};

TEST_F(PracticeItemTest, EmptyPaperStartsNothing) {
  OpenPractice();
  EXPECT_EQ(boxes_, std::vector<std::string>{"数据异常(1), 请重试"});
  EXPECT_EQ(factory_.Count("ShowWarning"), 0);
  for (const std::string& page : factory_.pages) EXPECT_EQ(page.find("ShowCountDown"), std::string::npos) << page;
}

TEST_F(PracticeItemTest, TreeNodesAndTheFirstUnscoredItem) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "<b>apple</b> /\xCB\x88\xC3\xA6pl/");
  AddItem(12, 1, "read_word", "");
  AddSection(2, "Sentences");
  AddItem(21, 2, "read_sentence", "I (remark) like tea.");
  Score(11, 1, 8);
  ASSERT_NE(OpenPractice(), nullptr);
  ASSERT_EQ(practice_->Items().size(), 3u);
  EXPECT_EQ(practice_->Items()[0]->ItemName.str(), "apple ");
  EXPECT_EQ(practice_->Items()[1]->ItemName.str(), "Words_2");
  EXPECT_EQ(practice_->Items()[2]->ItemName.str(), "I  like tea.");
  // No last item: the first unscored one is current and taken as the last practised.
  EXPECT_EQ(practice_->CurrentIndex(), 2);
  EXPECT_EQ(practice_->LastPractisedItem(), 12);
  ASSERT_NE(P("TreeChild_3"), nullptr);
  EXPECT_EQ(P("score_1")->GetText(), "80");
  EXPECT_TRUE(Visible("TreeParent_2"));  // not a unit paper: the sections show
  EXPECT_EQ(practice_->pages.back(), practice_->PaperRoot().str() + "\\P100\\I12\\view\\Word.html");

  // A click on an item shows it; a section click folds its items.
  harness_->Click(practice_->PaintManager(), "TreeChild_3");
  Pump();
  EXPECT_EQ(practice_->CurrentIndex(), 3);
  harness_->Click(practice_->PaintManager(), "TreeParent_1");
  Pump();
  EXPECT_FALSE(Visible("TreeGroup_1"));
}

TEST_F(PracticeItemTest, OpeningOutsideWrongbookModeAsksTheWrongbookForThePapersEntities) {
  itemtest::WrongbookService wrongbook(R"({"entity":[{"id":"I11","is_mistake":0},{"id":"I12"}]})");
  wrongbook.Fill(services_.requests);
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "apple");
  AddItem(12, 1, "read_word", "pear");
  ASSERT_NE(OpenPractice(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !practice_->m_wrongbook.Candidates().empty(); }));
  EXPECT_EQ(practice_->m_wrongbook.Candidates(), (std::vector<CString>{"I11", "I12"}));
  EXPECT_EQ(wrongbook.LastEntities(), R"([{"id":"I11"},{"id":"I12"}])");
  ::DestroyWindow(practice_->GetHWND());
  Pump();
  ASSERT_NE(OpenPractice("0", true), nullptr);
  Pump();
  EXPECT_EQ(wrongbook.Checks(), 1) << "a mistake being corrected asks nothing";
}

TEST_F(PracticeItemTest, LastPractisedItemOrTheDefaultIndex) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  AddItem(12, 1, "read_word", "b");
  CTblOpr::saveLastAccess(1, 1, 12, "0");
  ASSERT_NE(OpenPractice(), nullptr);
  EXPECT_EQ(practice_->CurrentIndex(), 2);
  ::DestroyWindow(practice_->GetHWND());
  Pump();

  // The last item was deleted from the paper: the common window's index 1.
  Exec("delete from item where ItemID=12");
  ASSERT_NE(OpenPractice(), nullptr);
  EXPECT_EQ(practice_->CurrentIndex(), 1);
}

TEST_F(PracticeItemTest, UnitPaperTitles) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  Exec("insert into ResourceDetail(ResID, PaperPubNo, Type, Column, UnitName, ModuleName, PaperName, Hide, ParentID) "
       "values('R1', 'P100', '4', 'c', 'Unit 1', 'Reading', 'Paper', 0, 'X')");
  ASSERT_NE(OpenPractice(), nullptr);
  EXPECT_TRUE(practice_->IsUnitPaper());
  EXPECT_EQ(P("ItemName")->GetText(), "朗读");
  EXPECT_FALSE(Visible("TreeParent_1"));
  ::DestroyWindow(practice_->GetHWND());
  Pump();

  // Sub-papers of another type keep the common title.
  Exec("update ResourceDetail set Type='9'");
  ASSERT_NE(OpenPractice(), nullptr);
  EXPECT_EQ(P("ItemName")->GetText(), "Unit 1 Reading");
}

TEST_F(PracticeItemTest, ReplayOfADeletedRecordingWarnsOnce) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  ASSERT_NE(OpenPractice(), nullptr);
  practice_->CurrentItem()->Score.RecordFile = "I11_20260101000000.wav";
  practice_->PlayRecording(0);
  Pump();
  int expired = 0;
  for (const auto& c : factory_.calls) expired += c.text == "录音已经过期" ? 1 : 0;
  for (const std::string& b : boxes_) expired += b == "录音已经过期" ? 1 : 0;
  EXPECT_EQ(expired, 1);
  EXPECT_FALSE(Visible("ReplayGif"));
}

TEST_F(PracticeItemTest, TranslationOptionOnlyOutsideDialogues) {
  AddSection(1, "对话");
  AddItem(11, 1, "read_chapter", "A: hi");
  AddSection(2, "Passage");
  AddItem(21, 2, "read_chapter", "Once");
  ASSERT_NE(OpenPractice(), nullptr);
  for (const char* item : {"I11", "I21"}) {
    const std::string folder = practice_->PaperRoot().str() + "\\P100\\" + item + "\\view";
    win::CreateDirectories(folder);
    win::WriteFileBytes(folder + "\\Word_Translate.html", "<html/>");
  }
  practice_->m_sel.index = 1;
  practice_->RefreshSelectionStatus();
  EXPECT_FALSE(Visible("RemarkBtn"));
  practice_->m_sel.index = 2;
  practice_->RefreshSelectionStatus();
  EXPECT_TRUE(Visible("RemarkBtn"));
  EXPECT_FALSE(Visible("TranslateBtn"));
  ASSERT_TRUE(harness_->Click(practice_->PaintManager(), "RemarkBtn"));
  Pump();
  EXPECT_EQ(practice_->Scripts("showTranslate()"), 1);
}

TEST_F(PracticeItemTest, RecordingClockStopsAtTheLimit) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  AddItem(12, 1, "read_other", "b");
  ASSERT_NE(OpenPractice(), nullptr);
  practice_->m_sel.index = 1;
  practice_->RefreshSelectionStatus();
  harness_->Click(practice_->PaintManager(), "RecordBtn");
  Pump();
  ASSERT_EQ(practice_->recordings.size(), 1u);
  EXPECT_TRUE(Visible("RecodingTxt"));
  EXPECT_FALSE(Visible("RecordBtn"));
  harness_->Advance(5000, 100);
  Pump();
  EXPECT_TRUE(Visible("RecodingTxt")) << "5 s are within the word limit";
  EXPECT_EQ(P("RecodingTxt")->GetText(), "录音中 00:05");
  harness_->Advance(1000, 100);
  Pump();
  EXPECT_TRUE(Visible("ScoreLoadingTxt"));
  EXPECT_FALSE(practice_->CurrentTaskId().IsEmpty());

  // Another category without a play time stops at the first tick.
  practice_->ShowResult(1);
  practice_->m_sel.index = 2;
  practice_->RefreshSelectionStatus();
  harness_->Click(practice_->PaintManager(), "RecordBtn");
  Pump();
  harness_->Advance(1000, 100);
  Pump();
  EXPECT_TRUE(Visible("ScoreLoadingTxt"));
}

TEST_F(PracticeItemTest, RejectThresholdAndErrorCodes) {
  struct Case {
    int code;
    const char* fs;
    int expected;
  } cases[] = {{28678, "2.5", 0},         {28678, "2.49", 28678}, {28673, "3", 0}, {28707, "5", 28707},
               {0, "0", 0},               {28690, "2.49", 28690}, {28690, "2.5", 0}, {28680, "2.5", 0},
               {28673, "0", 28673}};
  for (const Case& c : cases) {
    EXPECT_EQ(CPracticeItemFrameWnd::PracticeMsgCode(c.code, std::atof(c.fs), 2.5), c.expected) << c.code << c.fs;
  }
  EXPECT_EQ(CPracticeItemFrameWnd::RecordLimitFor("read_chapter", 0), 120);
  EXPECT_EQ(CPracticeItemFrameWnd::RecordLimitFor("read_sentence", -1), 15);
  EXPECT_EQ(CPracticeItemFrameWnd::RecordLimitFor("read_word", 7), 7);

  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 2.5; });
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  ASSERT_NE(OpenPractice(), nullptr);
  RecordAndStop();
  // Just below the threshold: an error.
  EXPECT_EQ(practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 28678, "read_sentence", 4, "2.49")), 0);
  EXPECT_EQ(Warnings("请重新练习"), 1);
  EXPECT_EQ(MarkLogRows(-3), 1);
  EXPECT_TRUE(practice_->CurrentTaskId().IsEmpty());
  // At the threshold: a success, stored.
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 28678, "read_sentence", 4, "2.5"));
  Pump();
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus=1"), 1);
  EXPECT_EQ(Int("select count(*) from " + std::string("historyscore") + " where ItemID=11"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  // Not JSON.
  EXPECT_EQ(practice_->HandleReplyText("not json"), -1);
  EXPECT_EQ(boxes_.back(), "评分失败");
}

// The engine host's audio-quality verdicts (evalhost_reject_road_test) in the window, with the
// threshold a service sets: a silent or noise-only answer (28673, no score) asks for a louder
// reading, a clipped one (28690) under the threshold to practise again, and a clipped one over it
// is stored as scored.
TEST_F(PracticeItemTest, TheEnginesAudioQualityVerdictsAreShownWithTheirMessages) {
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 2.5; });
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  ASSERT_NE(OpenPractice(), nullptr);
  RecordAndStop();
  EXPECT_EQ(practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 28673, "read_sentence", 0, "0.0000")),
            0);
  EXPECT_EQ(Warnings("音量太小!"), 1);
  EXPECT_EQ(MarkLogRows(-5), 1);
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 28690, "read_sentence", 1.2, "1.2000"));
  EXPECT_EQ(Warnings("请重新练习"), 1);
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID=11"), 0);
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 28690, "read_sentence", 3.3, "3.3000"));
  Pump();
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID=11"), 1);
  EXPECT_NEAR(practice_->CurrentItem()->Score.EngineScore, 3.3, 0.005);
}

// The engine's own results: another sentence read is rejected (28676, "is_rejected" "true", a
// total under the threshold) and shown as such, nothing stored; the sentence read is stored with
// the result's total.
TEST_F(PracticeItemTest, TheEnginesRejectedResultIsShownAsRejected) {
  const std::string offtopic = EngineResult("read_sentence_offtopic"), clean = EngineResult("read_sentence_clean");
  ASSERT_NE(offtopic.find("is_rejected=\"true\""), std::string::npos);
  ASSERT_NE(clean.find("is_rejected=\"false\""), std::string::npos);
  config_.clientSettings.Update([](ClientSettingValues& v) { v.pc_accept_reject_score = 3.5; });
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "The small boat drifted slowly towards the rocky shore.");
  ASSERT_NE(OpenPractice(), nullptr);
  RecordAndStop();
  EXPECT_EQ(practice_->HandleReplyText(
                Reply(practice_->CurrentTaskId(), "RidiruVI", 28676, "read_sentence", 0, "3.0603", offtopic)),
            0);
  EXPECT_EQ(Warnings("请正常朗读!"), 1);
  EXPECT_EQ(MarkLogRows(-1), 1);
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID=11"), 0);
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 0, "read_sentence", 0, "4.6501", clean));
  Pump();
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID=11"), 1);
  EXPECT_EQ(MarkLogRows(1), 1);
  EXPECT_NEAR(practice_->CurrentItem()->Score.EngineScore, 4.65, 0.005);
}

TEST_F(PracticeItemTest, RepliesOfAnotherSenderOrTaskChangeNothing) {
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  ASSERT_NE(OpenPractice(), nullptr);
  RecordAndStop();
  const CString first = practice_->CurrentTaskId();
  // Another sender: only the time-out stops.
  practice_->HandleReplyText(Reply(first, "Other", 0, "read_sentence", 4, "4"));
  EXPECT_EQ(practice_->CurrentTaskId(), first);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);
  // A reply with an earlier task id is dropped.
  practice_->HandleReplyText(Reply("SCORE_20000101000000000", "RidiruVI", 0, "read_sentence", 4, "4"));
  EXPECT_EQ(practice_->CurrentTaskId(), first);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 0);
  EXPECT_LT(practice_->CurrentItem()->PointScore, 0);
}

TEST_F(PracticeItemTest, TimeoutResubmitsOnceThenFails) {
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  ASSERT_NE(OpenPractice(), nullptr);
  RecordAndStop();
  // The first time-out turns the stream routes on for the whole client and sends again.
  practice_->OnScoreTimeout();
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  EXPECT_FALSE(practice_->CurrentTaskId().IsEmpty());
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 0);
  practice_->OnScoreTimeout();
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 1);
  EXPECT_EQ(MarkLogRows(-2), 1);
  EXPECT_EQ(Int("select UseTime from MarkLog where ResultStatus=-2"), 30000);
  EXPECT_TRUE(practice_->CurrentTaskId().IsEmpty());
  EXPECT_TRUE(practice_->m_run.redoRequested);
}

// An answer the engine host could not judge: its speech network busy (8207) or its model
// unavailable (1282), the host gone mid-task (answered by the client's watch of the host, -5), or
// no reply at all (the window's bounded wait). Each shows
// what happened and what to do, stores no score and keeps the recording for the retry.
TEST_F(PracticeItemTest, AnAnswerTheEngineCouldNotJudgeKeepsItsRecording) {
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  ASSERT_NE(OpenPractice(), nullptr);
  for (const int code : {8207, 1282, EngineHostWatch::kHostLostCode}) {
    SCOPED_TRACE(code);
    RecordAndStop();
    const CString recording = practice_->CurrentItem()->Score.RecordFile;
    ASSERT_FALSE(recording.IsEmpty());
    EXPECT_EQ(practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", code, "read_sentence", 0, "")), 0);
    EXPECT_EQ(Warnings(ScoreErrorText(code).str()), 1);
    EXPECT_NE(ScoreErrorText(code).str().find("录音已保留"), std::string::npos);
    EXPECT_EQ(practice_->CurrentItem()->Score.RecordFile, recording);
    EXPECT_TRUE(practice_->CurrentTaskId().IsEmpty()) << "the window is free for the retry";
  }
  // The host died with the task: no reply comes; the bounded wait ends with a message.
  RecordAndStop();
  const CString recording = practice_->CurrentItem()->Score.RecordFile;
  practice_->OnScoreTimeout();
  practice_->OnScoreTimeout();
  EXPECT_EQ(Warnings("评分失败, 请检查评分服务及网络"), 1);
  EXPECT_TRUE(practice_->m_run.redoRequested);
  EXPECT_EQ(practice_->CurrentItem()->Score.RecordFile, recording);
  EXPECT_EQ(Int("select count(*) from historyscore where ItemID=11"), 0);
}

TEST_F(PracticeItemTest, StoredScoreShowsAndTheGuardSendsNothing) {
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  ASSERT_NE(OpenPractice(), nullptr);
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 0, "read_sentence", 4, "4"));
  // 4 of 5 on an item of 10.
  EXPECT_DOUBLE_EQ(practice_->CurrentItem()->PointScore, 8);
  // The guard fires with nothing outstanding: the stored result shows, nothing is sent again.
  practice_->OnScoreTimeout();
  Pump();
  EXPECT_FALSE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
  EXPECT_EQ(P("score_1")->GetText(), "80");
  EXPECT_GE(practice_->Scripts("showScore(100, 80, 1)"), 1);
  EXPECT_GE(practice_->Scripts("showScoreDetail(80, 60, 100)"), 1);
  EXPECT_GE(practice_->Scripts("showPhrase_2("), 1);
  EXPECT_TRUE(Visible("RecordBtn"));
}

// The window stores and shows the scores of the score tables in use its job services hand: a
// homework's practice (the switch on) the homework's tables, an ordinary one the ordinary tables,
// whatever the other tables hold for the same items.
TEST_F(PracticeItemTest, TheHandedSwitchChoosesTheTablesScoresAreShownFromAndStoredIn) {
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  AddItem(12, 1, "read_sentence", "world");
  struct Case {
    const char* homework;
    bool homeworkTables;
    std::string inUse, other;
  } cases[] = {{"H1", true, "historyscore_HW", "historyscore"}, {"0", false, "historyscore", "historyscore_HW"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.homework);
    Exec("delete from historyscore");
    Exec("delete from historyscore_HW");
    homeworkTables_ = !c.homeworkTables;
    Score(11, 1, 2);  // the other tables' score of the first item
    homeworkTables_ = c.homeworkTables;
    Score(11, 1, 6);
    ASSERT_NE(OpenPractice(c.homework), nullptr);
    EXPECT_EQ(P("score_1")->GetText(), "60") << "the stored score of the tables in use";
    ASSERT_EQ(practice_->CurrentIndex(), 2) << "the first item counts as scored";
    RecordAndStop();
    practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 0, "read_sentence", 4, "4"));
    // A homework waits for its uploads before the display (on the platform clock): the wait ends
    // before the window does.
    for (int i = 0; i < 50; ++i) {
      harness_->Advance(500, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Pump();
    EXPECT_EQ(Int("select count(*) from " + c.inUse + " where ItemID=12 and Score=8"), 1);
    EXPECT_EQ(Int("select count(*) from " + c.other + " where ItemID=12"), 0);
    EXPECT_EQ(Int("select Score from " + c.other + " where ItemID=11"), 2) << "the other tables untouched";
    ::DestroyWindow(practice_->GetHWND());
    Pump();
    practice_ = nullptr;
  }
}

TEST_F(PracticeItemTest, CompletedHomeworkKeepsOnlyABetterScore) {
  Exec("insert into HomeworkList(HomeworkID, Set_ID, Complete, PractiseCount, CompleteCount) "
       "values('H1', 'P100', 100, 1, 1)");
  AddSection(1, "Sentences");
  AddItem(11, 1, "read_sentence", "hello");
  Score(11, 1, 6);  // engine score 3
  ASSERT_NE(OpenPractice("H1"), nullptr);
  // The homework waits for its uploads before the display (on the platform clock).
  auto waitUploads = [this] {
    for (int i = 0; i < 50; ++i) {
      harness_->Advance(500, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Pump();
  };
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 0, "read_sentence", 3, "3"));
  EXPECT_DOUBLE_EQ(practice_->CurrentItem()->PointScore, 6) << "an equal score is not stored";
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
  RecordAndStop();
  practice_->HandleReplyText(Reply(practice_->CurrentTaskId(), "RidiruVI", 0, "read_sentence", 4.5, "4.5"));
  EXPECT_DOUBLE_EQ(practice_->CurrentItem()->PointScore, 9);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  waitUploads();
  EXPECT_EQ(factory_.Count("ShowScoreBestTips"), 2);
}

}  // namespace

namespace {

TEST_F(PracticeItemTest, RedoRulesAndTheFullRedo) {
  Exec("insert into HomeworkList(HomeworkID, Set_ID, Complete, Expire, Exam) values('H2', 'P100', 100, 1, 1)");
  Exec("insert into HomeworkList(HomeworkID, Set_ID, Complete, Expire, Exam) values('H3', 'P100', 100, 0, 1)");
  Exec("insert into HomeworkList(HomeworkID, Set_ID, Complete, Expire, Exam) values('H4', 'P100', 100, 0, 0)");
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  AddItem(12, 1, "read_word", "b");
  Score(11, 1, 8);
  Score(12, 1, 6);
  struct Case {
    const char* homework;
    const char* warning;
  } cases[] = {{"H2", "该作业已经截止, 不能进行重做"}, {"H3", "该作业老师设置了只能练习一次, 不能进行重做"}};
  for (const Case& c : cases) {
    ASSERT_NE(OpenPractice(c.homework), nullptr);
    P("BtnRedone")->SetUserData("1");
    practice_->PaintManager().SendNotify(P("BtnRedone"), DUI_MSGTYPE_CLICK);
    Pump();
    EXPECT_EQ(Warnings(c.warning), 1) << c.homework;
    ::DestroyWindow(practice_->GetHWND());
    Pump();
  }

  // The next reading: every item's result is cleared and the first item shows.
  ASSERT_NE(OpenPractice("H4"), nullptr);
  P("BtnRedone")->SetUserData("2");
  practice_->PaintManager().SendNotify(P("BtnRedone"), DUI_MSGTYPE_CLICK);
  Pump();
  EXPECT_EQ(practice_->CurrentIndex(), 1);
  for (const PracticeItemInfo* item : practice_->Items()) {
    EXPECT_LT(item->PointScore, 0);
    EXPECT_TRUE(item->Score.RecordFile.IsEmpty());
  }
  EXPECT_EQ(P("score_1")->GetText(), "");
}

// The material and the student's recording play once their files are open in the player.
TEST_F(PracticeItemTest, MaterialAndRecordingPlayFromTheirFiles) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  std::filesystem::create_directories(dir_ + "/Paper/P100/material");
  std::ofstream(dir_ + "/Paper/P100/material/a11.mp3", std::ios::binary) << itemtest::SilentWav(3000);
  std::filesystem::create_directories(dir_ + "/userdata/record");
  std::ofstream(dir_ + "/userdata/record/I11_1.wav", std::ios::binary) << itemtest::SilentWav(3000);
  ASSERT_NE(OpenPractice(), nullptr);
  practice_->PlayMaterialAudio(0);
  EXPECT_TRUE(PumpUntil([this] { return practice_->MediaPlayer()->IsPlaying(); })) << "the material plays";
  practice_->PlayMaterialAudio(2);
  EXPECT_FALSE(practice_->MediaPlayer()->HasPlayer());

  practice_->CurrentItem()->Score.RecordFile = "I11_1.wav";
  practice_->PlayRecording(0);
  EXPECT_TRUE(PumpUntil([this] { return practice_->MediaPlayer()->IsPlaying(); })) << "the recording plays";
  EXPECT_TRUE(Visible("ReplayGif"));
  practice_->PlayRecording(2);
}

TEST_F(PracticeItemTest, MediaEndRestoresTheListenButton) {
  AddSection(1, "Words");
  AddItem(11, 1, "read_word", "a");
  ASSERT_NE(OpenPractice(), nullptr);
  practice_->PlayMaterialAudio(0);
  EXPECT_TRUE(Visible("ListenGif"));
  EXPECT_FALSE(Visible("ListenBtn"));
  EXPECT_EQ(::SendMessage(practice_->GetHWND(), WM_MEDIA_END, 0, 0), 1);
  EXPECT_FALSE(Visible("ListenGif"));
  EXPECT_TRUE(Visible("ListenBtn"));
}

}  // namespace
