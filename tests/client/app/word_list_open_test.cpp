// A unit's word list opened from the word tab under the factory's real loading window, against
// the fake word service: the list window is asked for (1299 with the unit id) once the pool job
// closed the loading window with 0; a failed load shows the toast and asks for nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/word_prac_hist_table.h"
#include "tests/client/practice/Word/testutil/word_session.h"
#include "client/practice/Word/word_handlers.h"
#include "client/practice/Word/word_list_frame.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/practice/Word/word_small_frames.h"
#include "client/core/product_texts.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/word_routes.h"

namespace {

class WordListOpenTest : public NetFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  void SetUp() override {
    NetFixture::SetUp();
    CMessageWindow::Instance();
    routes_ = wordtest::StartWordSession(*service_, session_, resourceRows_);
    // The run's request services as the start-up fills them (the makers keep them): the signed
    // request to the fake service, carrying the test's session and resource rows.
    servertest::FillSignedRequests(context_.services.requests, &session_);
    context_.services.requests.rows = &resourceRows_;
    InstallFrameMakers(context_);
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    frameFactory_.UseMainWindow(&context_.mainWindow);
    context_.openers = WindowOpeners(&frameFactory_, &context_.mainWindow);
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_OPEN_WORD_LIST) {
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
        opened_.push_back(request->wordContext.unitId);
        return 0;
      }
      if (m == WM_OPEN_WORD_PRAC) {
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
        practices_.push_back(request->wordContext);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    main_ = wintest::MakeWindow(&fn_, "Vek", nullptr, WS_OVERLAPPED);
    context_.mainWindow.Set(main_);
  }
  void TearDown() override {
    while (HWND w = ::FindWindow(nullptr, "LoadingFrameWnd")) ::DestroyWindow(w);
    wintest::Pump();
    ::DestroyWindow(main_);
    EXPECT_TRUE(WordJobs::WaitIdle());
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }

  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
  std::unique_ptr<fake::WordRoutes> routes_;
  wintest::Handler fn_;
  HWND main_ = nullptr;
  std::vector<int> opened_;
  std::vector<MainWndWordContext> practices_;
};

// A click on a named control of a frame, as the kit reports it.
void ClickIn(DuiLib::CPaintManagerUI& pm, DuiLib::INotifyUI& frame, const char* name) {
  DuiLib::TNotifyUI click;
  click.sType = "click";
  click.pSender = pm.FindControl(name);
  if (click.pSender != nullptr) frame.Notify(click);
}

TEST_F(WordListOpenTest, TheListWindowIsAskedForOrTheToastShows) {
  CWordShareHandler share(context_.words.list, context_.openers, context_.services.requests);
  EXPECT_EQ(share.OpenWordList(2), 0);
  wintest::Pump();
  EXPECT_EQ(opened_, std::vector<int>{2});
  EXPECT_EQ(context_.words.list.GetUnitId(), 2);
  EXPECT_EQ(CFrameFactory::LoadingWindow(), nullptr) << "closed by the job";

  service_->Script("g/set/word-list", {fake::ServiceReply::Error(500, "down")});
  // Looks for the toast every 20 ms from the UI thread's loops (the loading window's, then the
  // toast's own) until it is seen.
  struct Looks {
    bool toast = false;
    int count = 0;
    std::function<void()> look;
  };
  auto looks = std::make_shared<Looks>();
  std::weak_ptr<Looks> weak = looks;
  looks->look = [weak] {
    auto l = weak.lock();
    if (!l) return;
    l->toast = ::FindWindow("NorvVekWarningWnd", "WarningFrame") != nullptr;
    if (!l->toast && ++l->count < 500) CMessageWindow::PostDelayed(nullptr, 20, l->look);
  };
  CMessageWindow::Post(nullptr, looks->look);
  EXPECT_NE(share.OpenWordList(3), 0);
  wintest::Pump();
  EXPECT_TRUE(looks->toast) << "the toast ran its time over the main window";
  EXPECT_EQ(opened_.size(), 1u);
  EXPECT_EQ(context_.words.list.GetUnitId(), 2);
}

// The list window the factory opens for 1299 resumes a saved practice: the choice window over it,
// "继续", the unit's words loaded behind the real loading window, then 1297 with the saved mode.
TEST_F(WordListOpenTest, TheListWindowResumesTheUnitsSavedPractice) {
  CWordShareHandler share(context_.words.list, context_.openers, context_.services.requests);
  ASSERT_EQ(share.OpenWordList(2), 0);
  WordPracHistRow open;
  open.QuesID = 2011;
  open.WordID = 201;
  CWordPracHistTable::saveQuestions({open}, 2, 1, 1);
  // The real choice window, remembered so that the test can answer it.
  CWordSelFrame* choice = nullptr;
  context_.frameMakers.Register("CWordSelFrame", [this, &choice](const FrameArgs&) {
    choice = new CWordSelFrame(context_.openers);
    return MadeFrame{choice, &choice->PaintManager()};
  });
  MainWndMsgParam request;
  request.wordContext.unitId = 2;
  auto* list = dynamic_cast<CWordListFrame*>(context_.openers.OpenWordList(0, request));
  ASSERT_NE(list, nullptr);
  const HWND listWindow = list->GetHWND();
  char windowClass[64] = {};
  ::GetClassName(listWindow, windowClass, sizeof windowClass);
  EXPECT_EQ(std::string(windowClass), "WordListFrame");
  char title[64] = {};
  ::GetWindowText(listWindow, title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::ShortName().GetString());

  // Answered from inside its modal loop once it exists.
  std::function<void()> answer = [&] {
    if (choice == nullptr) {
      CMessageWindow::PostDelayed(nullptr, 20, answer);
      return;
    }
    ClickIn(choice->PaintManager(), *choice, "Sel_1");
  };
  CMessageWindow::Post(nullptr, answer);
  ClickIn(list->PaintManager(), *list, "BtnPrac");
  wintest::Pump();
  ASSERT_EQ(practices_.size(), 1u);
  EXPECT_TRUE(practices_[0].resume);
  EXPECT_EQ(practices_[0].studyAll, 1);
  EXPECT_EQ(context_.words.structure.CopyWords().size(), 12u);
  EXPECT_FALSE(::IsWindow(listWindow)) << "the list hands over to the practice";

  // The practice window the factory makes for 1297: a quick study of one word, its notebook marks
  // asked behind the real loading window.
  MainWndMsgParam quick;
  quick.wordContext.wordCount = 1;
  auto* practice = dynamic_cast<CWordPracFrame*>(context_.openers.OpenWordPrac(0, quick));
  ASSERT_NE(practice, nullptr);
  const HWND practiceWindow = practice->GetHWND();
  ::GetClassName(practiceWindow, windowClass, sizeof windowClass);
  EXPECT_EQ(std::string(windowClass), "CWordPracFrame");
  ::GetWindowText(practiceWindow, title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::ShortName().GetString());
  EXPECT_FALSE(practice->IsHomeworkMode());
  EXPECT_EQ(practice->Handler().GetStageIndex(), 3);
  EXPECT_TRUE(CWordPracHandler::IsSpellType(practice->CurrentQuestion().question_type));
  ::DestroyWindow(practiceWindow);
  wintest::Pump();
}

}  // namespace
