/*
 * Declares the bar as a control that keeps a range, a position and a pointer to the container it
 * scrolls. The setters for range and position recompute the rectangles, while the inline setters
 * only store their value, so hiding a button takes effect at the next SetPos.
 */
#pragma once
// The scroll bar that containers show when their items do not fit.
#include "platform/dui/control.h"

namespace DuiLib {

class CContainerUI;

class VEK_EXPORT CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  CContainerUI* GetOwner() const { return m_pOwner; }
  // A plain pointer that the bar does not delete. While it is null, events go to the base control
  // and nothing scrolls.
  void SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int nRange);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int nPos);
  int GetLineSize() const { return m_nLineSize; }
  // Stored as given, whereas the linesize attribute raises values below 1 to 1.
  void SetLineSize(int nSize) { m_nLineSize = nSize; }
  bool GetShowButton1() const { return m_bShowButton1; }
  void SetShowButton1(bool bShow) { m_bShowButton1 = bShow; }
  bool GetShowButton2() const { return m_bShowButton2; }
  void SetShowButton2(bool bShow) { m_bShowButton2 = bShow; }
  CDuiString GetThumbNormalImage() const { return m_sThumbNormalImage; }
  RECT GetThumbRect() const { return m_rcThumb; }
  // UISTATE_PUSHED | UISTATE_CAPTURED while the thumb is dragged, UISTATE_HOT under the mouse.
  UINT GetThumbState() const { return m_uThumbState; }
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;

 protected:
  CContainerUI* m_pOwner = nullptr;
  bool m_bHorizontal = false;
  // The largest scroll position, not the size of the content; at 0 the thumb fills the track.
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  bool m_bShowButton1 = true;
  bool m_bShowButton2 = true;
  RECT m_rcButton1{};
  RECT m_rcButton2{};
  RECT m_rcThumb{};
  // Position and mouse point of the press that began the drag; they have meaning only while
  // m_bDragging is set.
  int m_nLastScrollPos = 0;
  POINT m_ptLastMouse{};
  bool m_bDragging = false;
  UINT m_uThumbState = 0;
  CDuiString m_sButton1NormalImage, m_sButton1HotImage, m_sButton1PushedImage;
  CDuiString m_sButton2NormalImage, m_sButton2HotImage, m_sButton2PushedImage;
  CDuiString m_sThumbNormalImage, m_sThumbHotImage, m_sThumbPushedImage;
  CDuiString m_sRailNormalImage, m_sBkNormalImage;
};

}  // namespace DuiLib
