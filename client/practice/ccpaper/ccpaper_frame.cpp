/*
 * Shows sets of papers as tiles and opens the chosen one. FirstLoad runs behind a loading window
 * and then picks a view: with a column key, grade options over one list of tiles; without one, a
 * current unit whose sets are fetched in the background and shown in column groups. Requests run
 * on the job pool and fill a store that the views read afterwards. Each tile's button carries its
 * set id as user data, and a click takes that id to OpenSet, which fetches the set's data and
 * posts a page request to the main window.
 */
#include "client/practice/ccpaper/ccpaper_frame.h"

#include <algorithm>
#include <utility>

#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/paper_items.h"
#include "client/db/resource_util.h"
#include "client/db/tbl_opr.h"
#include "client/paper/paper_download_mgr.h"
#include "client/practice/ccpaper/ccpaper_prac_frame.h"
#include "client/practice/ccpaper/ccpaper_select_unit_frame.h"
#include "client/server/catalogue.h"
#include "client/score_sync/score_utils.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/job_executor.h"

using namespace DuiLib;

namespace ccpaper_frame {
namespace {

void Warn(const WindowOpeners& openers, HWND window, const char* text) {
  openers.ShowWarning(window, 0, text, 3000, -1, 100);
}

// For display only. Keys such as the grade name stay in the store's UTF-8 form, or they would no
// longer compare equal with it.
CString FromUtf8(const CString& text) { return CStringUtil::Utf8ToAnsiString(text.GetString()); }

void ReturnToMain(HWND main) { msgpayload::Post<WM_RETURN_TO_MAIN>(main); }

// The structure of a set and the scoring resources of its questions (one row per question with
// children: the first child's question id and order), stored. The structure request's code.
int FetchSetData(const JobServices::Requests& requests, const CString& setId, int type) {
  // The code is returned at the end, but a failure does not stop the resource step, which works on
  // whatever the store holds for the set.
  const int code = CResourceUtil::GetSetStruct(requests, setId, type);
  std::vector<SixFieldRow> rows;
  for (const CcPaperSetPtr& set : CcPaperItemList::Of(requests.ccPaper).Sets()) {
    if (set->id != setId) continue;
    for (const LRQues& question : set->questions) {
      // A question without children gives no row; front() below needs at least one child.
      if (question.children.empty()) continue;
      SixFieldRow row;
      row.Text3.Format("%d", question.children.front().question_id);
      row.Int = question.children.front().order;
      rows.push_back(row);
    }
    break;
  }
  // The list goes into the request and is tested again after it, so an empty result is not stored.
  // A failure here does not alter the returned code.
  if (!rows.empty() && CScoreUtils(requests).GetPprRes(setId, rows) == 0 && !rows.empty()) CTblOpr::savePprRes(rows);
  return code;
}

}  // namespace
}  // namespace ccpaper_frame

using namespace ccpaper_frame;

void CCcPaperFrame::RegisterMaker(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers) {
  // Both references are kept in the maker, so the services and openers must outlive it.
  makers.Register("CCcPaperFrame", [&services, &openers](const FrameArgs& args) {
    auto* frame = new CCcPaperFrame(args.Get<CString>(0), services, openers);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void RegisterCcPaperFrames(FrameMakers& makers, const JobServices& services, const WindowOpeners& openers) {
  CCcPaperFrame::RegisterMaker(makers, services, openers);
  CCcPaperPracFrame::RegisterMaker(makers, openers, services.scores);
}

CCcPaperFrame::CCcPaperFrame(const CString& columnKey, const JobServices& services, const WindowOpeners& openers)
    : m_columnKey(columnKey), m_services(services), m_openers(openers), m_byColumn(!columnKey.IsEmpty()) {}

// Posted tasks hold a weak reference to this flag and do nothing once it is false or gone; without
// it they would run on a deleted window.
CCcPaperFrame::~CCcPaperFrame() { *m_alive = false; }

const std::vector<std::string>& CCcPaperFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

// Null when the control is missing or is not a container, so callers test the result before they
// use it.
CContainerUI* CCcPaperFrame::Container(const char* name) {
  CControlUI* c = m_pm.FindControl(name);
  return c != nullptr ? static_cast<CContainerUI*>(c->GetInterface("Container")) : nullptr;
}

void CCcPaperFrame::InitWindow() {
  std::weak_ptr<bool> alive = m_alive;
  // Posted rather than called, so that InitWindow returns before FirstLoad starts to wait in the
  // loading window.
  CMessageWindow::Post(m_hWnd, [this, alive] {
    if (auto a = alive.lock(); a && *a) FirstLoad();
  });
}

void CCcPaperFrame::FirstLoad() {
  const CString column = m_columnKey;
  // The job captures copies and not this, so it does not touch the window from the pool thread.
  win::JobExecutor::Program().Run([column, openers = m_openers, requests = m_services.requests] {
    int code = CResourceUtil::GetUnitList(requests, 1);
    // Sets are requested here only for a column. The unit view does not know its unit until the
    // unit list is in, and fetches its sets later in FetchUnitSets.
    if (code == 0 && !column.IsEmpty()) code = CResourceUtil::GetSetList(requests, 0, column);
    openers.CloseLoading(code == 0 ? 0 : -1);
  });
  if (m_openers.ShowLoading(m_hWnd, 0, 0) != 0) {
    Warn(m_openers, m_hWnd, "网络异常, 请重试");
    ReturnToMain(m_openers.MainWindow());
    return;
  }
  // Page 1 of the tab is the grade view and page 0 the unit view; the page has to match the view
  // filled below.
  if (auto* tab = FindTabLayout("TabMain")) tab->SelectItem(m_byColumn ? 1 : 0);
  if (m_byColumn) {
    ShowGradeView();
  } else {
    ShowUnitView();
  }
}

// ---- views --------------------------------------------------------------------------------------

std::vector<CString> CCcPaperFrame::GradeNames(const std::vector<CcPaperUnitPtr>& units) {
  std::vector<CString> grades;
  for (const CcPaperUnitPtr& unit : units) {
    if (std::find(grades.begin(), grades.end(), unit->grade_name) == grades.end()) grades.push_back(unit->grade_name);
  }
  return grades;
}

// Sets carry a unit id but no grade here, so the grade's unit ids are gathered first and the sets
// matched against them. The order of sets is kept, and an unknown grade gives an empty list.
std::vector<CcPaperSetPtr> CCcPaperFrame::SetsOfGrade(const std::vector<CcPaperUnitPtr>& units,
                                                      const std::vector<CcPaperSetPtr>& sets, const CString& grade) {
  std::vector<std::int64_t> ids;
  for (const CcPaperUnitPtr& unit : units) {
    if (unit->grade_name == grade) ids.push_back(unit->id);
  }
  std::vector<CcPaperSetPtr> out;
  for (const CcPaperSetPtr& set : sets) {
    if (std::find(ids.begin(), ids.end(), static_cast<std::int64_t>(set->unit_id)) != ids.end()) out.push_back(set);
  }
  return out;
}

std::vector<CcPaperColumnGroup> CCcPaperFrame::ColumnGroups(const std::vector<CcPaperSetPtr>& sets) {
  std::vector<CcPaperColumnGroup> groups;
  const CcPaperSet* previous = nullptr;
  for (const CcPaperSetPtr& set : sets) {
    // Only neighbours are compared, so sets of one column must stand together: column ids 1, 1, 2,
    // 1 give three groups, not two. The first set opens a group, which makes back() valid below.
    if (previous == nullptr || set->column_id != previous->column_id) {
      groups.push_back({set->column_name, {}});
    }
    groups.back().sets.push_back(set);
    previous = set.get();
  }
  return groups;
}

// Only the first score counts. With no score or a rate of 0 the tile reads as not practised, a
// rate of 45 gives "完成度 45%", and exactly 100 selects page 0, where the score rate is shown as
// stars.
CcPaperTileState CCcPaperFrame::TileState(const CcPaperSet& set) {
  CcPaperTileState state;
  if (set.scores.empty()) {
    state.status = "未练习";
    return state;
  }
  const CcPaperScore& score = set.scores.front();
  if (score.complete_rate == 100) {
    state.page = 0;
    state.stars = score.score_rate;
    return state;
  }
  if (score.complete_rate < 1) {
    state.status = "未练习";
  } else {
    state.status.Format("完成度 %d%%", score.complete_rate);
  }
  return state;
}

CString CCcPaperFrame::UnitTitle(const CcPaperUnit& unit) {
  CString title;
  title.Format("%s-%s", FromUtf8(unit.grade_name).GetString(), FromUtf8(unit.name).GetString());
  return title;
}

CControlUI* CCcPaperFrame::AddTile(CContainerUI* box, const CcPaperSetPtr& set) {
  CDialogBuilder builder;
  CDialogBuilderCallbackEx callback;
  CControlUI* tile = builder.Create("layout\\CcPaper\\PaperItem.xml", nullptr, &callback, &m_pm, nullptr);
  if (tile == nullptr) return nullptr;
  box->Add(tile);
  auto sub = [&](const char* name) { return m_pm.FindSubControlByName(tile, name); };
  if (CControlUI* name = sub("LbPaperName")) name->SetText(FromUtf8(set->name).GetString());
  // The id is stored twice: Hover compares the one on the tile, while a click and the mouse
  // messages bring the one on the button.
  tile->SetUserData(set->id.GetString());
  if (CControlUI* button = sub("BtnCcPaper")) button->SetUserData(set->id.GetString());
  const CcPaperTileState state = TileState(*set);
  if (auto* score = dynamic_cast<CTabLayoutUI*>(sub("LyScore"))) score->SelectItem(state.page);
  if (state.page == 0) {
    ControlDisplay::SetStarIcons(sub("HistScoreLayout"), state.stars);
  } else if (CControlUI* status = sub("LbScoreStatus")) {
    status->SetText(state.status.GetString());
  }
  // The box owns the tile and m_tiles only points to it, so whoever empties the box must clear
  // m_tiles too.
  m_tiles.push_back(tile);
  return tile;
}

void CCcPaperFrame::ShowGradeView() {
  CContainerUI* options = Container("HorGrade");
  if (options == nullptr) return;
  COptionUI* first = nullptr;
  for (const CString& grade : GradeNames(Store().Units())) {
    auto* option = new COptionUI;
    options->Add(option);
    option->SetAttribute("width", "42");
    option->SetAttribute("height", "38");
    option->SetAttribute("group", "grp");
    option->SetAttribute("textcolor", "#FF666666");
    option->SetAttribute("selectedtextcolor", "#FF46D58A");
    option->SetAttribute("selectedimage", "file='Common\\Icon_Green.png' dest='0,36,42,38'");
    option->SetAttribute("font", "141");
    option->SetText(FromUtf8(grade).GetString());
    // The unconverted name, since OnGradeSelected compares it with the store's grade names.
    option->SetUserData(grade.GetString());
    option->SetName("OpGrade");
    if (first == nullptr) first = option;
  }
  if (first != nullptr) {
    first->Selected(true);
    // Fills the list directly instead of relying on a notification from Selected. A repeated fill
    // does no harm, as OnGradeSelected empties the list first.
    OnGradeSelected(first->GetUserData().c_str());
  }
}

void CCcPaperFrame::OnGradeSelected(const CString& grade) {
  CContainerUI* tiles = Container("TilePaperList");
  if (tiles == nullptr) return;
  tiles->RemoveAll();
  ApplyThinScrollBar(tiles);
  // The pointers refer to the tiles just removed; Hover would otherwise walk over deleted
  // controls.
  m_tiles.clear();
  const CcPaperItemList& store = Store();
  for (const CcPaperSetPtr& set : SetsOfGrade(store.Units(), store.Sets(), grade)) AddTile(tiles, set);
}

void CCcPaperFrame::ShowUnitView() {
  const std::vector<CcPaperUnitPtr> units = Store().Units();
  if (units.empty()) return;
  // The unit is made current first because FetchUnitSets takes its id from m_currentUnit.
  MakeUnitCurrent(units.front());
  FetchUnitSets();
}

void CCcPaperFrame::MakeUnitCurrent(const CcPaperUnitPtr& unit) {
  m_currentUnit = unit->id;
  if (CControlUI* button = m_pm.FindControl("BtnUnit")) {
    button->SetText(UnitTitle(*unit).GetString());
    CString id;
    id.Format("%lld", static_cast<long long>(unit->id));
    button->SetUserData(id.GetString());
  }
}

void CCcPaperFrame::FetchUnitSets() {
  // No loading window: the page stays usable, the result comes back as a task of this window.
  const int unitId = static_cast<int>(m_currentUnit);
  HWND self = m_hWnd;
  std::weak_ptr<bool> alive = m_alive;
  // On the pool thread this is only passed along; it is used in the posted task, after the alive
  // test.
  win::JobExecutor::Program().Run([this, self, alive, unitId, requests = m_services.requests] {
    const int code = CResourceUtil::GetSetList(requests, unitId, CString());
    CMessageWindow::Post(self, [this, self, alive, code] {
      // Tested when the task runs, not when it is posted, because the window may have closed while
      // the request was under way.
      if (auto a = alive.lock(); !a || !*a) return;
      if (code != 0) {
        Warn(m_openers, self, "网络异常, 请重试");
        return;
      }
      FillMainList();
    });
  });
}

void CCcPaperFrame::FillMainList() {
  CContainerUI* list = Container("LyMainList");
  if (list == nullptr) return;
  list->RemoveAll();
  ApplyThinScrollBar(list);
  m_tiles.clear();
  CDialogBuilderCallbackEx callback;
  // The store is read when the task runs, so the list shows the sets it holds at that moment.
  for (const CcPaperColumnGroup& group : ColumnGroups(Store().Sets())) {
    CDialogBuilder builder;
    CControlUI* item = builder.Create("layout\\CcPaper\\ColItemList.xml", nullptr, &callback, &m_pm, nullptr);
    if (item == nullptr) continue;
    list->Add(item);
    if (CControlUI* name = m_pm.FindSubControlByName(item, "LbColName")) {
      name->SetText(FromUtf8(group.columnName).GetString());
    }
    CControlUI* found = m_pm.FindSubControlByName(item, "LyItemList");
    auto* box = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
    if (box == nullptr) continue;
    for (const CcPaperSetPtr& set : group.sets) AddTile(box, set);
    // The group is as tall as its rows of tiles (four to a row at the page's width).
    const int rows = (static_cast<int>(group.sets.size()) + 3) / 4;
    // Five sets give (5 + 3) / 4 = 2 rows, a box of 2 * 170 - 20 = 320 and an item of 358, the
    // extra 38 being the part outside the box. Four sets give one row, 150 and 188.
    box->SetFixedHeight(rows * 170 - 20);
    item->SetFixedHeight(rows * 170 - 20 + 38);
  }
}

std::int64_t CCcPaperFrame::ChooseUnit(std::int64_t current) {
  auto* chooser = new CCcSelectUnitFrame(current, Store());
  if (chooser->Create(m_hWnd, ProductTexts::Name().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0, 600, 460) == nullptr) {
    return -1;
  }
  chooser->CenterWindow();
  // ShowModal returns an unsigned number. The step through int turns 4294967295 back into -1,
  // which OnClick tests for; a direct cast to 64 bits would keep the large value. Unit ids
  // therefore have to fit in an int.
  return static_cast<std::int64_t>(static_cast<int>(chooser->ShowModal()));
}

// OpenSet takes 0 from here as failure, the opposite of the request codes in this class.
int CCcPaperFrame::AcquirePaper(const CString& setId) {
  return GetPaperDownloadMgr().Acquire(m_hWnd, setId, 4, "", "", {}, m_services, m_openers);
}

void CCcPaperFrame::Hover(const CString& setId) {
  for (CControlUI* tile : m_tiles) {
    // Every tile is set on each call, so the one hovered before returns to normal; an empty id
    // matches none and resets them all.
    const bool on = !setId.IsEmpty() && CString(tile->GetUserData().c_str()) == setId;
    tile->SetBkImage(on ? "CcPaper\\Bg_Paper_Hover.png" : "CcPaper\\Bg_Paper_Normal.png");
  }
}

void CCcPaperFrame::Notify(TNotifyUI& msg) {
  const std::string name = msg.pSender != nullptr ? msg.pSender->GetName() : std::string();
  if (name == "BtnCcPaper" && msg.sType == "mouseenter") {
    Hover(msg.pSender->GetUserData().c_str());
    return;
  }
  if (name == "BtnCcPaper" && msg.sType == "mouseleave") {
    Hover(CString());
    return;
  }
  if (name == "OpGrade" && msg.sType == "selectchanged") {
    // The option that loses the selection can send this message too, and only the one now selected
    // may refill the list.
    if (auto* option = dynamic_cast<COptionUI*>(msg.pSender); option != nullptr && option->IsSelected()) {
      OnGradeSelected(option->GetUserData().c_str());
    }
    return;
  }
  if (msg.sType == "itemselect") return;  // "CbUnit": nothing to do
  FrameSkeleton::Notify(msg);
}

void CCcPaperFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    ReturnToMain(m_openers.MainWindow());
  } else if (name == "BtnUnit") {
    const std::int64_t chosen = ChooseUnit(m_currentUnit);
    // -1 means that no unit came back from the chooser; the same unit needs no new request. In
    // both cases the list stays as it is.
    if (chosen == -1 || chosen == m_currentUnit) return;
    for (const CcPaperUnitPtr& unit : Store().Units()) {
      if (unit->id != chosen) continue;
      MakeUnitCurrent(unit);
      FetchUnitSets();
      return;
    }
  } else if (name == "BtnCcPaper") {
    OpenSet(msg.pSender->GetUserData().c_str());
  }
}

void CCcPaperFrame::OpenSet(const CString& setId) {
  // Holds its own reference, so the set stays valid below even if the fetch replaces the store's
  // entries.
  CcPaperSetPtr set;
  for (const CcPaperSetPtr& s : Store().Sets()) {
    if (s->id == setId) {
      set = s;
      break;
    }
  }
  if (!set) {
    Warn(m_openers, m_hWnd, "试题下载失败, 请重试");
    return;
  }
  const int type = set->type;
  win::JobExecutor::Program().Run([setId, type, openers = m_openers, requests = m_services.requests] {
    openers.CloseLoading(FetchSetData(requests, setId, type));
  });
  // A failed structure or resource request shows nothing: the set opens with what the store holds.
  m_openers.ShowLoading(m_hWnd, 0, 0);
  // Sets of column "7" go to the examine window and need their paper acquired first; the others go
  // straight to the practice window with just the set id.
  if (set->column_id == "7") {
    if (AcquirePaper(setId) == 0) {
      Warn(m_openers, m_hWnd, "试题下载失败, 请重试");
      return;
    }
    int kind = 3;
    const std::string answer = m_openers.AskResumePractice(setId.str(), kind, "");
    // Leaves the list on screen with nothing posted; any other answer travels to the main window
    // as the request's text.
    if (answer == "cancel") return;
    auto request = std::make_unique<MainWndMsgParam>();
    request->id = setId;
    auto extra = std::make_unique<MainWndMsgExtra>();
    extra->text = answer.c_str();
    // The kind starts at 3 and is sent as it stands after the question, narrowed to one byte.
    extra->kind = static_cast<unsigned char>(kind);
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_EXAMINE_ITEM, std::move(request), std::move(extra));
    return;
  }
  auto request = std::make_unique<MainWndMsgParam>();
  request->setId = setId;
  PostPageRequest(m_openers.MainWindow(), WM_OPEN_CC_PAPER_PRAC, std::move(request));
}
