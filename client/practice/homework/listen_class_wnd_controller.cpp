/*
 * Keeps a list of lesson tiles in step with the chosen column, the classroom record in memory and
 * the running downloads. A column event remembers its sender in m_columnList; FillClassList then
 * empties the list, queries the rows for that control's text and hands them to FillClassTiles,
 * which builds the tiles and frees the rows. RefreshClassList repeats that path from the
 * remembered control, so it does nothing before the first column event. A click on a tile comes
 * back through Notify to OnWorkItem, which posts the lesson to the main window.
 */
#include "client/practice/homework/listen_class_wnd_controller.h"

#include <cmath>

#include "client/core/app_paths.h"
#include "client/core/event_reports.h"
#include "client/core/local_files.h"
#include "client/core/module_names.h"
#include "client/core/paper_downloads.h"
#include "client/db/resource_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/paper/controller_mgr.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

namespace {

// Null covers both a tile that has no manager yet and a layout without that control, so callers
// test one result.
CControlUI* Child(CControlUI* tile, const char* name) {
  return tile->GetManager() != nullptr ? tile->GetManager()->FindSubControlByName(tile, name) : nullptr;
}

void SetMouse(CControlUI* tile, const char* name, bool on) {
  if (CControlUI* c = Child(tile, name)) c->SetMouseEnabled(on);
}

void Show(CControlUI* tile, const char* name, bool shown) {
  if (CControlUI* c = Child(tile, name)) c->SetVisible(shown);
}

}  // namespace

CListenClassWndController::CListenClassWndController(CPaintManagerUI* paintManager, const ResourceRows& rows,
                                                     const ListenClassState& classroom, const EventReports* reports,
                                                     const PaperDownloads* downloads)
    : m_rows(rows), m_classroom(classroom), m_downloads(downloads) {
  m_pPaintManager = paintManager;
  m_pageKind = 10;
  if (reports != nullptr) reports->TrackEvent("Event_Ppt_Enter_Ppt_Module", "", "", "", "");
}

CListenClassWndController::~CListenClassWndController() {
  m_sortList = nullptr;
  m_columnList = nullptr;
}

void CListenClassWndController::RegisterMaker(ControllerMakers& makers, MainFrameFeeds& feeds, const ListenClassState& classroom) {
  makers.Register<CListenClassWndController>(
      "CListenClassWndController", [&classroom](const ControllerInputs& in) {
        return new CListenClassWndController(in.paintManager, ResourceRows::Of(in.services), classroom,
                                             in.services != nullptr ? in.services->requests.events : nullptr,
                                             in.services != nullptr ? in.services->papers.downloads : nullptr);
      });
  // The feed receives whatever page is current, so the class check must come before the cast; for
  // another page the refresh is dropped. makers is captured by reference and has to live as long
  // as the feed.
  feeds.classroomRefresh = [&makers](CWndController* current) {
    if (!makers.IsInstanceOf("CListenClassWndController", current)) return;
    static_cast<CListenClassWndController*>(current)->RefreshClassList();
  };
}

void CListenClassWndController::Notify(const CString& suffix, int number, TNotifyUI& msg) {
  if (msg.sType == DUI_MSGTYPE_CLICK) {
    OnWorkItem(suffix, number);
  } else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) {
    OnListItemSelect(suffix, number, msg);
  } else if (msg.sType == "no_col_init" && msg.pSender != nullptr) {
    m_columnList = msg.pSender;
    // Clearing the text makes it equal to the column passed to the next call, so a later
    // RefreshClassList, which reads the text back, repeats the same query.
    m_columnList->SetText("");
    FillClassList(msg.pSender->GetManager(), "108", "");
  }
}

void CListenClassWndController::OnWorkItem(const CString& suffix, int number) {
  // FillClassTiles puts WorkItem into the name of each click button; any other suffix is ignored
  // here.
  if (suffix != "WorkItem") return;
  CString lesson;
  lesson.Format("%d", number);
  PostOpenPptCourse(FrameOpeners().MainWindow(), lesson);
}

void CListenClassWndController::OnListItemSelect(const CString& text, int number, TNotifyUI& msg) {
  CWndController::OnListItemSelect(text, number, msg);
  if (msg.pSender == nullptr) return;
  m_columnList = msg.pSender;
  FillClassList(msg.pSender->GetManager(), "108", CString(msg.pSender->GetText().c_str()));
}

void CListenClassWndController::OnListItemClick(const CString&, int, TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  CPaintManagerUI* pm = msg.pSender->GetManager() != nullptr ? msg.pSender->GetManager() : m_pPaintManager;
  CControlUI* found = pm != nullptr ? pm->FindControl("ListenClass_List") : nullptr;
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  if (list == nullptr) return;
  list->RemoveAll();
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getRows(m_rows.GetCurrentUserInfo().ResID, "108", CString(msg.pSender->GetText().c_str()),
                                rows);
  FillSortList(rows, list);
}

void CListenClassWndController::RefreshClassList() {
  if (m_columnList == nullptr || m_columnList->GetManager() == nullptr) return;
  FillClassList(m_columnList->GetManager(), "108", CString(m_columnList->GetText().c_str()));
}

void CListenClassWndController::FillClassList(CPaintManagerUI* pm, const CString& type, const CString& column) {
  if (pm == nullptr) return;
  if (m_sortList == nullptr) m_sortList = pm->FindControl("ListenClass_SortListItemCtrl");
  CControlUI* found = pm->FindControl("ListenClass_List");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("Container")) : nullptr;
  // Leaving before the query matters for ownership: getRows fills in raw pointers that
  // FillClassTiles has to delete.
  if (list == nullptr) return;
  list->RemoveAll();
  std::vector<ResourceDetailRow*> rows;
  CResourceDetailTable::getRows(m_rows.GetCurrentUserInfo().ResID, type, column, rows);
  FillClassTiles(rows, list);
}

// Takes over the rows: each pointer is deleted inside the loop, with or without a tile, and the
// vector is emptied, so the caller must not use them afterwards. Within a pass, the fields of a
// row may be read only before its delete.
void CListenClassWndController::FillClassTiles(std::vector<ResourceDetailRow*>& rows, CContainerUI* list) {
  std::vector<CControlUI*> tiles = BuildControlsFromLayout("SortListItem_ListenClass", static_cast<int>(rows.size()));
  const CString lastUsed = ListenClassUtil::GetLastUsedClass(m_classroom);
  const ClassProgressMap progress = ListenClassUtil::GetCompleteRate(m_classroom);
  const CString appDir = AppPaths::GetAppDirectory();
  CControlUI* lastTile = nullptr;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ResourceDetailRow* row = rows[i];
    CControlUI* tile = i < tiles.size() ? tiles[i] : nullptr;
    if (tile == nullptr) {
      delete row;
      continue;
    }
    // The tile is added first, so that its controls are found by name.
    list->Add(tile);
    lastTile = tile;
    for (const char* name : {"paper_image", "DownloadPercent", "paper_name", "paper_desc", "complete_rate", "progress"}) {
      // DuiLib's hit test passes over controls with the mouse disabled, so a click on one of these
      // reaches what lies beneath it.
      SetMouse(tile, name, false);
    }
    SetMouse(tile, "DownloadBtn", true);
    CControlUI* image = Child(tile, "paper_image");
    if (image != nullptr && row->PaperPubNo == lastUsed) image->SetBkImage("ListenClass\\ClassPaperIcon_LastUsed.png");

    // Download state: running below 100 % shows its percentage and takes no clicks.
    int percent = 0;
    CControlUI* click = Child(tile, "listen_class_click_btn");
    // The conditions run left to right, so percent is tested after the call that fills it. A
    // download at 100 takes the branch below, where the zip file decides.
    if (m_downloads != nullptr && m_downloads->IsPaperDownloading(row->PaperPubNo, &percent) && percent != 100) {
      Show(tile, "DownloadBtn", false);
      if (CControlUI* shown = Child(tile, "DownloadPercent")) {
        CString picture;
        // At least two digits are written: 7 gives Icon_progress_07.png and 42 gives
        // Icon_progress_42.png.
        picture.Format("Progress\\Icon_progress_%.2d.png", percent);
        shown->SetBkImage(picture);
        shown->SetVisible(true);
      }
      if (click != nullptr) click->SetMouseEnabled(false);
    } else {
      CString zip;
      zip.Format("%s\\load\\%s.zip", appDir.GetString(), row->PaperPubNo.GetString());
      // A paper marked new is offered for download even when its zip file exists. If a download is
      // still reported for it, the button keeps the visibility it had.
      if (row->IsPaperNew != 0 || !LocalFiles::FileExists(zip)) {
        if (m_downloads == nullptr || !m_downloads->IsPaperDownloading(row->PaperPubNo)) Show(tile, "DownloadBtn", true);
      } else {
        Show(tile, "DownloadBtn", false);
      }
    }

    const CString module = ModuleNames::GetModuleNameByType(row->Type);
    if (CControlUI* name = Child(tile, "paper_name")) name->SetText(row->PaperName);
    if (CControlUI* desc = Child(tile, "paper_desc")) {
      CString text;
      // Order counts from zero, so a row with Order 0 is shown as 第1课.
      text.Format("第%d课", row->Order + 1);
      desc->SetText(text);
    }
    Show(tile, "New", row->IsNew == 1);

    const auto found = progress.find(row->PaperPubNo);
    // A rate from the classroom record replaces the one read from the table; a lesson without an
    // entry keeps its own.
    if (found != progress.end()) row->CompleteRate = found->second.complete;
    if (CControlUI* rate = Child(tile, "complete_rate")) {
      CString text;
      text.Format("完成度: %.0lf%%", row->CompleteRate);
      rate->SetText(text);
    }
    if (auto* bar = static_cast<CProgressUI*>(Child(tile, "progress") != nullptr
                                                  ? Child(tile, "progress")->GetInterface("Progress")
                                                  : nullptr)) {
      bar->SetMaxValue(100);
      bar->SetValue(static_cast<int>(row->CompleteRate));
    }

    CString key;
    // The key joins the module name, WorkItem and the publish number. The click button takes it as
    // its name, whereas the download button keeps its own name and carries the key as user data.
    key.Format("%s_WorkItem_%s", module.GetString(), row->PaperPubNo.GetString());
    RememberRowName(row->PaperPubNo, key);
    if (CControlUI* button = Child(tile, "DownloadBtn")) button->SetUserData(key);
    if (click != nullptr) {
      click->SetName(key);
      click->SetUserData(module);
    }
    delete row;
  }
  rows.clear();

  // The list's height fits its rows of tiles.
  const auto* tileList = static_cast<CTileLayoutUI*>(list->GetInterface("TileLayout"));
  const int columns = tileList != nullptr && tileList->GetColumns() > 0 ? tileList->GetColumns() : 1;
  const int count = list->GetCount();
  // Rounds up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows. The fallback to one column keeps
  // the division defined.
  const int tileRows = (count + columns - 1) / columns;
  const int tileHeight = lastTile != nullptr ? lastTile->GetFixedHeight() : 0;
  const int padding = list->GetChildPadding();
  const RECT inset = list->GetInset();
  // Padding is counted once per row and taken off once, because it lies only between rows. With 3
  // rows, tile height 100, padding 10 and insets of 5 at top and bottom, this gives 110 * 3 + 10 -
  // 10 = 330.
  const int height = (tileHeight + padding) * tileRows + inset.top + inset.bottom - padding;
  list->SetFixedHeight(height);
  CControlUI* parentControl = list->GetParent();
  if (auto* parent = parentControl != nullptr ? static_cast<CContainerUI*>(parentControl->GetInterface("Container"))
                                              : nullptr) {
    parent->SetFixedHeight(height);
    SetThinVScrollBar(parent);
    if (parent->GetVerticalScrollBar() != nullptr) parent->SetScrollPos(SIZE{0, 0});
  }
}
