/*
 * Drives a two-page chooser: series and volumes on the first page, the units of the chosen volume
 * on the second. InitWindow finds the lists and fills the series, which in turn fills the volumes;
 * LoadUnits then asks the handler for the units, and FillUnits shows them when the answer arrives.
 * Choices are kept in m_bookId and m_unitId while the user browses, and reach the handler only on
 * confirmation. Each option or row carries its key in its user data, and OnClick reads it from
 * there.
 */
#include "client/practice/study/item_select_frame.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "client/core/score_bands.h"
#include "client/core/string_util.h"
#include "client/core/study_context.h"
#include "client/practice/study/study_center_handler.h"
#include "client/ui/control_display.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

// The control of that name in the subtree (the root too); null without a root.
CControlUI* Child(CControlUI* root, const char* name) {
  // The root's own manager does the search, so a tree that has no manager yet also gives null.
  return root != nullptr && root->GetManager() != nullptr ? root->GetManager()->FindSubControlByName(root, name)
                                                           : nullptr;
}

// A missing control, or one that is no tab layout, is ignored, so callers may pass a lookup's
// result unchecked.
void SelectPage(CControlUI* control, int page) {
  auto* tab = control != nullptr ? static_cast<CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
  if (tab != nullptr) tab->SelectItem(page);
}

CString Decimal(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

CItemSelectFrame::CItemSelectFrame(std::shared_ptr<CStudyCenterHandler> handler) : m_handler(std::move(handler)) {}

void CItemSelectFrame::RegisterMaker(FrameMakers& makers) {
  makers.Register("CItemSelectFrame", [](const FrameArgs& args) {
    // The argument arrives as an untyped shared pointer and the cast is not checked: the opener
    // must have stored a CStudyCenterHandler. The frame then shares its ownership.
    auto handler = std::static_pointer_cast<CStudyCenterHandler>(args.Get<std::shared_ptr<void>>(0));
    auto* frame = new CItemSelectFrame(std::move(handler));
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

// Returns a tree without a parent, or null. The caller has to add it to a container or delete it.
CControlUI* CItemSelectFrame::Build(const char* layout) {
  CDialogBuilderCallbackEx callback;
  CDialogBuilder builder;
  return builder.Create(layout, nullptr, &callback, &m_pm, nullptr);
}

void CItemSelectFrame::InitWindow() {
  CControlUI* tab = m_pm.FindControl("TabMain");
  m_mainTab = tab != nullptr ? static_cast<CTabLayoutUI*>(tab->GetInterface("TabLayout")) : nullptr;
  CControlUI* units = m_pm.FindControl("VerUnitList");
  m_unitList = units != nullptr ? static_cast<CContainerUI*>(units->GetInterface("IContainer")) : nullptr;
  ApplyThinScrollBar(units);
  ApplyThinScrollBar(m_pm.FindControl("LyMain"));
  FillSeries();
}

// Books sharing a name form one series, listed in the order first met: books named A, A, B give
// two options. The volume list has to be found before the loop, because selecting a series fills
// it at once.
void CItemSelectFrame::FillSeries() {
  CControlUI* book = m_pm.FindControl("LyBook");
  CControlUI* grade = m_pm.FindControl("LyGrade");
  m_seriesList = book != nullptr ? static_cast<CContainerUI*>(book->GetInterface("IContainer")) : nullptr;
  m_volumeList = grade != nullptr ? static_cast<CContainerUI*>(grade->GetInterface("IContainer")) : nullptr;
  if (m_seriesList == nullptr || !m_handler) return;
  std::vector<CString> series;
  for (const BookPtr& b : m_handler->Study().GetBooks()) {
    if (std::find(series.begin(), series.end(), b->name) == series.end()) series.push_back(b->name);
  }
  const BookPtr current = m_handler->GetCurrentBook();
  for (std::size_t i = 0; i < series.size(); ++i) {
    CControlUI* built = Build("Layout\\StudyCenter\\ItemSelectOption1.xml");
    auto* option = built != nullptr ? static_cast<COptionUI*>(built->GetInterface("Option")) : nullptr;
    if (option == nullptr) {
      // The tree has no container yet, so it is freed here; a null pointer is harmless to delete.
      delete built;
      continue;
    }
    option->SetText(CStringUtil::Utf8ToAnsiString(series[i].GetString()).GetString());
    // The user data keeps the name unconverted, unlike the visible text, because FillVolumes
    // compares it with the books' own names.
    option->SetUserData(series[i].GetString());
    option->SetAttribute("group", "GrpName");
    option->SetName("OpBookName");
    m_seriesList->Add(option);
    // The current book's series is preselected, or the first one when there is no current book.
    if ((current == nullptr && i == 0) || (current != nullptr && current->name == series[i])) {
      option->Selected(true);
      FillVolumes(series[i]);
    }
  }
}

// Rebuilds the volumes of one series and moves m_bookId to the preselected one. With current book
// 7 in series A, choosing series B with volumes 11 and 12 sets 11, and going back to A sets 7
// again.
void CItemSelectFrame::FillVolumes(const CString& seriesName) {
  if (m_volumeList == nullptr || !m_handler) return;
  m_volumeList->RemoveAll();
  const int currentId = m_handler->GetCurrentBookId();
  COptionUI* first = nullptr;
  COptionUI* currentOption = nullptr;
  for (const BookPtr& b : m_handler->Study().GetBooks()) {
    if (b->name != seriesName) continue;
    CControlUI* built = Build("Layout\\StudyCenter\\ItemSelectOption1.xml");
    auto* option = built != nullptr ? static_cast<COptionUI*>(built->GetInterface("Option")) : nullptr;
    if (option == nullptr) {
      delete built;
      continue;
    }
    // A volume without a display name shows the series name.
    const CString text = b->display_name.IsEmpty() ? b->name : b->display_name;
    option->SetText(CStringUtil::Utf8ToAnsiString(text.GetString()).GetString());
    option->SetAttribute("group", "GrpGrade");
    option->SetName("OpBookGrade");
    option->SetUserData(Decimal(b->id).GetString());
    m_volumeList->Add(option);
    if (first == nullptr) first = option;
    if (b->id == currentId) currentOption = option;
  }
  m_volumeList->NeedUpdate();
  COptionUI* chosen = currentOption != nullptr ? currentOption : first;
  // A series without any usable volume leaves m_bookId as it was.
  if (chosen == nullptr) return;
  chosen->Selected(true);
  m_bookId = std::atoi(chosen->GetUserData().c_str());
}

// Switches to the unit page and shows a loading row before asking, so the page is not blank while
// the answer is on its way.
void CItemSelectFrame::LoadUnits() {
  if (m_mainTab != nullptr) m_mainTab->SelectItem(1);
  SelectPage(m_pm.FindControl("LyTabContent"), 0);
  if (m_unitList != nullptr) {
    m_unitList->RemoveAll();
    if (CControlUI* loading = Build("Layout\\StudyCenter\\LblLoading.xml")) {
      if (CControlUI* text = Child(loading, "LbText")) text->SetAttribute("font", "141");
      m_unitList->Add(loading);
    }
  }
  if (!m_handler) return;
  // The answer may come after the window is gone. m_alive is destroyed with the frame, so the lock
  // then fails and "this" is not touched.
  std::weak_ptr<bool> alive = m_alive;
  m_handler->RequestUnitList(m_bookId, [this, alive] {
    if (alive.lock()) FillUnits();
  });
}

void CItemSelectFrame::FillUnits() {
  if (m_unitList == nullptr || !m_handler) return;
  const std::vector<UnitPtr> units = m_handler->Study().GetUnits();
  if (units.empty()) {
    SelectPage(m_pm.FindControl("LyTabContent"), 1);
    return;
  }
  m_unitList->RemoveAll();
  ApplyThinScrollBar(m_unitList);
  const UnitPtr current = m_handler->GetCurrentUnit();
  for (std::size_t i = 0; i < units.size(); ++i) {
    const UnitPtr& unit = units[i];
    CControlUI* row = Build("Layout\\StudyCenter\\ItemSelectOption2.xml");
    if (row == nullptr) continue;
    // Added before the selection below, since SelectUnit only reaches rows already in the list.
    m_unitList->Add(row);
    const CString id = Decimal(unit->unit_id);
    row->SetUserData(id.GetString());
    CControlUI* button = Child(row, "BtnUnit");
    if (button != nullptr) button->SetUserData(id.GetString());
    // A share of 100 counts as done and selects page 0 in both tabs. A share of 0 selects page 1
    // in both, and 40 selects page 0 in LyTab1 and page 1 in LyTab2. The small margins keep the
    // tests from relying on exact equality.
    const bool done = unit->unit_set_complete > 99.9999;
    const bool notStarted = unit->unit_set_complete < 0.00001;
    SelectPage(Child(row, "LyTab1"), notStarted ? 1 : 0);
    SelectPage(Child(row, "LyTab2"), done ? 0 : 1);
    if (CControlUI* name = Child(row, "LbUnitName")) {
      name->SetText(CStringUtil::Utf8ToAnsiString(unit->unit_name.GetString()).GetString());
    }
    if (CControlUI* status = Child(row, "LbUnitStatus")) status->SetText(done ? "得分率:" : "完成度:");
    CControlUI* data = Child(row, "LbUnitData");
    // A done unit shows its average score, coloured by score, with stars; any other shows its
    // percentage, such as "40%", and the progress bar.
    if (done) {
      if (data != nullptr) {
        data->SetText(Decimal(unit->unit_score_average).GetString());
        data->SetAttribute("textcolor", ScoreBands::GetScoreColor(unit->unit_score_average, 0).GetString());
      }
      ControlDisplay::SetStarIcons(Child(row, "LbUnitStar"), unit->unit_score_average);
    } else {
      if (data != nullptr) data->SetText((Decimal(unit->unit_set_complete) + "%").GetString());
      CControlUI* bar = Child(row, "ProComplete");
      if (auto* progress = bar != nullptr ? static_cast<CProgressUI*>(bar->GetInterface("Progress")) : nullptr) {
        progress->SetValue(unit->unit_set_complete);
      }
    }
    if ((i == 0 && current == nullptr) || (current != nullptr && current->unit_id == unit->unit_id)) SelectUnit(id);
  }
}

// Marks the row whose user data equals the id text and resets the others, so at most one id
// appears selected. The comparison is on text, so the id must be formatted as FillUnits does it.
void CItemSelectFrame::SelectUnit(const CString& unitIdText) {
  m_unitId = std::atoi(unitIdText.GetString());
  if (m_unitList == nullptr) return;
  for (int i = 0; i < m_unitList->GetCount(); ++i) {
    CControlUI* row = m_unitList->GetItemAt(i);
    row->SetBkImage(CString(row->GetUserData()) == unitIdText ? "StudyCenter\\Icon_Item_Long_Selected.png"
                                                              : "StudyCenter\\Icon_Item_Long_Normal.png");
  }
}

void CItemSelectFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const CString name(msg.pSender->GetName());
  const CString data(msg.pSender->GetUserData());
  if (name == "BtnClose") {
    // Without a handler or a current book there is nothing to bring back, and the window closes at
    // once.
    if (m_handler && m_handler->GetCurrentBook() != nullptr) {
      // The study context holds the browsed volume's units: the current book's come back first.
      std::weak_ptr<bool> alive = m_alive;
      m_handler->RequestUnitList(m_handler->GetCurrentBookId(), [this, alive] {
        if (alive.lock()) Close(0);
      });
    } else {
      Close(0);
    }
  } else if (name == "BtnNext" || name == "BtnSelectUnitList") {
    LoadUnits();
  } else if (name == "BtnOK") {
    if (m_unitList == nullptr || m_unitList->GetCount() < 1 || !m_handler) return;
    // The first point at which the choice leaves this window; closing by any other button here
    // leaves the handler's current book and unit unset by it.
    m_handler->SetCurrentBook(m_bookId);
    m_handler->SetCurrentUnit(m_unitId);
    Close(1);
  } else if (name == "OpBookName") {
    FillVolumes(data);
  } else if (name == "OpBookGrade") {
    // Only the id is noted; the units are requested when the user moves on to the unit page.
    m_bookId = std::atoi(data.GetString());
  } else if (name == "BtnUnit") {
    SelectUnit(data);
  } else if (name == "BtnSelectBookList") {
    if (m_mainTab != nullptr) m_mainTab->SelectItem(0);
  }
}
