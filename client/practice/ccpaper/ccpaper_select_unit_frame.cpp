/*
 * Fills a two-level chooser from the store: a list of grades and, for one grade at a time, the
 * list of its units. The raw grade name and the unit id travel as user data on the buttons, so a
 * click carries what the next step needs: a grade click refills the unit list, a unit click ends
 * the dialog with that id. Both lists are built from the store's units, and the unit the caller
 * passed in decides which grade opens first and which row is marked.
 */
#include "client/practice/ccpaper/ccpaper_select_unit_frame.h"

#include <cstdlib>

#include "client/core/cc_paper_items.h"
#include "client/core/string_util.h"
#include "client/practice/ccpaper/ccpaper_frame.h"
#include "client/ui/dialog_builder_callback.h"

using namespace DuiLib;

namespace ccpaper_select_unit {
namespace {

// Gives null for a missing control as well as for one without the container interface, so callers
// need a single null test.
CContainerUI* AsContainer(CControlUI* control) {
  return control != nullptr ? static_cast<CContainerUI*>(control->GetInterface("Container")) : nullptr;
}

CString FromUtf8(const CString& text) { return CStringUtil::Utf8ToAnsiString(text.GetString()); }

}  // namespace
}  // namespace ccpaper_select_unit

using namespace ccpaper_select_unit;

CCcSelectUnitFrame::CCcSelectUnitFrame(std::int64_t currentUnit, const CcPaperItemList& store)
    : m_current(currentUnit), m_store(store) {}

const std::vector<std::string>& CCcSelectUnitFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI", "LabelUI"};
  return classes;
}

void CCcSelectUnitFrame::InitWindow() {
  CContainerUI* grades = AsContainer(m_pm.FindControl("LstGrade"));
  CContainerUI* units = AsContainer(m_pm.FindControl("LstUnit"));
  if (grades == nullptr || units == nullptr) return;
  ApplyThinScrollBar(grades);
  ApplyThinScrollBar(units);
  const std::vector<CcPaperUnitPtr> all = m_store.Units();
  // Stays empty when no stored unit has the current id; then no grade opens by itself and the unit
  // list waits for a click.
  CString currentGrade;
  for (const CcPaperUnitPtr& unit : all) {
    if (unit->id == m_current) currentGrade = unit->grade_name;
  }
  for (const CString& grade : CCcPaperFrame::GradeNames(all)) {
    // A grade is a clickable label of the list.
    auto* label = new CButtonUI;
    grades->Add(label);
    label->SetAttribute("height", "36");
    label->SetAttribute("padding", "1,1,1,1");
    label->SetAttribute("textcolor", grade == currentGrade ? "#FF46D58A" : "#FF666666");
    label->SetText(FromUtf8(grade).GetString());
    // The user data keeps the raw grade text, because ShowGrade compares it with the stored
    // grade_name; only the visible caption is converted.
    label->SetUserData(grade.GetString());
    label->SetName("LblGrade");
  }
  if (!currentGrade.IsEmpty()) ShowGrade(currentGrade);
}

void CCcSelectUnitFrame::ShowGrade(const CString& grade) {
  CContainerUI* units = AsContainer(m_pm.FindControl("LstUnit"));
  if (units == nullptr) return;
  m_grade = grade;
  // Only the unit list is emptied, so the grade button whose click led here stays alive.
  units->RemoveAll();
  for (const CcPaperUnitPtr& unit : m_store.Units()) {
    if (unit->grade_name != grade) continue;
    auto* button = new CButtonUI;
    units->Add(button);
    CString id;
    id.Format("%lld", static_cast<long long>(unit->id));
    button->SetText(FromUtf8(unit->name).GetString());
    // The id goes through decimal text and OnClick reads it back with atoll.
    button->SetUserData(id.GetString());
    button->SetName("LblUnit");
    button->SetAttribute("textpadding", "20,0,0,0");
    button->SetAttribute("height", "36");
    button->SetAttribute("width", "290");
    button->SetAttribute("font", "141");
    button->SetAttribute("align", "left");
    button->SetAttribute("valign", "center");
    button->SetAttribute("textcolor", "#FF666666");
    button->SetAttribute("hotbkcolor", "#FFE8FDF3");
    button->SetAttribute("bkcolor", "#FFF3F8FA");
    button->SetAttribute("hottextcolor", "#FF46D58A");
    // These attributes must follow the general ones above, since they replace the text and
    // background colours just set.
    if (unit->id == m_current) {
      button->SetAttribute("bordersize", "1");
      button->SetAttribute("bordercolor", "#FF54D590");
      button->SetAttribute("textcolor", "#FF46D58A");
      button->SetAttribute("bkcolor", "#FFFFFFFF");
      button->SetAttribute("bkimage", "file='Word\\Icon_Green_Tick.png' dest='250,10,265,25'");
    }
  }
}

void CCcSelectUnitFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "LblGrade") {
    ShowGrade(msg.pSender->GetUserData().c_str());
  } else if (name == "LblUnit") {
    Close(static_cast<UINT>(std::atoll(msg.pSender->GetUserData().c_str())));
  } else if (name == "BtnClose") {
    Close(static_cast<UINT>(-1));
  }
}
