#include "client/ui/paging_layout_ui.h"

#include <cstdlib>
#include <string>

#include "client/core/message_window.h"

using namespace DuiLib;

namespace {

constexpr const char* kPrevName = "UIPagingLayout_BtnPrePage";
constexpr const char* kNextName = "UIPagingLayout_BtnNextPage";
constexpr const char* kPageName = "UIPagingLayout_OptPage";
constexpr const char* kLineName = "UIPagingLayout_OptLine";
constexpr const char* kLeftGapName = "UIPagingLayout_LabLefPoint";
constexpr const char* kRightGapName = "UIPagingLayout_LabRigPoint";

// The page row is as wide as its visible items.
class CPageRowUI : public CHorizontalLayoutUI {
 public:
  SIZE EstimateSize(SIZE available) override {
    int cx = 0;
    for (CControlUI* c : m_items) {
      if (c->IsVisible() && !c->IsFloat()) cx += c->EstimateSize(available).cx;
    }
    return SIZE{cx, GetFixedHeight()};
  }
};

void SetArrowButton(CButtonUI* b, const char* name, const char* borders, const char* image, const char* hot) {
  b->SetName(name);
  b->SetAttribute("width", "24");
  b->SetAttribute("height", "24");
  b->SetAttribute("textcolor", "#FF46D58A");
  b->SetAttribute("bordercolor", "#FFEBEBEB");
  b->SetAttribute("bordersize", borders);
  b->SetAttribute("bkcolor", "#FFFFFFFF");
  b->SetAttribute("normalimage", image);
  b->SetAttribute("hotimage", hot);
  b->SetAttribute("pushedimage", hot);
}

// The page buttons and separators: options whose border takes its own colour while selected.
class CPagingOptionUI : public COptionUI {
 public:
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override {
    if (std::string(pstrName) == "selectedbordercolor") {
      CControlUI probe;
      probe.SetAttribute("bordercolor", pstrValue);
      m_selectedBorder = probe.GetBorderColor();
      return;
    }
    COptionUI::SetAttribute(pstrName, pstrValue);
  }
  void PaintBorder(IRenderer& r) override {
    if (!m_bSelected || m_selectedBorder == 0) {
      COptionUI::PaintBorder(r);
      return;
    }
    const DWORD saved = m_dwBorderColor;
    m_dwBorderColor = m_selectedBorder;
    COptionUI::PaintBorder(r);
    m_dwBorderColor = saved;
  }

 private:
  DWORD m_selectedBorder = 0;
};

bool IsGap(CControlUI* c) {
  const CDuiString name = c->GetName();
  return name == kLeftGapName || name == kRightGapName;
}

void ShowPair(CContainerUI* row, int index, bool show) {
  for (int i : {index - 1, index}) {
    if (CControlUI* c = row->GetItemAt(i)) {
      c->SetVisible(show);
      c->SetInternVisible(show);
    }
  }
}

COptionUI* AsOption(CControlUI* c) { return c != nullptr ? static_cast<COptionUI*>(c->GetInterface("Option")) : nullptr; }

}  // namespace

CPagingLayoutUI::CPagingLayoutUI() {
  m_prev = new CButtonUI;
  SetArrowButton(m_prev, kPrevName, "1,1,0,1", "file='Message\\Icon_Left_Btn_Normal.png' dest='9,7,15,17'",
                 "file='Message\\Icon_Left_Btn_Hover.png' dest='9,7,15,17'");
  m_next = new CButtonUI;
  SetArrowButton(m_next, kNextName, "0,1,1,1", "file='Message\\Icon_Right_Btn_Normal.png' dest='9,7,15,17'",
                 "file='Message\\Icon_Right_Btn_Hover.png' dest='9,7,15,17'");
  m_middle = new CPageRowUI;
  m_middle->SetAttribute("height", "24");
  Add(m_prev);
  Add(m_middle);
  Add(m_next);
}

CPagingLayoutUI::~CPagingLayoutUI() {
  *m_alive = false;
  if (m_pManager != nullptr) m_pManager->RemoveNotifier(this);
}

LPCTSTR CPagingLayoutUI::GetClass() const { return "PagingLayout"; }

LPVOID CPagingLayoutUI::GetInterface(LPCTSTR pstrName) {
  if (std::string(pstrName) == "PagingLayout") return this;
  return CHorizontalLayoutUI::GetInterface(pstrName);
}

void CPagingLayoutUI::DoInit() {
  if (m_pManager != nullptr) m_pManager->AddNotifier(this);
  ApplyAutoVisible();
}

void CPagingLayoutUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  const std::string name = pstrName != nullptr ? pstrName : "";
  const int value = pstrValue != nullptr ? std::atoi(pstrValue) : 0;
  if (name == "totalcount")
    SetTotalCount(value);
  else if (name == "percount")
    SetPerCount(value);
  else if (name == "maxvisiblepage")
    SetMaxVisiblePage(value);
  else if (name == "textfont")
    m_textFont = value;
  else if (name == "autovisible")
    SetAutoVisible(value != 0);
  else
    CHorizontalLayoutUI::SetAttribute(pstrName, pstrValue);
}

void CPagingLayoutUI::SetTotalCount(int count) {
  if (count < 0 || count == m_totalCount) return;
  m_totalCount = count;
  RecalcPages();
}

void CPagingLayoutUI::SetPerCount(int count) {
  if (count <= 0 || count == m_perCount) return;
  m_perCount = count;
  RecalcPages();
}

void CPagingLayoutUI::SetMaxVisiblePage(int count) {
  if (count <= 3 || count == m_maxVisiblePages) return;
  m_maxVisiblePages = count;
  RecalcPages();
}

void CPagingLayoutUI::SetAutoVisible(bool autoVisible) {
  m_autoVisible = autoVisible;
  ApplyAutoVisible();
}

void CPagingLayoutUI::ApplyAutoVisible() {
  if (m_autoVisible) SetVisible(m_pageCount > 1);
}

void CPagingLayoutUI::SetCurPage(int page) {
  if (page != m_curPage) SelectPage(page);
}

void CPagingLayoutUI::RecalcPages() {
  if (m_totalCount < 0 || m_perCount <= 0) return;
  const int pages = m_totalCount / m_perCount + (m_totalCount % m_perCount > 0 ? 1 : 0);
  if (pages != m_pageCount) {
    m_pageCount = pages;
    BuildPageItems(pages, m_textFont);
    // The new row shows the right window of pages once the current page is selected again;
    // the row may be rebuilt or the control gone by then.
    std::weak_ptr<bool> alive = m_alive;
    HWND guard = m_pManager != nullptr ? m_pManager->GetPaintWindow() : nullptr;
    CMessageWindow::Post(guard, [this, alive] {
      std::shared_ptr<bool> token = alive.lock();
      if (token && *token) SelectPage(m_curPage);
    });
  }
  ApplyAutoVisible();
}

void CPagingLayoutUI::BuildPageItems(int pages, int font) {
  m_middle->RemoveAll();
  m_middle->SetAttribute("autocalcwidth", "true");
  m_middle->SetAttribute("height", "24");
  const std::string fontText = std::to_string(font);
  auto separator = [this] {
    auto* line = new CPagingOptionUI;
    line->SetName(kLineName);
    line->SetAttribute("width", "1");
    line->SetAttribute("height", "24");
    line->SetAttribute("bordersize", "1");
    line->SetAttribute("mouse", "false");
    line->SetAttribute("bordercolor", "#FFEBEBEB");
    line->SetAttribute("selectedbordercolor", "#FFADEACA");
    m_middle->Add(line);
  };
  auto gap = [this, &fontText](const char* name) {
    auto* label = new CLabelUI;
    label->SetName(name);
    label->SetText("...");
    label->SetAttribute("textcolor", "#FF666666");
    label->SetAttribute("font", fontText.c_str());
    label->SetAttribute("width", "24");
    label->SetAttribute("height", "24");
    label->SetAttribute("align", "center");
    m_middle->Add(label);
  };
  for (int i = 0; i < pages; ++i) {
    if (i == pages - 1) {
      separator();
      gap(kRightGapName);
    }
    separator();
    auto* page = new CPagingOptionUI;
    page->SetName(kPageName);
    page->SetText(std::to_string(i + 1).c_str());
    page->SetUserData(std::to_string(i).c_str());
    page->SetAttribute("width", "24");
    page->SetAttribute("height", "24");
    page->SetAttribute("group", "paging");
    page->SetAttribute("bordersize", "0,1,0,1");
    page->SetAttribute("font", fontText.c_str());
    page->SetAttribute("textcolor", "#FF666666");
    page->SetAttribute("hottextcolor", "#FF46D58A");
    page->SetAttribute("selectedtextcolor", "#FF46D58A");
    page->SetAttribute("bkcolor", "#FFFFFFFF");
    page->SetAttribute("selectedbkcolor", "#FFEEFFF6");
    page->SetAttribute("bordercolor", "#FFEBEBEB");
    page->SetAttribute("selectedbordercolor", "#FFADEACA");
    m_middle->Add(page);
    if (i == 0) {
      separator();
      gap(kLeftGapName);
    }
  }
  separator();
  NeedUpdate();
}

void CPagingLayoutUI::SelectPage(int page) {
  if (page < 0) return;
  for (int i = 0; i < m_middle->GetCount(); ++i) {
    CControlUI* c = m_middle->GetItemAt(i);
    if (c->GetName() != kPageName || std::atoi(c->GetUserData().c_str()) != page) continue;
    if (COptionUI* option = AsOption(c)) option->Selected(true);
    return;
  }
}

void CPagingLayoutUI::OnPageSelected(COptionUI* option) {
  if (option == nullptr || option->GetParent() != m_middle || option->GetName() != kPageName) return;
  const int value = std::atoi(option->GetUserData().c_str());
  UpdatePageVisibility(value, m_maxVisiblePages, m_pageCount);
  HighlightSeparators(option);
  if (m_callback && value != m_curPage && m_pManager != nullptr) {
    m_pManager->KillTimer(this, kTimerCallback);
    m_pManager->SetTimer(this, kTimerCallback, static_cast<UINT>(m_callbackDelay));
  }
  m_curPage = value;
}

void CPagingLayoutUI::DoEvent(TEventUI& event) {
  if (event.Type != UIEVENT_TIMER || event.wParam != kTimerCallback) return;
  if (m_pManager != nullptr) m_pManager->KillTimer(this, kTimerCallback);
  if (m_callback) m_callback(this, m_pageCount, m_curPage);
}

void CPagingLayoutUI::UpdatePageVisibility(int selected, int budget, int pages) {
  CContainerUI* row = m_middle;
  const int n = row->GetCount();
  if (budget >= pages) {
    for (int i = 1; i < n; i += 2) ShowPair(row, i, !IsGap(row->GetItemAt(i)));
    row->NeedUpdate();
    return;
  }
  const int half = budget / 2 + budget % 2;
  int visible = 0;
  int p = -1;
  for (int i = 1; i < n; i += 2) {
    CControlUI* c = row->GetItemAt(i);
    const CDuiString name = c->GetName();
    bool show;
    if (name == kLeftGapName) {
      show = selected >= half;
    } else if (name == kRightGapName) {
      show = selected < pages - half;
    } else {
      const int index = std::atoi(c->GetUserData().c_str());
      show = index == 0 || index == pages - 1 || index == selected;
      if (index == selected) p = i;
    }
    ShowPair(row, i, show);
    if (show) ++visible;
  }
  if (p >= 0) {
    int right = p + 2;
    int left = p - 2;
    bool rightDone = false;
    while (visible < budget) {
      // Right step.
      while (right < n && IsGap(row->GetItemAt(right))) right += 2;
      if (right < n && !row->GetItemAt(right)->IsVisible()) {
        ShowPair(row, right, true);
        ++visible;
        right += 2;
      } else {
        rightDone = true;
      }
      if (visible >= budget) break;
      // Left step.
      while (left >= 0 && IsGap(row->GetItemAt(left))) left -= 2;
      if (left >= 0 && !row->GetItemAt(left)->IsVisible()) {
        ShowPair(row, left, true);
        ++visible;
        left -= 2;
        continue;
      }
      if (rightDone) break;
    }
  }
  row->NeedUpdate();
}

void CPagingLayoutUI::HighlightSeparators(COptionUI* option) {
  const int p = m_middle->GetItemIndex(option);
  if (p < 0) return;
  auto walk = [this](int from, int step) {
    bool marked = false;
    for (int i = from; i >= 0 && i < m_middle->GetCount(); i += step) {
      CControlUI* c = m_middle->GetItemAt(i);
      if (c->GetName() != kLineName) continue;
      COptionUI* line = AsOption(c);
      if (line == nullptr) continue;
      const bool mark = !marked && line->IsVisible();
      if (mark) marked = true;
      line->Selected(mark, false);
    }
  };
  walk(p - 1, -1);
  walk(p + 1, 1);
}

void CPagingLayoutUI::Notify(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  if (msg.sType == "click") {
    if (msg.pSender == m_prev)
      SelectPage(m_curPage - 1);
    else if (msg.pSender == m_next)
      SelectPage(m_curPage + 1);
  } else if (msg.sType == "selectchanged" && msg.pSender->GetName() == kPageName) {
    COptionUI* option = AsOption(msg.pSender);
    if (option != nullptr && option->IsSelected()) OnPageSelected(option);
  }
}
