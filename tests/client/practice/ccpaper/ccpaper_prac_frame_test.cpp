// The grade-and-unit practice page (testutil/ccpaper_fixture.h) on the fixture's first set, its
// structure in the store as the selection page leaves it: progress and question, the record
// area's states, the scoring replies, the replay of the local recording or of a stored address,
// and a set without data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/media_player.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/practice/ccpaper/ccpaper_prac_frame.h"
#include "tests/client/practice/ccpaper/testutil/ccpaper_fixture.h"
#include "client/server/catalogue_reply.h"
#include "platform/win/file.h"
#include "tools/fakeservice/file_host.h"

namespace ccpaper_prac_test {

using namespace DuiLib;

class CcPaperPracTest : public cctest::CcPaperFixture {
 protected:
  void SetUp() override {
    CcPaperFixture::SetUp();
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
    win::CreateDirectories(dir_ + "/userdata/record");
    // The store as the selection page leaves it: the unit's sets, the first with its structure.
    std::vector<CcPaperSetPtr> sets;
    ASSERT_TRUE(catalogue::ReadCcSets(fake::CcSetsBody(catalogue_, 301, "").c_str(), sets));
    ccPaper_.SetSets(sets);
    catalogue::SetStructure structure;
    ASSERT_TRUE(catalogue::ReadSetStructure(fake::CcStructBody(catalogue_.sets.front()).c_str(), structure));
    ASSERT_TRUE(ccPaper_.ReplaceQuestions("cc-1001", std::move(*structure.questions)));
  }
  void TearDown() override {
    if (page_ != nullptr && ::IsWindow(page_->GetHWND())) ::DestroyWindow(page_->GetHWND());
    CcPaperFixture::TearDown();
  }
  CCcPaperPracFrame* Open(const char* setId) {
    JobServices::Scores scores;
    scores.requests.ccPaper = &ccPaper_;  // the store the practice reads its set from
    scores.requests.config = &serviceConfig_;  // the run's configuration: the downloads' data folder
    page_ = new CCcPaperPracFrame(setId, WindowOpeners(&frames_, &mainWindow_), scores);
    page_->Handler().startRecorder = [this](const CString& path) {
      recorded_.push_back(path.str());
      return true;
    };
    page_->Handler().stopRecorder = [this] { ++stopped_; };
    EXPECT_NE(page_->Create(nullptr, "cc-prac", WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 680), nullptr);
    harness_->PumpUntilIdle();
    return page_;
  }
  CControlUI* Find(const char* name) { return page_->PaintManager().FindControl(name); }
  std::string TextOf(const char* name) { return Find(name)->GetText(); }
  int RecordPage() { return static_cast<CTabLayoutUI*>(Find("LyRecord"))->GetCurSel(); }
  void Click(const char* name) {
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = Find(name);
    ASSERT_NE(msg.pSender, nullptr) << name;
    page_->Notify(msg);
  }
  static std::string Reply(const CString& id, const char* fs, const char* wavUrl = "") {
    return std::string(R"({"id":")") + id.str() + R"(","sender":"x","task":"resultmark","content":{"msgcode":"0","msgstr":"","category":"read_sentence",)" +
           R"("resultxml":"","resultfs":")" + fs + R"(","wav_url":")" + wavUrl + R"(","xml_url":""}})";
  }

  CCcPaperPracFrame* page_ = nullptr;
  std::vector<std::string> recorded_;
  int stopped_ = 0;
};

TEST_F(CcPaperPracTest, ShowsTheProgressAndTheFirstQuestion) {
  Open("cc-1001");
  EXPECT_EQ(TextOf("LbItemName"), "Unit 1 朗读短文");
  EXPECT_EQ(TextOf("ProgIdx"), "进度0/5");
  EXPECT_EQ(static_cast<CProgressUI*>(Find("ProgIdx"))->GetValue(), 0);
  EXPECT_EQ(TextOf("TxtContent"), "Read the sentence aloud.\n\nGood morning, everyone.\n\nGood morning, everyone.");
  EXPECT_EQ(RecordPage(), 0);
  EXPECT_EQ(TextOf("RecodTxt"), "点击录音");
  EXPECT_EQ(page_->Handler().QuestionCount(), 5);
}

TEST_F(CcPaperPracTest, RecordsScoresAndShowsTheScore) {
  Open("cc-1001");
  Click("GifRecord");
  EXPECT_EQ(RecordPage(), 1);
  EXPECT_EQ(TextOf("RecodTxt"), "录音中...");
  ASSERT_EQ(recorded_.size(), 1u);
  const TaskResourcePtr task = page_->Handler().Task();
  EXPECT_EQ(task->setId, "cc-1001");
  EXPECT_EQ(task->entityId, "5001");
  EXPECT_EQ(task->order, 1);
  EXPECT_EQ(task->category, "read_sentence");
  EXPECT_EQ(task->recordFile.Left(15), "cc-1001_5001_1_");
  EXPECT_EQ(recorded_.front(), task->wavPath.str());
  Click("BtnStopRecord");
  EXPECT_EQ(RecordPage(), 2);
  EXPECT_EQ(TextOf("RecodTxt"), "评分中...");
  EXPECT_EQ(stopped_, 1);

  struct Case {
    const char* fs;
    const char* shown;
    const char* image;
  } cases[] = {{"4", "80", "Word\\Icon_Replay_Correct_Big.png"}, {"3.99995", "80", "Word\\Icon_Replay_Wrong_Big.png"}};
  for (const Case& c : cases) {
    page_->OnReply(Reply(task->id, c.fs).c_str());
    EXPECT_EQ(RecordPage(), 3) << c.fs;
    EXPECT_EQ(TextOf("BtnReplay"), c.shown) << c.fs;
    EXPECT_EQ(std::string(Find("BtnReplay")->GetBkImage()), c.image) << c.fs;
  }
  ASSERT_NE(page_->Handler().Answer(), nullptr);
  EXPECT_NEAR(page_->Handler().Answer()->score, 0.79999, 1e-6);
  EXPECT_EQ(page_->Handler().Answer()->questionId, 5001);

  // Another task's reply changes nothing; a reply that does not parse warns and goes back to idle.
  page_->OnReply(Reply("SCORE_other", "1").c_str());
  EXPECT_EQ(TextOf("BtnReplay"), "80");
  page_->OnReply("not json");
  EXPECT_EQ(frames_.LastWarning(), "网络异常, 请重试");
  EXPECT_EQ(RecordPage(), 0);
}

// Question by question: "BtnNext" shows once the current question is scored (not while it records,
// scores or after a reply that does not parse) and leads to the next one, idle and without a
// score; after the last question it never shows.
TEST_F(CcPaperPracTest, AScoredQuestionLeadsToTheNextUntilTheLast) {
  Open("cc-1001");
  const auto nextShown = [&] { return Find("BtnNext")->IsVisible(); };
  EXPECT_FALSE(nextShown());
  const TaskResourcePtr task = page_->Handler().Task();
  for (int question = 0; question < 5; ++question) {
    SCOPED_TRACE(question);
    EXPECT_EQ(TextOf("ProgIdx"), "进度" + std::to_string(question) + "/5");
    EXPECT_EQ(RecordPage(), 0);
    EXPECT_EQ(page_->Handler().Answer(), nullptr);
    Click("GifRecord");
    EXPECT_FALSE(nextShown());
    EXPECT_EQ(task->entityId, std::to_string(5001 + question).c_str());
    Click("BtnStopRecord");
    EXPECT_FALSE(nextShown());
    if (question == 0) {
      page_->OnReply("not json");
      EXPECT_FALSE(nextShown());
      Click("GifRecord");
      Click("BtnStopRecord");
    }
    page_->OnReply(Reply(task->id, "4").c_str());
    EXPECT_EQ(TextOf("BtnReplay"), "80");
    EXPECT_EQ(nextShown(), question < 4);
    if (question < 4) Click("BtnNext");
  }
  EXPECT_EQ(TextOf("TxtContent"), "Read the sentence aloud.\n\nSentence 5.\n\nSentence 5.");
  EXPECT_EQ(static_cast<CProgressUI*>(Find("ProgIdx"))->GetValue(), 80);
}

TEST_F(CcPaperPracTest, ReplaysTheRecordingAndShowsTheScoreAgain) {
  Open("cc-1001");
  Click("GifRecord");
  Click("BtnStopRecord");
  const TaskResourcePtr task = page_->Handler().Task();
  ASSERT_TRUE(win::WriteFileBytes(win::ResolvePath(task->wavPath.str()), itemtest::SilentWav(5000)));
  page_->OnReply(Reply(task->id, "4").c_str());
  // The replay button carries "3": state 4, of which the area has no child: child 0 shows.
  Click("BtnReplay");
  EXPECT_EQ(RecordPage(), 0);
  EXPECT_EQ(TextOf("RecodTxt"), "");
  ASSERT_TRUE(Until([&] { return page_->Handler().Player()->IsPlaying(); }));
  // The end of the replay shows the last score again.
  ::SendMessage(page_->GetHWND(), WM_MEDIA_END, reinterpret_cast<WPARAM>(page_->Handler().Player()), 0);
  EXPECT_EQ(RecordPage(), 3);
  EXPECT_EQ(TextOf("BtnReplay"), "80");
}

TEST_F(CcPaperPracTest, RemoteReplaysAreWebAddressesOfAnyCase) {
  fake::FileHost files(server_);
  const std::string url = files.AddFile("/rec/cc.wav", itemtest::SilentWav(5000));
  Open("cc-1001");
  std::string upper = url;
  upper.replace(0, 4, "HTTP");
  EXPECT_TRUE(page_->Handler().PlayAudioUrl(upper.c_str(), "B1"));
  ASSERT_TRUE(Until([&] { return files.DownloadCount("/rec/cc.wav") == 1 && page_->Handler().Player()->IsPlaying(); }));
  EXPECT_EQ(page_->Handler().Player()->GetMediaPath(), "B1");
  EXPECT_FALSE(page_->Handler().PlayAudioUrl("ftp://files.test/cc.wav", ""));
  EXPECT_EQ(frames_.LastWarning(), "录音文件不存在");
}

TEST_F(CcPaperPracTest, ASetWithoutDataWarnsAndShowsNoQuestion) {
  Open("cc-1002");  // listed, but no structure was fetched
  EXPECT_EQ(frames_.LastWarning(), "网络异常, 请重试");
  EXPECT_NE(Log().find("CCcPracHandler paper data is dirty"), std::string::npos);
  EXPECT_EQ(page_->Handler().CurrentQuestion(), nullptr);
  EXPECT_EQ(page_->Handler().StartRecording(), -1);
  EXPECT_NE(Log().find("no child in ques [0]"), std::string::npos);
}

}  // namespace ccpaper_prac_test
