#pragma once
// CFloatLayoutUI ("FloatLayout"): a one-row bar of option buttons that wraps into further rows.
// Collapsed it is one 47-pixel row showing the row of the selected button; while the mouse rests
// over it, or after a click on its arrow, it floats over what lies below and slides open to show
// every row, and slides shut when the mouse leaves.
#include <map>
#include <vector>

#include "platform/dui/dui.h"

class CFloatLayoutUI : public DuiLib::CContainerUI, public DuiLib::INotifyUI {
 public:
  static constexpr int kRowHeight = 47;
  static constexpr UINT kTimerHover = 50001;    // 500 ms
  static constexpr UINT kTimerAnimate = 50002;  // 30 ms

  CFloatLayoutUI();
  ~CFloatLayoutUI() override;

  DuiLib::LPCTSTR GetClass() const override;
  LPVOID GetInterface(DuiLib::LPCTSTR pstrName) override;
  void DoInit() override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void DoPaint(DuiLib::IRenderer& r, const RECT& rcPaint) override;
  void Notify(DuiLib::TNotifyUI& msg) override;

  // A new option button appended to the bar (group "UIFloatLayout_navi_group" when empty, font
  // 1 when 0).
  DuiLib::COptionUI* AddItem(bool selected, DuiLib::LPCTSTR text, DuiLib::LPCTSTR name, DuiLib::LPCTSTR userdata, int font = 0,
                             DuiLib::LPCTSTR group = "");
  // The last selected button among the items, or null.
  DuiLib::COptionUI* GetSelectedOption() const;
  // Removes every item button and resets the rows and the animation (arrow and placeholder stay).
  void Clear();
  // Lays the items out in rows for the content width (nothing when the width is unchanged).
  void ComputeRows(int width);
  void SetExpanded(bool expanded);
  void AnimateStep();

  bool IsExpanded() const { return m_expanded; }
  bool IsAnimating() const { return m_animating; }
  bool IsHoverCheckRunning() const { return m_hoverTimer; }
  int FullHeight() const { return m_fullHeight; }
  int SelectedRowTop() const { return m_selectedRowTop; }
  DuiLib::COptionUI* Arrow() const { return m_arrow; }
  DuiLib::CControlUI* Placeholder() const { return m_placeholder; }

 private:
  void OnHoverCheck();
  bool IsItem(DuiLib::CControlUI* c) const;
  bool IsInside(DuiLib::CControlUI* c) const;
  void StartHoverTimer(bool on);

  DuiLib::CControlUI* m_placeholder = nullptr;
  DuiLib::COptionUI* m_arrow = nullptr;
  bool m_initialised = false;
  bool m_placeholderPlaced = false;  // then the parent owns it
  bool m_animating = false;
  bool m_expanded = false;
  bool m_hoverTimer = false;
  int m_selectedRowTop = 0;
  int m_layoutWidth = 0;
  int m_fullHeight = 0;
  int m_step = 0;
  DuiLib::COptionUI* m_selected = nullptr;
  std::map<DuiLib::CControlUI*, RECT> m_rects;
  std::vector<DuiLib::COptionUI*> m_items;
};
