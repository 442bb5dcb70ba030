#pragma once
// Text the user types: a one-line edit and a multi-line rich edit.
#include "platform/dui/container.h"
#include "platform/dui/label.h"

namespace DuiLib {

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

}  // namespace DuiLib
