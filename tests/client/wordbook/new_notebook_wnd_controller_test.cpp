// The word notebook tab against the fake word service (its notebook routes, four words added a
// day): pages of ten under their days, the pager, the masks, the speaker, the stars' round trip,
// the detail request and the fall-back from an emptied last page.
#include "client/wordbook/new_notebook_wnd_controller.h"

#include <ctime>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "client/core/media_player.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"
#include "client/wordbook/new_notebook_handler.h"

using namespace DuiLib;

namespace new_notebook_test {

using fake::ServiceReply;

// The main window's page container with the notebook tab's layout in it.
class PageFrame : public FrameSkeleton {
 public:
  LPCTSTR GetWindowClassName() const override { return "NotebookPageProbe"; }

 protected:
  const char* LayoutFile() const override {
    return R"(<Window size="900,640"><TabLayout name="SortOption"><NewNotebook /></TabLayout></Window>)";
  }
};

// Material ids of the fake's words, in the order they are added (unit 1, 2, 3).
std::vector<int> Materials(int count) {
  std::vector<int> ids;
  for (int unit = 1; unit <= 3; ++unit)
    for (int n = 1; n <= 12; ++n) ids.push_back(5000 + unit * 100 + n);
  ids.resize(static_cast<size_t>(count));
  return ids;
}

class NewNotebookTest : public wordtest::WordFixture {
 protected:
  // The test's registry of page controller makers.
  ControllerMakers controllerMakers_;
  void SetUp() override {
    WordFixture::SetUp();
    // The service dates each word by the day it is added: four words a day from 2024-01-01.
    std::tm first{};
    first.tm_year = 2024 - 1900;
    first.tm_mon = 0;
    first.tm_mday = 1;
    first.tm_hour = 9;
    first.tm_isdst = -1;
    const long long start = static_cast<long long>(std::mktime(&first));
    routes_.reset();
    routes_ = std::make_unique<fake::WordRoutes>(*service_, "", [start, added = 0]() mutable {
      return start + (added++ / 4) * 86400LL;
    });
    SetOwnControlFactory("PagingLayout", [](CPaintManagerUI*) -> CControlUI* { return new CPagingLayoutUI; });
    page_ = new PageFrame;
    hwnd_ = page_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 900, 640);
    ui_.PumpUntilIdle();
  }
  void TearDown() override {
    controller_.reset();
    ::DestroyWindow(hwnd_);
    SetOwnControlFactory("PagingLayout", nullptr);
    WordFixture::TearDown();
  }
  void AddWords(int count) {
    for (int id : Materials(count)) ASSERT_EQ(WordUtil::AddToNotebook(requests_, id, 1), 0);
  }
  // The controller made as the main window makes it, then "InitMessage".
  void OpenTab() {
    RegisterNotebookController(controllerMakers_);
    ControllerInputs inputs{"", &Pm()};
    mainWindow_.Set(main_->window);  // the run's main window, the fixture's stand-in
    inputs.openers = WindowOpeners(&frames_, &mainWindow_);
    services_.requests = requests_;  // the main window's services: the notebook's requests
    inputs.services = &services_;
    controller_.reset(static_cast<CNewNotebookWndController*>(controllerMakers_.Make("CNewNotebookWndController", inputs)));
    ASSERT_NE(controller_, nullptr);
    TNotifyUI msg;
    msg.sType = "InitMessage";
    controller_->Notify("", 0, msg);
    ui_.PumpUntilIdle();
  }
  CPaintManagerUI& Pm() { return page_->PaintManager(); }
  CContainerUI* Content() { return static_cast<CContainerUI*>(Pm().FindControl("LyContent")); }
  CPagingLayoutUI* Pager() {
    return static_cast<CPagingLayoutUI*>(Pm().FindControl("LyNotebookPage")->GetInterface("PagingLayout"));
  }
  CControlUI* In(CControlUI* parent, const char* name) { return Pm().FindSubControlByName(parent, name); }
  // Day headings and the material ids of their rows, in the order shown.
  std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (int d = 0; d < Content()->GetCount(); ++d) {
      CControlUI* day = Content()->GetItemAt(d);
      std::string line = std::string(In(day, "LblTopicName")->GetText().c_str()) + ":";
      auto* words = static_cast<CContainerUI*>(In(day, "LyTopicWords"));
      for (int w = 0; w < words->GetCount(); ++w) line += " " + std::string(words->GetItemAt(w)->GetUserData().c_str());
      out.push_back(line);
    }
    return out;
  }
  int Rows() {
    int n = 0;
    for (int d = 0; d < Content()->GetCount(); ++d)
      n += static_cast<CContainerUI*>(In(Content()->GetItemAt(d), "LyTopicWords"))->GetCount();
    return n;
  }
  // A notification from a control of a row, handed over as the main window forwards it.
  void Send(CControlUI* sender, const char* type) {
    ASSERT_NE(sender, nullptr);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    controller_->Notify("", 0, msg);
    ui_.PumpUntilIdle();
  }
  CControlUI* RowControl(int materialId, const char* name) { return In(controller_->RowOf(materialId), name); }
  COptionUI* Star(int materialId) { return static_cast<COptionUI*>(RowControl(materialId, "OpItemFav")); }
  // Runs what the pool and the worker post back, moving the clock.
  bool SettleUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 2000; ++i) {
      if (done()) return true;
      Settle(10);
    }
    return done();
  }
  int OnFake() { return routes_->NotebookSize(); }

  PageFrame* page_ = nullptr;
  HWND hwnd_ = nullptr;
  MainWindowRecord mainWindow_;
  JobServices services_;  // the main window's services the controller is made with
  std::unique_ptr<CNewNotebookWndController> controller_;
};

TEST_F(NewNotebookTest, PagesOfTenUnderTheirDaysNewestFirst) {
  AddWords(25);
  OpenTab();
  EXPECT_EQ(std::string(Pm().FindControl("LblTotalCount")->GetText().c_str()), "25");
  EXPECT_EQ(Pager()->GetPageCount(), 3);
  // The first ten words added: four a day over the first three days, newest day first.
  EXPECT_EQ(Shown(), (std::vector<std::string>{"2024年01月03日: 5110 5109", "2024年01月02日: 5108 5107 5106 5105",
                                               "2024年01月01日: 5104 5103 5102 5101"}));
  EXPECT_EQ(std::string(controller_->RowOf(5110)->GetBkColor() == 0xFFF8FBFF ? "first" : "other"), "first");
  EXPECT_EQ(controller_->RowOf(5109)->GetBkColor(), 0xFFFFFFFFu) << "rows alternate within a day";
  EXPECT_FALSE(Pm().FindControl("LyNoData")->IsVisible());

  // The last page: five words.
  controller_->Handler().LoadPageAsync(2, 10, "", [this] { controller_->ShowList(); });
  ASSERT_TRUE(SettleUntil([&] { return controller_->Handler().Page()->offset == 2; }));
  EXPECT_EQ(Rows(), 5);
  EXPECT_EQ(Pager()->GetCurPage(), 2);
}

TEST_F(NewNotebookTest, AnEmptiedLastPageFallsBackToThePageBefore) {
  AddWords(21);
  OpenTab();
  controller_->Handler().LoadPageAsync(2, 10, "", [this] { controller_->ShowList(); });
  ASSERT_TRUE(SettleUntil([&] { return controller_->Handler().Page()->offset == 2; }));
  ASSERT_EQ(Rows(), 1);
  const int last = Materials(21).back();
  Star(last)->Selected(false, false);
  Send(Star(last), "selectchanged");
  ASSERT_TRUE(SettleUntil([&] { return OnFake() == 20; })) << "removed on the service";
  ASSERT_TRUE(SettleUntil([&] { return controller_->Handler().Page()->items[0]->in_notebook == 0; }));
  EXPECT_EQ(Rows(), 1) << "the removed word stays until the page is loaded again";

  controller_->Handler().LoadPageAsync(2, 10, "", [this] { controller_->ShowList(); });
  ASSERT_TRUE(SettleUntil([&] { return controller_->Handler().Page()->offset == 1; }));
  EXPECT_EQ(Rows(), 10);
  EXPECT_EQ(Pager()->GetCurPage(), 1);
}

TEST_F(NewNotebookTest, TranslationsStartMaskedAndToggleAloneOrTogether) {
  AddWords(3);
  OpenTab();
  const std::string mask = CNewNotebookWndController::kMaskText;
  auto text = [&](int id) { return std::string(RowControl(id, "BtnShowTrans")->GetText().c_str()); };
  auto* all = static_cast<COptionUI*>(Pm().FindControl("OpMaskTrans"));
  EXPECT_TRUE(all->IsSelected()) << "never stored counts as masked";
  for (int id : Materials(3)) EXPECT_EQ(text(id), mask);

  // One row's translation shows and hides again whatever the switch says.
  Send(RowControl(5102, "BtnShowTrans"), "click");
  const std::string meaning = RowControl(5102, "BtnShowTrans")->GetUserData().c_str();
  EXPECT_FALSE(meaning.empty());
  EXPECT_EQ(text(5102), meaning);
  EXPECT_EQ(RowControl(5102, "BtnShowTrans")->GetBkColor(), 0xFFF0F6FDu);
  Send(RowControl(5102, "BtnShowTrans"), "click");
  EXPECT_EQ(text(5102), mask);
  EXPECT_EQ(RowControl(5102, "BtnShowTrans")->GetBkColor(), 0xFFE6F0FAu);

  // Unticking shows them all and is stored; the next page keeps it.
  all->Selected(false, false);
  Send(all, "selectchanged");
  for (int id : Materials(3)) EXPECT_NE(text(id), mask);
  CString stored;
  CConfigTable::GetValue("NewNotebook", "MaskTrans", stored);
  EXPECT_EQ(stored, "0");
  controller_->ShowList();
  EXPECT_FALSE(all->IsSelected());
  EXPECT_NE(text(5101), mask);
}

TEST_F(NewNotebookTest, OneSpeakerPlaysAtATimeAndTheEndBringsItBack) {
  AddWords(3);
  OpenTab();
  auto playing = [&](int id) { return RowControl(id, "GifItemSpeaker")->IsVisible(); };
  Send(RowControl(5101, "BtnItemSpeaker"), "click");
  EXPECT_TRUE(playing(5101));
  EXPECT_FALSE(RowControl(5101, "BtnItemSpeaker")->IsVisible());
  Send(RowControl(5103, "BtnItemSpeaker"), "click");
  EXPECT_TRUE(playing(5103));
  EXPECT_FALSE(playing(5101));
  EXPECT_TRUE(RowControl(5101, "BtnItemSpeaker")->IsVisible());

  // The end of the word's audio: the player's tag names the row.
  controller_->Handler().GetPlayer()->SetMediaPath("5103");
  EXPECT_EQ(controller_->OnEvent(static_cast<int>(WM_MEDIA_END), 0, 0), 1);
  EXPECT_FALSE(playing(5103));
  EXPECT_TRUE(RowControl(5103, "BtnItemSpeaker")->IsVisible());
  EXPECT_EQ(controller_->OnEvent(1124, 0, 0), 0) << "other events are not the tab's";
}

TEST_F(NewNotebookTest, StarsGoToTheServiceAndTurnBackWhenItFails) {
  AddWords(3);
  OpenTab();
  Star(5102)->Selected(false, false);
  Send(Star(5102), "selectchanged");
  ASSERT_TRUE(SettleUntil([&] { return OnFake() == 2; }));
  ASSERT_TRUE(SettleUntil([&] {
    for (const auto& entry : controller_->Handler().Page()->items)
      if (entry->ex->material_id == 5102) return entry->in_notebook == 0;
    return false;
  }));
  Star(5102)->Selected(true, false);
  Send(Star(5102), "selectchanged");
  ASSERT_TRUE(SettleUntil([&] { return OnFake() == 3; })) << "added back";
  const auto calls = service_->Calls("g/word/add-new");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].Param("material_id"), "[5102]");

  // A refused change: the star goes back with the toast, the page keeps the word.
  service_->Script("g/word/add-new", {ServiceReply::Error(500, "busy")});
  Star(5101)->Selected(false, false);
  Send(Star(5101), "selectchanged");
  ASSERT_TRUE(SettleUntil([&] { return Star(5101)->IsSelected(); }));
  EXPECT_EQ(frames_.CallsOf("ShowWarning 0 网络异常 3000 100").size(), 1u);
  EXPECT_EQ(OnFake(), 3);
}

TEST_F(NewNotebookTest, DetailAsksTheMainWindowWithTheSharedPage) {
  AddWords(3);
  OpenTab();
  Send(RowControl(5102, "BtnItemTrans"), "click");
  const std::vector<MainWndMsgParam> posted = Posted(WM_OPEN_WORD_DETAIL);
  ASSERT_EQ(posted.size(), 1u);
  const MainWndWordContext& word = posted[0].wordContext;
  EXPECT_EQ(word.sourceList, "NewNotebook");
  EXPECT_EQ(word.firstMaterialId, 5102);
  EXPECT_EQ(word.listData.get(), controller_->Handler().Page().get());
  EXPECT_EQ(word.openerController, controller_.get());
  EXPECT_FALSE(word.openerControllerAlive.expired());

  // The detail window's changes reach the stars through the shared page.
  for (const auto& entry : controller_->Handler().Page()->items) entry->in_notebook = entry->ex->material_id == 5101 ? 1 : 0;
  controller_->Refresh();
  EXPECT_TRUE(Star(5101)->IsSelected());
  EXPECT_FALSE(Star(5102)->IsSelected());
}

TEST_F(NewNotebookTest, EmptyNotebooksFailedPagesAndShortCreateTexts) {
  AddWords(2);
  // A failed first page builds nothing: the tab keeps its layout's state.
  service_->Script("g/word/new-notebook", {ServiceReply::Error(500, "busy")});
  OpenTab();
  EXPECT_EQ(Content()->GetCount(), 0);
  EXPECT_FALSE(Pm().FindControl("LyNoData")->IsVisible());
  EXPECT_EQ(std::string(Pm().FindControl("LblTotalCount")->GetText().c_str()), "");

  // An empty notebook.
  controller_.reset();
  service_->Script("g/word/new-notebook", {});
  for (int id : Materials(2)) ASSERT_EQ(WordUtil::AddToNotebook(requests_, id, 0), 0);
  OpenTab();
  EXPECT_TRUE(Pm().FindControl("LyNoData")->IsVisible());
  EXPECT_FALSE(Content()->IsVisible());
  EXPECT_EQ(std::string(Pm().FindControl("LblTotalCount")->GetText().c_str()), "0");
  EXPECT_EQ(Rows(), 0);

  // An entry without a whole date is counted but not shown.
  service_->Script("g/word/new-notebook", {ServiceReply::Ok(R"({"count":2,"data":[
      {"create":"2024-01","struct":{"material_id":1,"content":"short"}},
      {"create":"2024-02-05 10:00:00","struct":{"material_id":2,"content":"whole"}}]})")});
  controller_->Handler().LoadPageAsync(0, 10, "", [this] { controller_->ShowList(); });
  ASSERT_TRUE(SettleUntil([&] { return controller_->Handler().Page()->count == 2; }));
  EXPECT_EQ(std::string(Pm().FindControl("LblTotalCount")->GetText().c_str()), "2");
  EXPECT_EQ(Shown(), std::vector<std::string>{"2024年02月05日: 2"});
  EXPECT_FALSE(Pm().FindControl("LyNoData")->IsVisible());
}

}  // namespace new_notebook_test
