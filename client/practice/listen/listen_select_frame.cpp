/*
 * Fills a small selector window with one row per section type of a paper and turns a click on a
 * row into a request to the main window. FillList runs from InitWindow and writes the type id into
 * the row's control name; OnClick later reads it back with SectionTypeOf. That naming pattern is
 * the link between the two, so a change on one side needs the same change on the other.
 */
#include "client/practice/listen/listen_select_frame.h"

#include <cstdlib>
#include <memory>

#include "client/core/main_wnd_records.h"
#include "client/core/string_util.h"
#include "client/core/window_messages.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/wnd_controller.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/win/window.h"

using namespace DuiLib;

CListenSelectFrame::CListenSelectFrame(const CString& paperId, const CString& paperName, const WindowOpeners& openers,
                                       const JobServices::Tables& tables)
    : m_paperId(paperId), m_paperName(paperName), m_openers(openers), m_tables(tables) {}

void CListenSelectFrame::RegisterMaker(FrameMakers& makers, const WindowOpeners& openers,
                                       const JobServices::Tables& tables) {
  // The openers are captured by reference and must outlive the registered maker; the tables are
  // captured by value. Argument 0 is the name and argument 1 the id, the reverse of the
  // constructor's order.
  makers.Register("CListenSelectFrame", [&openers, tables](const FrameArgs& args) {
    auto* frame = new CListenSelectFrame(args.Get<CString>(1), args.Get<CString>(0), openers, tables);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

const std::vector<std::string>& CListenSelectFrame::ClientClasses() const {
  static const std::vector<std::string> classes{"ButtonUI", "OptionUI", "TextUI"};
  return classes;
}

void CListenSelectFrame::FillList() {
  auto* list = dynamic_cast<CContainerUI*>(m_pm.FindControl("MainFrame"));
  CControlUI* paperName = m_pm.FindControl("PaperName");
  if (list == nullptr || paperName == nullptr) return;
  ApplyThinScrollBar(list);
  paperName->SetMouseEnabled(false);
  paperName->SetText(CStringUtil::ReplaceLineBreaks(m_paperName).GetString());
  paperName->SetMaxWidth(180);
  std::vector<SecTypeTotal> types;
  CTblOpr::getSectionTypeTotals(m_paperId, types);
  if (types.size() > static_cast<std::size_t>(kMaxRows)) types.resize(kMaxRows);
  const std::vector<CControlUI*> rows = BuildControlsFromLayout("Listen\\ListenSelectItem", static_cast<int>(types.size()));
  // Both sizes bound the loop, so a shorter result from the builder leaves the last types without
  // a row.
  for (std::size_t i = 0; i < rows.size() && i < types.size(); ++i) {
    CControlUI* row = rows[i];
    const SecTypeTotal& type = types[i];
    list->Add(row);  // the row's controls take the window's paint manager
    if (CControlUI* sec = m_pm.FindSubControlByName(row, "Sec")) {
      CString name;
      name.Format("Sec_%d", type.SecTypeID);
      sec->SetName(name.GetString());
    }
    CControlUI* item = m_pm.FindSubControlByName(row, "Item");
    CControlUI* secName = m_pm.FindSubControlByName(row, "SecName");
    if (item == nullptr || secName == nullptr) {
      // A row lacking either control could not show its progress, so it is taken out again.
      list->Remove(row);
      continue;
    }
    int total = 0, done = 0;
    double rate = 0;
    CTblOpr::getSectionTypeProgress(type.SecTypeID, total, done, rate, m_tables.HomeworkTables());
    CString name, text;
    name.Format("Item_%d", type.SecTypeID);
    text.Format("%s(%d/%d)", type.SecTypeName.GetString(), done, total);
    item->SetName(name.GetString());
    item->SetText(text.GetString());
    item->SetUserData(type.SecTypeName.GetString());
    CWndController::ShowStars(row, rate);
  }
}

// "Item_12" is cut at index 4 and gives 12. "Item12" has no underscore and "Item_1_2" has two, so
// both give 0, as does text after the underscore that is not a number.
int CListenSelectFrame::SectionTypeOf(const std::string& name) {
  const std::size_t cut = name.find('_');
  if (cut == std::string::npos || name.find('_', cut + 1) != std::string::npos) return 0;
  return std::atoi(name.c_str() + cut + 1);
}

void CListenSelectFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "CloseBtn") {
    Close(1);
  } else if (name.find("Item") != std::string::npos) {
    auto request = std::make_unique<MainWndMsgParam>();
    request->id = m_paperId;
    request->number2 = SectionTypeOf(name);
    // The request is moved away here, so its fields have to be filled before this call.
    PostPageRequest(m_openers.MainWindow(), WM_OPEN_LISTEN_ITEM, std::move(request));
    Close(1);
  }
}
