// The practice window's spoken questions on real time: the fake microphone through MicTap, the
// handler's online-file route to the scripted scoring fake, the "resultmark" the window takes,
// the score card and replay; the replies it does not take; the wait that gives up.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/media_player.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/db/word_prac_hist_table.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "client/practice/Word/word_prac_frame.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "platform/win/copydata.h"
#include "platform/winmm/fake_device.h"

using namespace DuiLib;

// What the window keeps of a recording in flight: the question it is scored for.
class WordPracFrameProbe {
 public:
  static void ScoringFor(CWordPracFrame& frame, int questionId) { frame.m_scoringQuestionId = questionId; }
};

namespace word_prac_speak_test {

class WordSpokenTest : public route_test::OnlineFileTest {
 protected:
  void SetUp() override {
    OnlineFileTest::SetUp();
    wordtest::StartRecordingOnRealTime(dir_, config_);
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    words_ = wordtest::StartWordSession(*service_, session_, resourceRows_);
    CString msg;
    ASSERT_EQ(WordUtil::RequestWordList(requests_, 1, msg, stores_.list), 0);
    ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {101, 102}, msg, stores_.structure), 0);
    scores_.route = &scoreRoute_;
    scores_.requests = services_.requests;  // the file scoring's "audio/mark"
    scoreRoute_.SetStreamEngineOn(true);  // the online-file route
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    EXPECT_TRUE(WaitScoringJobs());
    EXPECT_TRUE(WordJobs::WaitIdle());
    wintest::Pump();
    scoreRoute_.SetStreamEngineOn(false);
    winmm::UseSystemDevices();
    online_.reset();
    words_.reset();
    OnlineFileTest::TearDown();
  }
  // A resumed practice whose stage 2 holds the spoken questions of the words.
  void OpenSpoken(const std::vector<int>& wordIds, const CString& taskId = "") {
    CWordPracHistTable::deleteUnit(1);
    std::vector<WordPracHistRow> rows;
    for (int id : wordIds) {
      WordPracHistRow row;
      row.QuesID = id * 10 + 4;
      row.WordID = id;
      row.QuesType = 17;
      row.Answer = "x";
      rows.push_back(row);
    }
    CWordPracHistTable::saveQuestions(rows, 1, 2, 1);
    MainWndMsgParam r;
    r.wordContext.resume = true;
    r.wordContext.studyAll = 1;
    frame_ = new CWordPracFrame(taskId, r, scores_, stores_, openers_, services_.requests);
    hwnd_ = frame_->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
    wintest::Pump();
  }
  CControlUI* F(const char* name) { return frame_->PaintManager().FindControl(name); }
  bool Shown(const char* name) { return wordtest::Shown(frame_->PaintManager(), name); }
  std::string Text(const char* name) { return wordtest::Text(frame_->PaintManager(), name); }
  void Note(const char* name, const char* type) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = F(name);
    ASSERT_NE(msg.pSender, nullptr) << name;
    frame_->Notify(msg);
  }
  template <class P>
  bool PumpUntil(P pred) {
    return wordtest::PumpUntil(pred, 30);
  }
  // Records half a second and stops by the animation, as the student does.
  void Speak() {
    Note("BtnRecord", "click");
    EXPECT_TRUE(Shown("GifRecord"));
    EXPECT_EQ(Text("LblPlayTip"), "点击结束");
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    PumpUntil([&] { return std::chrono::steady_clock::now() >= until; });
    Note("GifRecord", "setfocus");
    EXPECT_TRUE(Shown("GifLoadingScore"));
    EXPECT_EQ(Text("LblPlayTip"), "评分中");
  }
  std::shared_ptr<QuesScore> Answer(int questionId) { return frame_->Handler().GetAnswer(questionId); }
  // A reply as a scoring route sends it to the window.
  LRESULT Send(const std::string& json) { return win::SendCopyDataText(hwnd_, json); }
  std::string Reply(const CString& id, const char* task, int msgcode, const char* resultfs) {
    return std::string(R"({"id":")") + id.GetString() + R"(","sender":"x","receiver":"","task":")" + task +
           R"(","cancancel":"false","content":{"msgcode":)" + std::to_string(msgcode) +
           R"(,"msgstr":"","resultxml":"<r/>","category":"read_word","resultfs":")" + resultfs +
           R"(","wav_url":"http://cdn/w.ogg","xml_url":"http://cdn/w.xml","wav_file_id":9,"xml_file_id":"10"}})";
  }

  wordtest::WordFrames frames_{nullptr};
  const WindowOpeners openers_{&frames_};
  WordStores stores_;
  std::unique_ptr<fake::WordRoutes> words_;
  // The run's score services the window is handed (the fixture's route record; nothing else
  // filled: the engine's total stands).
  JobServices::Scores scores_;
  CWordPracFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(WordSpokenTest, ASpokenWordIsScoredShownAndPassesOrComesBack) {
  const struct {
    double resultfs;
    double point;
    const char* shown;
    const char* card;
    const char* praise;
  } cases[] = {
      {4.5, 90, "90", "Word\\Bg_Green.png", "不错, 再接再厉"},
      {5, 100, "100", "Word\\Bg_Green.png", "不错, 再接再厉"},
      {3.98, 79.6, "79", "Word\\Bg_Red.png", "加油, 不断进步"},
  };
  for (const auto& c : cases) {
    OpenSpoken({101, 102});
    ASSERT_EQ(frame_->CurrentQuestion().id, 1014);
    EXPECT_FALSE(Shown("Phonics")) << "a spoken question hides the phonetics";
    online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, c.resultfs, "")});
    Speak();
    ASSERT_TRUE(PumpUntil([&] { return Shown("LyScore"); })) << c.point;
    EXPECT_DOUBLE_EQ(Answer(1014)->score, c.point);
    EXPECT_DOUBLE_EQ(Answer(1014)->score_rate, c.point / 100);
    EXPECT_EQ(Text("LblSpeakScore"), c.shown);
    EXPECT_EQ(std::string(F("LyScore")->GetBkImage()), c.card);
    EXPECT_EQ(Text("LblSpeakScoreWord"), c.praise);
    // The card holds its five stars whole, beside the point (the fifth was cut at the card's edge).
    {
      auto* stars = static_cast<CContainerUI*>(F("HorStarLayout")->GetInterface("Container"));
      ASSERT_NE(stars, nullptr);
      ::UpdateWindow(hwnd_);
      const RECT card = F("LyScore")->GetPos();
      ASSERT_EQ(stars->GetCount(), 5);
      for (int i = 0; i < 5; ++i) {
        const RECT star = stars->GetItemAt(i)->GetPos();
        EXPECT_EQ(star.right - star.left, 24) << c.point << ": star " << i + 1;
        EXPECT_LE(star.right, card.right - 24) << c.point << ": star " << i + 1 << " past the card's inset";
      }
      EXPECT_LE(F("LblSpeakScore")->GetPos().right, stars->GetPos().left) << c.point;
    }
    EXPECT_TRUE(Shown("BtnRecord")) << "back to idle";
    const auto task = frame_->Handler().GetCurrentTask();
    EXPECT_TRUE(task->scored);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "/userdata/xml/" +
                                        std::string(task->recordFile.Left(task->recordFile.GetLength() - 4)) + ".xml"));
    if (c.point > 80) {
      EXPECT_FALSE(Shown("BtnReplay_Small"));
      EXPECT_TRUE(PumpUntil([&] { return frame_->CurrentQuestion().id == 1024; })) << "the next word a second later";
      EXPECT_TRUE(Answer(1014)->finished);
    } else {
      EXPECT_TRUE(Shown("BtnReplay_Small")) << "a failed word can be heard again";
      EXPECT_EQ(Text("BtnReplay_Small"), "79");
      EXPECT_EQ(frame_->CurrentQuestion().state, 1);
      EXPECT_FALSE(Answer(1014)->finished);
      // Failed again: the big replay shows the point and the answer follows.
      online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, c.resultfs, "")});
      Speak();
      ASSERT_TRUE(PumpUntil([&] { return Shown("BtnReplay_Big"); }));
      EXPECT_EQ(Text("BtnReplay_Big"), "79");
      EXPECT_EQ(F("BtnReplay_Big")->GetUserData(), std::string(task->wavPath));
      EXPECT_TRUE(PumpUntil([&] { return Shown("LyDetail"); })) << "the answer half a second later";
      EXPECT_TRUE(Shown("NextWord"));
    }
    ::DestroyWindow(hwnd_);
  }
}

// The engine's total goes through the run's score rules the window was handed, under the word
// module's set type, before it becomes the point.
TEST_F(WordSpokenTest, TheTotalGoesThroughTheScoreServicesTheWindowWasHanded) {
  std::vector<std::string> asked;
  scores_.adjustScore = [&asked](const CString& resId, const CString& setType, const CString& category, double s) {
    asked.push_back(std::string(resId.GetString()) + "|" + setType.GetString() + "|" + category.GetString());
    return s - 0.5;
  };
  OpenSpoken({101, 102});
  ASSERT_EQ(frame_->CurrentQuestion().id, 1014);
  online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.5, "")});
  Speak();
  ASSERT_TRUE(PumpUntil([&] { return Shown("LyScore"); }));
  EXPECT_DOUBLE_EQ(Answer(1014)->score, 80) << "4.5 adjusted to 4.0, times 20";
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "|127|read_word");
}

TEST_F(WordSpokenTest, RepliesForNoCurrentTaskOrWithoutAScoreStoreNothing) {
  OpenSpoken({101});
  jobs_test::LogCapture log;
  EXPECT_EQ(Send(Reply("OTHER", "resultmark", 0, "4")), 0);
  EXPECT_EQ(log.Count("Fail to find task, taskid:OTHER"), 1u);
  EXPECT_EQ(Send("not json"), 0) << "a missing task takes nothing";

  // A recording in flight for the question (as the record button leaves it).
  auto task = frame_->Handler().GetCurrentTask();
  task->id = "T-1";
  task->recordFile = "word_5101_1_0.wav";
  WordPracFrameProbe::ScoringFor(*frame_, 1014);
  // 28682 and 28684 carry no score, nor an answer the engine could not judge (its host ended with
  // it): the answer keeps its values.
  Answer(1014)->score = 55;
  for (const int code : {28682, -5}) {
    EXPECT_EQ(Send(Reply("T-1", "resultmark", code, "4")), 1) << code;
    EXPECT_DOUBLE_EQ(Answer(1014)->score, 55) << code;
  }
  // A reply that is not a "resultmark" scores 0.
  EXPECT_EQ(Send(Reply("T-1", "taskparse", 0, "4")), 1);
  EXPECT_DOUBLE_EQ(Answer(1014)->score, 0);
  EXPECT_EQ(Answer(1014)->audio_url, "http://cdn/w.ogg");
  EXPECT_EQ(Answer(1014)->audio_file_id_str, "9");
  EXPECT_EQ(Answer(1014)->xml_file_id_str, "10");
  // A recording name that is not a plain name never becomes the result file's path.
  task->recordFile = "../../escape.wav";
  EXPECT_EQ(Send(Reply("T-1", "resultmark", 0, "4")), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ + "/escape.xml"));
  EXPECT_EQ(log.Count("recording name refused for the result file: ../../escape.wav"), 1u);
  wintest::Pump();

  // Nobody answers: timer 1004 gives up; a late reply no longer matches.
  ::SendMessage(hwnd_, WM_TIMER, CWordPracFrame::kResultTimer, 0);
  EXPECT_EQ(frames_.CallsOf("ShowWarning 0 评分开小差请重试").size(), 1u);
  EXPECT_TRUE(Shown("BtnRecord"));
  EXPECT_EQ(Send(Reply("T-1", "resultmark", 0, "5")), 0);
  EXPECT_EQ(log.Count("Fail to find task, taskid:T-1"), 1u);

  // A recording nobody stops ends after five seconds (the timer gives the animation the focus).
  online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4, "")});
  Note("BtnRecord", "click");
  ::SendMessage(hwnd_, WM_TIMER, CWordPracFrame::kRecordTimer, 0);
  EXPECT_TRUE(Shown("GifLoadingScore"));
  EXPECT_TRUE(PumpUntil([&] { return Shown("LyScore"); }));
  EXPECT_DOUBLE_EQ(Answer(1014)->score, 80);
}

TEST_F(WordSpokenTest, AReplyForAQuestionLeftBehindLandsOnThatQuestion) {
  OpenSpoken({101, 102});
  frame_->Handler().GetCurrentTask()->id = "T-2";
  WordPracFrameProbe::ScoringFor(*frame_, 1014);
  Note("NextWord", "click");  // the student has gone on
  ASSERT_EQ(frame_->CurrentQuestion().id, 1024);
  EXPECT_EQ(Send(Reply("T-2", "resultmark", 0, "4.5")), 1);
  wintest::Pump();
  EXPECT_DOUBLE_EQ(Answer(1014)->score, 90) << "stored on the question it was recorded for";
  EXPECT_DOUBLE_EQ(Answer(1024)->score, 0);
  EXPECT_FALSE(Shown("LyScore")) << "and not shown over the other";
}

TEST_F(WordSpokenTest, AReviewReplaysTheStoredRecording) {
  // A homework whose spoken question was answered: the stored address, else the local file.
  WordStructStore& store = stores_.structure;
  std::vector<WordExData> words = store.CopyWords();
  store.SetQuestions({words[0].questions[3], words[1].questions[3]});
  store.CountQuestionTypes();
  store.InitScoreLists();
  auto pass = store.CopyScoreLists()[0];
  pass->answers[1014]->score = 92;
  pass->answers[1014]->audio_url = "http://cdn/old.ogg";
  pass->answers[1024]->score = 40;
  pass->answers[1024]->text = "/tmp/local.wav";
  MainWndMsgParam review;
  review.wordContext.review = true;
  review.wordContext.startQuestionId = 1014;
  frame_ = new CWordPracFrame("HW-2", review, JobServices::Scores(), stores_, openers_, services_.requests);
  hwnd_ = frame_->Create(nullptr, "单词", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 680);
  wintest::Pump();
  EXPECT_TRUE(Shown("BtnReplay_Big"));
  EXPECT_EQ(Text("BtnReplay_Big"), "92");
  EXPECT_EQ(F("BtnReplay_Big")->GetUserData(), "http://cdn/old.ogg");
  EXPECT_TRUE(Shown("LyScore"));
  EXPECT_EQ(Text("LblSpeakScore"), "92");
  Note("NextWord", "click");
  EXPECT_EQ(F("BtnReplay_Big")->GetUserData(), "/tmp/local.wav");
  EXPECT_EQ(Text("BtnReplay_Big"), "40");
  EXPECT_EQ(F("BtnReplay_Big")->GetBkImage(), std::string("Word\\Icon_Replay_Wrong_Big.png"));
}

}  // namespace word_prac_speak_test
