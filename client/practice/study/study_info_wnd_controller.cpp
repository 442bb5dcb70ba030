/*
 * Requests article lists and turns each reply into rows of controls. Init looks up the controls
 * and wires the pager before it sends the first request; later requests come from the pager. A
 * reply reaches OnListLoaded, which rebuilds the rows and stores each page address in the row's
 * action control, where OnItemClick reads it back. Image requests belong to the rows on show and
 * are cleared before these are replaced.
 */
#include "client/practice/study/study_info_wnd_controller.h"

#include "client/mainframe/controller_factory.h"
#include "client/mainframe/study_info.h"
#include "client/practice/study/study_info_handler.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"
#include "platform/dui/dui.h"

using namespace DuiLib;

namespace {
constexpr int kPageSize = 10;
}  // namespace

CStudyInfoWndController::CStudyInfoWndController(CPaintManagerUI* paintManager,
                                                 std::shared_ptr<CStudyInfoHandler> handler,
                                                 const WindowOpeners& openers, const JobServices* services,
                                                 const ProgramConfigRecord* config)
    : CImgCacheQueueInterface(config, services != nullptr ? services->requests.network : nullptr,
                              services != nullptr ? services->requests.lookups : nullptr),
      m_infoHandler(handler ? std::move(handler)
                            : std::make_shared<CStudyInfoHandler>(services != nullptr ? services->requests
                                                                                      : JobServices::Requests())),
      m_openers(openers) {
  m_pPaintManager = paintManager;
}

CStudyInfoWndController::~CStudyInfoWndController() { ClearRequests(); }

void CStudyInfoWndController::RegisterMaker(ControllerMakers& makers) {
  makers.Register<CStudyInfoWndController>("CStudyInfoWndController", [](const ControllerInputs& in) {
    return new CStudyInfoWndController(in.paintManager,
                                       in.studyInfoHandler, in.openers,
                                       in.services, in.config);
  });
}

void CStudyInfoWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "click") {
    OnItemClick(msg);
  } else if (msg.sType == "InitWindow") {
    Init();
  }
}

void CStudyInfoWndController::Request(int limit, int offset) {
  // The handler can be shared and outlive this page, so a late reply must test the token before it
  // touches this.
  std::weak_ptr<bool> alive = AliveRef();
  m_infoHandler->RequestList(limit, offset, [this, alive](std::shared_ptr<StudyInfoGroup> group) {
    if (alive.lock()) OnListLoaded(group);
  });
}

void CStudyInfoWndController::Init() {
  if (m_pPaintManager == nullptr) return;
  m_tab = m_pPaintManager->FindControl("tab");
  m_bottom = m_pPaintManager->FindControl("bottom_layout");
  CControlUI* pager = m_pPaintManager->FindControl("page_layout");
  m_pager = pager != nullptr ? static_cast<CPagingLayoutUI*>(pager->GetInterface("PagingLayout")) : nullptr;
  if (m_pager != nullptr) {
    std::weak_ptr<bool> alive = AliveRef();
    m_pager->SetCallback([this, alive](CPagingLayoutUI*, int, int pageIndex) {
      // The index goes out unmultiplied: index 2 asks Request(10, 2), not an offset of 20.
      if (alive.lock()) Request(kPageSize, pageIndex);
    });
  }
  // Offset 0 asks for the first page. Without a pager the limit falls back to kPageSize, so the
  // list still loads.
  Request(m_pager != nullptr ? m_pager->GetPerCount() : kPageSize, 0);
}

void CStudyInfoWndController::OnListLoaded(const std::shared_ptr<StudyInfoGroup>& group) {
  if (!group || m_pPaintManager == nullptr) return;
  // A total of 10 fits one page and hides the bottom; 11 shows it.
  if (m_bottom != nullptr) m_bottom->SetVisible(group->TotalCount > kPageSize);
  if (m_pager != nullptr) m_pager->SetTotalCount(group->TotalCount);
  CControlUI* found = m_pPaintManager->FindControl("StudyList");
  auto* list = found != nullptr ? static_cast<CContainerUI*>(found->GetInterface("IContainer")) : nullptr;
  if (list == nullptr) return;
  // Pending image requests were made for the old rows' cover controls, so they are cleared before
  // RemoveAll takes those controls away. An empty group leaves an empty list.
  ClearRequests();
  list->RemoveAll();
  ApplyThinScrollBar(list);
  for (const auto& row : group->Rows) {
    auto* item = new CCommonControlUI("StudyInfoItem");
    list->Add(item);
    auto child = [&](const char* name) { return m_pPaintManager->FindSubControlByName(item, name); };
    // The row takes the fixed height of its "main" part. Each part is tested, so one that the row
    // lacks is simply not filled.
    if (CControlUI* main = child("main")) item->SetFixedHeight(main->GetFixedHeight());
    if (CControlUI* cover = child("cover")) LoadImage(cover, row->Cover, cover->GetFixedWidth(), cover->GetFixedHeight());
    if (CControlUI* title = child("title")) title->SetText(row->Title.GetString());
    if (CControlUI* time = child("time")) time->SetText(row->Create.GetString());
    if (CControlUI* desc = child("desc")) desc->SetText(row->Description.GetString());
    if (CControlUI* action = child("action")) action->SetUserData(row->WechatUrl.GetString());
  }
}

void CStudyInfoWndController::OnItemClick(TNotifyUI& msg) {
  // Clicks from other controls end here. The title is searched under the sender's parent, so
  // "action" and "title" must stay in that same branch of the row; without a title the window gets
  // an empty one.
  if (msg.pSender == nullptr || CString(msg.pSender->GetName()) != "action") return;
  CControlUI* parent = msg.pSender->GetParent();
  CControlUI* title = parent != nullptr && m_pPaintManager != nullptr
                          ? m_pPaintManager->FindSubControlByName(parent, "title")
                          : nullptr;
  m_openers.ShowStudyInfoItem(nullptr, title != nullptr ? title->GetText() : std::string(),
                              msg.pSender->GetUserData());
}
