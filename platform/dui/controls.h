#pragma once
// The kit's ordinary controls: labels, buttons, options, marked-up text, edits, progress,
// sliders, combo boxes, lists and the animated picture.
#include <cstdint>
#include <vector>

#include "platform/dui/container.h"

namespace DuiLib {

class VEK_EXPORT CLabelUI : public CControlUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetText(LPCTSTR pstrText) override;
  void SetTextStyle(UINT uStyle);
  UINT GetTextStyle() const { return m_uTextStyle; }
  void SetTextColor(DWORD dwTextColor);
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetDisabledTextColor(DWORD dwTextColor);
  DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
  void SetFont(int index);
  int GetFont() const { return m_iFont; }
  RECT GetTextPadding() const { return m_rcTextPadding; }
  void SetTextPadding(RECT rc);
  bool IsShowHtml() const { return m_bShowHtml; }
  void SetShowHtml(bool bShowHtml = true);
  bool GetAutoCalcWidth() const { return m_bAutoCalcWidth; }
  void SetAutoCalcWidth(bool bAuto);
  // True when the mouse cursor (as the window last saw it) lies inside the control.
  bool IsCursorInside() const;
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(IRenderer& r) override;
  void DoEvent(TEventUI& event) override;

 protected:
  DWORD m_dwTextColor = 0;
  DWORD m_dwDisabledTextColor = 0;
  int m_iFont = -1;
  UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
  RECT m_rcTextPadding{};
  bool m_bShowHtml = false;
  bool m_bAutoCalcWidth = false;
};

class VEK_EXPORT CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;
  CDuiString GetNormalImage() const { return m_sNormalImage; }
  void SetNormalImage(LPCTSTR p);
  CDuiString GetHotImage() const { return m_sHotImage; }
  void SetHotImage(LPCTSTR p);
  CDuiString GetPushedImage() const { return m_sPushedImage; }
  void SetPushedImage(LPCTSTR p);
  CDuiString GetDisabledImage() const { return m_sDisabledImage; }
  void SetDisabledImage(LPCTSTR p);
  void SetHotTextColor(DWORD c) { m_dwHotTextColor = c; }
  DWORD GetHotTextColor() const { return m_dwHotTextColor; }
  void SetPushedTextColor(DWORD c) { m_dwPushedTextColor = c; }
  void SetHotBkColor(DWORD c) { m_dwHotBkColor = c; }
  UINT GetButtonState() const { return m_uButtonState; }
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(IRenderer& r) override;
  void PaintStatusImage(IRenderer& r) override;
  void PaintBkColor(IRenderer& r) override;

 protected:
  UINT m_uButtonState = 0;
  DWORD m_dwHotTextColor = 0;
  DWORD m_dwPushedTextColor = 0;
  DWORD m_dwFocusedTextColor = 0;
  DWORD m_dwHotBkColor = 0;
  CDuiString m_sNormalImage, m_sHotImage, m_sHotForeImage, m_sPushedImage, m_sPushedForeImage,
      m_sFocusedImage, m_sDisabledImage;
};

// A selectable button. Options of one group (a name shared across the whole window) are
// mutually exclusive. "selectchanged" is sent once, synchronously, whenever the selection
// state of the option changes; the options a group selection unselects are not notified.
class VEK_EXPORT COptionUI : public CButtonUI {
 public:
  COptionUI() = default;
  ~COptionUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  CDuiString GetGroup() const { return m_sGroupName; }
  void SetGroup(LPCTSTR pStrGroupName = nullptr);
  bool IsSelected() const { return m_bSelected; }
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);
  void SetSelectedImage(LPCTSTR p);
  CDuiString GetSelectedImage() const { return m_sSelectedImage; }
  void SetSelectedTextColor(DWORD c) { m_dwSelectedTextColor = c; }
  DWORD GetSelectedTextColor() const { return m_dwSelectedTextColor; }
  void SetSelectedBkColor(DWORD c) { m_dwSelectedBkColor = c; }
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(IRenderer& r) override;
  void PaintText(IRenderer& r) override;
  void PaintBkColor(IRenderer& r) override;

 protected:
  bool m_bSelected = false;
  bool m_bIgnoreSelected = false;  // a click notifies but leaves the selection to the owner
  CDuiString m_sGroupName;
  DWORD m_dwSelectedBkColor = 0;
  DWORD m_dwSelectedTextColor = 0;
  CDuiString m_sSelectedImage, m_sSelectedHotImage, m_sSelectedForeImage;
};

// Text with inline markup: {b}{i}{u} styles, {c #color}, {f n} font, {g n} alignment of the
// run's lines (0 left, 1 centre, 2 right), {a content}link{/a}, {p n} paragraph, {l n} line
// spacing, {n} line break, each closed by {/x} (or by an empty {x} for f, c and l); the same
// tags in angle brackets ("<n>", "<p 5>"). Clicking a link sends "link" with the link index
// as wParam; GetLinkContent gives its content.
class VEK_EXPORT CTextUI : public CLabelUI {
 public:
  CTextUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  CDuiString* GetLinkContent(int iIndex);
  int GetLinkCount() const { return static_cast<int>(m_links.size()); }
  // The plain text without markup.
  CDuiString GetPlainText() const;
  void DoEvent(TEventUI& event) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void PaintText(IRenderer& r) override;

  struct Run {
    std::string text;
    int font = -1;
    DWORD color = 0;
    bool bold = false, italic = false, underline = false;
    int link = -1;     // index of the link this run belongs to
    bool newline = false;  // a line break before the run
    int indent = 0;
    int align = -1;  // its line's alignment ({g n}: 0 left, 1 centre, 2 right); -1: the control's
  };
  // Splits marked-up text into runs; unknown or unclosed tags are shown as plain text.
  static std::vector<Run> ParseMarkup(const std::string& text, std::vector<CDuiString>* links);

 protected:
  void LayoutRuns(IRenderer* r, int width, bool paint);
  std::vector<CDuiString> m_links;
  std::vector<RECT> m_linkRects;
  std::vector<int> m_linkRectIndex;
  int m_iPressedLink = -1;
  int m_cyText = 0;
};

class VEK_EXPORT CEditUI : public CLabelUI {
 public:
  CEditUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetText(LPCTSTR pstrText) override;
  void SetMaxChar(UINT uMax) { m_uMaxChar = uMax; }
  UINT GetMaxChar() const { return m_uMaxChar; }
  void SetReadOnly(bool b) { m_bReadOnly = b; }
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetPasswordMode(bool b) { m_bPasswordMode = b; }
  bool IsPasswordMode() const { return m_bPasswordMode; }
  void SetNumberOnly(bool b) { m_bNumberOnly = b; }
  void SetPromptText(LPCTSTR p) { m_sPrompt = p ? p : ""; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(IRenderer& r) override;
  void PaintStatusImage(IRenderer& r) override;

 protected:
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  bool m_bNumberOnly = false;
  CDuiString m_sPrompt;
  DWORD m_dwPromptColor = 0;
  CDuiString m_sNormalImage, m_sHotImage, m_sFocusedImage, m_sDisabledImage;
};

// Multi-line text with a vertical scroll bar.
class VEK_EXPORT CRichEditUI : public CContainerUI {
 public:
  CRichEditUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetText(LPCTSTR pstrText) override;
  void AppendText(LPCTSTR pstrText);
  int GetTextLength() const { return static_cast<int>(m_sText.size()); }
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool b) { m_bReadOnly = b; }
  void SetTextColor(DWORD c) { m_dwTextColor = c; }
  DWORD GetTextColor() const { return m_dwTextColor; }
  void SetFont(int i) { m_iFont = i; }
  int GetFont() const { return m_iFont; }
  void EndDown();
  void DoEvent(TEventUI& event) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;

 protected:
  bool m_bReadOnly = false;
  bool m_bAutoVScroll = false;
  bool m_bWantReturn = false;
  DWORD m_dwTextColor = 0;
  int m_iFont = -1;
  int m_cyText = 0;
};

class VEK_EXPORT CProgressUI : public CLabelUI {
 public:
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  bool IsHorizontal() const { return m_bHorizontal; }
  void SetHorizontal(bool b = true);
  int GetMinValue() const { return m_nMin; }
  void SetMinValue(int n);
  int GetMaxValue() const { return m_nMax; }
  void SetMaxValue(int n);
  int GetValue() const { return m_nValue; }
  void SetValue(int n);
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(IRenderer& r) override;

 protected:
  bool m_bHorizontal = true;
  int m_nMin = 0;
  int m_nMax = 100;
  int m_nValue = 0;
  DWORD m_dwForeColor = 0;
};

// A progress bar the user drags; "valuechanged" when a drag or click ends with a new value.
class VEK_EXPORT CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetEnabled(bool bEnable = true) override;
  int GetChangeStep() const { return m_nStep; }
  void SetChangeStep(int step) { m_nStep = step; }
  void SetThumbSize(SIZE sz) { m_szThumb = sz; }
  RECT GetThumbRect() const;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(IRenderer& r) override;

 protected:
  int ValueAt(POINT pt) const;
  SIZE m_szThumb{10, 10};
  UINT m_uButtonState = 0;
  int m_nStep = 1;
  CDuiString m_sThumbImage, m_sThumbHotImage, m_sThumbPushedImage;
};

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

// A closed drop-down list: shows the selected row's text; keys move the selection.
class VEK_EXPORT CComboUI : public CContainerUI, public IListOwnerUI {
 public:
  CComboUI();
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
  DWORD GetSelectedItemBkColor() const override { return 0; }
  DWORD GetHotItemBkColor() const override { return 0; }
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;

 protected:
  void Reindex();
  int m_iCurSel = -1;
  int m_iFont = -1;
  DWORD m_dwTextColor = 0;
  RECT m_rcTextPadding{};
  CDuiString m_sNormalImage;
};

// An animated GIF picture (its "bkimage"), played on a control timer.
class VEK_EXPORT CGifAnimUI : public CControlUI {
 public:
  CGifAnimUI();
  ~CGifAnimUI() override;
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void SetVisible(bool bVisible = true) override;
  void SetBkImage(LPCTSTR pStrImage);
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void DoEvent(TEventUI& event) override;
  void DoPaint(IRenderer& r, const RECT& rcPaint) override;
  void PlayGif();
  void PauseGif();
  void StopGif();
  int GetFrameCount() const { return static_cast<int>(m_frames.size()); }
  int GetCurrentFrame() const { return m_nFramePosition; }
  bool IsPlaying() const { return m_bPlaying; }

  static constexpr UINT_PTR kTimerId = 0x4A1F;

 private:
  struct Frame {
    std::vector<std::uint32_t> pixels;  // premultiplied ARGB, m_width x m_height
    int delayMs = 100;
  };
  bool Load();
  void ArmTimer();
  std::vector<Frame> m_frames;
  int m_width = 0, m_height = 0;
  int m_nFramePosition = 0;
  bool m_bLoaded = false;
  bool m_bPlaying = false;
  bool m_bAutoPlay = true;
  bool m_bAutoSize = false;
};

}  // namespace DuiLib
