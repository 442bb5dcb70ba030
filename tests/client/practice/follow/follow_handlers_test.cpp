// The follow-reading content handlers inside a real window of the kit: the worker pool, the
// prose handler's ranges, paragraph translations, colours (also as pixels) and rebuilds, the
// dialogue handler's heads, rows and animation on the manual clock, markup escaping, and a
// handler going while its tasks run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "client/practice/follow/follow_dialogue_handler.h"
#include "client/practice/follow/follow_essay_handler.h"
#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

// Each test gets its own window with an empty LyText container and an essay handler that is not
// attached yet, so a test can check the handler before and after Attach.
class FollowHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageWindow::Instance();
    // The handlers name fonts by id, so the window must declare them: font 2 is the one the
    // dialogue rows' markup asks for, and font 4 is measured below to find the height of the
    // essay's lines.
    frame_ = std::make_unique<duitest::TestFrame>(
        R"(<Window size="600,400"><Font id="4" size="20"/><Font id="2" size="14"/>)"
        R"(<VerticalLayout name="outer" bkcolor="#FFFFFFFF"><VerticalLayout name="LyText"/></VerticalLayout></Window>)");
    frame_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 600, 400);
    ui_.PumpUntilIdle();
    container_ = static_cast<CContainerUI*>(frame_->pm.FindControl("LyText"));
    ASSERT_NE(container_, nullptr);
  }
  void TearDown() override {
    // The handlers go while the window and its controls still exist. The pump after them runs what
    // their tasks had already posted, before the window is destroyed.
    essay_.reset();
    dialogue_.reset();
    ui_.PumpUntilIdle();
    if (::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
  }
  // Drives work that needs both the manual clock and the worker threads: each turn moves the clock
  // by 5, sleeps a little in real time so that the workers can run, then pumps what they posted.
  // The limit of 20 seconds is real time, because the manual clock moves however long the workers
  // take.
  template <class Pred>
  bool AdvanceUntil(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      ui_.Clock().Advance(5);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
      ui_.PumpUntilIdle();
    }
    return true;
  }
  // For conditions the workers reach by themselves: it neither pumps messages nor moves the manual
  // clock, so it must not be used to wait for anything that happens on the window's thread.
  template <class Pred>
  static bool WaitReal(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // The colour the rich edit draws a character in (0xRRGGBB).
  DWORD Colour(long position) const { return essay_->RichEdit()->GetCharColor(position) & 0xFFFFFF; }
  std::string EditText() const { return essay_->RichEdit()->GetText().GetData(); }

  // Members are destroyed in reverse order, so the harness, declared first, outlives the window
  // and the handlers that use it.
  DuiLib::CUiHarness ui_;
  std::unique_ptr<duitest::TestFrame> frame_;
  CContainerUI* container_ = nullptr;
  std::shared_ptr<CFollowEssayHander> essay_ = std::make_shared<CFollowEssayHander>();
  std::shared_ptr<CFollowDialogueHandler> dialogue_;
};

// ---- the pool -------------------------------------------------------------------------------

TEST_F(FollowHandlerTest, PoolGrowsWhenEveryWorkerHasATaskQueuedAndStopsGrowingAtEight) {
  // The four workers are there from construction, before Attach and before any task.
  EXPECT_EQ(essay_->WorkerCount(), 4u);
  std::mutex lock;
  std::condition_variable released;
  bool open = false;
  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  auto blocking = [&] {
    // Counted before the wait, so the test can tell that a worker has taken the task although the
    // task is still blocked.
    ++started;
    std::unique_lock<std::mutex> hold(lock);
    released.wait(hold, [&] { return open; });
    ++finished;
  };
  // Each worker gets one running task and one queued behind it: a worker whose queue is empty
  // counts as free even while it runs a task.
  for (int i = 0; i < 4; ++i) {
    // Waiting for the start matters: a task still in the queue would make its worker count as
    // busy, and the second task could go to another worker. After round i there are i + 1 tasks
    // running and as many queued.
    const int before = started.load();
    essay_->RunTask(blocking);
    ASSERT_TRUE(WaitReal([&] { return started.load() == before + 1; }));
    essay_->RunTask(blocking);
  }
  EXPECT_EQ(essay_->WorkerCount(), 4u);
  essay_->RunTask(blocking);  // the fifth: no worker is free
  EXPECT_EQ(essay_->WorkerCount(), 5u);
  // These would need more workers than the limit allows. The pool grows from five to its limit,
  // and the remaining tasks wait in the queues.
  for (int i = 0; i < 10; ++i) essay_->RunTask(blocking);
  EXPECT_EQ(essay_->WorkerCount(), CFollowBaseHandler::kMostWorkers);
  {
    // The flag changes under the mutex so that a worker which has just found it false cannot miss
    // the notification that follows.
    std::lock_guard<std::mutex> hold(lock);
    open = true;
  }
  released.notify_all();
  // 4 x 2 tasks from the loop, the one that added a worker, and the last 10 make 19. They use this
  // test's locals by reference, so all must be done before it returns.
  ASSERT_TRUE(WaitReal([&] { return finished.load() == 19; }));
}

// ---- the prose handler ----------------------------------------------------------------------

TEST_F(FollowHandlerTest, EssayNeedsAttachOnceAndStoresTheTitle) {
  // Without an edit a sentence is refused and not kept, while a title is kept although the call
  // returns 0.
  EXPECT_EQ(essay_->AddSentence(1, "", "Hello.", "你好。", 1000), 0);
  EXPECT_EQ(essay_->SetTitle("Before"), 0);
  EXPECT_EQ(std::string(essay_->Title()), "Before");
  EXPECT_TRUE(essay_->Sentences().empty());
  // A null container makes no edit and does not use up the one Attach: the next call with a real
  // container still works.
  essay_->Attach(nullptr);
  EXPECT_EQ(essay_->RichEdit(), nullptr);
  essay_->Attach(container_);
  CRichEditUI* edit = essay_->RichEdit();
  ASSERT_NE(edit, nullptr);
  const int children = container_->GetCount();
  essay_->Attach(container_);
  EXPECT_EQ(essay_->RichEdit(), edit);
  EXPECT_EQ(container_->GetCount(), children);
  // An empty title replaces the stored one but writes nothing, not even the line breaks.
  EXPECT_EQ(essay_->SetTitle(""), 0);
  EXPECT_EQ(std::string(essay_->Title()), "");
  EXPECT_EQ(edit->GetTextLength(), 0);
  EXPECT_EQ(essay_->SetTitle("My Day"), 1);
  // A title takes its own line and an empty one after it, so the first sentence would start at 6 +
  // 2 = 8.
  EXPECT_EQ(EditText(), "My Day\r\r");
  EXPECT_EQ(edit->GetTextColor() & 0xFFFFFF, 0x333333u);
}

TEST_F(FollowHandlerTest, EssaySentencesStandInUtf16RangesWithParagraphTranslations) {
  // Set before any text exists, so the translations are placed as the sentences arrive and no
  // rebuild is needed.
  essay_->SetShowTranslation(true);
  essay_->Attach(container_);
  essay_->SetTitle("标题");  // 2 units + 2 breaks
  // 12 UTF-16 units with the spaces kept, from 4 to 16. Counted in UTF-8 bytes it would be 14, as
  // 猫 takes three.
  EXPECT_EQ(essay_->AddSentence(1, "", "  I like 猫. ", "我喜欢猫。", 900), 1);
  // The angle bracket and the braces are plain characters in the edit, so this sentence has 21
  // units and ends at 37. Its line break closes the paragraph.
  EXPECT_EQ(essay_->AddSentence(2, "", "It is a<b {c #f00}x.\r", "它很小。", 900), 1);
  EXPECT_EQ(essay_->AddSentence(3, "", "Next one.", "下一个。", 900), 1);
  const auto& s = essay_->Sentences();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0]->textStart, 4);
  EXPECT_EQ(s[0]->textEnd, 4 + 12);
  EXPECT_EQ(s[1]->textStart, 16);
  // The paragraph's translations follow its line-break sentence on one line, indented like the
  // paragraph's first sentence; the next paragraph's wait.
  EXPECT_EQ(EditText(), "标题\r\r  I like 猫. It is a<b {c #f00}x.\r  我喜欢猫。它很小。\rNext one.");
  // Worked through: the first translation stands at 37 to 44 (an indent of 2 and 5 characters),
  // the second adds 4 characters and the line break, so the third sentence starts at 49. An end of
  // 0 marks a translation that is not placed yet.
  EXPECT_EQ(s[0]->translationStart, s[1]->textEnd);
  EXPECT_EQ(s[0]->translationEnd - s[0]->translationStart, 2 + 5);
  EXPECT_EQ(s[1]->translationEnd, s[2]->textStart);
  EXPECT_EQ(s[2]->translationEnd, 0);
  for (long i = s[0]->textStart; i < s[2]->textEnd; ++i) EXPECT_EQ(Colour(i), 0x333333u) << i;

  // Without translations nothing but the texts.
  essay_->ShowTranslations(false);
  EXPECT_EQ(EditText(), "标题\r\r  I like 猫. It is a<b {c #f00}x.\rNext one.");
  // With the translations gone the third sentence moves back from 49 to 37.
  EXPECT_EQ(s[2]->textStart, 4 + 12 + 21);
}

TEST_F(FollowHandlerTest, EssayRunColoursTheCurrentSentenceAndRebuildsKeepColouringRight) {
  essay_->Attach(container_);
  essay_->SetTitle("T");
  // The ids are 10, 20 and 30 so that an id cannot be mistaken for an index. None of the texts has
  // a line break, so all three stay in one open paragraph.
  for (int id = 1; id <= 3; ++id) essay_->AddSentence(id * 10, "", ("Sentence " + std::to_string(id) + ". ").c_str(), "句子。", 800);
  const auto& s = essay_->Sentences();
  int ready = 0;
  essay_->BeginRun([&] { ++ready; }, false);
  // The callback has run by the time BeginRun returns; nothing was pumped in between.
  EXPECT_EQ(ready, 1);
  EXPECT_FALSE(essay_->IsStopped());
  for (const auto& sentence : s) EXPECT_EQ(Colour(sentence->textStart), 0xCCCCCCu);
  essay_->SelectSentence(20);
  EXPECT_EQ(essay_->CurrentIndex(), 1);
  EXPECT_EQ(Colour(s[1]->textStart), 0x333333u);
  // textEnd is exclusive, so the last character of a sentence is at textEnd - 1.
  EXPECT_EQ(Colour(s[1]->textEnd - 1), 0x333333u);
  EXPECT_EQ(Colour(s[0]->textStart), 0xCCCCCCu);
  // The current id again, or an id no sentence has: nothing changes.
  essay_->SelectSentence(20);
  essay_->SelectSentence(99);
  EXPECT_EQ(essay_->CurrentId(), 20);
  // The two refused selections left this alone too: 20 was the first selection of the run, so
  // there is no previous one.
  EXPECT_EQ(essay_->PreviousIndex(), -1);
  essay_->SelectSentence(30);
  EXPECT_EQ(essay_->PreviousIndex(), 1);
  EXPECT_EQ(Colour(s[1]->textStart), 0xCCCCCCu);
  EXPECT_EQ(Colour(s[2]->textStart), 0x333333u);
  // Colouring a part of a sentence (marked words): from and to inside it, -1 for its ends.
  essay_->ColourSentence(30, 0xFF0000, 2, 4);
  EXPECT_EQ(Colour(s[2]->textStart + 1), 0x333333u);
  EXPECT_EQ(Colour(s[2]->textStart + 2), 0xFF0000u);
  EXPECT_EQ(Colour(s[2]->textStart + 4), 0x333333u);
  // The sentence has 12 characters; an end of 100 lies beyond it and still colours up to its last
  // one.
  essay_->ColourSentence(30, 0x00FF00, -1, 100);
  EXPECT_EQ(Colour(s[2]->textEnd - 1), 0x00FF00u);

  // Translations switched on rebuild the text; a later selection colours the new ranges.
  essay_->ShowTranslations(true);
  // No sentence holds a line break yet: the paragraph's translations wait.
  EXPECT_EQ(EditText().find("句子"), std::string::npos);
  // The line break closes the paragraph, and the translations of all four sentences now follow it
  // on one line.
  essay_->AddSentence(40, "", "Last.\r", "最后。", 800);
  EXPECT_NE(EditText().find("Last.\r句子。句子。句子。最后。\r"), std::string::npos) << EditText();
  essay_->EndRun();
  EXPECT_TRUE(essay_->IsStopped());
  essay_->BeginRun(nullptr, false);
  essay_->SelectSentence(10);
  EXPECT_EQ(Colour(s[0]->textStart), 0x333333u);
  EXPECT_EQ(Colour(s[1]->textStart), 0xCCCCCCu);
}

TEST_F(FollowHandlerTest, EssayColoursAreDrawnAsDarkAndGreyInk) {
  essay_->Attach(container_);
  essay_->SetTitle("Title");
  // Each text ends in a line break and has no translation, so each sentence fills exactly one line
  // of the picture.
  essay_->AddSentence(1, "", "MMMMMMMMMM\r", "", 500);
  essay_->AddSentence(2, "", "MMMMMMMMMM\r", "", 500);
  essay_->ShowTranslations(false);  // a rebuild: new ranges
  essay_->BeginRun(nullptr, false);
  essay_->SelectSentence(2);
  ui_.PumpUntilIdle();
  CCairoRenderer* cairo = CUiHarness::Render(frame_->pm);
  ASSERT_NE(cairo, nullptr);
  const auto& s = essay_->Sentences();
  ASSERT_EQ(Colour(s[0]->textStart), 0xCCCCCCu);
  ASSERT_EQ(Colour(s[1]->textStart), 0x333333u);
  // The lines: title, empty, sentence 1 (grey), sentence 2 (dark). Count ink by shade per band.
  const RECT box = essay_->RichEdit()->GetPos();
  // Gives the lowest red value among the opaque pixels of a band, or 255 when nothing darker than
  // white is there. Red alone is enough because both text colours are greys.
  auto darkest = [&](int top, int bottom) {
    int best = 255;
    for (int y = top; y < bottom; ++y) {
      for (int x = box.left; x < box.right - 30; ++x) {
        const DWORD p = cairo->GetPixel(x, y);
        const int r = (p >> 16) & 0xFF;
        if ((p >> 24) == 0xFF && r < best) best = r;
      }
    }
    return best;
  };
  // The line height comes from font 4. An edit without a height gives 0, and the assertion below
  // then stops the test before it looks at pixels.
  const int line = (box.bottom - box.top) > 0 ? frame_->pm.MeasureText("X", 4).cy : 0;
  ASSERT_GT(line, 0);
  const int greyLine = box.top + 2 * line;
  const int darkLine = box.top + 3 * line;
  // Smoothed edges only mix the ink with the white ground, so a line in 0xCC stays well above
  // 0x99, and a blank band would fail the upper limit with 0xFF. Two pixels are left off at the
  // top and bottom to keep out ink of the neighbouring lines.
  EXPECT_GE(darkest(greyLine + 2, greyLine + line - 2), 0x99) << "the grey sentence has no dark ink";
  EXPECT_LE(darkest(greyLine + 2, greyLine + line - 2), 0xD0) << "the grey sentence is drawn";
  EXPECT_LE(darkest(darkLine + 2, darkLine + line - 2), 0x60) << "the current sentence is dark";
  std::string png = std::string(::testing::TempDir()) + "/follow_essay_probe.png";
  EXPECT_TRUE(cairo->WritePng(png));
  std::remove(png.c_str());
}

// ---- the dialogue handler -------------------------------------------------------------------

class FollowDialogueTest : public FollowHandlerTest {
 protected:
  void SetUp() override {
    FollowHandlerTest::SetUp();
    dialogue_ = std::make_shared<CFollowDialogueHandler>();
  }
  // The index is the order in which rows were added, not the id of the sentence.
  std::string HeadOf(int index) const { return dialogue_->Rows()[static_cast<std::size_t>(index)]->headImage.GetString(); }
};

TEST_F(FollowDialogueTest, RolesKeepTheirHeadsAndTheSeventhStartsAgain) {
  // Refused before Attach and not kept, so the same id can be added below and row 0 is still the
  // first of the loop.
  EXPECT_EQ(dialogue_->AddSentence(1, "A", "x", "", 1), 0);
  dialogue_->Attach(container_);
  // Seven different roles: Eve, at index 7, is the sixth and takes the last head, and Fay, at
  // index 8, is the seventh and shares Tom's green one.
  const char* roles[] = {"Tom", "Amy", "Tom", "Bob", "Amy", "Cat", "Dan", "Eve", "Fay", "Tom"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(dialogue_->AddSentence(i, roles[i], "Hi.", "嗨。", 500), 1);
  auto endsWith = [](const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  EXPECT_TRUE(endsWith(HeadOf(0), "Head_Green.png")) << HeadOf(0);
  EXPECT_TRUE(endsWith(HeadOf(1), "Head_Yellow.png"));
  EXPECT_EQ(HeadOf(2), HeadOf(0));
  EXPECT_TRUE(endsWith(HeadOf(3), "Head_Purple.png"));
  EXPECT_EQ(HeadOf(4), HeadOf(1));
  EXPECT_TRUE(endsWith(HeadOf(7), "Head_Red.png"));
  EXPECT_TRUE(endsWith(HeadOf(8), "Head_Green.png")) << "the seventh role";
  EXPECT_EQ(HeadOf(9), HeadOf(0));
  EXPECT_TRUE(endsWith(dialogue_->Rows()[0]->smallHeadImage.GetString(), "Head_Green_Small.png"));
}

TEST_F(FollowDialogueTest, RowsEscapeTheirTextsAndShowTheRolesFirstCharacter) {
  dialogue_->Attach(container_);
  EXPECT_EQ(dialogue_->SetTitle(""), 0);
  EXPECT_EQ(dialogue_->SetTitle("A {b} day"), 1);
  dialogue_->AddSentence(1, "李雷", "  {c #f00}x  ", "a<b", 500);
  dialogue_->AddSentence(2, "Tom", "Fine.</p><p>Thanks.", "", 500);
  const auto& rows = dialogue_->Rows();
  // Reads the label's markup back and joins its runs, so the checks compare the text a student
  // sees and not its escaped form.
  auto plain = [](CLabelUI* label) {
    std::string out;
    for (const auto& run : CTextUI::ParseMarkup(label->GetText().GetData(), nullptr)) out += run.text;
    return out;
  };
  // The handler's own font and colour markup comes first; the braces of the sentence after it must
  // show as text. The outer spaces are trimmed.
  EXPECT_EQ(std::string(rows[0]->textControl->GetText().GetData()).rfind("{f 2}{c #333333}", 0), 0u);
  EXPECT_EQ(plain(rows[0]->textControl), "{c #f00}x");
  EXPECT_EQ(plain(rows[0]->translationControl), "a<b");
  // One whole character, not one byte: 李 takes three bytes in UTF-8.
  EXPECT_EQ(plain(rows[0]->head), "李");
  EXPECT_EQ(plain(rows[1]->textControl), "Fine.Thanks.");
  EXPECT_EQ(plain(rows[1]->head), "T");
  // Marked words from the practice page go in as markup.
  dialogue_->SetSentenceText(2, "{c #ff0000}Fine{/c}.");
  // Unlike AddSentence, SetSentenceText does not escape its text: the colour tags act as markup
  // and only the words remain.
  EXPECT_EQ(plain(rows[1]->textControl), "Fine.");
}

TEST_F(FollowDialogueTest, SelectionGrowsTheRowOnTheClockAndEndRunRestores) {
  dialogue_->Attach(container_);
  dialogue_->SetTitle("Talk");
  for (int i = 0; i < 8; ++i) dialogue_->AddSentence(i + 1, i % 2 ? "Amy" : "Tom", "A sentence of the talk.", "一句话。", 500);
  dialogue_->AppendTail();
  // The rows need their layout before a selection can scroll the list to one of them.
  ui_.PumpUntilIdle();
  const auto& rows = dialogue_->Rows();
  dialogue_->BeginRun(nullptr, false);
  for (const auto& row : rows) {
    EXPECT_EQ(row->colourDigit, 12);
    EXPECT_FALSE(row->translationControl->IsVisible());
  }
  dialogue_->SelectSentence(6);
  EXPECT_EQ(dialogue_->CurrentIndex(), 5);
  // A row at rest has a head 40 wide with the small image, and font 2; the selected row ends at 73
  // with the large image, and font 12. The steps come from the workers on the clock, so the test
  // waits for each end value.
  ASSERT_TRUE(AdvanceUntil([&] { return rows[5]->head->GetFixedWidth() == 73; }));
  ASSERT_TRUE(AdvanceUntil([&] { return rows[5]->fontIndex == 12; }));
  EXPECT_EQ(rows[5]->colourDigit, 3);
  EXPECT_EQ(std::string(rows[5]->head->GetBkImage().GetData()), rows[5]->headImage.GetString());
  EXPECT_FALSE(rows[5]->translationControl->IsVisible()) << "hidden translations stay hidden";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(rows[static_cast<std::size_t>(i)]->head->GetFixedWidth(), 40) << "only the first selection's row grows";
  // The list scrolled the row towards its middle.
  for (int i = 0; i < 20; ++i) {
    // 20 steps of 25 give the scrolling 500 on the manual clock to move the list.
    ui_.Clock().Advance(25);
    ui_.PumpUntilIdle();
  }
  EXPECT_GT(dialogue_->List()->GetScrollPos().cy, 0);

  // The next selection shrinks the previous row back.
  dialogue_->SelectSentence(7);
  // Both rows change after one selection, so the wait must cover the growing row and the shrinking
  // one.
  ASSERT_TRUE(AdvanceUntil([&] { return rows[6]->fontIndex == 12 && rows[5]->fontIndex == 2; }));
  EXPECT_EQ(rows[5]->head->GetFixedWidth(), 40);
  EXPECT_EQ(std::string(rows[5]->head->GetBkImage().GetData()), rows[5]->smallHeadImage.GetString());

  dialogue_->EndRun();
  // EndRun also works in steps: the row shrinks and the colour returns on the clock, and the list
  // is back at its top by then.
  ASSERT_TRUE(AdvanceUntil([&] { return rows[6]->colourDigit == 3 && rows[6]->head->GetFixedWidth() == 40; }));
  for (const auto& row : rows) EXPECT_EQ(row->colourDigit, 3);
  EXPECT_EQ(dialogue_->List()->GetScrollPos().cy, 0);
}

TEST_F(FollowDialogueTest, HeldScrollBarOrUnknownIdChangeNothing) {
  dialogue_->Attach(container_);
  // Twelve rows are more than the window of 400 can show, so the scroll bar is visible and has a
  // thumb to press.
  for (int i = 0; i < 12; ++i) dialogue_->AddSentence(i + 1, "Tom", "Words.", "", 500);
  ui_.PumpUntilIdle();
  dialogue_->SelectSentence(42);
  EXPECT_EQ(dialogue_->CurrentId(), -1);
  CScrollBarUI* bar = dialogue_->List()->GetVerticalScrollBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->IsVisible());
  TEventUI down{};
  down.Type = UIEVENT_BUTTONDOWN;
  // The middle of the thumb, so that the press takes hold of the thumb and not of the track around
  // it.
  down.ptMouse = POINT{(bar->GetThumbRect().left + bar->GetThumbRect().right) / 2,
                       (bar->GetThumbRect().top + bar->GetThumbRect().bottom) / 2};
  bar->Event(down);
  // Checks that the press was taken; otherwise the refusal below would prove nothing.
  ASSERT_NE(bar->GetThumbState() & 0x13, 0u);
  dialogue_->SelectSentence(3);
  EXPECT_EQ(dialogue_->CurrentId(), -1) << "the student holds the scroll bar";
  TEventUI up{};
  up.Type = UIEVENT_BUTTONUP;
  up.ptMouse = down.ptMouse;
  bar->Event(up);
  dialogue_->SelectSentence(3);
  EXPECT_EQ(dialogue_->CurrentId(), 3);
}

TEST_F(FollowDialogueTest, HandlerGoingMidAnimationSkipsItsSteps) {
  dialogue_->Attach(container_);
  for (int i = 0; i < 4; ++i) dialogue_->AddSentence(i + 1, "Tom", "Words.", "", 500);
  dialogue_->BeginRun(nullptr, false);
  dialogue_->SelectSentence(2);
  // Far enough to start the animation, too short to finish it, so steps are still waiting when the
  // handler goes.
  ui_.Clock().Advance(60);
  ui_.PumpUntilIdle();
  dialogue_->ShowScore(90, nullptr, nullptr);
  dialogue_.reset();  // joins the workers; queued steps are skipped (ASan watches)
  // The window and its rows are still there while the clock passes the times of the remaining
  // steps. There is nothing to compare: the test holds if none of them touches the destroyed
  // handler.
  for (int i = 0; i < 20; ++i) {
    ui_.Clock().Advance(25);
    ui_.PumpUntilIdle();
  }
}

}  // namespace
