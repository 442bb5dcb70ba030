#pragma once
// Containers and layouts: a plain container, vertical, horizontal, tile and tab layouts,
// and the scroll bar they share.
#include <vector>

#include "platform/dui/control.h"

namespace DuiLib {

class CScrollBarUI;

class VEK_EXPORT CContainerUI : public CControlUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CControlUI* GetItemAt(int iIndex) const;
  int GetItemIndex(CControlUI* pControl) const;
  bool SetItemIndex(CControlUI* pControl, int iIndex);
  int GetCount() const;
  virtual bool Add(CControlUI* pControl);
  virtual bool AddAt(CControlUI* pControl, int iIndex);
  // Removes a child; it is destroyed when auto-destroy is on (the default) unless bDoNotDestroy.
  virtual bool Remove(CControlUI* pControl, bool bDoNotDestroy = false);
  virtual bool RemoveAt(int iIndex, bool bDoNotDestroy = false);
  virtual void RemoveAll();
  bool IsAutoDestroy() const { return m_bAutoDestroy; }
  void SetAutoDestroy(bool bAuto) { m_bAutoDestroy = bAuto; }
  bool IsMouseChildEnabled() const { return m_bMouseChildEnabled; }
  void SetMouseChildEnabled(bool bEnable = true) { m_bMouseChildEnabled = bEnable; }

  RECT GetInset() const { return m_rcInset; }
  void SetInset(RECT rcInset);
  int GetChildPadding() const { return m_iChildPadding; }
  void SetChildPadding(int iPadding);
  UINT GetChildAlign() const { return m_iChildAlign; }
  // With "autocalcheight" the container's height is what its children need (stretchable
  // children count with their minimum height), within its own minimum and maximum.
  bool IsAutoCalcHeight() const { return m_bAutoCalcHeight; }
  void SetAutoCalcHeight(bool b);
  SIZE EstimateSize(SIZE szAvailable) override;
  UINT GetChildVAlign() const { return m_iChildVAlign; }

  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void SetMouseEnabled(bool bEnable = true) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  void DoEvent(TEventUI& event) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  CControlUI* FindControl(FINDCONTROLPROC Proc, LPVOID pData, UINT uFlags) override;

  // Scrolling: the content is moved by the scroll position.
  virtual SIZE GetScrollPos() const;
  virtual SIZE GetScrollRange() const;
  virtual void SetScrollPos(SIZE szPos);
  virtual void LineUp();
  virtual void LineDown();
  virtual void EnableScrollBar(bool bEnableVertical = true, bool bEnableHorizontal = false);
  CScrollBarUI* GetVerticalScrollBar() const { return m_pVerticalScrollBar; }
  CScrollBarUI* GetHorizontalScrollBar() const { return m_pHorizontalScrollBar; }

 protected:
  // Places the scroll bars for a content size and returns the content rectangle left for items.
  virtual void ProcessScrollBar(RECT rc, int cxRequired, int cyRequired);
  RECT ContentRect(const RECT& rc) const;
  void SetFloatPos(int iIndex);
  // Lays the visible items out one after another, top to bottom or (bHorizontal) left to right:
  // fixed sizes first, what is left shared among the stretchable items within their limits,
  // the stack aligned along and each item aligned across it; floating items at their own place.
  void SetStackPos(bool bHorizontal);
  std::vector<CControlUI*> m_items;
  RECT m_rcInset{};
  int m_iChildPadding = 0;
  UINT m_iChildAlign = DT_LEFT;
  UINT m_iChildVAlign = DT_TOP;
  bool m_bAutoDestroy = true;
  bool m_bMouseChildEnabled = true;
  bool m_bAutoCalcHeight = false;
  CScrollBarUI* m_pVerticalScrollBar = nullptr;
  CScrollBarUI* m_pHorizontalScrollBar = nullptr;
  CDuiString m_sVerticalScrollBarStyle;
  CDuiString m_sHorizontalScrollBarStyle;
};

class VEK_EXPORT CVerticalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

class VEK_EXPORT CHorizontalLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

class VEK_EXPORT CTileLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  SIZE GetItemSize() const { return m_szItem; }
  void SetItemSize(SIZE szItem);
  int GetColumns() const { return m_nColumns; }
  void SetColumns(int nCols);

 protected:
  SIZE m_szItem{};
  int m_nColumns = 1;
};

class VEK_EXPORT CTabLayoutUI : public CContainerUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const { return m_iCurSel; }
  // Shows the page at the index and hides the others; false for an index out of range.
  virtual bool SelectItem(int iIndex);
  virtual bool SelectItem(CControlUI* pControl);
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  int m_iCurSel = -1;
  int m_iInitSel = -1;  // "selectedid" given before its page was added
};

class VEK_EXPORT CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  CContainerUI* GetOwner() const { return m_pOwner; }
  void SetOwner(CContainerUI* pOwner) { m_pOwner = pOwner; }
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool bHorizontal = true);
  int GetScrollRange() const { return m_nRange; }
  void SetScrollRange(int nRange);
  int GetScrollPos() const { return m_nScrollPos; }
  void SetScrollPos(int nPos);
  int GetLineSize() const { return m_nLineSize; }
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
  int m_nRange = 100;
  int m_nScrollPos = 0;
  int m_nLineSize = 8;
  bool m_bShowButton1 = true;
  bool m_bShowButton2 = true;
  RECT m_rcButton1{};
  RECT m_rcButton2{};
  RECT m_rcThumb{};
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
