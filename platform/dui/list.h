#pragma once
// Lists: the row interfaces, the two kinds of row, the list and the combo box.
#include "platform/dui/container.h"
#include "platform/dui/label.h"

namespace DuiLib {

// Row of a list or combo box.
class VEK_EXPORT IListItemUI {
 public:
  virtual ~IListItemUI() = default;
  virtual int GetIndex() const = 0;
  virtual void SetIndex(int iIndex) = 0;
  virtual CControlUI* GetOwner() = 0;
  virtual void SetOwner(CControlUI* pOwner) = 0;
  virtual bool IsSelected() const = 0;
  virtual bool Select(bool bSelect = true) = 0;
};

// Owner side of list rows: a list or a combo box.
class VEK_EXPORT IListOwnerUI {
 public:
  virtual ~IListOwnerUI() = default;
  virtual int GetCurSel() const = 0;
  virtual bool SelectItem(int iIndex, bool bTakeFocus = false) = 0;
  virtual void DoEvent(TEventUI& event) = 0;
  virtual DWORD GetSelectedItemBkColor() const = 0;
  virtual DWORD GetHotItemBkColor() const = 0;
};

class VEK_EXPORT CListContainerElementUI : public CContainerUI, public IListItemUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  CControlUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CControlUI* pOwner) override { m_pOwner = pOwner; }
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool bSelect = true) override;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  void PaintBkColor(IRenderer& r) override;

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  bool m_bHot = false;
  CControlUI* m_pOwner = nullptr;
};

// A list row laid out horizontally (a row of cells).
class VEK_EXPORT CListHBoxElementUI : public CListContainerElementUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
};

class VEK_EXPORT CListLabelElementUI : public CLabelUI, public IListItemUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  int GetIndex() const override { return m_iIndex; }
  void SetIndex(int iIndex) override { m_iIndex = iIndex; }
  CControlUI* GetOwner() override { return m_pOwner; }
  void SetOwner(CControlUI* pOwner) override { m_pOwner = pOwner; }
  bool IsSelected() const override { return m_bSelected; }
  bool Select(bool bSelect = true) override;
  bool Activate() override;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void PaintBkColor(IRenderer& r) override;

 protected:
  int m_iIndex = -1;
  bool m_bSelected = false;
  bool m_bHot = false;
  CControlUI* m_pOwner = nullptr;
};

// A vertical list of row elements with single selection ("itemselect" when it changes).
class VEK_EXPORT CListUI : public CVerticalLayoutUI, public IListOwnerUI {
 public:
  CListUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;
  void DoEvent(TEventUI& event) override;
  DWORD GetSelectedItemBkColor() const override { return m_dwSelectedBkColor; }
  DWORD GetHotItemBkColor() const override { return m_dwHotBkColor; }
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

 protected:
  void Reindex();
  int m_iCurSel = -1;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwHotBkColor = 0;
};

// A drop-down list box: shows the chosen row's text; a click opens the list of its rows in a
// pop-up window under it (CComboWnd), where a click or Up/Down and Enter choose, and Esc or a
// click elsewhere close it. While it is closed, Up, Down and the wheel move the choice. Without a
// "normalimage" it draws its own drop-down arrow in the last kComboArrowBox pixels.
constexpr int kComboArrowBox = 24;
constexpr DWORD kComboArrowColor = 0xFF666666;
constexpr DWORD kComboArrowDisabledColor = 0xFFBBBBBB;
// The open list's look unless the layout gives its own ("itemselectedbkcolor", "itemhotbkcolor",
// "dropbox"): the row the keys reached, the row under the pointer, its frame.
constexpr DWORD kComboSelectedRowColor = 0xFFE3EEFB;
constexpr DWORD kComboHotRowColor = 0xFFF2F6FC;
constexpr DWORD kComboDropBoxBorderColor = 0xFFC8CDD4;
// The open list's height when "dropboxsize" gives none: its rows, at most this many pixels.
constexpr int kComboDropBoxMaxHeight = 300;

class CComboWnd;

class VEK_EXPORT CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
  ~CComboUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  void RemoveAll() override;
  CDuiString GetText() const override;
  int GetCurSel() const override { return m_iCurSel; }
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;
  void DoEvent(TEventUI& event) override;
  DWORD GetSelectedItemBkColor() const override { return m_dwItemSelectedBkColor; }
  DWORD GetHotItemBkColor() const override { return m_dwItemHotBkColor; }
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;

  // Opens the list (sending "dropdown" first); false when there is nothing to show.
  bool ShowDropDown();
  void CloseDropDown();
  // The open list's window manager (its rows are ListLabelElementUI), nullptr while closed.
  CPaintManagerUI* GetDropDownManager() const;

  // What the open list is built from.
  SIZE GetDropBoxSize() const { return m_szDropBox; }
  const CDuiString& GetDropBoxAttributeList() const { return m_sDropBoxAttributes; }
  int GetItemFont() const { return m_iItemFont >= 0 ? m_iItemFont : m_iFont; }
  DWORD GetItemTextColor() const { return m_dwItemTextColor ? m_dwItemTextColor : m_dwTextColor; }
  RECT GetItemTextPadding() const;

 protected:
  friend class CComboWnd;
  void Reindex();
  void DropDownClosed() { m_pWindow = nullptr; }
  int m_iCurSel = -1;
  int m_iFont = -1;
  int m_iItemFont = -1;
  DWORD m_dwTextColor = 0;
  DWORD m_dwItemTextColor = 0;
  DWORD m_dwItemSelectedBkColor = kComboSelectedRowColor;
  DWORD m_dwItemHotBkColor = kComboHotRowColor;
  RECT m_rcTextPadding{};
  RECT m_rcItemTextPadding{};
  bool m_bItemTextPaddingSet = false;
  SIZE m_szDropBox{};
  CDuiString m_sDropBoxAttributes;
  CDuiString m_sNormalImage;
  CComboWnd* m_pWindow = nullptr;
};

}  // namespace DuiLib
