#pragma once
// Text the user types: a one-line edit and a multi-line rich edit.
#include <vector>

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
  // Selects the whole text: the next character typed replaces it, a backspace empties the edit.
  // A caret key (arrows, Home, End), a new text or the loss of the focus ends the selection.
  void SetSelAll() { m_bAllSelected = !m_sText.empty(); }
  bool IsAllSelected() const { return m_bAllSelected; }
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(IRenderer& r) override;
  void PaintStatusImage(IRenderer& r) override;

 protected:
  UINT m_uMaxChar = 255;
  bool m_bReadOnly = false;
  bool m_bPasswordMode = false;
  bool m_bNumberOnly = false;
  bool m_bAllSelected = false;
  CDuiString m_sPrompt;
  DWORD m_dwPromptColor = 0;
  CDuiString m_sNormalImage, m_sHotImage, m_sFocusedImage, m_sDisabledImage;
};

// Multi-line text with a vertical scroll bar. Character positions (lengths, selections, coloured
// ranges) count UTF-16 units, as the pages that colour sentences count them; "\r", "\n" and
// "\r\n" each break a line. Coloured ranges are kept per character and drawn as runs over the
// control's text colour; SetText forgets them, AppendText leaves them and adds uncoloured text.
// Pasting (Ctrl+V, Shift+Insert) takes the clipboard's text only when the "allowpaste" attribute
// is true; by default the box refuses it.
class VEK_EXPORT CRichEditUI : public CContainerUI {
 public:
  CRichEditUI();
  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;
  void SetText(LPCTSTR pstrText) override;
  // Appends at the end (there is no undo history to add to).
  void AppendText(LPCTSTR pstrText);
  // The text's length in UTF-16 units.
  int GetTextLength() const { return static_cast<int>(m_units.size()); }
  // Selects [start, end) in UTF-16 units; end -1 (or past the end) means the end of the text,
  // start outside the text is clamped.
  void SetSel(long start, long end);
  void GetSel(long& start, long& end) const;
  // Gives the selected characters their own colour (0xAARRGGBB).
  void SetSelectionColor(DWORD argb);
  // The colour a character is drawn in (its range's, else the control's text colour); 0 outside.
  DWORD GetCharColor(long position) const;
  // Scrolls the least distance that shows the line of the selection's start.
  void ScrollCaretIntoView();
  bool IsReadOnly() const { return m_bReadOnly; }
  void SetReadOnly(bool b) { m_bReadOnly = b; }
  bool IsPasteAllowed() const { return m_bAllowPaste; }
  void SetPasteAllowed(bool b) { m_bAllowPaste = b; }
  // Appends the clipboard's text (line breaks kept, other control characters dropped) when
  // pasting is allowed and the box is editable; true when text was added ("textchanged" sent).
  bool Paste();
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
  // Rebuilds the per-unit tables after the text changed (colours of kept units stay).
  void IndexText();
  // The text as laid out: every "\r" a line break (same byte offsets).
  std::string LaidOutText() const;
  int TextWidth() const;
  // m_units[i]: byte offset of UTF-16 unit i in m_sText (the second unit of a pair repeats its
  // character's offset); m_colors[i]: its own colour, 0 for none.
  std::vector<std::size_t> m_units;
  std::vector<DWORD> m_colors;
  long m_selStart = 0;
  long m_selEnd = 0;
  bool m_bReadOnly = false;
  bool m_bAllowPaste = false;
  bool m_bAutoVScroll = false;
  bool m_bWantReturn = false;
  DWORD m_dwTextColor = 0;
  int m_iFont = -1;
  int m_cyText = 0;
};

}  // namespace DuiLib
