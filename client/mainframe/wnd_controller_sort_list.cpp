// The sort list of a module page: one row of "layout\SortListItem.xml" per resource row, painted
// with its score state, "new" badge, title and the work button whose name routes the click.
#include <map>
#include <string>

#include "client/core/log.h"
#include "client/core/module_names.h"
#include "client/core/score_bands.h"
#include "client/db/resource_tables.h"
#include "client/db/set_column_table.h"
#include "client/mainframe/wnd_controller.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/progress.h"
#include "platform/base/mutex.h"

using namespace DuiLib;

namespace {

// Paper publish number -> name of the work button of its row.
vek::Mutex g_rowNamesLock;
std::map<CString, CString>& RowNames() REQUIRES(g_rowNamesLock) {
  static std::map<CString, CString> names;
  return names;
}

CControlUI* Child(CControlUI* row, const char* name) {
  return row->GetManager() != nullptr ? row->GetManager()->FindSubControlByName(row, name) : nullptr;
}

// The types whose list rows are single papers opened by their publish number: the mock test,
// special training, listening and unit tests and synchronised listening (the exam-like pages'
// controller), and the listening and follow-reading tabs' units (their unit lists are found by the
// unit's first paper).
bool OpensByPublishNumber(const CString& type) {
  // "108": a classroom lesson, whose row the study centre opens by looking its number up as a
  // lesson's publish number.
  for (const char* paperType : {"1", "3", "5", "9", "88", "92", "104", "108"}) {
    if (type == paperType) return true;
  }
  return false;
}

// The first painting renames the title ("<module>_ItemTag_<res>") and the work button
// ("<module>_WorkItem_<work>"); a later painting of the same row finds them by those forms.
CControlUI* FindRenamed(CControlUI* control, LPVOID renamedPart) {
  const std::string name = control->GetName().GetData();
  return name.find(static_cast<const char*>(renamedPart)) != std::string::npos ? control : nullptr;
}

CControlUI* PaintedChild(CControlUI* row, const char* name, const char* renamedPart) {
  if (CControlUI* fresh = Child(row, name)) return fresh;
  return row->FindControl(FindRenamed, const_cast<char*>(renamedPart), UIFIND_ALL);
}

void SelectScorePage(CControlUI* row, int page) {
  CControlUI* tab = Child(row, "TabScoreStatus");
  if (auto* layout = tab != nullptr ? static_cast<CTabLayoutUI*>(tab->GetInterface("TabLayout")) : nullptr) {
    layout->SelectItem(page);
  }
}

void ShowPercent(CControlUI* row, double score) {
  CControlUI* control = Child(row, "ItemPercent");
  if (auto* progress = control != nullptr ? static_cast<CProgressUI*>(control->GetInterface("Progress")) : nullptr) {
    progress->SetValue(score < 0.9999 ? 1 : static_cast<int>(score));
  }
}

}  // namespace

CString CWndController::SortRowName(const CString& publishNo) {
  vek::MutexLock lock(g_rowNamesLock);
  auto it = RowNames().find(publishNo);
  return it != RowNames().end() ? it->second : CString();
}

void CWndController::RememberRowName(const CString& publishNo, const CString& name) {
  vek::MutexLock lock(g_rowNamesLock);
  RowNames()[publishNo] = name;
}

void CWndController::FillSortList(std::vector<ResourceDetailRow*>& items, CContainerUI* list) {
  if (list == nullptr) {
    for (ResourceDetailRow* item : items) delete item;
    items.clear();
    return;
  }
  list->SetFixedHeight(1);
  CDialogBuilderCallbackEx callback;
  for (ResourceDetailRow* item : items) {
    CDialogBuilder builder;
    CControlUI* row = builder.Create("layout\\SortListItem.xml", nullptr, &callback, list->GetManager(), nullptr);
    if (row == nullptr) {
      VEK_LOG(LOG_ERROR, "SortListItem not built for %s", item->PaperPubNo.GetString());
    } else {
      list->Add(row);
      FillSortListItem(row, item);
    }
    delete item;
  }
  items.clear();
  // The list starts 1 high and grows to hold its rows (a list of 1 shows none of them).
  int height = 0;
  for (int i = 0; i < list->GetCount(); ++i) {
    if (CControlUI* row = list->GetItemAt(i)) height += row->GetFixedHeight() + (i > 0 ? list->GetChildPadding() : 0);
  }
  if (height > 0) list->SetFixedHeight(height + list->GetInset().top + list->GetInset().bottom);
  if (auto* parent = static_cast<CContainerUI*>(list->GetParent() != nullptr
                                                    ? list->GetParent()->GetInterface("Container")
                                                    : nullptr)) {
    parent->SetScrollPos(SIZE{0, 0});
  }
}

void CWndController::FillSortListItem(CControlUI* row, const ResourceDetailRow* item) {
  if (row == nullptr || item == nullptr || row->GetManager() == nullptr) return;
  // 1. The score state: the completion percent, and the score once the work is complete.
  const double complete = item->CompleteRate;
  if (complete > 99.9999 && item->Point > -0.00001) {
    if (item->Type == "108") {
      ShowPercent(row, complete);
      SelectScorePage(row, 1);
    } else {
      SelectScorePage(row, 0);
      CString colour, star;
      // Rated by the share of the full marks reached (the stored percentage), not by the raw
      // points: 29.15 of 35 is 83 %.
      ScoreBands::GetListItemIcons(item->AvgPoint, item->Type, colour, star);
      if (CControlUI* icon = Child(row, "SortListItem")) icon->SetBkImage(colour);
      if (CControlUI* stars = Child(row, "ItemStar")) stars->SetBkImage(star);
    }
  } else if (complete > 0.00001) {
    ShowPercent(row, complete);
    SelectScorePage(row, 1);
  } else {
    SelectScorePage(row, 2);
  }
  // 2. The "new" badge: a paper is new while the service marks it so and the student has not
  // begun it (no completion, no points); units of reading, listening and following are new by their content (a new paper of
  // the unit not yet begun).
  if (CControlUI* badge = Child(row, "New")) {
    const bool byUnits = item->Type == "4" || item->Type == "5" || item->Type == "9";
    badge->SetVisible(byUnits ? CResourceDetailTable::hasNewContent(item->ResID, item->Type, item->UnitName)
                              : item->IsNew == 1 && complete < 0.00001 && item->Point < 0.00001);
  }
  const CString module = ModuleNames::GetModuleNameByType(item->Type);
  CString title = item->PaperName;
  title.Trim();
  // 3. The title.
  if (CControlUI* tag = PaintedChild(row, "ItemTag", "_ItemTag_")) {
    CString name;
    name.Format("%s_ItemTag_%s", module.GetString(), item->ResID.GetString());
    tag->SetText(title);
    tag->SetUserData(item->ResID);
    tag->SetToolTip(item->PaperName);
    tag->SetName(name);
  }
  // 4. The work button: its name carries the work the click opens.
  if (CControlUI* button = PaintedChild(row, "ItemBtn", "_WorkItem_")) {
    CString name;
    if (item->Type == "10" || item->Type == "12" || CSetColumnTable::checkColumnType(item->Type, item->ResID)) {
      // The work: a read-write exam's id (its RW_Struct row has no publish number), else the paper.
      const CString& work = !item->ExamID.IsEmpty() ? item->ExamID : item->PaperPubNo;
      name.Format("%s_WorkItem_%s", module.GetString(), work.GetString());
    } else if (item->Type == "127") {
      // A word unit is opened by its unit id.
      name.Format("%s_WorkItem_%d", module.GetString(), item->WordStructID);
    } else {
      // A paper of the exam-like pages (and of the home page) is opened by its publish number:
      // the click handlers of those lists read the button's number as the paper to open.
      const CString work = OpensByPublishNumber(item->Type) && !item->PaperPubNo.IsEmpty() ? item->PaperPubNo : item->ResID;
      name.Format("%s_WorkItem_%s", module.GetString(), work.GetString());
      // The download messages (1157, 1158) name the paper by its publish number: the row is
      // remembered under that number.
      if (!item->PaperPubNo.IsEmpty()) {
        vek::MutexLock lock(g_rowNamesLock);
        RowNames()[item->PaperPubNo] = name;
      }
    }
    button->SetName(name);
    button->SetUserData(module);
    button->SetToolTip(item->PaperName);
  }
}
