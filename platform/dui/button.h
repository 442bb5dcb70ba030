#pragma once
// Push buttons and the selectable option buttons built on them.
#include "platform/dui/label.h"

namespace DuiLib {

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
  void SetDisabledBkColor(DWORD c) { m_dwDisabledBkColor = c; }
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
  DWORD m_dwDisabledBkColor = 0;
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

}  // namespace DuiLib
