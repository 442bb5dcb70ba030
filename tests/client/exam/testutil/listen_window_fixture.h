#pragma once
// Test fixture of the listening item window on small papers written into the built database: the
// window opened under its title with an open request, its tree nodes, clicks and selections with
// the clock moving, the warnings shown and stored scores.
#include <string>

#include "client/db/base_opr.h"
#include "client/exam/listen_item_frame.h"
#include "tests/client/exam/testutil/step_window_fixture.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/tree_navi_ui.h"

namespace itemtest {

template <class W>
class ListenWindowFixture : public StepWindowFixture<W> {
 protected:
  using Base = StepWindowFixture<W>;
  using Base::C;
  using Base::CloseWindow;
  using Base::factory_;
  using Base::OpenWindow;
  using Base::Pump;
  using Base::WithClockMoving;
  using Base::wnd_;

  void SetUp() override {
    Base::SetUp();
    // The item tree's control, as the program's start-up registers it (the page control stays
    // unregistered: the tests record page loads instead).
    SetOwnControlFactory("TreeNavi", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
      return new DuiLib::CTreeNaviUI(pm);
    });
    this->scoreRoute_.SetStreamScoreOn(false);
    this->scoreRoute_.SetEngineRoute(0);
  }
  void TearDown() override {
    CloseWindow();
    this->scoreRoute_.SetEngineRoute(0);
    Base::TearDown();
  }
  W* OpenListen(const char* homework = "0", bool sim5 = false, const char* pubNo = "L1") {
    return OpenWindow(CListenItemFrameWnd::WindowTitle(), pubNo, "Listen paper",
                      [homework, sim5, pubNo](W& w) {
                        CListenItemFrameWnd::OpenRequest r;
                        r.paperId = pubNo;
                        r.caption = "Listen paper";
                        r.homeworkId = homework;
                        r.sim5 = sim5;
                        w.SetOpenRequest(r);
                      });
  }
  // The window as the wrongbook opens it on paper L1: correcting mistake `mistake`, or viewing it.
  W* OpenMistake(const char* mistake, bool view) {
    return OpenWindow(CListenItemFrameWnd::WindowTitle(), "L1", "错题订正", [mistake, view](W& w) {
      CListenItemFrameWnd::OpenRequest r;
      r.paperId = "L1";
      r.caption = "错题订正";
      r.homeworkId = "0";
      r.mistakeId = mistake;
      r.sim = !view;
      r.sim5 = view;
      w.SetOpenRequest(r);
    });
  }
  void Click(const char* name) {
    WithClockMoving([&] { Base::Click(name); });
  }
  // The tree's option of item n.
  DuiLib::CControlUI* Node(int n) { return C(("TreeChild_" + std::to_string(n)).c_str()); }
  void SelectNode(const std::string& name) {
    DuiLib::CControlUI* node = C(name.c_str());
    DuiLib::CLabelUI stray;
    stray.SetName(name.c_str());
    DuiLib::TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_SELECTCHANGED;
    msg.pSender = node != nullptr ? node : &stray;
    WithClockMoving([&] {
      wnd_->OnSelectChanged(msg);
      Pump();
    });
  }
  int Warnings(const std::string& text) const {
    int n = 0;
    for (const auto& c : factory_.calls) n += c.name == "ShowWarning" && c.text == text ? 1 : 0;
    return n;
  }
  bool Enabled(const char* name) {
    DuiLib::CControlUI* c = C(name);
    return c != nullptr && c->IsEnabled();
  }
  void AddScore(int sec, int item, double score, double full = 5) {
    CBaseOpr::execSql(("insert into historyscore(PaperID, SecID, ItemID, Score, MaxScore) values (1, " +
                       std::to_string(sec) + ", " + std::to_string(item) + ", " + std::to_string(score) + ", " +
                       std::to_string(full) + ")")
                          .c_str());
  }
};

}  // namespace itemtest
