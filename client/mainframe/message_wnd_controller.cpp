#include "client/mainframe/message_wnd_controller.h"

#include "client/core/frame_util.h"
#include "client/core/vek_global.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/message_handler.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"

using namespace DuiLib;

namespace {

constexpr UINT kUnreadCount = 1248;
constexpr UINT kOpenNotification = 1250;
constexpr UINT kAccountList = 1129;
constexpr int kAccountListKind = 5;

template <class T>
T* Find(CPaintManagerUI* pm, const char* name, const char* iface) {
  CControlUI* c = pm != nullptr ? pm->FindControl(name) : nullptr;
  return c != nullptr ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

void Set(CControlUI* c, std::initializer_list<std::pair<const char*, CString>> attributes) {
  for (const auto& [name, value] : attributes) c->SetAttribute(name, value.GetString());
}

}  // namespace

CMessageWndController::CMessageWndController(CPaintManagerUI* paintManager) {
  m_pPaintManager = paintManager;
  m_tab = Find<CTabLayoutUI>(paintManager, "TabMessageLayout", "TabLayout");
  m_list = Find<CContainerUI>(paintManager, "Message_MainLayout", "Container");
  m_pager = Find<CPagingLayoutUI>(paintManager, "PagMessageLayout", "PagingLayout");
  if (m_list != nullptr) ApplyThinScrollBar(m_list);
  if (m_pager != nullptr) {
    std::weak_ptr<bool> alive = AliveRef();
    m_pager->SetCallback([this, alive](CPagingLayoutUI*, int, int page) {
      if (alive.lock()) LoadPage(page);
    });
  }
  m_messageHandler = std::make_shared<CMessageHandler>();
  Request(0, "0");
}

CMessageWndController::~CMessageWndController() {
  if (m_pager != nullptr) m_pager->SetCallback(nullptr);
  // Waits for a request in hand; whatever it delivers is dropped with the handler's window.
  m_messageHandler.reset();
}

void CMessageWndController::Request(int page, const CString& maxId) {
  const int perPage = m_pager != nullptr ? m_pager->GetPerCount() : 10;
  std::weak_ptr<bool> alive = AliveRef();
  m_messageHandler->RequestList(page, perPage, 0, maxId, [this, alive](std::shared_ptr<MSG_Group> group) {
    if (alive.lock()) OnPage(group);
  });
}

void CMessageWndController::SelectTab(int page) {
  if (m_tab != nullptr) m_tab->SelectItem(page);
}

void CMessageWndController::PostUnread(int count) const {
  if (HWND main = VekGlobal::mainWindow.load()) ::PostMessage(main, kUnreadCount, static_cast<WPARAM>(count), 0);
}

void CMessageWndController::Notify(const CString&, int, TNotifyUI& msg) {
  if (msg.sType == "InitMessage") {
    SelectTab(1);
    return;
  }
  if (msg.sType != "click" || msg.pSender == nullptr) return;
  const CString name = msg.pSender->GetName().c_str();
  if (name == "BtnDetail") {
    OpenNotification(msg.pSender);
  } else if (name == "BtnAllRead") {
    MarkAllRead();
  } else if (name == "BtnRefresh") {
    Refresh();
  }
}

void CMessageWndController::LoadPage(int page) { Request(page, m_maxId); }

void CMessageWndController::Refresh() {
  SelectTab(1);
  Request(m_pager != nullptr ? m_pager->GetCurPage() : 0, "0");
}

void CMessageWndController::OnPage(const std::shared_ptr<MSG_Group>& group) {
  if (!group) return;
  const int current = m_pager != nullptr ? m_pager->GetCurPage() : 0;
  if (group->pageIndex != current) return;  // the student has moved on
  if (group->list.empty()) {
    SelectTab(0);
  } else {
    m_group = group;
    if (group->pageIndex == 0) m_maxId = group->list.front()->id;
    if (m_pager != nullptr) m_pager->SetTotalCount(group->count);
    if (m_list != nullptr) {
      m_list->RemoveAll();
      for (const auto& detail : group->list) m_list->Add(BuildRow(*detail));
      m_list->SetScrollPos(SIZE{0, 0});
    }
    SelectTab(2);
  }
  PostUnread(group->newCount);
}

CControlUI* CMessageWndController::BuildRow(const MSG_Detail& d) const {
  auto* row = new CHorizontalLayoutUI;
  Set(row, {{"height", "90"}, {"inset", "10,14,0,1"}, {"padding", "0,0,20,10"}, {"bordersize", "0,0,0,1"},
            {"bordercolor", "#FFF8F9FC"}});
  auto* mark = new COptionUI;
  mark->SetName("OptReadIcon");
  Set(mark, {{"width", "56"},
             {"height", "56"},
             {"padding", "0,0,16,0"},
             {"bkimage", d.kind == kAccountListKind ? "Message\\Icon_Account_Bkimage.png" : "Message\\Icon_Homework_Bkimage.png"},
             {"selectedimage", "file='Message\\Icon_UnRead_Message.png' dest='43,2,54,13'"},
             {"enabled", "false"},
             {"selected", d.status != 1 ? "true" : "false"}});
  row->Add(mark);

  auto* middle = new CVerticalLayoutUI;
  Set(middle, {{"height", "56"}, {"childvalign", "vcenter"}});
  auto* title = new CLabelUI;
  title->SetText(d.title.GetString());
  Set(title, {{"font", "18"}, {"height", "20"}, {"textcolor", "#FF666666"}});
  auto* text = new CLabelUI;
  text->SetText(d.text.GetString());
  Set(text, {{"font", "10"}, {"height", "20"}, {"padding", "0,5,0,0"}, {"valign", "vcenter"}, {"textcolor", "#FFB2B2B2"}});
  middle->Add(title);
  middle->Add(text);
  row->Add(middle);

  auto* right = new CVerticalLayoutUI;
  Set(right, {{"width", "140"}, {"childalign", "right"}});
  auto* date = new CLabelUI;
  date->SetText(d.create.GetString());
  Set(date, {{"font", "10"}, {"height", "20"}, {"textcolor", "#FFB2B2B2"}, {"align", "right"}});
  auto* open = new CButtonUI;
  open->SetName("BtnDetail");
  open->SetUserData(d.id.GetString());
  open->SetText("查看");
  open->SetToolTip("查看");
  Set(open, {{"width", "30"}, {"height", "20"}, {"padding", "0,5,0,0"}, {"font", "10"}, {"textcolor", "#FF46D58A"}});
  right->Add(date);
  right->Add(open);
  row->Add(right);
  return row;
}

void CMessageWndController::OpenNotification(CControlUI* button) {
  if (!m_group) return;
  const CString id = button->GetUserData().c_str();
  std::shared_ptr<MSG_Detail> found;
  for (const auto& d : m_group->list) {
    if (d->id == id) {
      found = d;
      break;
    }
  }
  if (!found) return;  // a stale row
  m_messageHandler->MarkRead(id, [](bool) {});
  if (found->status != 1) {
    found->status = 1;
    // The mark of the clicked notification's own row.
    CControlUI* row = button->GetParent() != nullptr ? button->GetParent()->GetParent() : nullptr;
    auto* rowBox = row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr;
    if (rowBox != nullptr && rowBox->GetCount() > 0) {
      if (auto* mark = static_cast<COptionUI*>(rowBox->GetItemAt(0)->GetInterface("Option"))) mark->Selected(false, false);
    }
    if (m_group->newCount > 0) --m_group->newCount;  // never below 0
    PostUnread(m_group->newCount);
  }
  HWND main = VekGlobal::mainWindow.load();
  if (found->kind == kAccountListKind) {
    if (main != nullptr) ::PostMessage(main, kAccountList, 0, 0);
    return;
  }
  auto* copy = new MSG_Detail;
  copy->id = found->id;
  copy->title = found->title;
  copy->text = found->text;
  copy->create = found->create;
  copy->kind = found->kind;
  copy->userId = found->userId;
  copy->accountId = found->accountId;
  copy->homeworkIds = found->homeworkIds;
  if (main == nullptr || !::PostMessage(main, kOpenNotification, reinterpret_cast<WPARAM>(copy), 0)) delete copy;
}

void CMessageWndController::MarkAllRead() {
  m_messageHandler->MarkRead("0", [](bool) {});
  if (m_list != nullptr) {
    for (int i = 0; i < m_list->GetCount(); ++i) {
      auto* row = static_cast<CContainerUI*>(m_list->GetItemAt(i)->GetInterface("Container"));
      if (row == nullptr || row->GetCount() == 0) continue;
      if (auto* mark = static_cast<COptionUI*>(row->GetItemAt(0)->GetInterface("Option"))) mark->Selected(false, false);
    }
  }
  if (m_group) {
    m_group->newCount = 0;
    for (const auto& d : m_group->list) d->status = 1;
    PostUnread(0);
  }
  FrameUtil::ShowWarning(VekGlobal::mainWindow.load(), 2, "所有消息已被标记为已读", 3000, 0, 100);
}

void RegisterMessageController() {
  ControllerMakers::Register<CMessageWndController>(
      "CMessageWndController", [](const ControllerInputs& in) { return new CMessageWndController(in.paintManager); });
}

void QueryUnreadBadge(HWND guard, std::function<void(int)> apply) {
  CMessageHandler::QueryUnreadCount([guard, apply = std::move(apply)](int count) {
    CMessageWindow::Post(guard, [apply, count] {
      if (apply) apply(count);
    });
  });
}

namespace {
// The message tab's controller joins the factory when the client starts (the main window's
// badge query lives in this file, so it is always linked in).
const bool kRegistered = [] {
  RegisterMessageController();
  return true;
}();
}  // namespace
