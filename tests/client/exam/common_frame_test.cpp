// The item window base through a test-derived window on a copy of the database and the manual
// clock: Init with and without items, the satellite windows, the messages it routes (word audio,
// answer video, redo, exit, media progress, control-window events, the copy-data timer), the
// system commands, and the item display and result collection.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cmath>
#include <limits>

#include "client/core/companion_programs.h"
#include "client/core/log.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/scoring/task_resource.h"
#include "platform/win/clock.h"

using namespace DuiLib;
using itemtest::ItemWindowFixture;
using itemtest::TestItemWnd;

namespace {

// Each test opens a window with Open, whose optional callback adjusts it first, then clicks, sends
// messages or moves the manual clock. Outcomes are read from the controls, from the calls recorded
// by the window and by factory_, from boxes_, and from the messages that reached the main and
// loading windows. A sent message has been handled when SendMessage returns, while a posted one
// needs Pump or PumpUntil before its effect is checked.
class CommonFrameTest : public ItemWindowFixture {};

TEST_F(CommonFrameTest, APaperWithoutItemsShowsTheBoxOnceAndLeaves) {
  // The item count has to be set in the callback, because the window initialises inside Open: the
  // message box has already been shown when Open returns.
  TestItemWnd* w = Open([](TestItemWnd& t) { t.itemCount = 0; });
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "数据异常(1), 请重试");
  EXPECT_NE(Log().find("No data found in paper, pubno=P100, homeworkid=0"), std::string::npos);
  // No volume window and no SelectTreeItem call show that Init gave up before building the
  // satellites or choosing an item.
  EXPECT_EQ(w->VolumeWindow(), nullptr);
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u) << "the exit path returns to the main window";
  EXPECT_EQ(w->Count("SelectTreeItem"), 0);
}

TEST_F(CommonFrameTest, InitShowsTheFirstItemAndPlacesTheSatelliteWindows) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : boxes_[0]);
  EXPECT_EQ(std::string(Control("SelectIdxTxt")->GetText()), "1/3");
  EXPECT_EQ(Control("SelectIdxTxt")->GetFixedWidth(), 60);
  EXPECT_EQ(std::string(Control("ItemName")->GetText()), "Unit 1 Reading");
  EXPECT_EQ(w->CurrentItem(), w->m_sel.items[0]);

  ASSERT_NE(w->VolumeWindow(), nullptr);
  HWND volume = w->VolumeWindow()->GetHWND();
  EXPECT_FALSE(::IsWindowVisible(volume));
  RECT frame{};
  RECT rc{};
  ::GetWindowRect(w->GetHWND(), &frame);
  ::GetWindowRect(volume, &rc);
  // The place is tied to the frame's bottom right corner. A left edge 208 in with a width of 192
  // leaves 16 at the right, and a top 280 up with a height of 180 leaves 100 below.
  EXPECT_EQ(rc.left, frame.right - 208);
  EXPECT_EQ(rc.top, frame.bottom - 280);
  EXPECT_EQ(rc.right - rc.left, 192);
  EXPECT_EQ(rc.bottom - rc.top, 180);
  EXPECT_EQ(w->VolumeWindow()->GetVoiceSpeed(), 2);

  // Straight after Open the main window has not been told to hide and the recording control has no
  // handle. Both follow later from the clock, so code that runs during Init must not count on the
  // control windows.
  EXPECT_TRUE(MainGot(WM_HIDE_MAIN).empty());
  EXPECT_EQ(w->RecordingControl()->GetHWND(), nullptr);
  harness_->Advance(200);
  // The wait is on the material window alone, and the recording window is then checked without
  // another wait, so it has to exist by the time the material window does.
  EXPECT_TRUE(PumpUntil([w] { return w->MaterialControl()->GetHWND() != nullptr; }));
  EXPECT_NE(w->RecordingControl()->GetHWND(), nullptr);
  EXPECT_NE(w->MaterialControl()->GetHWND(), nullptr);
  // This brings the total to 500 ms after opening. By then exactly one hide message has arrived,
  // and the extra second below would expose a timer that kept repeating.
  harness_->Advance(300);
  EXPECT_EQ(MainGot(WM_HIDE_MAIN).size(), 1u);
  harness_->Advance(1000);
  EXPECT_EQ(MainGot(WM_HIDE_MAIN).size(), 1u) << "the timer stops after its one message";

  // The volume button toggles the window at its place.
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "VolumeBtn"));
  EXPECT_TRUE(::IsWindowVisible(volume));
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "VolumeBtn"));
  EXPECT_FALSE(::IsWindowVisible(volume));
}

TEST_F(CommonFrameTest, NextAndPreviousMoveTheIndexWithinTheItems) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_FALSE(Control("PrevItemBtn")->IsEnabled());
  EXPECT_TRUE(Control("NextItemBtn")->IsEnabled());
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "NextItemBtn"));
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "NextItemBtn"));
  // The index counts from one while m_sel.items counts from zero, so index 3 goes with items[2]
  // and with the text 3/3.
  EXPECT_EQ(w->CurrentIndex(), 3);
  EXPECT_EQ(w->CurrentItem(), w->m_sel.items[2]);
  EXPECT_EQ(std::string(Control("SelectIdxTxt")->GetText()), "3/3");
  EXPECT_FALSE(Control("NextItemBtn")->IsEnabled());
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "PrevItemBtn"));
  // Index 2 of 3 is neither end, so both buttons must be enabled again. The next button in
  // particular has to recover from being disabled at the last item.
  EXPECT_EQ(w->CurrentIndex(), 2);
  EXPECT_TRUE(Control("NextItemBtn")->IsEnabled());
  EXPECT_TRUE(Control("PrevItemBtn")->IsEnabled());
}

TEST_F(CommonFrameTest, OneItemDisablesBothNavigationButtons) {
  TestItemWnd* w = Open([](TestItemWnd& t) { t.itemCount = 1; });
  ASSERT_NE(w, nullptr);
  // A single item is the first and the last at once, so both end rules apply together.
  EXPECT_FALSE(Control("PrevItemBtn")->IsEnabled());
  EXPECT_FALSE(Control("NextItemBtn")->IsEnabled());
}

TEST_F(CommonFrameTest, WordAudioFreesItsTextAndPlaysOnlyPlainNames) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  // Play requests for missing files and for names that would leave the media folder play
  // nothing; every text is freed (the sanitizer reports a leak otherwise).
  for (const char* text : {"apple_1", "../a_b", "a_../../b", "apple", "c:x_1", "a\tb_1"}) {
    // The receiver takes ownership of the packed text, so it must free it on the refused paths
    // too. The second parameter is 1 to play and 2 to stop. Here apple_1 has a well-formed name
    // but no file, and the others are refused for their form.
    w->SendMessage(WM_WORD_SOUND, msgpayload::PackText<WM_WORD_SOUND>(text), 1);
    EXPECT_FALSE(w->IsWordAudioPlaying()) << text;
  }
  // A stop with nothing playing does nothing.
  EXPECT_EQ(w->SendMessage(WM_WORD_SOUND, msgpayload::PackText<WM_WORD_SOUND>("apple_1"), 2), 0);
  EXPECT_FALSE(w->IsWordAudioPlaying());
}

TEST_F(CommonFrameTest, AnswerVideoOpensAnExistingFileAndWarnsOtherwise) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  // The dash in clip-mp4 stands for the dot of the file name: once clip.mp4 exists, the same
  // message opens it. Here the file is still absent, so the warning appears.
  w->SendMessage(WM_ANSWER_VIDEO, msgpayload::PackText<WM_ANSWER_VIDEO>("clip-mp4"), 0);
  ASSERT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(factory_.calls.back().text, "视频资源不存在");
  EXPECT_EQ(factory_.calls.back().b, 3000);

  const std::string folder = w->PaperRoot().GetString() + std::string("\\P100\\material");
  // The folder is created before the file is written into it, and both paths go through
  // NormalizePath because they are built with backslashes.
  ASSERT_TRUE(win::CreateDirectories(win::NormalizePath(folder)));
  ASSERT_TRUE(win::WriteFileBytes(win::NormalizePath(folder + "\\clip.mp4"), "x"));
  w->SendMessage(WM_ANSWER_VIDEO, msgpayload::PackText<WM_ANSWER_VIDEO>("clip-mp4"), 0);
  ASSERT_EQ(factory_.Count("ShowPlayer"), 1);
  EXPECT_EQ(factory_.calls.back().text, w->GetMaterialPath("clip.mp4").GetString());
  w->SendMessage(WM_ANSWER_VIDEO, msgpayload::PackText<WM_ANSWER_VIDEO>("..\\P100\\material\\clip.mp4"), 0);
  // The counts run over the whole test, so one player call is the earlier success, and the two
  // warnings are the one for the absent file and the one for this name.
  EXPECT_EQ(factory_.Count("ShowPlayer"), 1) << "a name with separators plays nothing";
  EXPECT_EQ(factory_.Count("ShowWarning"), 2);
}

TEST_F(CommonFrameTest, RedoShowsTheResultAndExitMessageAsksNothing) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  // The window is put into its waiting state first, so that the check after the redo proves the
  // redo ended the wait.
  w->m_wait.Begin();
  EXPECT_EQ(w->SendMessage(WM_REDO, 0, 0), 0);
  EXPECT_EQ(w->Count("ShowResult(1)"), 1);
  EXPECT_FALSE(w->m_wait.Waiting());
  EXPECT_TRUE(w->m_run.redoRequested);

  // Asking is switched on and the confirm box is set to answer 0, so a prompt on this path would
  // leave a ShowConfirm call behind. The message must bypass the setting, not depend on it being
  // off.
  w->m_run.askBeforeExit = true;
  factory_.confirmResult = 0;
  EXPECT_EQ(w->SendMessage(WM_EXIT_WITHOUT_ASKING, 0, 0), 0);
  EXPECT_EQ(factory_.Count("ShowConfirm"), 0);
  Pump();
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u);
}

TEST_F(CommonFrameTest, MediaProgressGoesOnlyToAVisibleControlWindow) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  // The return value tells whether the progress was posted: 1 when a visible control window took
  // it, otherwise 0. A window that exists but is hidden counts as none, as the second check shows.
  EXPECT_EQ(w->PostMediaProgress(10, 100), 0) << "no control window yet";
  harness_->Advance(200);
  ASSERT_TRUE(PumpUntil([w] { return w->MaterialControl()->GetHWND() != nullptr; }));
  EXPECT_EQ(w->PostMediaProgress(10, 100), 0) << "none visible";
  w->RecordingControl()->Show(true);
  EXPECT_EQ(w->PostMediaProgress(250, 1000), 1);
  // Progress is posted, so the slider moves only once the messages are pumped.
  Pump();
  EXPECT_EQ(w->RecordingControl()->SliderValue(), 250);
  w->MaterialControl()->Show(true);
  EXPECT_EQ(w->PostMediaProgress(500, 1000), 1);
  Pump();
  // With both windows visible only one receives the progress: the material slider goes to 500
  // while the recording slider keeps its earlier 250.
  EXPECT_EQ(w->MaterialControl()->SliderValue(), 500) << "the material window comes first";
  EXPECT_EQ(w->RecordingControl()->SliderValue(), 250);
}

TEST_F(CommonFrameTest, TheControlWindowsShowAsAskedAndNoneBeforeTheyAreMade) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  w->m_popups.ShowControls(true, true);  // no windows yet: nothing to show, nothing breaks
  EXPECT_EQ(w->MaterialControl()->GetHWND(), nullptr);
  harness_->Advance(200);
  ASSERT_TRUE(PumpUntil([w] { return w->MaterialControl()->GetHWND() != nullptr; }));
  const struct {
    bool material, recording;
  } cases[] = {{true, false}, {false, true}, {true, true}, {false, false}};
  // The cases run on the same two windows, so each one also tests the change from the case before.
  // The second must hide the material window that the first showed, and the last must hide both.
  for (const auto& c : cases) {
    w->m_popups.ShowControls(c.material, c.recording);
    EXPECT_EQ(w->MaterialControl()->IsVisible(), c.material) << c.material << c.recording;
    EXPECT_EQ(w->RecordingControl()->IsVisible(), c.recording) << c.material << c.recording;
  }
}

TEST_F(CommonFrameTest, ControlWindowEventsPlayPauseAndSeek) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  harness_->Advance(200);
  ASSERT_TRUE(PumpUntil([w] { return w->MaterialControl()->GetHWND() != nullptr; }));
  // The sending window selects the target, material or recording, and event 0 or 1 is passed on as
  // the argument: 0 for the material gives PlayMaterialAudio(0), 1 for the recording gives
  // PlayRecording(1).
  w->OnControlWindowEvent(w->MaterialControl(), 0, nullptr);
  w->OnControlWindowEvent(w->RecordingControl(), 1, nullptr);
  EXPECT_EQ(w->Count("PlayMaterialAudio(0)"), 1);
  EXPECT_EQ(w->Count("PlayRecording(1)"), 1);
  // A seek with nothing playing starts the window's play first; the ratio is freed.
  w->OnControlWindowEvent(w->RecordingControl(), 2, new float(0.5f));
  // The earlier event was counted as PlayRecording(1), a separate entry, so this single
  // PlayRecording(0) can only come from the seek.
  EXPECT_EQ(w->Count("PlayRecording(0)"), 1);
  // The slider of a control window reports a heap ratio.
  auto* slider = dynamic_cast<CSliderUI*>(w->MaterialControl()->PaintManager().FindControl("SirProgress"));
  ASSERT_NE(slider, nullptr);
  // The value is set before the notification is sent by hand, so that the handler finds 400 on the
  // slider when it works out the ratio.
  slider->SetValue(400);
  w->MaterialControl()->PaintManager().SendNotify(slider, DUI_MSGTYPE_VALUECHANGED);
  // The first count came from event 0 above. The second comes from the slider, since a seek with
  // nothing playing starts the material first.
  EXPECT_EQ(w->Count("PlayMaterialAudio(0)"), 2);
}

TEST_F(CommonFrameTest, ControlWindowHidesItselfUnlessClickedInTheMeantime) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  harness_->Advance(200);
  ASSERT_TRUE(PumpUntil([w] { return w->MaterialControl()->GetHWND() != nullptr; }));
  CAudioControlWnd* bar = w->RecordingControl();
  // Delayed tasks fall due on a checking thread: a marker posted after the clock moved runs after
  // every task that fell due before it.
  auto settle = [this, bar] {
    // The flag has shared ownership because the posted task can still run after PumpUntil has
    // given up and this lambda has returned.
    auto ran = std::make_shared<bool>(false);
    CMessageWindow::PostDelayed(bar->GetHWND(), 0, [ran] { *ran = true; });
    return PumpUntil([ran] { return *ran; });
  };
  bar->ScheduleAutoHide();  // hidden: nothing to schedule
  bar->Show(true);
  // The checks below place the hide delay between 2500 and 3500 ms, so 3500 is long enough for a
  // wrongly scheduled hide to fall due.
  harness_->Advance(3500);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(bar->IsVisible()) << "a hide is scheduled only while the bar shows";

  bar->ScheduleAutoHide();
  // The bar must still show after 2500 ms and be gone after 3500 ms in total, which brackets the
  // delay without fixing its exact value.
  harness_->Advance(2500);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(bar->IsVisible());
  harness_->Advance(1000);
  EXPECT_TRUE(PumpUntil([bar] { return !bar->IsVisible(); }));

  bar->Show(true);
  bar->ScheduleAutoHide();
  harness_->Advance(1000);
  ASSERT_TRUE(harness_->Click(bar->PaintManager(), "BtnPause"));
  // Counted from the schedule this is 4000 ms, past the point where the hide would have run. The
  // click at 1000 ms is what keeps the bar visible.
  harness_->Advance(3000);
  ASSERT_TRUE(settle());
  EXPECT_TRUE(bar->IsVisible()) << "a click on the bar cancels the pending hide";
}

TEST_F(CommonFrameTest, CopyDataTimerSendsANullRecordHarmlessly) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  ::SetTimer(w->GetHWND(), itemtimer::kCopyData, 100, nullptr);
  // Five periods of the 100 ms timer pass, so the handler gets its tick, and the window must still
  // exist afterwards.
  harness_->Advance(500);
  EXPECT_TRUE(::IsWindow(w->GetHWND()));
}

TEST_F(CommonFrameTest, MaximiseAndRestoreSwapOnlyWhenTheZoomChanged) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Control("Common_MaxBtn")->IsVisible());
  w->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_TRUE(Control("Common_MaxBtn")->IsVisible()) << "not zoomed before or after";
  EXPECT_FALSE(Control("Common_RestoreBtn")->IsVisible());
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "Common_MaxBtn"));
  EXPECT_FALSE(Control("Common_MaxBtn")->IsVisible());
  EXPECT_TRUE(Control("Common_RestoreBtn")->IsVisible());
  // The window is already zoomed here, so the command changes nothing and the buttons must stay as
  // they are. A handler that swapped them on every command would bring the maximise button back.
  w->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(Control("Common_RestoreBtn")->IsVisible());
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "Common_RestoreBtn"));
  EXPECT_TRUE(Control("Common_MaxBtn")->IsVisible());
  EXPECT_FALSE(Control("Common_RestoreBtn")->IsVisible());
}

// The close ends the helper programs first: it waits for the engine host's window between its
// rounds on the platform clock, and ends the relay and the updater by name. In the child the
// clock is the system's again, so those waits end whatever windows the runtime folder shows,
// and no program of another test is taken for a helper. A close that did not end the program
// reports at once, without the exit handlers (they would wait for the pool's jobs).
TEST_F(CommonFrameTest, SystemCloseEndsTheProgram) {
  // In this style the child process runs the test again from its start up to the statement below,
  // rather than continuing from a fork of a process that already has threads. The child therefore
  // opens its own window. Exit code 0 means the close ended the program, and 3 means control came
  // back from SendMessage.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        TestItemWnd* w = Open();
        win::SetClock(nullptr);
        CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
        if (w != nullptr) w->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- display --------------------------------------------------------------------------------------

TEST(CommonFrameDisplay, ScoreTexts) {
  // Mode "1" shows a percentage, so 7.5 of 10 becomes 75. Without it the points are shown with no
  // needless decimals, so 8.0 becomes 8. A score of -1 means no score and gives an empty text,
  // while a tiny negative value such as -0.000001 still counts as 0.
  struct Case {
    double score;
    double full;
    const char* mode;
    const char* text;
  } cases[] = {
      {0.0, 10, "", "0"}, {-1.0, 10, "", ""}, {7.5, 10, "1", "75"}, {7.25, 10, "", "7.25"}, {8.0, 10, "", "8"},
      {-0.000001, 10, "", "0"},
  };
  for (const Case& c : cases) {
    PracticeItemInfo item;
    item.PointScore = c.score;
    item.DisplayMode = c.mode;
    EXPECT_EQ(std::string(CCommonFrameWnd::FormatScoreText(item, c.full).GetString()), c.text) << c.score;
  }
}

TEST(CommonFrameDisplay, NodeIndexes) {
  // For kinds 0 and 1 the index is the part right after the first underscore, and a later part is
  // ignored: TreeChild_12_4 gives 12. A part that is no number, as the b in a_b_7, or a name
  // without an underscore gives 0. Kind 2 gives -1.
  struct Case {
    const char* name;
    int kind;
    int index;
  } cases[] = {
      {"TreeParent_3", 0, 3}, {"TreeChild_12_4", 0, 12}, {"TreeChild_12_4", 1, 12}, {"a_b_7", 1, 0},
      {"x_5", 2, -1},         {"plain", 0, 0},           {"plain", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CCommonFrameWnd::ParseNodeIndex(c.name, c.kind), c.index) << c.name << " " << c.kind;
  }
}

TEST_F(CommonFrameTest, BorderColoursOfBothSets) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The bands follow score divided by full: under 0.6, from 0.6 to under 0.8, and from 0.8 up. So
  // 5.99 of 10 is still in the lowest band and 6 is in the middle one. With a full mark of 0, a
  // score of 5 takes the top colour, while 0 of 0 and NaN fit no band and give white.
  struct Case {
    double full;
    double score;
    const char* normal;
    const char* soft;
  } cases[] = {
      {10, 5.99, "#FFF2517E", "#FFFBD1D1"}, {10, 6, "#FFC88D31", "#FFFBEAC6"}, {10, 7.99, "#FFC88D31", "#FFFBEAC6"},
      {10, 8, "#FF4E9FF2", "#FFCDF2E0"},    {0, 5, "#FF4E9FF2", "#FFCDF2E0"},  {0, 0, "#FFFFFFFF", "#FFFFFFFF"},
      {10, nan, "#FFFFFFFF", "#FFFFFFFF"},
  };
  for (const Case& c : cases) {
    // colorSample selects the colour set at each call, 0 for the normal one and 1 for the soft
    // one, so the same window can be asked for both in turn.
    w->m_scores.colorSample = 0;
    EXPECT_EQ(std::string(w->GetScoreBorderColor(c.full, c.score).GetString()), c.normal) << c.score << "/" << c.full;
    w->m_scores.colorSample = 1;
    EXPECT_EQ(std::string(w->GetScoreBorderColor(c.full, c.score).GetString()), c.soft) << c.score << "/" << c.full;
  }
}

TEST_F(CommonFrameTest, AScoredItemShowsItsScoreOnTheHistoryButton) {
  TestItemWnd* w = Open([](TestItemWnd& t) { t.itemCount = 2; });
  ASSERT_NE(w, nullptr);
  // Zero is a real score and must be shown, unlike the unscored first item. It is set before the
  // click because moving to the item is what refreshes the history button.
  w->m_sel.items[1]->PointScore = 0.0;
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "NextItemBtn"));
  EXPECT_EQ(std::string(Control("HistoryScoreBtn")->GetText()), "0分");
  EXPECT_TRUE(Control("HistoryScoreBtn")->IsVisible());
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "PrevItemBtn"));
  EXPECT_FALSE(Control("HistoryScoreBtn")->IsVisible()) << "no score: the history buttons hide";
}

TEST_F(CommonFrameTest, TreeNodesCarryTheirAttributes) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  tinyxml2::XMLDocument doc;
  ASSERT_TRUE(w->LoadTreeTemplate(doc));
  // The number 2 ends up in the node's name and the last argument in its visible attribute. The
  // parent is added before the child, which is then attached beneath it.
  ASSERT_NE(w->AddTreeParentNode(doc, "Part A", 2, false), nullptr);
  PracticeItemInfo item;
  item.Number = 7;
  item.ItemName = "Read aloud";
  item.PointScore = 4.5;
  item.Score.MaxScore = 5;
  tinyxml2::XMLElement* child = w->AddTreeChildNode(doc, item);
  ASSERT_NE(child, nullptr);
  tinyxml2::XMLElement* parent = doc.FirstChildElement("Window")->FirstChildElement("TreeView")->FirstChildElement();
  EXPECT_STREQ(parent->Attribute("name"), "TreeParent_2");
  EXPECT_STREQ(parent->Attribute("visible"), "false");
  EXPECT_STREQ(parent->Attribute("text"), "Part A");
  EXPECT_EQ(child->Parent(), parent);
  EXPECT_STREQ(child->Attribute("name"), "TreeChild_7");
  EXPECT_STREQ(child->Attribute("height"), "29");
  EXPECT_STREQ(child->Attribute("text"), "Read aloud");
  EXPECT_STREQ(child->Attribute("folderattr"), "width=\"0\" float=\"true\"");
  tinyxml2::XMLElement* score = child->FirstChildElement("HorizontalLayout")->FirstChildElement("Text");
  ASSERT_NE(score, nullptr);
  EXPECT_STREQ(score->Attribute("name"), "score_7");
  EXPECT_STREQ(score->Attribute("text"), "4.5");
  EXPECT_STREQ(score->Attribute("textcolor"), "#FF00CF6B") << "4.5 of 5 is 90 %: good (not 4.5 %)";
  EXPECT_STREQ(score->Attribute("padding"), "-2,0,0,0");
  // The call also writes to the item it was given: it stores the names of the two new nodes, both
  // built from Number 7.
  EXPECT_EQ(item.ScoreName, "score_7");
  EXPECT_EQ(item.TreeName, "TreeChild_7");

  // A document that never went through LoadTreeTemplate has no elements to attach a node to, so
  // the call must return null.
  tinyxml2::XMLDocument empty;
  PracticeItemInfo other;
  EXPECT_EQ(w->AddTreeChildNode(empty, other), nullptr) << "no template, no node";
}

// ---- result collection ----------------------------------------------------------------------------

TEST_F(CommonFrameTest, ChoiceResultsWaitForTheVoiceResults) {
  // With paper type 3 the window shows the result itself. The next test uses type 88, where the
  // end of the wait is reported to the loading window instead.
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('R1', 'P100', '3')");
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  w->m_wait.Begin();
  // The voice numbers are total, done and failed, and the choice numbers are total and done. The
  // message then counts one more choice as done, which gives the 1-1 and 1-2 in the log line
  // below.
  w->m_wait.SetVoice(2, 1, 0);
  w->m_wait.SetChoice(1, 0);
  w->SendMessage(WM_CHOICE_SCORED, 0, 0);
  EXPECT_EQ(w->Count("ShowResult(1)"), 0) << "the last choice while a voice result is missing only logs";
  EXPECT_TRUE(w->m_wait.Waiting());
  EXPECT_NE(Log().find("OnUpdateChsTaskCount task status chs: 1-1, voice: 1-2, loading=1"), std::string::npos);

  w->m_wait.SetVoiceDone(2);
  // The choice count is put back to none done, so the next message again delivers the last choice,
  // this time with both voice results in.
  w->m_wait.SetChoice(1, 0);
  w->SendMessage(WM_CHOICE_SCORED, 0, 0);
  EXPECT_EQ(w->Count("ShowResult(1)"), 1);
  EXPECT_FALSE(w->m_wait.Waiting());
  EXPECT_TRUE(LoadingGot(WM_SCORE_WAIT_END).empty());
}

TEST_F(CommonFrameTest, ASpecialResultPaperHandsTheEndToTheLoadingWindow) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('R1', 'P100', '88')");
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  w->m_wait.Begin();
  w->m_wait.SetVoice(1, 1, 0);
  w->m_wait.SetChoice(1, 0);
  w->SendMessage(WM_CHOICE_SCORED, 0, 0);
  Pump();
  auto got = LoadingGot(WM_SCORE_WAIT_END);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].wParam, 0u);
  // The second parameter carries the outcome: 0 when all results came in, and -1 below when a
  // voice result failed.
  EXPECT_EQ(got[0].lParam, 0);
  EXPECT_EQ(w->Count("ShowResult(1)"), 0);

  // A failed voice result with everything else in: the retry, and the time-out stops.
  ::SetTimer(w->GetHWND(), itemtimer::kResultTimeout, 1000, nullptr);
  // One voice result is expected, none is done and one has failed. Done and failed together make
  // up the total, so the wait can end although a result is missing.
  w->m_wait.SetVoice(1, 0, 1);
  w->m_wait.SetChoice(1, 0);
  w->SendMessage(WM_CHOICE_SCORED, 0, 0);
  Pump();
  got = LoadingGot(WM_SCORE_WAIT_END);
  // The messages to the loading window add up over the test, so the second one is the outcome of
  // the failure.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].lParam, -1);
  // An engine reset is a trace of the result time-out, as the next test shows. Two periods of the
  // 1000 ms timer pass, so an unchanged count means it no longer runs.
  const int resetsBefore = w->engineResets;
  harness_->Advance(2000);
  EXPECT_EQ(w->engineResets, resetsBefore) << "timer 1032 was stopped";
}

TEST_F(CommonFrameTest, ResultTimeoutOfAHomeworkMarksRecordingsMissed) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type) values ('R1', 'P100', '3')");
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID) values ('H1', 'P100', '4')");
  // H1 is the homework being done, H2 is another one not uploaded, and H3 is already uploaded. The
  // time-out should mark the first two and leave H3 alone, hence the count of 2 below.
  Exec("insert into RecDataForUpload (UserID, HomeworkID, IsUploadRec) values ('u', 'H1', 0), ('u', 'H2', 0), "
       "('u', 'H3', 1)");
  Exec("insert into Item (ItemID, PaperID, SecID) values (1, 1, 1)");
  Exec("insert into Section (SecID, PaperID) values (1, 1)");
  TestItemWnd* w = Open([](TestItemWnd& t) {
    // The opening is read, changed and set back, so its other values are kept. This has to happen
    // in the callback, before the window initialises from it.
    ItemWindowOpening open = t.Opening();
    open.homeworkId = "H1";
    t.SetOpening(open);
  });
  ASSERT_NE(w, nullptr);
  // A score is set beforehand so that the change to -1, no score, can be seen after the time-out.
  w->CurrentItem()->PointScore = 5;
  auto task = std::make_shared<TaskResource>();
  task->itemId = 1;
  // The item holds this one task, with no result set, and the time-out reports it as a single
  // MarkLog row with status -2.
  w->CurrentItem()->Tasks[1] = task;
  ::SetTimer(w->GetHWND(), itemtimer::kResultTimeout, 100, nullptr);
  harness_->Advance(100);
  EXPECT_DOUBLE_EQ(w->CurrentItem()->PointScore, -1.0);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where IsMissed=1"), 2) << "this and other homeworks";
  EXPECT_GE(w->engineResets, 1);
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus=-2"), 1) << "the time-out is reported";
}

// A message that sleeps on the manual clock while it is handled (a recording's stop does, when a
// timed recording or a video ends) is handled within Pump and PumpUntil: the clock moves while the
// test's thread sleeps on it, and only then (the test's clock is where the sleep left it).
TEST_F(CommonFrameTest, TheFixturesPumpsMoveTheClockThroughASleepingHandler) {
  int handled = 0;
  // The window receives the handler by address, so the handler and the counter it captures must
  // outlive the window. That is why the window is destroyed before the test returns.
  wintest::Handler sleeper = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_USER + 1) return ::DefWindowProc(h, m, w, l);
    ::Sleep(500);
    ++handled;
    return 0;
  };
  HWND hwnd = wintest::MakeWindow(&sleeper);
  const std::uint64_t start = harness_->Clock().NowMs();
  ::PostMessage(hwnd, WM_USER + 1, 0, 0);
  // The handler blocks the test's own thread on the manual clock, so nothing after this call could
  // move the clock for it. Pump must do that itself or it would never return.
  Pump();
  EXPECT_EQ(handled, 1);
  ::PostMessage(hwnd, WM_USER + 1, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return handled == 2; }));
  const std::uint64_t moved = harness_->Clock().NowMs() - start;
  // Two sleeps of 500 ms account for the 1000. The limit of 1100 leaves a little room for steps
  // that overshoot, but not for a clock that runs on between the messages.
  EXPECT_GE(moved, 1000u);
  EXPECT_LT(moved, 1100u) << "the clock moves only while the handler sleeps";
  ::DestroyWindow(hwnd);
}

}  // namespace
