#include "client/mainframe/message_list_view.h"

#include "client/core/window_openers_front.h"
#include "client/core/message_payload.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/message_handler.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/paging_layout_ui.h"

using namespace DuiLib;

namespace {

constexpr int kAccountListKind = 5;
constexpr int kGradedReadingKind = 8;
constexpr int kUnknownKind = 0;

template <class T>
T* Find(CPaintManagerUI* pm, const char* name, const char* iface) {
  CControlUI* c = pm != nullptr ? pm->FindControl(name) : nullptr;
  return c != nullptr ? static_cast<T*>(c->GetInterface(iface)) : nullptr;
}

void Set(CControlUI* c, std::initializer_list<std::pair<const char*, const char*>> attributes) {
  for (const auto& [name, value] : attributes) c->SetAttribute(name, value);
}

}  // namespace

MessageListView::MessageListView(CPaintManagerUI* pm, Look look, std::weak_ptr<bool> alive,
                                 const WindowOpeners& openers, const JobServices::Requests& requests)
    : m_look(look), m_alive(std::move(alive)), m_openers(openers) {
  m_tab = Find<CTabLayoutUI>(pm, "TabMessageLayout", "TabLayout");
  m_list = Find<CContainerUI>(pm, "Message_MainLayout", "Container");
  m_pager = Find<CPagingLayoutUI>(pm, "PagMessageLayout", "PagingLayout");
  if (m_list != nullptr) ApplyThinScrollBar(m_list);
  if (m_pager != nullptr) {
    std::weak_ptr<bool> token = m_alive;
    m_pager->SetCallback([this, token](CPagingLayoutUI*, int, int page) {
      if (token.lock()) Request(page, m_maxId);
    });
  }
  m_handler = std::make_shared<CMessageHandler>(requests);
}

MessageListView::~MessageListView() {
  if (m_pager != nullptr) m_pager->SetCallback(nullptr);
  // Waits for a request in hand; whatever it delivers is dropped with the handler's window.
  m_handler.reset();
}

void MessageListView::Start() { Request(0, "0"); }

void MessageListView::Request(int page, const CString& maxId) {
  const int perPage = m_pager != nullptr ? m_pager->GetPerCount() : 10;
  std::weak_ptr<bool> token = m_alive;
  m_handler->RequestList(page, perPage, 0, maxId, [this, token](std::shared_ptr<MSG_Group> group) {
    if (token.lock()) OnPage(group);
  });
}

void MessageListView::SelectTab(int page) {
  if (m_tab != nullptr) m_tab->SelectItem(page);
}

void MessageListView::PostUnread(int count) const {
  if (HWND main = m_openers.MainWindow()) ::PostMessage(main, WM_MESSAGE_DOT, static_cast<WPARAM>(count), 0);
}

bool MessageListView::OnClick(CControlUI* sender) {
  if (sender == nullptr) return false;
  const std::string name = sender->GetName();
  if (name == "BtnDetail") {
    OpenNotification(sender);
  } else if (name == "BtnAllRead") {
    MarkAllRead();
  } else if (name == "BtnRefresh") {
    Refresh();
  } else {
    return false;
  }
  return true;
}

void MessageListView::Refresh() {
  SelectTab(1);
  Request(m_pager != nullptr ? m_pager->GetCurPage() : 0, "0");
}

void MessageListView::OnPage(const std::shared_ptr<MSG_Group>& group) {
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

CControlUI* MessageListView::BuildRow(const MSG_Detail& d) const {
  const bool tab = m_look == Look::kTab;
  auto* row = new CHorizontalLayoutUI;
  Set(row, {{"height", "90"},
            {"inset", tab ? "10,14,0,1" : "0,14,22,1"},
            {"padding", tab ? "0,0,20,10" : "0,0,0,10"},
            {"bordersize", "0,0,0,1"},
            {"bordercolor", "#FFF8F9FC"}});
  auto* open = new CButtonUI;
  open->SetName("BtnDetail");
  open->SetUserData(d.id.GetString());
  if (!tab) {
    // The window's button floats over the whole row, so every click on the row opens it.
    Set(open, {{"float", "true"}, {"pos", "0,0"}, {"width", "511"}, {"height", "90"}, {"hotbkcolor", "#FFEEFFF6"}});
    row->Add(open);
  }
  auto* mark = new COptionUI;
  mark->SetName("OptReadIcon");
  if (tab) {
    Set(mark, {{"width", "56"},
               {"height", "56"},
               {"padding", "0,0,16,0"},
               {"bkimage", d.kind == kAccountListKind ? "Message\\Icon_Account_Bkimage.png" : "Message\\Icon_Homework_Bkimage.png"},
               {"selectedimage", "file='Message\\Icon_UnRead_Message.png' dest='43,2,54,13'"}});
  } else {
    Set(mark, {{"width", "64"},
               {"height", "66"},
               {"padding", "14,0,16,0"},
               {"bkimage", "file='Message\\Icon_Envelope.png' dest='0,5,64,66'"},
               {"selectedimage", "file='Message\\Icon_UnRead_Message.png' dest='44,0,55,11'"}});
  }
  Set(mark, {{"enabled", "false"}, {"selected", d.status != 1 ? "true" : "false"}});
  row->Add(mark);

  auto* middle = new CVerticalLayoutUI;
  Set(middle, {{"height", "56"}, {"childvalign", "vcenter"}});
  auto* title = new CLabelUI;
  title->SetText(d.title.GetString());
  Set(title, {{"font", "18"}, {"height", "20"}, {"textcolor", "#FF666666"}});
  auto* text = new CLabelUI;
  text->SetText(d.text.GetString());
  Set(text, {{"font", "10"}, {"height", "20"}, {"padding", "0,5,0,0"}, {"valign", "vcenter"}, {"textcolor", "#FFB2B2B2"}});
  if (!tab) text->SetAttribute("endellipsis", "true");
  middle->Add(title);
  middle->Add(text);
  row->Add(middle);

  auto* right = new CVerticalLayoutUI;
  Set(right, {{"width", "140"}, {"childalign", "right"}});
  if (!tab) right->SetAttribute("inset", "0,0,0,0");
  auto* date = new CLabelUI;
  date->SetText(d.create.GetString());
  Set(date, {{"font", "10"}, {"height", "20"}, {"textcolor", "#FFB2B2B2"}, {"align", "right"}});
  right->Add(date);
  if (tab) {
    open->SetText("查看");
    open->SetToolTip("查看");
    Set(open, {{"width", "30"}, {"height", "20"}, {"padding", "0,5,0,0"}, {"font", "10"}, {"textcolor", "#FF46D58A"}});
    right->Add(open);
  }
  row->Add(right);
  if (!tab) {
    for (CControlUI* c : {static_cast<CControlUI*>(mark), static_cast<CControlUI*>(title), static_cast<CControlUI*>(text),
                          static_cast<CControlUI*>(date), static_cast<CControlUI*>(middle), static_cast<CControlUI*>(right)}) {
      c->SetMouseEnabled(false);
    }
  }
  return row;
}

COptionUI* MessageListView::MarkOf(CControlUI* row) {
  auto* box = row != nullptr ? static_cast<CContainerUI*>(row->GetInterface("Container")) : nullptr;
  if (box == nullptr) return nullptr;
  for (int i = 0; i < box->GetCount(); ++i) {
    CControlUI* c = box->GetItemAt(i);
    if (c->GetName() == "OptReadIcon") return static_cast<COptionUI*>(c->GetInterface("Option"));
  }
  return nullptr;
}

void MessageListView::OpenNotification(CControlUI* button) {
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
  m_handler->MarkRead(id, [](bool) {});
  if (found->status != 1) {
    found->status = 1;
    // The mark of the clicked notification's own row.
    CControlUI* row = button->GetParent();
    if (m_look == Look::kTab && row != nullptr) row = row->GetParent();
    if (COptionUI* mark = MarkOf(row)) mark->Selected(false, false);
    if (m_group->newCount > 0) --m_group->newCount;  // never below 0
    PostUnread(m_group->newCount);
  }
  HWND main = m_openers.MainWindow();
  if (found->kind == kAccountListKind) {
    if (main != nullptr) ::PostMessage(main, WM_OPEN_ME_PAGE, 0, 0);
    return;
  }
  if (m_look == Look::kWindow && (found->kind == kGradedReadingKind || found->kind == kUnknownKind)) {
    const char* text = found->kind == kGradedReadingKind
                           ? "{p 10}{g 1}分级阅读不支持在电脑端练习\n请在手机端查看练习{/g}{/p}"
                           : "{p 10}{g 1}未知消息类型\n请在手机端查看练习{/g}{/p}";
    m_openers.ShowInfo(main, text, "我知道了", -1, -1, 0, true, true);
    return;
  }
  auto copy = std::make_unique<MSG_Detail>();
  copy->id = found->id;
  copy->title = found->title;
  copy->text = found->text;
  copy->create = found->create;
  copy->kind = found->kind;
  copy->userId = found->userId;
  copy->accountId = found->accountId;
  copy->homeworkIds = found->homeworkIds;
  msgpayload::Post<WM_OPEN_NOTIFICATION>(main, std::move(copy));
}

void MessageListView::MarkAllRead() {
  m_handler->MarkRead("0", [](bool) {});
  if (m_list != nullptr) {
    for (int i = 0; i < m_list->GetCount(); ++i) {
      if (COptionUI* mark = MarkOf(m_list->GetItemAt(i))) mark->Selected(false, false);
    }
  }
  if (m_group) {
    m_group->newCount = 0;
    for (const auto& d : m_group->list) d->status = 1;
    PostUnread(0);
  }
  m_openers.ShowWarning(m_openers.MainWindow(), 2, "所有消息已被标记为已读", 3000, 0, 100);
}
