#pragma once
// Test fixture of the step-playing item windows (the exam item window and the special training,
// both on CStepItemFrameWnd) on top of the item windows' runs: a paper written row by row into
// the built database, a test window of the type opened under its title and destroyed with the
// clock moving, its controls by name, clicks, the section tree's scores, the "domark" tasks the
// engine host got and a text sent to a window as WM_COPYDATA.
#include <cJSON.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/program_config.h"
#include "client/core/signed_in_session.h"
#include "client/db/resource_rows.h"
#include "client/db/paper_tables.h"
#include "client/db/upload_tables.h"
#include "tests/client/exam/testutil/item_run_fixture.h"
#include "platform/mfc/cstring.h"
#include "platform/win/window.h"

namespace itemtest {

// A window of the type that records what its page is asked to do (made with what the type is made
// with); the page is ready at once, and the time-out's restart of the engine host stays out of the
// tests.
template <class W>
class PageRecordingWnd : public W {
 public:
  std::vector<std::string> loads;
  std::vector<std::string> scripts;
  int engineResets = 0;
  template <class... Args>
    requires std::is_constructible_v<W, Args...>
  explicit PageRecordingWnd(Args&&... args) : W(std::forward<Args>(args)...) {
    this->SetEngineReset([this] { ++engineResets; });
  }
  // Whether a script starting with the prefix ran.
  bool Ran(const std::string& prefix) const {
    for (const std::string& s : scripts) {
      if (s.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }

 protected:
  void LoadPage(const CString& url) override { loads.push_back(url.GetString()); }
  void RunPageScript(const CString& script) override { scripts.push_back(script.GetString()); }
  bool IsPageReady() const override { return true; }
};

// One step of an item ("ItemCtrl" row).
struct StepRow {
  const char* type;
  int playtime = 0;
  const char* file = "";
  const char* hint = "";
  const char* synchro = "";
  const char* ext2 = "";
  const char* params = "";
};

// What a "domark" task the engine host got says.
struct Domark {
  std::string id, sender, category, region;
};

template <class W>
class StepWindowFixture : public ItemRunFixture {
 protected:
  StepWindowFixture() {
    services_.scores.route = &scoreRoute_;
    services_.accounts.rows = &resourceRows_;
    services_.requests.rows = &resourceRows_;
    services_.scores.requests.rows = &resourceRows_;
    services_.requests.config = &config_;  // the run's configuration (its data folder), as the start-up hands it
    services_.scores.requests.config = &config_;
    services_.tables.homeworkScoreTables = &this->homeworkTables_;  // the run's switch, as the start-up fills it
  }
  void SetUp() override {
    ItemRunFixture::SetUp();
  }
  void TearDown() override {
    CloseWindow();
    ItemRunFixture::TearDown();
  }

  // The paper (PaperID 1) of the publish number.
  static void AddPaper(const char* pubNo) {
    PaperRow paper;
    paper.PaperID = 1;
    paper.Publish_no = pubNo;
    paper.Paper_mc = "Paper";
    CPaperTable::insertPaper(paper);
  }
  // The section row alone ("Section <sec>", full score 10).
  static void AddSection(int sec) {
    SectionRow s;
    s.SecID = sec;
    s.PaperID = 1;
    s.Sec_order = sec;
    s.Score_max = 10;
    s.Sec_mc.Format("Section %d", sec);
    CSectionTable::insertSection(s);
  }
  // An item of the section (id section × 10 + n, publish id "I<id>") whose steps are the list.
  static void AddItem(int sec, int n, const char* category, const std::vector<StepRow>& steps, double full = 5) {
    ItemRow i;
    i.ItemID = sec * 10 + n;
    i.PaperID = 1;
    i.SecID = sec;
    i.Item_order = n;
    i.Category = category;
    i.PublishID.Format("I%d", i.ItemID);
    i.Publish_no.Format("I%d", i.ItemID);
    i.Score_max = full;
    CItemTable::insertItem(i);
    int serial = 0;
    for (const StepRow& st : steps) {
      ItemCtrlRow c;
      c.PaperID = 1;
      c.PublishID.Format("I%d", i.ItemID);
      c.Serial = ++serial;
      c.Playtype = st.type;
      c.Playtime = st.playtime;
      c.Filename = st.file;
      c.Playhint = st.hint;
      c.Synchro = st.synchro;
      c.extendedfield2 = st.ext2;
      c.Fileparams = st.params;
      CItemCtrlTable::insertItemCtrl(&c);
    }
  }
  // A section with one item (section × 10 + 1) whose steps are the list.
  static void AddSection(int sec, const char* category, const std::vector<StepRow>& steps, double full = 5) {
    AddSection(sec);
    AddItem(sec, 1, category, steps, full);
  }

  // Creates the window (1000 x 700) under the title after configure set it up (a window that reads
  // the configuration made with config_); null when it could not be created.
  W* OpenWindow(const CString& title, const char* pubNo, const char* paperName,
                const std::function<void(W&)>& configure) {
    if constexpr (std::is_constructible_v<W, const JobServices&, const ProgramConfigRecord&, CHomeworkTime&, RunState&,
                                           const WindowOpeners&>) {
      wnd_ = new W(services_, config_, homeworkTime_, run_, openers_);
    } else {
      wnd_ = new W(services_, homeworkTime_, run_, openers_);
    }
    ItemWindowOpening open = wnd_->Opening();
    open.pubNo = pubNo;
    open.paperName = paperName;
    wnd_->SetOpening(open);
    if (configure) configure(*wnd_);
    if (wnd_->Create(nullptr, title.GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 700) == nullptr) wnd_ = nullptr;
    Pump();
    return wnd_;
  }
  // Destroys the window with the clock moving (stopping a recording waits on it).
  void CloseWindow() {
    WithClockMoving([this] {
      if (wnd_ != nullptr && ::IsWindow(wnd_->GetHWND())) ::DestroyWindow(wnd_->GetHWND());
      Pump();
    });
    wnd_ = nullptr;
  }

  DuiLib::CControlUI* C(const char* name) { return wnd_->PaintManager().FindControl(name); }
  std::string Text(const char* name) {
    DuiLib::CControlUI* c = C(name);
    return c != nullptr ? std::string(c->GetText()) : std::string("<none>");
  }
  int Height(const char* name) {
    DuiLib::CControlUI* c = C(name);
    return c != nullptr ? c->GetPos().bottom - c->GetPos().top : -1;
  }
  bool Shown(const char* name) {
    DuiLib::CControlUI* c = C(name);
    return c != nullptr && c->IsVisible();
  }
  void Click(const char* name) {
    DuiLib::CControlUI* c = C(name);
    ASSERT_NE(c, nullptr) << name;
    DuiLib::TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = c;
    wnd_->Notify(msg);
    Pump();
  }
  // The score label of the section's tree node.
  std::string NodeScore(int section) {
    const std::string node = "TreeChild_" + std::to_string(section);
    DuiLib::CControlUI* label = wnd_->PaintManager().FindSubControlByName(C(node.c_str()), "Score");
    return label != nullptr ? std::string(label->GetText()) : std::string("<none>");
  }

  // The "domark" tasks the engine host got, the window's health check left out.
  std::vector<Domark> Domarks() const {
    std::vector<Domark> out;
    auto text = [](const cJSON* parent, const char* name) {
      const cJSON* item = cJSON_GetObjectItem(parent, name);
      return item != nullptr && cJSON_IsString(item) ? std::string(item->valuestring) : std::string();
    };
    for (const std::string& t : engineGot_) {
      cJSON* task = cJSON_Parse(t.c_str());
      if (task == nullptr) continue;
      if (text(task, "task") == "domark" && text(task, "id") != "health_check") {
        const cJSON* content = cJSON_GetObjectItem(task, "content");
        out.push_back({text(task, "id"), text(task, "sender"), text(content, "category"), text(content, "region")});
      }
      cJSON_Delete(task);
    }
    return out;
  }
  // Sends the text to the window as WM_COPYDATA (with its NUL); the window's answer.
  static LRESULT SendCopyData(HWND to, const std::string& text) {
    COPYDATASTRUCT cds{};
    cds.cbData = static_cast<DWORD>(text.size() + 1);
    cds.lpData = const_cast<char*>(text.c_str());
    return ::SendMessage(to, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
  }

  // The run's configuration the windows that read it are made with.
  ProgramConfigRecord config_;
  W* wnd_ = nullptr;
  // The run's forced engine route, which the windows read through their score services.
  ScoreRouteRecord scoreRoute_;
  // The run's resource rows the services carry (their active item the fixture's own session's).
  SignedInSessionRecord rowsSession_;
  ResourceRows resourceRows_{&rowsSession_};
  // The run's job services the windows are made with (fakes set by a test before it opens one).
  JobServices services_;
};

}  // namespace itemtest
