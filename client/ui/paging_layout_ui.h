#pragma once
// CPagingLayoutUI ("PagingLayout"): the page selector under the client's lists: a previous
// button, a row of numbered page buttons with "..." gaps, and a next button. The owner gives the
// number of items and the items per page; the control shows at most "maxvisiblepage" items
// around the selected page and tells the owner, 500 ms after the last change, which page is
// selected.
#include <functional>
#include <memory>

#include "platform/dui/dui.h"

class CPagingLayoutUI : public DuiLib::CHorizontalLayoutUI, public DuiLib::INotifyUI {
 public:
  using Callback = std::function<void(CPagingLayoutUI* pager, int pageCount, int pageIndex)>;
  static constexpr UINT kTimerCallback = 51000;

  CPagingLayoutUI();
  ~CPagingLayoutUI() override;

  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(DuiLib::LPCTSTR pstrName, DuiLib::LPCTSTR pstrValue) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  void SetCallback(Callback callback) { m_callback = std::move(callback); }
  void SetTotalCount(int count);
  void SetPerCount(int count);
  void SetMaxVisiblePage(int count);
  void SetAutoVisible(bool autoVisible);
  void SetCurPage(int page);
  int GetCurPage() const { return m_curPage; }
  int GetPerCount() const { return m_perCount; }
  int GetPageCount() const { return m_pageCount; }
  DuiLib::CHorizontalLayoutUI* PageRow() const { return m_middle; }

  // Selects the page button of that index (with its notification); nothing for a page that does
  // not exist.
  void SelectPage(int page);

 private:
  void RecalcPages();
  void BuildPageItems(int pages, int font);
  void OnPageSelected(DuiLib::COptionUI* option);
  void UpdatePageVisibility(int selected, int budget, int pages);
  void HighlightSeparators(DuiLib::COptionUI* option);
  void ApplyAutoVisible();

  Callback m_callback;
  int m_totalCount = 0;
  int m_perCount = 10;
  int m_maxVisiblePages = 10;
  int m_callbackDelay = 500;
  int m_curPage = 0;
  int m_pageCount = 0;
  bool m_autoVisible = true;
  DuiLib::CHorizontalLayoutUI* m_middle = nullptr;
  DuiLib::CButtonUI* m_prev = nullptr;
  DuiLib::CButtonUI* m_next = nullptr;
  int m_textFont = 9;
  // Deferred work holds this token weakly and runs only while the control lives.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
