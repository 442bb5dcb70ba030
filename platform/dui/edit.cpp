/*
 * Turns key events into changes of a UTF-8 string for a one-line edit and a multi-line box, and
 * paints the result. In both, the end of the text is where input goes: typing appends and
 * backspace takes away the last character. The multi-line box looks positions up in tables derived
 * from its string, so each change of the text is followed by IndexText and then NeedUpdate. Its
 * scrolling works on the text height that SetPos measures. Edits by key or paste notify the
 * manager; SetText and AppendText send nothing of their own.
 */
#include "platform/dui/edit.h"

#include <algorithm>

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"
#include "platform/win/clipboard.h"

namespace DuiLib {

// ---- CEditUI ------------------------------------------------------------------------------------
CEditUI::CEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER; }
LPCTSTR CEditUI::GetClass() const { return "EditUI"; }
LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Edit")) return this;
  return CLabelUI::GetInterface(pstrName);
}
UINT CEditUI::GetControlFlags() const { return IsEnabled() ? (UIFLAG_SETCURSOR | UIFLAG_TABSTOP) : 0; }
void CEditUI::SetText(LPCTSTR pstrText) {
  // Null counts as empty. Whole characters are cut from the end until the limit fits: with a limit
  // of 3, "abcde" becomes "abc". A limit of 0 means none.
  std::string s = pstrText ? pstrText : "";
  while (m_uMaxChar > 0 && Utf8Count(s) > m_uMaxChar) PopUtf8(s);
  m_bAllSelected = false;
  CLabelUI::SetText(s.c_str());
}
void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN) {
    if (event.wParam == VK_RETURN) {
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
      return;
    }
    // Ctrl+A selects the whole text (a password's too: it is typed over or erased at once).
    if (event.wParam == 'A' && (::GetKeyState(win::VK_CONTROL) & 0x8000) != 0) {
      SetSelAll();
      Invalidate();
      return;
    }
    // Read before the flag is dropped below: backspace ends the selection too, yet must still know
    // whether to erase everything or one character.
    const bool allSelected = m_bAllSelected;
    // A key that moves the caret ends the selection; the key of a character keeps it for the
    // character that follows.
    const WPARAM key = event.wParam;
    if (key == VK_BACK || key == VK_LEFT || key == VK_RIGHT || key == win::VK_HOME || key == win::VK_END) m_bAllSelected = false;
    if (event.wParam == VK_BACK && !m_bReadOnly && IsEnabled() && !m_sText.empty()) {
      if (allSelected) {
        m_sText.clear();
      } else {
        PopUtf8(m_sText);
      }
      Invalidate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
      return;
    }
    return;
  }
  if (event.Type == UIEVENT_CHAR) {
    unsigned cp = static_cast<unsigned>(event.wParam);
    // Backspace and Return also arrive as characters below 0x20. They are dropped here because
    // their key-down events have already done the work.
    if (m_bReadOnly || !IsEnabled() || cp < 0x20 || cp == 0x7F) return;
    // Tested before the selected text is cleared, so a rejected letter leaves that text in place.
    if (m_bNumberOnly && (cp < '0' || cp > '9')) return;
    // Clearing comes before the length test, so a full edit can still be typed over: with a limit
    // of 3 and "abc" selected, "x" gives "x".
    if (m_bAllSelected) m_sText.clear();
    m_bAllSelected = false;
    if (m_uMaxChar > 0 && Utf8Count(m_sText) >= m_uMaxChar) return;
    AppendUtf8(m_sText, cp);
    Invalidate();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    return;
  }
  if (event.Type == UIEVENT_KILLFOCUS) m_bAllSelected = false;
  CLabelUI::DoEvent(event);
}
void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  // A negative "maxchar" is raised to 0, which lifts the limit.
  if (n == "readonly") SetReadOnly(ParseBool(v));
  else if (n == "password") SetPasswordMode(ParseBool(v));
  else if (n == "numberonly") SetNumberOnly(ParseBool(v));
  else if (n == "maxchar") SetMaxChar(static_cast<UINT>(std::max(0, ToInt(v))));
  else if (n == "prompttext") SetPromptText(v);
  else if (n == "promptcolor") m_dwPromptColor = ParseColor(v);
  else if (n == "normalimage") m_sNormalImage = v;
  else if (n == "hotimage") m_sHotImage = v;
  else if (n == "focusedimage") m_sFocusedImage = v;
  else if (n == "disabledimage") m_sDisabledImage = v;
  else CLabelUI::SetAttribute(pstrName, pstrValue);
}
void CEditUI::PaintStatusImage(IRenderer& r) {
  // Where DrawImage returns false for the state's own image, the next choice is tried, ending with
  // the normal image.
  if (!IsEnabled() && DrawImage(r, m_sDisabledImage)) return;
  if (IsFocused() && DrawImage(r, m_sFocusedImage)) return;
  DrawImage(r, m_sNormalImage);
}
void CEditUI::PaintText(IRenderer& r) {
  RECT rc = Shrink(m_rcItem, m_rcTextPadding);
  if (m_sText.empty()) {
    // The prompt gives way as soon as the edit has the focus, even while it is still empty. A
    // prompt colour of 0 stands for the default grey.
    if (!m_sPrompt.empty() && !IsFocused())
      r.DrawText(rc, m_sPrompt, FontOf(m_pManager, m_iFont), m_dwPromptColor ? m_dwPromptColor : 0xFFA0A0A0, m_uTextStyle);
    return;
  }
  // One star for each character, not for each byte. The selection below measures this string, so
  // its width fits the stars and not the hidden text.
  std::string shown = m_bPasswordMode ? std::string(Utf8Count(m_sText), '*') : std::string(m_sText);
  // Here 0 means "not set" and leads to the manager's default colour.
  DWORD color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager))
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager));
  if (m_bAllSelected && IsFocused()) {
    // The selection: the text in white on the desktop's selection blue.
    const SIZE extent = r.MeasureText(shown, FontOf(m_pManager, m_iFont), std::max<int>(1, rc.right - rc.left));
    const LONG width = std::min<LONG>(extent.cx, rc.right - rc.left);
    // Repeats the alignment of the text style so that the blue lies behind the glyphs. For a
    // rectangle from 0 to 100 and a text 40 wide, left is 30 when centred and 60 when
    // right-aligned.
    const LONG left = (m_uTextStyle & DT_CENTER) != 0  ? (rc.left + rc.right - width) / 2
                      : (m_uTextStyle & DT_RIGHT) != 0 ? rc.right - width
                                                       : rc.left;
    const LONG top = (rc.top + rc.bottom - extent.cy) / 2;
    r.FillRect(RECT{left, top, left + width, top + extent.cy}, 0xFF3390FF);
    color = 0xFFFFFFFF;
  }
  r.DrawText(rc, shown, FontOf(m_pManager, m_iFont), color, m_uTextStyle);
}

// ---- CRichEditUI --------------------------------------------------------------------------------
CRichEditUI::CRichEditUI() = default;
LPCTSTR CRichEditUI::GetClass() const { return "RichEditUI"; }
LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "RichEdit")) return this;
  return CContainerUI::GetInterface(pstrName);
}
UINT CRichEditUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR | UIFLAG_TABSTOP : 0; }
void CRichEditUI::SetText(LPCTSTR pstrText) {
  m_sText = pstrText ? pstrText : "";
  // Must come before IndexText, which keeps existing entries: the new text would otherwise take
  // over the old colours by position.
  m_colors.clear();
  IndexText();
  m_selStart = m_selEnd = 0;
  NeedUpdate();
  if (m_bAutoVScroll) EndDown();
}
void CRichEditUI::AppendText(LPCTSTR pstrText) {
  m_sText += pstrText ? pstrText : "";
  IndexText();
  NeedUpdate();
  if (m_bAutoVScroll) EndDown();
}
void CRichEditUI::IndexText() {
  m_units.clear();
  for (std::size_t i = 0; i < m_sText.size();) {
    // The minimum of 1 keeps the loop moving should Utf8Len give 0. For "a", a four-byte character
    // and "b", the offsets become 0, 1, 1, 5 and the length is 4.
    const std::size_t len = std::max<std::size_t>(1, Utf8Len(m_sText, i));
    m_units.push_back(i);
    if (len == 4) m_units.push_back(i);  // outside the basic plane: a surrogate pair
    i += len;
  }
  // Resizing works at the end only: a shortened text loses its last colours, and added units start
  // with 0, uncoloured.
  m_colors.resize(m_units.size(), 0);
}
// With a length of 10, (4, -1) selects 4 to 10. A reversed pair such as (7, 3) becomes the empty
// selection at 7.
void CRichEditUI::SetSel(long start, long end) {
  const long length = GetTextLength();
  if (end < 0 || end > length) end = length;
  start = std::clamp(start, 0L, length);
  m_selStart = start;
  m_selEnd = std::max(start, end);
}
void CRichEditUI::GetSel(long& start, long& end) const {
  start = m_selStart;
  end = m_selEnd;
}
void CRichEditUI::SetSelectionColor(DWORD argb) {
  // The second bound matters because backspace shortens the text without adjusting the selection.
  // Setting a colour of 0 gives the characters back the control's colour.
  for (long i = m_selStart; i < m_selEnd && i < GetTextLength(); ++i) m_colors[static_cast<std::size_t>(i)] = argb;
  Invalidate();
}
DWORD CRichEditUI::GetCharColor(long position) const {
  if (position < 0 || position >= GetTextLength()) return 0;
  const DWORD own = m_colors[static_cast<std::size_t>(position)];
  if (own != 0) return own;
  return m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager);
}
std::string CRichEditUI::LaidOutText() const {
  std::string text = m_sText;
  // A lone "\r" breaks the line; the "\r" of "\r\n" becomes a blank before its break.
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') text[i] = (i + 1 < text.size() && text[i + 1] == '\n') ? ' ' : '\n';
  }
  return text;
}
int CRichEditUI::TextWidth() const {
  RECT in = ContentRect(m_rcItem);
  // The bar's width is taken off even while the bar is hidden. The result is at least 1, however
  // narrow the box.
  return std::max<int>(1, in.right - in.left - (m_pVerticalScrollBar ? m_pVerticalScrollBar->GetFixedWidth() : 0));
}
void CRichEditUI::ScrollCaretIntoView() {
  if (m_sText.empty()) return;
  IRenderer& r = RendererOf(m_pManager);
  const TFontInfo& font = FontOf(m_pManager, m_iFont);
  const std::string text = LaidOutText();
  // m_units has no entry for the position after the last character, so that case takes the byte
  // size.
  const std::size_t cut = m_selStart < GetTextLength() ? m_units[static_cast<std::size_t>(m_selStart)] : text.size();
  // The line of the caret ends where the text up to the caret and one more character ends.
  std::size_t next = cut;
  // Without the extra character, a caret at the start of a wrapped line would be measured as part
  // of the line before. A whole character is added so that substr does not split its bytes.
  if (next < text.size()) next += std::max<std::size_t>(1, Utf8Len(text, next));
  const int lineHeight = std::max<int>(1, r.MeasureText("X", font, 0).cy);
  const int bottom = static_cast<int>(r.MeasureText(text.substr(0, next), font, TextWidth()).cy);
  const int top = std::max(0, bottom - lineHeight);
  RECT in = ContentRect(m_rcItem);
  const int view = in.bottom - in.top;
  SIZE pos = GetScrollPos();
  // With a view of 100 at scroll position 0 and a 20-high caret line ending at 130, the position
  // becomes 30. From position 200 it would go back to 110, the top of that line.
  if (top < pos.cy) pos.cy = top;
  else if (bottom > pos.cy + view) pos.cy = bottom - view;
  SetScrollPos(pos);
}
void CRichEditUI::EndDown() {
  // The layout has to run first: SetPos measures the new text and passes its height to the scroll
  // bar, and the range read next depends on that.
  SetPos(m_rcItem, false);
  SIZE range = GetScrollRange();
  SetScrollPos(SIZE{0, range.cy});
}
void CRichEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_CHAR && !m_bReadOnly && IsEnabled()) {
    unsigned cp = static_cast<unsigned>(event.wParam);
    // Without "wantreturn" the "\r" fails the range test below and is dropped; the key-down branch
    // then sends the return notification instead.
    if (cp == '\r' && m_bWantReturn) cp = '\n';
    if (cp >= 0x20 || cp == '\n') {
      AppendUtf8(m_sText, cp);
      IndexText();
      NeedUpdate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    }
    return;
  }
  if (event.Type == UIEVENT_KEYDOWN) {
    const bool control = (::GetKeyState(win::VK_CONTROL) & 0x8000) != 0;
    const bool shift = (::GetKeyState(win::VK_SHIFT) & 0x8000) != 0;
    if ((control && event.wParam == 'V') || (shift && event.wParam == win::VK_INSERT)) {
      Paste();
      return;
    }
    if (event.wParam == VK_RETURN && !m_bWantReturn && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
    if (event.wParam == VK_BACK && !m_bReadOnly && IsEnabled() && !m_sText.empty()) {
      PopUtf8(m_sText);
      IndexText();
      NeedUpdate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    }
    return;
  }
  CContainerUI::DoEvent(event);
}
bool CRichEditUI::Paste() {
  if (!m_bAllowPaste || m_bReadOnly || !IsEnabled()) return false;
  std::string text;
  if (!win::GetClipboardText(&text)) return false;
  std::string kept;
  for (char c : text) {
    // The unsigned value matters: bytes of multi-byte characters are 0x80 or more and would be
    // negative in a signed char, failing the test. Tabs are dropped.
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 || c == '\r' || c == '\n') kept += c;
  }
  // A clipboard with nothing but dropped characters leaves the text alone and sends no
  // notification.
  if (kept.empty()) return false;
  m_sText += kept;
  IndexText();
  NeedUpdate();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
  return true;
}
void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in{rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right, rc.bottom - m_rcInset.bottom};
  int width = in.right - in.left - (m_pVerticalScrollBar ? m_pVerticalScrollBar->GetFixedWidth() : 0);
  // Measures the laid-out text at the wrap width. An empty text counts as 0 high, not as one line,
  // so it asks for no scrolling.
  m_cyText = m_sText.empty() ? 0 : static_cast<int>(RendererOf(m_pManager).MeasureText(LaidOutText(), FontOf(m_pManager, m_iFont), std::max(1, width)).cy);
  ProcessScrollBar(m_rcItem, 0, m_cyText);
}
void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "readonly") SetReadOnly(ParseBool(v));
  else if (n == "autovscroll") m_bAutoVScroll = ParseBool(v);
  else if (n == "wantreturn") m_bWantReturn = ParseBool(v);
  else if (n == "allowpaste") SetPasteAllowed(ParseBool(v));
  else if (n == "textcolor") SetTextColor(ParseColor(v));
  else if (n == "font") SetFont(ToInt(v));
  else if (n == "text") SetText(v);
  else if (n == "multiline" || n == "rich" || n == "autoshowscroll" || n == "autohscroll") {
    // always multi-line plain text with a scroll bar shown when needed
  } else CContainerUI::SetAttribute(pstrName, pstrValue);
}
void CRichEditUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  RECT tmp;
  if (!IntersectRect(&tmp, rcPaint, m_rcItem)) return;
  // Calls the plain control's painting, bypassing the container's, since the text and the bar are
  // drawn here.
  CControlUI::DoPaint(r, rcPaint);
  if (!m_sText.empty()) {
    RECT in = ContentRect(m_rcItem);
    r.PushClip(in);
    // The text starts above the box by the scroll position: with in.top 10 and position 30 it
    // starts at -20, and the clip hides the part above.
    RECT rcText{in.left, in.top - GetScrollPos().cy, in.right, in.top - GetScrollPos().cy + m_cyText};
    DWORD color = m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager);
    std::vector<TTextRun> runs;
    for (std::size_t i = 0; i < m_colors.size(); ++i) {
      if (m_colors[i] == 0) continue;
      const std::size_t begin = m_units[i];
      // A pair at offsets 1, 1 with the next character at 5 gives 1 to 1 for its first unit, which
      // is skipped, and 1 to 5 for its second, whose colour is drawn.
      const std::size_t end = i + 1 < m_units.size() ? m_units[i + 1] : m_sText.size();
      if (end <= begin) continue;  // the second unit of a pair
      // Touching characters of one colour share a run: three red ASCII letters at the start give
      // the single run 0 to 3.
      if (!runs.empty() && runs.back().end == begin && runs.back().argb == m_colors[i]) runs.back().end = end;
      else runs.push_back(TTextRun{begin, end, m_colors[i]});
    }
    r.DrawTextRuns(rcText, LaidOutText(), runs, FontOf(m_pManager, m_iFont), color, DT_WORDBREAK);
    r.PopClip();
  }
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(r, rcPaint);
}

}  // namespace DuiLib
