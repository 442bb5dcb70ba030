// The dubbing practice window on its shipped layout, on the manual clock: the introduction page
// and its source video, the sentence cycle with scripted scoring replies (the recorder replaced
// by the handler's test seam), the "next_btn" rules and the closing paths.
#include "client/practice/dub/dub_practice_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/dub_data.h"
#include "client/core/video_frame.h"
#include "client/practice/dub/dub_util.h"
#include "tests/client/practice/dub/testutil/dub_clip.h"
#include "tests/client/practice/dub/testutil/dub_frame_fixture.h"
#include "client/ui/common_control_ui.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_error_text.h"
#include "platform/win/copydata.h"

namespace dub_practice_frame_test {

using dubtest::Shown;

class DubPracticeFrameTest : public dubtest::DubFrameFixture {
 protected:
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    DubFrameFixture::TearDown();
  }
  void Open(const char* homeworkId = "") {
    dubs_.SetCurrentDub(dub_);
    frame_ = new CDubPracticeFrame(homeworkId, 4, JobServices(), dubs_, openers_);
    // The recorder's stand-in leaves a real recording where the handler asked for one.
    frame_->Handler().SetRecorderForTest({[this](const CString& path) {
                                            ++recordings_;
                                            std::string bytes;
                                            win::ReadFileBytes(VEK_SOURCE_DIR "/data/load/demo.wav", &bytes);
                                            win::CreateDirectories(dir_ + "/userdata/record");
                                            win::WriteFileBytes(win::ResolvePath(path.GetString()), bytes);
                                          },
                                          [] {}});
    ASSERT_NE(frame_->Create(nullptr, "Vek", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 1100, 700), nullptr);
    ui_.PumpUntilIdle();
  }
  DuiLib::CPaintManagerUI& Pm() { return frame_->PaintManager(); }
  void Click(const char* name) { Notify(frame_, Pm(), name); }
  // Opens with the cached video in place and starts practising: the first sentence selected.
  void OpenPractising() {
    PutCachedVideo(kVideoBytes);
    Open();
    ASSERT_TRUE(frame_->VideoReady());
    Click("action");
    Settle(250);
    ASSERT_EQ(frame_->PageState(), CDubPracticeFrame::kPracticePage);
  }
  // Records the current sentence until it is handed to scoring (its 500 ms pass).
  CString Record() {
    Click("record_btn");
    EXPECT_TRUE(Shown(Pm(), "record_gif"));
    const CString id = frame_->Handler().GetCurrentTask()->id;
    Settle(600);
    EXPECT_TRUE(Shown(Pm(), "loadingscore_gif"));
    return id;
  }
  LRESULT Reply(const CString& id, const char* code, const char* fs) {
    const CString text = EngineUtil::BuildResultText(id, "resultmark", "x", "", "", code, "", fs, "read_sentence",
                                                     "http://x/r.xml", "http://x/r.wav", "xf", "wf");
    const LRESULT result = win::SendCopyDataText(frame_->GetHWND(), text.GetString());
    Settle(20);
    return result;
  }
  bool Scored(int i) { return frame_->Handler().Dub().sentences[i].score->scored; }
  int Warnings(const std::string& text) {
    return static_cast<int>(frames_.CallsOf("ShowWarning 0 " + text).size());
  }

  CDubPracticeFrame* frame_ = nullptr;
  int recordings_ = 0;
};

TEST_F(DubPracticeFrameTest, ActionIsRefusedWithoutSentencesOrBeforeTheVideoIsReady) {
  dub_.sentences.clear();
  PutCachedVideo(kVideoBytes);
  Open();
  Click("action");
  EXPECT_EQ(Warnings("数据异常, 请退出重试"), 1);
  EXPECT_EQ(frame_->PageState(), CDubPracticeFrame::kIntroPage);
  ::DestroyWindow(frame_->GetHWND());

  // A dub whose video is still on its way.
  dub_ = {};
  dub_.id = "8";
  dub_.video_url = videoUrl_.c_str();
  dub_.sentences = {dubtest::Sentence("m1", 1, 0, 500, "Hello")};
  std::filesystem::remove(CachedVideo());
  Open();
  EXPECT_FALSE(frame_->VideoReady());
  EXPECT_TRUE(Shown(Pm(), "cover_layout"));
  Click("action");
  EXPECT_EQ(Warnings("下载完成才能配音哦"), 1);
  EXPECT_EQ(frame_->PageState(), CDubPracticeFrame::kIntroPage);
  // After the job's second the download lands and the video plays.
  ASSERT_TRUE(SettleUntil([&] { return frame_->VideoReady(); }));
  const std::string source = frame_->SourceVideo().GetString();
  EXPECT_EQ(source.substr(source.size() - 36), digest_ + ".mp4");
  EXPECT_EQ(frame_->VideoPlayer()->OpenedFile(), frame_->SourceVideo()) << "it plays";
  EXPECT_EQ(files_->DownloadCount("/video/" + digest_ + ".mp4"), 1);
}

TEST_F(DubPracticeFrameTest, ACachedVideoWhoseContentMissesItsDigestIsFetchedAgain) {
  PutCachedVideo("damaged bytes");
  Open();
  EXPECT_FALSE(frame_->VideoReady()) << "the damaged copy is not played";
  EXPECT_FALSE(std::filesystem::exists(CachedVideo()) &&
               std::filesystem::file_size(CachedVideo()) == std::string("damaged bytes").size());
  ASSERT_TRUE(SettleUntil([&] { return frame_->VideoReady(); }));
  std::string bytes;
  ASSERT_TRUE(win::ReadFileBytes(CachedVideo(), &bytes));
  EXPECT_EQ(bytes, kVideoBytes);
  EXPECT_EQ(files_->DownloadCount("/video/" + digest_ + ".mp4"), 1);

  // A copy that matches is played at once, without a download.
  ::DestroyWindow(frame_->GetHWND());
  Open();
  EXPECT_TRUE(frame_->VideoReady());
  EXPECT_EQ(files_->DownloadCount("/video/" + digest_ + ".mp4"), 1);
}

TEST_F(DubPracticeFrameTest, SentencesAreScoredOnlyByTheirOwnRepliesAndNextFollowsTheScores) {
  OpenPractising();
  EXPECT_EQ(frame_->CurrentKey(), "m1") << "the first unscored sentence";
  EXPECT_EQ(dubtest::Text(Pm(), "item_idx"), "1/3");
  EXPECT_FALSE(Pm().FindControl("next_btn")->IsEnabled());
  EXPECT_EQ(dubtest::Text(Pm(), "next_btn"), "下一句");

  const CString first = Record();
  EXPECT_EQ(recordings_, 1);
  // A reply for another task changes nothing.
  EXPECT_EQ(Reply("SCORE_other", "0", "4.5"), 0);
  EXPECT_FALSE(Scored(0));
  EXPECT_TRUE(Shown(Pm(), "loadingscore_gif"));
  // Its own reply scores it (4 of 5 -> 80) and plays it back at once.
  EXPECT_EQ(Reply(first, "0", "4"), 1);
  ASSERT_TRUE(Scored(0));
  EXPECT_DOUBLE_EQ(frame_->Handler().Dub().sentences[0].score->score, 80);
  EXPECT_FALSE(Shown(Pm(), "loadingscore_gif"));
  // The automatic playback of the student's recording.
  EXPECT_EQ(frame_->AudioPlayer()->OpenedFile(), frame_->Handler().GetSentenceWavPath("m1"));
  EXPECT_EQ(Warnings("请先录音"), 0);
  EXPECT_TRUE(Pm().FindControl("next_btn")->IsEnabled());
  EXPECT_EQ(dubtest::Text(Pm(), "next_btn"), "下一句");
  EXPECT_TRUE(Shown(Pm(), "LblStarLayout"));

  // 28682: no score, the sentence refreshed, and its playback asks for a recording.
  Settle(600);
  Click("next_btn");
  EXPECT_EQ(frame_->CurrentKey(), "m2");
  const CString second = Record();
  EXPECT_EQ(Reply(second, "28682", "0"), 1);
  EXPECT_FALSE(Scored(1));
  EXPECT_EQ(Warnings("请先录音"), 1);
  EXPECT_FALSE(Shown(Pm(), "loadingscore_gif"));
  // An answer the engine could not judge (its host ended with it): no score, not even 0, and the
  // page says the recording is kept.
  EXPECT_EQ(Reply(Record(), "-5", "0"), 1);
  EXPECT_FALSE(Scored(1));
  EXPECT_EQ(Warnings(ScoreErrorText(-5).str()), 1);
  EXPECT_FALSE(Shown(Pm(), "loadingscore_gif"));

  // No reply for 60 s: the scoring ends, and the reply that comes later is dropped.
  const CString late = Record();
  Settle(60000, 100);
  EXPECT_EQ(Warnings("评分开小差请重试"), 1);
  EXPECT_FALSE(Shown(Pm(), "loadingscore_gif"));
  EXPECT_EQ(Reply(late, "0", "5"), 0);
  EXPECT_FALSE(Scored(1));

  // Every sentence scored: "预览配音".
  EXPECT_EQ(Reply(Record(), "0", "3"), 1);
  Settle(600);
  Click("next_btn");
  EXPECT_EQ(frame_->CurrentKey(), "m3");
  EXPECT_EQ(dubtest::Text(Pm(), "next_btn"), "下一句");
  EXPECT_EQ(Reply(Record(), "0", "5"), 1);
  EXPECT_EQ(dubtest::Text(Pm(), "next_btn"), "预览配音");
}

// A scored sentence shows its words in their scores' colours, written as the sentence writes them
// (the result document's words are lower case without marks), in the panel and in its row.
TEST_F(DubPracticeFrameTest, AScoredSentenceShowsItsOwnWordsInTheirScoresColours) {
  dub_.sentences[0].content = "The small boat drifted slowly towards the rocky shore.";
  OpenPractising();
  std::string xml;
  ASSERT_TRUE(win::ReadFileBytes(VEK_SOURCE_DIR "/tests/client/exam/testdata/engine_result_read_sentence_clean.xml", &xml));
  const CString id = Record();
  const CString text = EngineUtil::BuildResultText(id, "resultmark", "x", "", xml.c_str(), "0", "", "4.65",
                                                   "read_sentence", "http://x/r.xml", "http://x/r.wav", "xf", "wf");
  ASSERT_EQ(win::SendCopyDataText(frame_->GetHWND(), text.GetString()), 1);
  Settle(20);
  ASSERT_TRUE(Scored(0));
  const std::string panel = dubtest::Text(Pm(), "content");
  // "the" 2.49 red, "small" 3.93 orange, "shore" as the sentence ends it.
  EXPECT_EQ(panel.rfind("{f 8}{c #FA4F4F}The{/c}{/f} {f 8}{c #FFA70E}small{/c}{/f}", 0), 0u) << panel;
  EXPECT_NE(panel.find("shore.{/c}"), std::string::npos) << panel;
  DuiLib::CControlUI* row = Pm().FindControl("m1");
  ASSERT_NE(row, nullptr);
  DuiLib::CControlUI* sentence = Pm().FindSubControlByName(row, "sentence");
  ASSERT_NE(sentence, nullptr);
  const std::string inRow(sentence->GetText());
  EXPECT_EQ(inRow.rfind("{f 0}{c #FA4F4F}The{/c}{/f}", 0), 0u) << inRow;
}

// The chosen sentence's row stands out (light green with a green border), the others are plain.
TEST_F(DubPracticeFrameTest, TheChosenSentenceIsHighlighted) {
  OpenPractising();
  auto look = [&](const char* key) {
    DuiLib::CControlUI* row = Pm().FindControl(key);
    EXPECT_NE(row, nullptr) << key;
    return row == nullptr ? std::pair<DWORD, DWORD>{}
                          : std::pair<DWORD, DWORD>{row->GetBkColor(), row->GetBorderSize().left > 0 ? row->GetBorderColor() : 0};
  };
  const std::pair<DWORD, DWORD> chosen{0xFFE9FFEE, 0xFF9FF0B2}, plain{0xFFF3F8FA, 0};
  EXPECT_EQ(look("m1"), chosen);
  EXPECT_EQ(look("m2"), plain);
  Settle(600);
  Click("sentence_btnm2");
  EXPECT_EQ(frame_->CurrentKey(), "m2");
  EXPECT_EQ(look("m1"), plain);
  EXPECT_EQ(look("m2"), chosen);
  EXPECT_EQ(look("m3"), plain);
}

TEST_F(DubPracticeFrameTest, ClicksWaitWhileRecordingOrScoring) {
  OpenPractising();
  Click("record_btn");
  Click("listen_btn");
  EXPECT_EQ(frames_.CallsOf("ShowWarning 1 录音中, 请稍候").size(), 1u);
  Settle(600);
  Click("listen_btn");
  EXPECT_EQ(frames_.CallsOf("ShowWarning 1 评分中, 请稍候").size(), 1u);
}

TEST_F(DubPracticeFrameTest, ClosingAsksOnlyAwayFromTheIntroduction) {
  OpenPractising();
  const CString id = Record();
  ASSERT_EQ(Reply(id, "0", "4"), 1);

  frames_.confirmAnswer = 0;
  Click("CloseBtn");
  ASSERT_EQ(frames_.CallsOf("ShowConfirm").size(), 1u);
  EXPECT_NE(frames_.CallsOf("ShowConfirm")[0].find("确定退出配音练习吗? \n退出后将不保存练习进度哦{/g}{/p} 退出 再想想"),
            std::string::npos);
  EXPECT_EQ(frame_->PageState(), CDubPracticeFrame::kPracticePage) << "kept on any answer but 1";
  EXPECT_TRUE(Scored(0));

  frames_.confirmAnswer = 1;
  Click("CloseBtn");
  EXPECT_EQ(frame_->PageState(), CDubPracticeFrame::kIntroPage);
  EXPECT_FALSE(Scored(0)) << "the practice's scores are dropped";
  EXPECT_EQ(Count(WM_RETURN_TO_MAIN), 0);

  // On the introduction page control goes back without a question.
  Click("CloseBtn");
  EXPECT_EQ(frames_.CallsOf("ShowConfirm").size(), 2u);
  EXPECT_EQ(frames_.CallsOf("OpenHomeworkById").size(), 1u);
  EXPECT_EQ(Count(WM_RETURN_TO_MAIN), 1);
}

TEST_F(DubPracticeFrameTest, AFailedPreviewStaysOnThePracticePage) {
  // Every sentence scored already; the dub has no voice-free video to compose from.
  for (DubSentence& sentence : dub_.sentences) {
    sentence.score->scored = true;
    sentence.score->score = 80;
  }
  OpenPractising();
  EXPECT_EQ(frame_->CurrentKey(), "m1") << "all scored: the first sentence";
  ASSERT_EQ(dubtest::Text(Pm(), "next_btn"), "预览配音");
  Settle(600);
  Click("next_btn");
  EXPECT_EQ(frames_.CallsOf("ShowLoading").size(), 1u);
  EXPECT_EQ(Warnings("预览失败，请检查网络后点击预览配音重试"), 1);
  Settle(600);
  EXPECT_EQ(frame_->PageState(), CDubPracticeFrame::kPracticePage);
}

TEST_F(DubPracticeFrameTest, ScoreButtonAsksForTheStoredResult) {
  PutCachedVideo(kVideoBytes);
  Open("HW-9");
  EXPECT_TRUE(Shown(Pm(), "UseTime"));
  Click("BtnScore");
  ASSERT_EQ(Count(WM_OPEN_DUB_RESULT), 1);
  const MainWndMsgParam request = main_->Posted(WM_OPEN_DUB_RESULT).back();
  EXPECT_EQ(request.name, "HW-9");
  EXPECT_EQ(request.number5, 4);
  EXPECT_TRUE(request.option1) << "view mode";
}

TEST(DubColouredWords, WordsTakeTheirScoresColours) {
  const struct {
    const char* text;
    int font;
    const char* want;
  } cases[] = {
      {"Hello\x01" "4\x02there\x01" "3\x02you\x01" "2.5", 8,
       "{f 8}{c #00CF6B}Hello{/c}{/f} {f 8}{c #FFA70E}there{/c}{/f} {f 8}{c #FA4F4F}you{/c}{/f}"},
      // Items that do not split in two are skipped; an empty text gives nothing.
      {"bad\x02ok\x01" "5\x02x\x01" "1\x01" "2", 0, "{f 0}{c #00CF6B}ok{/c}{/f}"},
      {"", 0, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DubUtil::ColouredWords(c.text, c.font), c.want) << c.want;
}

// The scorer writes its words in lower case without marks; the sentence shows them as it writes
// them, each in its score's colour.
TEST(DubColouredWords, ScoredWordsKeepTheSentencesOwnWriting) {
  const struct {
    const char* sentence;
    const char* scores;
    const char* want;
  } cases[] = {
      {"Good morning, Tom.", "good\x01" "4.2\x02morning\x01" "3.1\x02tom\x01" "1.2",
       "{f 8}{c #00CF6B}Good{/c}{/f} {f 8}{c #FFA70E}morning,{/c}{/f} {f 8}{c #FA4F4F}Tom.{/c}{/f}"},
      // A word said twice takes its scores in turn; an apostrophe belongs to the word.
      {"I don't know, I don't!", "i\x01" "5\x02" "don't\x01" "5\x02know\x01" "5\x02i\x01" "5\x02" "don't\x01" "2",
       "{f 8}{c #00CF6B}I{/c}{/f} {f 8}{c #00CF6B}don't{/c}{/f} {f 8}{c #00CF6B}know,{/c}{/f} "
       "{f 8}{c #00CF6B}I{/c}{/f} {f 8}{c #FA4F4F}don't!{/c}{/f}"},
      // A sentence word the scorer gave no score counts as 4; a scored word the sentence does not
      // hold is not shown.
      {"Hakuna Matata 2!", "hakuna\x01" "1\x02ten\x01" "1\x02matata\x01" "3",
       "{f 8}{c #FA4F4F}Hakuna{/c}{/f} {f 8}{c #FFA70E}Matata{/c}{/f} {f 8}{c #00CF6B}2!{/c}{/f}"},
      // Without a sentence the scorer's words; without scores nothing.
      {"", "hello\x01" "4", "{f 8}{c #00CF6B}hello{/c}{/f}"},
      {"Good morning.", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DubUtil::ColouredWords(c.scores, 8, c.sentence), c.want) << c.sentence;
}

// The source video is decoded into memory and its pictures are painted into the "player" control
// (libVLC has no window to draw into here): a blue clip shows blue in the middle of the control.
TEST_F(DubPracticeFrameTest, ThePlayedVideoIsPaintedIntoThePlayerControl) {
  const std::string clip = dubtest::MakeClip("/usr/bin/ffmpeg", dir_ + "/clip.mp4", 3);
  ASSERT_FALSE(clip.empty()) << "ffmpeg made no clip";
  digest_ = dubtest::DigestOf(clip);
  dub_.video_url = files_->AddFile("/video/" + digest_ + ".mp4", clip).c_str();
  PutCachedVideo(clip);
  Open();
  ASSERT_TRUE(frame_->VideoReady());
  auto* player = static_cast<CPlayerWnd*>(Pm().FindControl("player")->GetInterface("PlayerWnd"));
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(player->IsVisible());
  // Real time: libVLC decodes on its own threads; each picture asks the window for a repaint.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (player->VideoFrame()->Stored() < 3 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui_.PumpUntilIdle();
  }
  ASSERT_GE(player->VideoFrame()->Stored(), 3u) << "no pictures decoded";
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  ASSERT_TRUE(player->VideoFrame()->Copy(pixels, width, height));
  EXPECT_EQ(width, 160);
  EXPECT_EQ(height, 120);

  DuiLib::CCairoRenderer* renderer = DuiLib::CUiHarness::Render(Pm());
  ASSERT_NE(renderer, nullptr);
  const RECT area = player->GetPos();
  DWORD centre = 0;
  ASSERT_TRUE(renderer->ReadPixel((area.left + area.right) / 2, (area.top + area.bottom) / 2, &centre));
  const int red = (centre >> 16) & 0xFF;
  const int green = (centre >> 8) & 0xFF;
  const int blue = centre & 0xFF;
  EXPECT_GT(blue, 200) << std::hex << centre;
  EXPECT_LT(red, 40) << std::hex << centre;
  EXPECT_LT(green, 40) << std::hex << centre;
  // The picture keeps its shape: 4:3 inside the control, centred, the rest black.
  const int pictureWidth = std::min(area.right - area.left, (area.bottom - area.top) * 4 / 3);
  const int margin = (area.right - area.left - pictureWidth) / 2;
  if (margin > 4) {
    DWORD side = 0;
    ASSERT_TRUE(renderer->ReadPixel(area.left + margin / 2, (area.top + area.bottom) / 2, &side));
    EXPECT_EQ(side & 0xFFFFFF, 0u) << std::hex << side;
  }
}

}  // namespace dub_practice_frame_test
