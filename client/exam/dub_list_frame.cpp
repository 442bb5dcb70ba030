/*
 * Shows a paged list of dubbing works, each row with its name, length, cover and score state, and
 * opens the work whose button is clicked. InitWindow finds the list and the pager and asks for
 * page 0; later page changes take the same way through RequestPage, whose answer ends in
 * ShowDubList, where the rows are built anew. WM_REFRESH_LIST redraws from the data held in the
 * shared DubData, without a request. Cover loads refer to controls inside the rows, so pending
 * loads are dropped before rows are removed.
 */
#include "client/exam/dub_list_frame.h"

#include "client/core/dub_data.h"
#include "client/core/string_util.h"
#include "client/core/time_util.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/practice/dub/dub_handler.h"
#include "client/practice/dub/dub_util.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/paging_layout_ui.h"
#include "client/ui/star_icon.h"

using namespace DuiLib;

namespace {

constexpr const char* kItemLayout = "Layout\\SkillAdvance\\DubItem2.xml";

// The list takes no score replies: its handler's services carry only the request services.
JobServices RequestsOnly(const JobServices::Requests& requests) {
  JobServices services;
  services.requests = requests;
  return services;
}

}  // namespace

CDubListFrame::CDubListFrame(DubData& dubs, const WindowOpeners& openers, const JobServices::Requests& requests)
    : CImgCacheQueueInterface(requests.config, requests.network, requests.lookups),
      m_dubs(dubs),
      m_handler(std::make_shared<CDubHandler>(RequestsOnly(requests), dubs)),
      m_openers(openers),
      m_requests(requests) {}

CDubListFrame::~CDubListFrame() {
  ClearRequests();  // covers still on their way find no control
  m_handler.reset();
}

// The maker captures its arguments by reference, so the dubs, the openers and the requests must
// outlive every call of it.
void CDubListFrame::RegisterMaker(FrameMakers& makers, DubData& dubs, const WindowOpeners& openers,
                                  const JobServices::Requests& requests) {
  makers.Register("CDubListFrame", [&dubs, &openers, &requests](const FrameArgs&) {
    auto* frame = new CDubListFrame(dubs, openers, requests);
    return MadeFrame{frame, &frame->PaintManager()};
  });
}

void CDubListFrame::InitWindow() {
  CControlUI* list = m_pm.FindControl("LyDubList");
  // GetInterface yields null for a control of another type, so the static_cast only ever sees a
  // matching one. With no usable list m_list stays null, and the methods that fill or clear it
  // skip that work.
  m_list = list != nullptr ? static_cast<CContainerUI*>(list->GetInterface("IContainer")) : nullptr;
  ApplyThinScrollBar(list);
  CControlUI* pager = m_pm.FindControl("LyPaging");
  m_pager = pager != nullptr ? static_cast<CPagingLayoutUI*>(pager->GetInterface("PagingLayout")) : nullptr;
  if (m_pager != nullptr) {
    m_pager->SetCallback([this](CPagingLayoutUI*, int, int pageIndex) { OnPageChanged(pageIndex); });
  }
  RequestPage(0);
}

void CDubListFrame::OnPageChanged(int pageIndex) {
  ClearRequests();
  RequestPage(pageIndex);
}

void CDubListFrame::ClearList() {
  // A cover still on its way must not find the control it was asked for once it is gone.
  ClearRequests();
  if (m_list != nullptr) m_list->RemoveAll();
}

void CDubListFrame::RequestPage(int pageIndex) {
  // The old rows go before the answer arrives, so the previous page does not stand under the new
  // page number while the request runs.
  ClearList();
  // Without a pager in the layout a page holds 10 works.
  const int perCount = m_pager != nullptr ? m_pager->GetPerCount() : 10;
  // The handler hands back only the latest page asked for; a failed request redraws the data held.
  m_handler->RequestDubList(m_hWnd, pageIndex, perCount, [this](std::shared_ptr<const DubGroup> page) {
    if (page) {
      ShowDubList(page);
    } else {
      ShowDubList();
    }
  });
}

void CDubListFrame::ShowDubList() {
  ShowDubList(m_dubs.GetDubGroup(DubUtil::kExamModule, false));
}

void CDubListFrame::ShowDubList(const std::shared_ptr<const DubGroup>& group) {
  // A null group leaves pager and list as they are; after RequestPage or OnRefreshList that means
  // an empty list.
  if (!group) return;
  // The pager needs the count over all pages, which the group carries apart from its items, as
  // those are one page only.
  if (m_pager != nullptr) m_pager->SetTotalCount(group->total_count);
  if (m_list == nullptr) return;
  // Two answers in a row (pages picked quickly) draw the list once.
  ClearList();
  for (const std::shared_ptr<DubListItem>& work : group->items) {
    CControlUI* item = BuildControlWithCallback(kItemLayout);
    // A row whose layout cannot be built is left out and the rest still show.
    if (item == nullptr) continue;
    m_list->Add(item);
    if (CControlUI* name = m_pm.FindSubControlByName(item, "LblDubName")) {
      // The name is held as UTF-8, while the controls take ANSI text; without the conversion
      // Chinese names would come out garbled.
      const CString text = CStringUtil::Utf8ToAnsiString(work->name.GetString());
      name->SetText(text.GetString());
      name->SetToolTip(text.GetString());
    }
    if (CControlUI* time = m_pm.FindSubControlByName(item, "LblDubTime")) {
      // The integer division drops the remainder: a duration of 95500 is formatted as 95 seconds.
      time->SetText(CTimeUtil::FormatMinSec(work->duration / 1000).GetString());
    }
    if (CControlUI* cover = m_pm.FindSubControlByName(item, "LyCover")) {
      // The size asked for is the fixed one from the layout, because a row just added may not have
      // been laid out yet.
      CImgCacheQueueInterface::LoadImage(cover, work->cover, cover->GetFixedWidth(), cover->GetFixedHeight());
    }
    if (CControlUI* go = m_pm.FindSubControlByName(item, "BtnDubGo")) {
      CString id;
      id.Format("%d", work->id);
      // The id travels as text in the button's user data, and OnClick reads it back to know which
      // work to open: work 42 stores "42".
      go->SetUserData(id.GetString());
    }
    if (!work->score) continue;  // never dubbed: the layout's status stays
    // Only a rate of exactly 100 counts as complete. At 100 the row selects tab 0 and gets its
    // stars; at 99 it selects tab 1 and gets the unfinished text.
    const bool complete = work->score->complete_rate == 100;
    CControlUI* status = m_pm.FindSubControlByName(item, "TabScoreStatus");
    if (auto* tab = status != nullptr ? static_cast<CTabLayoutUI*>(status->GetInterface("TabLayout")) : nullptr) {
      tab->SelectItem(complete ? 0 : 1);
    }
    if (complete) {
      SetStarIcon(m_pm.FindSubControlByName(item, "ItemStar"), work->score->avg_point, false);
      // A finished work is opened to be dubbed again: its button does not ask for a first dubbing.
      if (CControlUI* go = m_pm.FindSubControlByName(item, "BtnDubGo")) go->SetText("重新配音");
    } else if (CControlUI* text = m_pm.FindSubControlByName(item, "ItemStatus")) {
      text->SetText("未完成");
    }
  }
}

LRESULT CDubListFrame::OnRefreshList() {
  // Cleared here as well, because ShowDubList returns before its own clearing when no group is
  // held, and the old rows would then stay.
  ClearList();
  ShowDubList();
  return 1;
}

void CDubListFrame::OnClick(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "BtnClose") {
    Close();
    ::PostMessage(m_openers.MainWindow(), WM_RETURN_TO_MAIN, 0, 0);
  } else if (name == "BtnDubGo") {
    DubUtil::OpenDub(m_dubs, m_hWnd, "DubListFrame", CString(msg.pSender->GetUserData().c_str()), DubUtil::kExamModule,
                     m_openers, m_requests);
  }
}

LRESULT CDubListFrame::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) {
  if (uMsg == WM_REFRESH_LIST) return OnRefreshList();
  return FrameSkeleton::HandleCustomMessage(uMsg, wParam, lParam, bHandled);
}
