/*
 * Draws and drives the kit's standard controls, from labels and buttons to edits, sliders, lists
 * and combo boxes. Attributes arrive as strings, are matched in lower case and go to the base
 * class when unknown. Events change state bits, text or selection and then notify through
 * m_pManager, and the paint methods read that state back. Marked-up text takes two steps:
 * CTextUI::ParseMarkup cuts it into styled runs, then FlowMarkup breaks these into lines, measures
 * them and optionally draws them. List and combo rows get their index and owner from IndexRows and
 * reach the owner through RowOwner.
 */
#include "platform/dui/controls.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dui/paint_manager.h"

namespace DuiLib {

namespace {
// A null pointer gives an empty string. The cast to unsigned char is needed because tolower is
// undefined for negative values, which bytes of non-ASCII UTF-8 text are where char is signed.
std::string Lower(const char* s) {
  std::string n = s ? s : "";
  for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return n;
}
// Reads the number as the first field of a rectangle, so integers and rectangles in attributes
// share one parser.
int ToInt(const char* v) { return static_cast<int>(ParseRect(v).left); }

// Measuring must work before a control has been put in a window, so a missing manager gives a
// headless renderer instead of a null reference.
IRenderer& RendererOf(CPaintManagerUI* pm) {
  // One instance per thread, living as long as the thread, so the returned reference stays valid
  // after the call and threads don't share it.
  static thread_local CHeadlessRenderer fallback;
  return pm ? pm->GetRenderer() : fallback;
}
TFontInfo FontOf(CPaintManagerUI* pm, int index) {
  if (pm) return pm->GetFontInfo(index);
  return TFontInfo{};
}
// The constants are used for a control without a window; they are opaque, the alpha being the top
// byte.
DWORD DefaultTextColor(CPaintManagerUI* pm) { return pm ? pm->GetDefaultFontColor() : 0xFF000000; }
DWORD DefaultDisabledColor(CPaintManagerUI* pm) { return pm ? pm->GetDefaultDisabledColor() : 0xFFA7A6AA; }

// "align" takes a horizontal word ("left", "center", "right") optionally joined with a vertical
// one ("top", "vcenter", "bottom"), as in "centerbottom" or "right top".
UINT ParseAlign(const char* v, UINT style) {
  std::string t = v ? v : "";
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  auto has = [&](const char* w) { return t.find(w) != std::string::npos; };
  // The horizontal search works on a copy without "vcenter", since that word contains "center".
  // For "vcenter" the copy is empty and the text stays at the left; for "centervcenter" one
  // "center" remains and DT_CENTER is set.
  std::string h = t;
  for (std::size_t at; (at = h.find("vcenter")) != std::string::npos;) h.erase(at, 7);
  // The horizontal part is reset on each call, so a value with just a vertical word, such as
  // "top", also puts the text back to the left, for which no bit is set.
  style &= ~(DT_CENTER | DT_RIGHT);
  if (h.find("right") != std::string::npos) style |= DT_RIGHT;
  else if (h.find("center") != std::string::npos) style |= DT_CENTER;
  // The vertical bits change only when a vertical word is present; otherwise those passed in
  // survive. "centerbottom" sets DT_CENTER and DT_BOTTOM and clears DT_VCENTER.
  if (has("bottom")) style = (style & ~(DT_VCENTER | DT_BOTTOM)) | DT_BOTTOM;
  else if (has("vcenter")) style = (style & ~(DT_VCENTER | DT_BOTTOM)) | DT_VCENTER;
  else if (has("top")) style &= ~(DT_VCENTER | DT_BOTTOM);
  return style;
}
// Replaces just the vertical bits and leaves the horizontal ones. A word that is not recognised,
// "top" included, leaves both bits clear, which means top.
UINT ParseVAlign(const char* v, UINT style) {
  style &= ~(DT_VCENTER | DT_BOTTOM);
  if (EqualsNoCase(v, "vcenter") || EqualsNoCase(v, "center")) style |= DT_VCENTER;
  else if (EqualsNoCase(v, "bottom")) style |= DT_BOTTOM;
  return style;
}
// Padding larger than the rectangle collapses it to zero size at the padded left or top edge
// instead of turning it inside out: 0 to 10 with 6 on both sides would give 6 to 4 and becomes 6
// to 6.
RECT Shrink(const RECT& rc, const RECT& pad) {
  RECT r{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
// Bytes of the UTF-8 sequence starting at s[i] (1 for a stray byte).
size_t Utf8Len(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the lead byte give the length: 110 starts two bytes, 1110 three and 11110
  // four. A continuation byte at this place matches none of them and counts as one.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string counts as single bytes, so callers that step by
  // this length don't run past the end.
  if (i + n > s.size()) n = 1;
  return n;
}
// Splits the code point into groups of six bits behind a lead byte that tells the length. 0x20AC
// takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC. Values from
// 0x110000 up append nothing.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x110000) {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
// Removes the last character, not the last byte: it steps back over continuation bytes (10xxxxxx)
// to the lead byte and erases from there. With "a" followed by the three bytes E2 82 AC, i goes
// from 3 to 1 and "a" is left.
void PopUtf8(std::string& s) {
  if (s.empty()) return;
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}
// Counts characters by stepping from lead byte to lead byte; a stray byte counts as one character.
// "a" followed by E2 82 AC gives 2, not 4.
size_t Utf8Count(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += Utf8Len(s, i)) ++n;
  return n;
}
// Converts window coordinates to ones relative to the control. A rectangle 30,20,50,40 in an item
// whose corner is 10,10 becomes dest='20,10,40,30'.
std::string RectDest(const RECT& rc, const RECT& item) {
  // Four 32-bit numbers of up to 11 characters with the fixed text need 55 bytes including the
  // terminator, so nothing is cut off.
  char buf[96];
  std::snprintf(buf, sizeof buf, "dest='%d,%d,%d,%d'", static_cast<int>(rc.left - item.left),
                static_cast<int>(rc.top - item.top), static_cast<int>(rc.right - item.left),
                static_cast<int>(rc.bottom - item.top));
  return buf;
}
}  // namespace

// Lays marked-up text out in lines (wrapping with DT_WORDBREAK) and draws it when paint is set.
struct MarkupFlow {
  // Runs parallel to linkIndex: entry i is the area of one drawn piece and linkIndex[i] the link
  // it belongs to. A link broken over two lines has two entries with the same index.
  std::vector<RECT> linkRects;
  std::vector<int> linkIndex;
  // Width of the widest line, indents included.
  int width = 0;
  int height = 0;
};
// Works in two passes, because alignment needs the finished width and height of a line: the first
// cuts the runs into pieces with an x inside their line, the second places the lines in the area
// and draws them. With paint false it serves to measure and to find links. Passing null for links
// makes link runs come out as plain text.
MarkupFlow FlowMarkup(IRenderer& rr, CPaintManagerUI* pm, const std::string& text, std::vector<CDuiString>* links,
                      RECT area, UINT style, int defFont, DWORD defColor, DWORD disabledColor, bool enabled, bool paint) {
  MarkupFlow out;
  auto runs = CTextUI::ParseMarkup(text, links);
  int width = area.right - area.left;
  // An area without width turns wrapping off, so a measurement with an empty rectangle gets the
  // natural width of the text.
  const bool wrap = (style & DT_WORDBREAK) != 0 && width > 0;
  struct Piece {
    std::string text;
    TFontInfo font;
    DWORD color;
    int link;
    int x, w, h;
  };
  // There is at least one line from the start, so back() is valid on the four vectors, which must
  // grow together. An alignment of -1 means that no piece has set it yet.
  std::vector<std::vector<Piece>> lines(1);
  std::vector<int> lineW(1, 0), lineH(1, 0), lineAlign(1, -1);
  int x = 0;
  for (auto& run : runs) {
    TFontInfo font = FontOf(pm, run.font >= 0 ? run.font : defFont);
    if (run.bold) font.bBold = true;
    if (run.italic) font.bItalic = true;
    if (run.underline || run.link >= 0) font.bUnderline = font.bUnderline || run.link >= 0 || run.underline;
    // The colour of the run comes first, then the link colour, then the caller's default. A run
    // colour of 0 means that the markup gave none.
    DWORD color = run.color ? run.color : run.link >= 0 ? (pm ? pm->GetDefaultLinkFontColor() : 0xFF0000FF) : defColor;
    // A disabled control overrides the colours of the markup as well.
    if (!enabled) color = disabledColor;
    if (run.newline) {
      // A line left without text still takes up the height of the current font, so blank lines
      // stay visible.
      if (lineH.back() == 0) lineH.back() = font.iSize;
      lines.emplace_back();
      lineW.push_back(0);
      lineH.push_back(0);
      lineAlign.push_back(-1);
      x = run.indent;
    }
    // Each turn takes as much of the run as the current line holds and leaves the remainder for
    // the next line.
    std::string rest = run.text;
    while (!rest.empty()) {
      SIZE sz = rr.MeasureText(rest, font, 0);
      std::string piece = rest;
      // Lines break between characters, not at spaces. With a width of 100, x at 80 and characters
      // 8 wide, two fit (96) and the third would reach 104, so cut stops after the second.
      if (wrap && x + sz.cx > width) {
        // longest prefix that fits
        size_t cut = 0;
        // Steps by whole UTF-8 sequences so that a cut can't split a character. The whole prefix
        // is measured again each time rather than adding up single widths.
        for (size_t i = 0; i < rest.size(); i += Utf8Len(rest, i)) {
          size_t next = i + Utf8Len(rest, i);
          if (x + rr.MeasureText(rest.substr(0, next), font, 0).cx > width) break;
          cut = next;
        }
        if (cut == 0 && x == 0) cut = Utf8Len(rest, 0);  // at least one character per line
        piece = rest.substr(0, cut);
        sz = rr.MeasureText(piece, font, 0);
      }
      // The piece is empty when not even one character fits behind what the line already holds;
      // the run then goes on with a new line.
      if (!piece.empty()) {
        lines.back().push_back(Piece{piece, font, color, run.link, x, static_cast<int>(sz.cx), static_cast<int>(sz.cy)});
        // The first piece on a line decides its alignment; later pieces with another one don't
        // change it.
        if (lineAlign.back() < 0) lineAlign.back() = run.align;
        x += sz.cx;
        lineW.back() = x;
        // The tallest piece sets the line height, and the nominal font size is the lower limit.
        lineH.back() = std::max<int>(lineH.back(), std::max<int>(sz.cy, font.iSize));
        rest.erase(0, piece.size());
      }
      if (!rest.empty()) {
        lines.emplace_back();
        lineW.push_back(0);
        lineH.push_back(0);
        lineAlign.push_back(-1);
        // Continuation lines start at the indent of the run, so a wrapped paragraph stays indented
        // as a block.
        x = run.indent;
      }
    }
  }
  int total = 0;
  for (int h : lineH) total += h;
  int y = area.top;
  // Text higher than the area gives a negative shift: a total of 30 in a height of 20 starts 5
  // above the top and overhangs equally on both sides.
  if (style & DT_VCENTER) y += (area.bottom - area.top - total) / 2;
  else if (style & DT_BOTTOM) y += area.bottom - area.top - total;
  for (size_t li = 0; li < lines.size(); ++li) {
    int off = area.left;
    const int align = lineAlign[li];
    // An alignment from the markup (0 left, 1 centre, 2 right) goes before the style bits, which
    // apply just to lines where it is -1.
    if (align == 1 || (align < 0 && (style & DT_CENTER))) off += (area.right - area.left - lineW[li]) / 2;
    else if (align == 2 || (align < 0 && (style & DT_RIGHT))) off += area.right - area.left - lineW[li];
    for (auto& p : lines[li]) {
      // Pieces of different height share the bottom edge of the line: in a line of 20 a piece 14
      // high starts 6 lower.
      RECT rc{off + p.x, y + (lineH[li] - p.h), off + p.x + p.w, y + lineH[li]};
      if (paint) rr.DrawText(rc, p.text, p.font, p.color, DT_SINGLELINE | DT_NOPREFIX);
      // Link areas are collected without painting too, since hit testing runs this function with
      // paint off.
      if (p.link >= 0) {
        out.linkRects.push_back(rc);
        out.linkIndex.push_back(p.link);
      }
    }
    y += lineH[li];
  }
  out.height = total;
  for (int w : lineW) out.width = std::max(out.width, w);
  return out;
}

// ---- CLabelUI -----------------------------------------------------------------------------------
LPCTSTR CLabelUI::GetClass() const { return "LabelUI"; }
// The result is an untyped pointer, so the caller must cast it to the very class it asked for.
// Unknown names go up the chain of base classes, which is how a button also answers to "Label".
LPVOID CLabelUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Label")) return this;
  return CControlUI::GetInterface(pstrName);
}
// The text influences the layout only when the width is computed from it; otherwise the parent
// need not arrange its children again.
void CLabelUI::SetText(LPCTSTR pstrText) {
  CControlUI::SetText(pstrText);
  if (m_bAutoCalcWidth) NeedParentUpdate();
}
void CLabelUI::SetTextStyle(UINT uStyle) { m_uTextStyle = uStyle; Invalidate(); }
void CLabelUI::SetTextColor(DWORD c) { m_dwTextColor = c; Invalidate(); }
void CLabelUI::SetDisabledTextColor(DWORD c) { m_dwDisabledTextColor = c; Invalidate(); }
// Another font changes the measured width, so the parent has to lay out again when the width
// follows the text.
void CLabelUI::SetFont(int index) { m_iFont = index; if (m_bAutoCalcWidth) NeedParentUpdate(); Invalidate(); }
void CLabelUI::SetTextPadding(RECT rc) { m_rcTextPadding = rc; NeedParentUpdate(); }
void CLabelUI::SetShowHtml(bool b) { m_bShowHtml = b; Invalidate(); }
void CLabelUI::SetAutoCalcWidth(bool b) { m_bAutoCalcWidth = b; NeedParentUpdate(); }
bool CLabelUI::IsCursorInside() const {
  if (!m_pManager) return false;
  return PtInRect(m_rcItem, m_pManager->GetMousePos());
}
// Computes just the width, and just with autocalcwidth on; the height is the fixed one in both
// cases. The available size is not used, so the text is measured as one unwrapped line.
SIZE CLabelUI::EstimateSize(SIZE szAvailable) {
  if (!m_bAutoCalcWidth) return m_cxyFixed;
  LONG cx = 0;
  if (m_bShowHtml) {
    // the runs in their own fonts, on one line
    cx = FlowMarkup(RendererOf(m_pManager), m_pManager, m_sText, nullptr, RECT{0, 0, 0, 0}, DT_SINGLELINE, m_iFont, 0, 0, true,
                    false).width;
  } else {
    // A plain label is measured as it stands, so braces and angle brackets count as ordinary
    // characters here.
    cx = RendererOf(m_pManager).MeasureText(m_sText, FontOf(m_pManager, m_iFont), 0).cx;
  }
  return SIZE{cx + m_rcTextPadding.left + m_rcTextPadding.right, m_cxyFixed.cy};
}
// Names are compared in lower case and a null value is read as empty. What is not handled here
// goes to the base class with the original arguments.
void CLabelUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  // The current style is passed in and changed, so "align" and "valign" can be combined; "align"
  // resets the horizontal part, so "valign" is the one that leaves the other direction alone.
  if (n == "align") SetTextStyle(ParseAlign(v, m_uTextStyle));
  else if (n == "valign") SetTextStyle(ParseVAlign(v, m_uTextStyle));
  else if (n == "endellipsis") SetTextStyle(ParseBool(v) ? (m_uTextStyle | DT_END_ELLIPSIS) : (m_uTextStyle & ~DT_END_ELLIPSIS));
  else if (n == "wordbreak" || n == "multiline") {
    // DT_SINGLELINE and DT_WORDBREAK are switched as a pair: setting one clears the other.
    // "singleline" is therefore the exact opposite of "wordbreak" and "multiline", and the last of
    // them wins.
    if (ParseBool(v)) SetTextStyle((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK);
    else SetTextStyle((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE);
  } else if (n == "singleline") {
    if (ParseBool(v)) SetTextStyle((m_uTextStyle & ~DT_WORDBREAK) | DT_SINGLELINE);
    else SetTextStyle((m_uTextStyle & ~DT_SINGLELINE) | DT_WORDBREAK);
  } else if (n == "font") SetFont(ToInt(v));
  else if (n == "textcolor") SetTextColor(ParseColor(v));
  else if (n == "disabledtextcolor") SetDisabledTextColor(ParseColor(v));
  else if (n == "textpadding") SetTextPadding(ParseRect(v));
  else if (n == "showhtml") SetShowHtml(ParseBool(v));
  else if (n == "autocalcwidth") SetAutoCalcWidth(ParseBool(v));
  else CControlUI::SetAttribute(pstrName, pstrValue);
}
void CLabelUI::PaintText(IRenderer& r) {
  if (m_sText.empty()) return;
  // A stored colour of 0 means "not set" and gives the default of the window.
  DWORD color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager))
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager));
  RECT rc = Shrink(m_rcItem, m_rcTextPadding);
  if (m_bShowHtml) {
    // Marked-up text is drawn piece by piece and may be larger than the area, so it is clipped to
    // the padded rectangle. The PopClip below must match this call before returning.
    r.PushClip(rc);
    FlowMarkup(r, m_pManager, m_sText, nullptr, rc, m_uTextStyle, m_iFont, color,
               m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager), IsEnabled(), true);
    r.PopClip();
    return;
  }
  r.DrawText(rc, m_sText, FontOf(m_pManager, m_iFont), color, m_uTextStyle);
}
void CLabelUI::DoEvent(TEventUI& event) { CControlUI::DoEvent(event); }

// ---- CButtonUI ----------------------------------------------------------------------------------
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }
LPCTSTR CButtonUI::GetClass() const { return "ButtonUI"; }
LPVOID CButtonUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Button")) return this;
  return CLabelUI::GetInterface(pstrName);
}
// The tab stop depends on the keyboard setting and the cursor on the enabled state, so the two
// flags can differ.
UINT CButtonUI::GetControlFlags() const { return (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0) | (IsEnabled() ? UIFLAG_SETCURSOR : 0); }
// The base class may refuse, in which case no click is sent. After the notification no member is
// touched, because its handler may close the window; code added behind it must keep to that.
bool CButtonUI::Activate() {
  if (!CControlUI::Activate()) return false;
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
  return true;
}
void CButtonUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Drops hot, pushed and captured together. Otherwise a button disabled during a press would
  // still hold the capture bit and act on the next release.
  if (!IsEnabled()) m_uButtonState = 0;
}
// A click is a press and a release inside the button. The press sets CAPTURED and PUSHED, moves
// switch just PUSHED, and the release activates if CAPTURED is still set. Cases ending in a plain
// return keep the event from the base class.
void CButtonUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_SETFOCUS:
    case UIEVENT_KILLFOCUS:
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_KEYDOWN:
      // Space and Return act on the key press itself, without waiting for a release. Other keys
      // are swallowed.
      if (IsKeyboardEnabled() && (event.chKey == VK_SPACE || event.chKey == VK_RETURN)) Activate();
      return;
    case UIEVENT_BUTTONDOWN:
    // The second press of a double click is handled like a first one, so fast clicking yields a
    // click for each release.
    case UIEVENT_DBLCLICK:
      if (PtInRect(m_rcItem, event.ptMouse) && IsEnabled()) {
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
      }
      return;
    case UIEVENT_MOUSEMOVE:
      // Dragging out of the button shows it released while CAPTURED stays set, so coming back
      // shows it pushed again. Moves without a press change nothing.
      if (m_uButtonState & UISTATE_CAPTURED) {
        if (PtInRect(m_rcItem, event.ptMouse)) m_uButtonState |= UISTATE_PUSHED;
        else m_uButtonState &= ~UISTATE_PUSHED;
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      // A release counts only if the press began here; one dragged in from elsewhere is ignored.
      if (m_uButtonState & UISTATE_CAPTURED) {
        // The state is cleared before Activate is called, as the control may be gone afterwards.
        m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
        Invalidate();
        if (PtInRect(m_rcItem, event.ptMouse)) Activate();  // nothing of this control is used after
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
      }
      CLabelUI::DoEvent(event);
      return;
    case UIEVENT_MOUSELEAVE:
      if (IsEnabled()) {
        // Removes just the hot bit, so a press that is dragged out keeps its capture.
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
      }
      CLabelUI::DoEvent(event);
      return;
    default:
      CLabelUI::DoEvent(event);
  }
}
void CButtonUI::SetNormalImage(LPCTSTR p) { m_sNormalImage = p; Invalidate(); }
void CButtonUI::SetHotImage(LPCTSTR p) { m_sHotImage = p; Invalidate(); }
void CButtonUI::SetPushedImage(LPCTSTR p) { m_sPushedImage = p; Invalidate(); }
void CButtonUI::SetDisabledImage(LPCTSTR p) { m_sDisabledImage = p; Invalidate(); }
void CButtonUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "normalimage") SetNormalImage(v);
  else if (n == "hotimage") SetHotImage(v);
  else if (n == "pushedimage") SetPushedImage(v);
  else if (n == "focusedimage") m_sFocusedImage = v;
  else if (n == "disabledimage") SetDisabledImage(v);
  else if (n == "hotforeimage") m_sHotForeImage = v;
  else if (n == "pushedforeimage") m_sPushedForeImage = v;
  else if (n == "hottextcolor") SetHotTextColor(ParseColor(v));
  else if (n == "pushedtextcolor") SetPushedTextColor(ParseColor(v));
  else if (n == "focusedtextcolor") m_dwFocusedTextColor = ParseColor(v);
  else if (n == "hotbkcolor") SetHotBkColor(ParseColor(v));
  else CLabelUI::SetAttribute(pstrName, pstrValue);
}
// The hot colour replaces the normal background. Without one (0) the background of the base class
// is painted.
void CButtonUI::PaintBkColor(IRenderer& r) {
  if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor) {
    r.FillRect(m_rcItem, m_dwHotBkColor);
    return;
  }
  CLabelUI::PaintBkColor(r);
}
// Lends the colour of the state to m_dwTextColor, which the base class reads, and puts the own one
// back afterwards. Pushed goes before hot and hot before focused; a state without a colour gives
// way to the next. When disabled, the base class uses the disabled colour instead.
void CButtonUI::PaintText(IRenderer& r) {
  DWORD saved = m_dwTextColor;
  if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor) m_dwTextColor = m_dwPushedTextColor;
  else if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor) m_dwTextColor = m_dwHotTextColor;
  else if (IsFocused() && m_dwFocusedTextColor) m_dwTextColor = m_dwFocusedTextColor;
  CLabelUI::PaintText(r);
  m_dwTextColor = saved;
}
// Relies on DrawImage returning false when it draws nothing, which makes a chain of substitutes: a
// pushed button tries the pushed image, then the hot one, then the normal one.
void CButtonUI::PaintStatusImage(IRenderer& r) {
  bool drawn = false;
  if (!IsEnabled()) drawn = DrawImage(r, m_sDisabledImage);
  else if (m_uButtonState & UISTATE_PUSHED) drawn = DrawImage(r, m_sPushedImage) || DrawImage(r, m_sHotImage);
  else if (m_uButtonState & UISTATE_HOT) drawn = DrawImage(r, m_sHotImage);
  else if (IsFocused()) drawn = DrawImage(r, m_sFocusedImage);
  if (!drawn) DrawImage(r, m_sNormalImage);
  // The foreground is chosen separately from the background: a pushed button without its own
  // foreground takes the hot one if it is also hot, else the common one.
  if ((m_uButtonState & UISTATE_PUSHED) && DrawImage(r, m_sPushedForeImage)) return;
  if ((m_uButtonState & UISTATE_HOT) && DrawImage(r, m_sHotForeImage)) return;
  DrawImage(r, m_sForeImage);
}

// ---- COptionUI ----------------------------------------------------------------------------------
COptionUI::~COptionUI() {
  // The group holds plain pointers, so an option must leave it before its memory goes away.
  if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
}
LPCTSTR COptionUI::GetClass() const { return "OptionUI"; }
LPVOID COptionUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Option")) return this;
  return CButtonUI::GetInterface(pstrName);
}
// The groups belong to the window. A group name set before the control has one is just remembered
// and the option joins here.
void COptionUI::SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit) {
  CButtonUI::SetManager(pManager, pParent, bInit);
  if (!m_sGroupName.empty() && m_pManager) {
    m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
    if (m_bSelected) {
      // an option joining a group selected keeps the group exclusive
      m_bSelected = false;
      Selected(true, false);
    }
  }
}
// Leaves the old group before joining the new one, so the option is not listed in two. Without a
// window just the name is stored and SetManager does the joining.
void COptionUI::SetGroup(LPCTSTR pStrGroupName) {
  CDuiString name(pStrGroupName);
  if (name == m_sGroupName) return;
  if (!m_sGroupName.empty() && m_pManager) m_pManager->RemoveOptionGroup(m_sGroupName.c_str(), this);
  m_sGroupName = name;
  if (!m_sGroupName.empty() && m_pManager) {
    m_pManager->AddOptionGroup(m_sGroupName.c_str(), this);
    if (m_bSelected) {
      // As on joining through SetManager, the flag is lowered so that Selected() does its full
      // work in the new group.
      m_bSelected = false;
      Selected(true, false);
    }
  }
}
// Keeps m_bSelected and the UISTATE_SELECTED bit equal. In a group, selecting one option deselects
// the others, and only the option that was called with bTriggerEvent sends a notification.
void COptionUI::Selected(bool bSelected, bool bTriggerEvent) {
  // No change means no repaint and no event.
  if (m_bSelected == bSelected) return;
  m_bSelected = bSelected;
  if (m_bSelected) m_uButtonState |= UISTATE_SELECTED;
  else m_uButtonState &= ~UISTATE_SELECTED;
  // Only selecting touches the group. Deselecting leaves the others alone, so the calls below
  // don't come back here, and a group may end up with nothing selected.
  if (m_bSelected && m_pManager && !m_sGroupName.empty()) {
    if (auto* group = m_pManager->GetOptionGroup(m_sGroupName.c_str())) {
      // Works on a copy, so a change of the group's own list during the loop can't invalidate the
      // iteration.
      std::vector<CControlUI*> others = *group;
      for (CControlUI* c : others) {
        if (c == this) continue;
        if (auto* opt = static_cast<COptionUI*>(c->GetInterface("Option"))) opt->Selected(false, false);
      }
    }
  }
  Invalidate();
  if (bTriggerEvent && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
}
// Sends "click" and then changes the selection. In a group a click selects and a second one
// changes nothing; without a group it toggles. With ignoreselected the click is sent and the
// selection is left to others.
bool COptionUI::Activate() {
  if (!CControlUI::Activate()) return false;
  // Taken before the click, because afterwards m_pManager may no longer be readable. The shared
  // pointer keeps the flag itself alive when the window goes.
  std::shared_ptr<bool> alive = m_pManager ? m_pManager->AliveToken() : nullptr;
  if (!CButtonUI::Activate()) return false;  // "click" first
  if (alive && !*alive) return true;          // the frame went away while handling the click
  if (m_bIgnoreSelected) return true;
  if (!m_sGroupName.empty()) Selected(true);
  else Selected(!m_bSelected);
  return true;
}
void COptionUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  // Clears hot, pushed and captured like a button but keeps the selected bit, which must go on
  // matching m_bSelected.
  if (!IsEnabled()) m_uButtonState = m_bSelected ? UISTATE_SELECTED : 0;
}
void COptionUI::SetSelectedImage(LPCTSTR p) { m_sSelectedImage = p; Invalidate(); }
SIZE COptionUI::EstimateSize(SIZE szAvailable) { return CButtonUI::EstimateSize(szAvailable); }
// "group" and "selected" may come in either order, since SetGroup applies an existing selection to
// the new group. Setting "selected" this way sends no event.
void COptionUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "group") SetGroup(v);
  else if (n == "selected") Selected(ParseBool(v), false);
  else if (n == "ignoreselected") m_bIgnoreSelected = ParseBool(v);
  else if (n == "selectedimage") SetSelectedImage(v);
  else if (n == "selectedhotimage") m_sSelectedHotImage = v;
  else if (n == "selectedforeimage") m_sSelectedForeImage = v;
  else if (n == "selectedtextcolor") SetSelectedTextColor(ParseColor(v));
  else if (n == "selectedbkcolor") SetSelectedBkColor(ParseColor(v));
  else CButtonUI::SetAttribute(pstrName, pstrValue);
}
// A selected option shows its selected colour even while hot; the hot colour is used when no
// selected one is set.
void COptionUI::PaintBkColor(IRenderer& r) {
  if (m_bSelected && m_dwSelectedBkColor) {
    r.FillRect(m_rcItem, m_dwSelectedBkColor);
    return;
  }
  CButtonUI::PaintBkColor(r);
}
// While selected, tries the selected hot image if hot, then the selected image. If neither is
// drawn the option looks like a normal button, foreground included.
void COptionUI::PaintStatusImage(IRenderer& r) {
  if (m_bSelected) {
    bool drawn = false;
    if (m_uButtonState & UISTATE_HOT) drawn = DrawImage(r, m_sSelectedHotImage);
    if (!drawn) drawn = DrawImage(r, m_sSelectedImage);
    if (drawn) {
      if (!DrawImage(r, m_sSelectedForeImage)) DrawImage(r, m_sForeImage);
      return;
    }
  }
  CButtonUI::PaintStatusImage(r);
}
void COptionUI::PaintText(IRenderer& r) {
  if (m_bSelected && m_dwSelectedTextColor) {
    DWORD saved = m_dwTextColor;
    m_dwTextColor = m_dwSelectedTextColor;
    // Calls the label directly and skips the button, which would replace the selected colour by
    // its pushed, hot or focused one.
    CLabelUI::PaintText(r);
    m_dwTextColor = saved;
    return;
  }
  CButtonUI::PaintText(r);
}

// ---- CTextUI ------------------------------------------------------------------------------------
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }
LPCTSTR CTextUI::GetClass() const { return "TextUI"; }
LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Text")) return this;
  return CLabelUI::GetInterface(pstrName);
}
// m_links is filled when the markup is parsed for layout or by GetLinkContent, so the hand cursor
// depends on such a parse having found links.
UINT CTextUI::GetControlFlags() const { return IsEnabled() && !m_links.empty() ? UIFLAG_SETCURSOR : 0; }
// Parses again so that the list matches the current text. The pointer leads into m_links and
// becomes invalid when the text is next painted or hit-tested, which refills the list, so callers
// should use it at once.
CDuiString* CTextUI::GetLinkContent(int iIndex) {
  ParseMarkup(m_sText, &m_links);
  if (iIndex < 0 || iIndex >= static_cast<int>(m_links.size())) return nullptr;
  return &m_links[iIndex];
}
// Drops the tags and turns the line breaks of the markup into newline characters. A break at the
// very end is lost, since the parser drops a last run without text.
CDuiString CTextUI::GetPlainText() const {
  std::string plain;
  for (auto& run : ParseMarkup(m_sText, nullptr)) {
    if (run.newline) plain += '\n';
    plain += run.text;
  }
  return plain;
}

// Reads the text once and keeps open tags on stacks or in counters, so tags may nest: the
// innermost colour, font, link, indent or alignment applies, and closing it brings back the one
// around it. "a{b}x{/b}c" gives three runs, with just "x" bold. Braces and angle brackets are
// equivalent. Anything that is not a known tag stays as text. A given links list is emptied and
// refilled.
std::vector<CTextUI::Run> CTextUI::ParseMarkup(const std::string& text, std::vector<CDuiString>* links) {
  std::vector<Run> runs;
  if (links) links->clear();
  std::vector<int> fonts, links_stack, indents, aligns;
  std::vector<DWORD> colors;
  int bold = 0, italic = 0, underline = 0;
  Run cur;
  bool pendingNewline = false;
  // Builds an empty run from what is open at the moment. -1 for font, link and alignment and 0 for
  // the colour mean that the markup says nothing and the caller's default applies.
  auto state = [&]() {
    Run r;
    r.font = fonts.empty() ? -1 : fonts.back();
    r.color = colors.empty() ? 0 : colors.back();
    r.bold = bold > 0;
    r.italic = italic > 0;
    r.underline = underline > 0;
    r.link = links_stack.empty() ? -1 : links_stack.back();
    r.indent = indents.empty() ? 0 : indents.back();
    r.align = aligns.empty() ? -1 : aligns.back();
    return r;
  };
  // Closes the current run and opens one with the present state. A run without text is kept if it
  // carries a line break; otherwise the break would be lost.
  auto flush = [&]() {
    if (!cur.text.empty() || cur.newline) runs.push_back(cur);
    cur = state();
    cur.newline = pendingNewline;
    pendingNewline = false;
  };
  cur = state();
  size_t i = 0;
  while (i < text.size()) {
    char ch = text[i];
    if (ch == '\n') {
      // Two newlines in a row give a run with a break and no text, which FlowMarkup lays out as a
      // blank line.
      flush();
      cur.newline = true;
      ++i;
      continue;
    }
    if (ch == '{' || ch == '<') {
      // The closing sign must be of the same kind as the opening one, so "{b>" is not a tag.
      size_t close = text.find(ch == '{' ? '}' : '>', i);
      // Empty brackets, brackets that aren't closed and those 200 or more bytes apart are plain
      // text. The limit keeps a lone brace from taking a long stretch of text for its tag.
      if (close != std::string::npos && close > i + 1 && close - i < 200) {
        std::string tag = text.substr(i + 1, close - i - 1);
        bool end = tag[0] == '/';
        std::string body = end ? tag.substr(1) : tag;
        std::string name = body.substr(0, body.find(' '));
        // The argument is what follows the first space: "c #FF0000" has the name "c" and the
        // argument "#FF0000".
        std::string arg = body.find(' ') == std::string::npos ? "" : body.substr(body.find(' ') + 1);
        bool known = true;
        if (name.size() == 1) {
          // Must come before the switch, so that the text in front of the tag keeps the style it
          // was read with.
          flush();
          switch (name[0]) {
            // Counts the nesting depth, so "{b}{b}x{/b}y{/b}" keeps "y" bold. A closing tag too
            // many stops at 0 and can't cancel a later opening one.
            case 'b': end ? (bold = std::max(0, bold - 1)) : ++bold; break;
            case 'i': end ? (italic = std::max(0, italic - 1)) : ++italic; break;
            case 'u': end ? (underline = std::max(0, underline - 1)) : ++underline; break;
            case 'c':
              // A tag without an argument closes the innermost colour, just like the form with the
              // slash; the font tag below works the same way.
              if (end || arg.empty()) { if (!colors.empty()) colors.pop_back(); }
              else colors.push_back(ParseColor(arg.c_str()));
              break;
            case 'g':
              // the alignment of the lines of the run
              if (end) { if (!aligns.empty()) aligns.pop_back(); }
              else aligns.push_back(std::clamp(ToInt(arg.c_str()), 0, 2));
              break;
            case 'f':
              if (end || arg.empty()) { if (!fonts.empty()) fonts.pop_back(); }
              else fonts.push_back(ToInt(arg.c_str()));
              break;
            case 'a':
              if (end) { if (!links_stack.empty()) links_stack.pop_back(); }
              else {
                // With a list the index is the place of the link in it. Without one the number
                // merely has to be non-negative while parsing, as the links are reset to -1 at the
                // end.
                int index = links ? static_cast<int>(links->size()) : static_cast<int>(links_stack.size()) + 1000;
                if (links) links->push_back(arg);
                links_stack.push_back(index);
              }
              break;
            case 'p':
              // Closing a paragraph breaks the line and returns to the indent that was in force
              // around it.
              if (end) { if (!indents.empty()) indents.pop_back(); pendingNewline = true; }
              else {
                // A paragraph that opens the text adds no break, so there is no blank line at the
                // top.
                if (!runs.empty() || !cur.text.empty()) pendingNewline = true;
                indents.push_back(arg.empty() ? 0 : ToInt(arg.c_str()));
              }
              break;
            case 'l':
              // line spacing: accepted, laid out with the font's own line height
              break;
            case 'n':
              pendingNewline = true;
              break;
            // Accepted without effect, so that the tag doesn't show up in the text.
            case 'x':
              break;
            default:
              known = false;
          }
        } else {
          known = false;
        }
        if (known) {
          // The tag has changed the state, so the run opened by flush() is built again. A break
          // asked for by the tag, or already waiting on that run, is carried over.
          Run next = state();
          next.newline = pendingNewline || cur.newline;
          pendingNewline = false;
          cur = next;
          i = close + 1;
          continue;
        }
      }
    }
    // Ordinary text, and also the opening sign of something that proved not to be a tag; what
    // follows that sign is then read as normal text.
    size_t n = Utf8Len(text, i);
    cur.text.append(text, i, n);
    i += n;
  }
  // A last run without text is dropped, so a line break at the end adds no empty line.
  if (!cur.text.empty()) runs.push_back(cur);
  // Nobody can follow a link without the list, so the runs lose the link mark and FlowMarkup gives
  // them neither link colour nor link underline.
  if (!links) {
    for (auto& r : runs) r.link = -1;
  }
  return runs;
}

// Shared by painting and hit testing, so the link areas match what is drawn. Without a renderer it
// uses the window's, and a width above 0 replaces that of the control. It refreshes the links,
// their areas and the text height together.
void CTextUI::LayoutRuns(IRenderer* r, int width, bool paint) {
  IRenderer& rr = r ? *r : RendererOf(m_pManager);
  RECT area = Shrink(m_rcItem, m_rcTextPadding);
  if (width > 0) area.right = area.left + width;
  DWORD color = m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager);
  DWORD disabled = m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager);
  MarkupFlow flow = FlowMarkup(rr, m_pManager, m_sText, &m_links, area, m_uTextStyle, m_iFont, color, disabled, IsEnabled(), paint);
  m_linkRects = flow.linkRects;
  m_linkRectIndex = flow.linkIndex;
  m_cyText = flow.height;
}

void CTextUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_BUTTONDOWN || event.Type == UIEVENT_BUTTONUP) {
    if (!IsEnabled()) return;
    // Laid out afresh for press and release, as text or position may have changed since the last
    // paint.
    LayoutRuns(nullptr, 0, false);
    int hit = -1;
    for (size_t i = 0; i < m_linkRects.size(); ++i) {
      // Different areas can give the same link, because a wrapped link has one for each piece.
      if (PtInRect(m_linkRects[i], event.ptMouse)) hit = m_linkRectIndex[i];
    }
    if (event.Type == UIEVENT_BUTTONDOWN) {
      m_iPressedLink = hit;
      return;
    }
    // A link counts as clicked when press and release hit the same one: pressing link 0 and
    // releasing on link 1 sends nothing. The stored press is cleared before the notification, so
    // it can't be used twice.
    int pressed = m_iPressedLink;
    m_iPressedLink = -1;
    if (hit >= 0 && hit == pressed && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_LINK, static_cast<WPARAM>(hit));
    return;
  }
  CLabelUI::DoEvent(event);
}
SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  if (m_bAutoCalcWidth) return CLabelUI::EstimateSize(szAvailable);
  return m_cxyFixed;
}
void CTextUI::PaintText(IRenderer& r) {
  if (m_sText.empty()) return;
  // Clipped to the whole item, padding included, because text that is too high runs over the
  // padded area.
  r.PushClip(m_rcItem);
  LayoutRuns(&r, 0, true);
  r.PopClip();
}

// ---- CEditUI ------------------------------------------------------------------------------------
CEditUI::CEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER; }
LPCTSTR CEditUI::GetClass() const { return "EditUI"; }
LPVOID CEditUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Edit")) return this;
  return CLabelUI::GetInterface(pstrName);
}
UINT CEditUI::GetControlFlags() const { return IsEnabled() ? (UIFLAG_SETCURSOR | UIFLAG_TABSTOP) : 0; }
// Text above the limit loses characters from its end: with a limit of 3, "abcde" becomes "abc". A
// limit of 0 means none, and null counts as empty text.
void CEditUI::SetText(LPCTSTR pstrText) {
  std::string s = pstrText ? pstrText : "";
  while (m_uMaxChar > 0 && Utf8Count(s) > m_uMaxChar) PopUtf8(s);
  CLabelUI::SetText(s.c_str());
}
// Editing takes place at the end of the text: characters are appended and Backspace removes the
// last one. Both change m_sText first and then notify, so a handler reads the new text.
void CEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN) {
    if (event.wParam == VK_RETURN) {
      // Return is reported even when the field is read-only, as it changes nothing.
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
      return;
    }
    if (event.wParam == VK_BACK && !m_bReadOnly && IsEnabled() && !m_sText.empty()) {
      PopUtf8(m_sText);
      Invalidate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
      return;
    }
    return;
  }
  if (event.Type == UIEVENT_CHAR) {
    unsigned cp = static_cast<unsigned>(event.wParam);
    // Control characters are refused. Windows reports Backspace both as a key and as the character
    // 8, and the key has already been dealt with above.
    if (m_bReadOnly || !IsEnabled() || cp < 0x20 || cp == 0x7F) return;
    if (m_bNumberOnly && (cp < '0' || cp > '9')) return;
    // The limit counts characters, not bytes. Typing stops when it is reached and nothing is cut
    // off.
    if (m_uMaxChar > 0 && Utf8Count(m_sText) >= m_uMaxChar) return;
    AppendUtf8(m_sText, cp);
    Invalidate();
    if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    return;
  }
  CLabelUI::DoEvent(event);
}
// A negative "maxchar" is raised to 0, which means no limit; cast to unsigned directly it would
// become a huge one.
void CEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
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
// Goes on to the next image when the one for the state can't be drawn, and ends with the normal
// image.
void CEditUI::PaintStatusImage(IRenderer& r) {
  if (!IsEnabled() && DrawImage(r, m_sDisabledImage)) return;
  if (IsFocused() && DrawImage(r, m_sFocusedImage)) return;
  DrawImage(r, m_sNormalImage);
}
void CEditUI::PaintText(IRenderer& r) {
  RECT rc = Shrink(m_rcItem, m_rcTextPadding);
  if (m_sText.empty()) {
    // The prompt gives way as soon as the field has the focus, even if nothing has been typed yet.
    if (!m_sPrompt.empty() && !IsFocused())
      r.DrawText(rc, m_sPrompt, FontOf(m_pManager, m_iFont), m_dwPromptColor ? m_dwPromptColor : 0xFFA0A0A0, m_uTextStyle);
    return;
  }
  // One star per character, so a three-byte character doesn't show as three stars.
  std::string shown = m_bPasswordMode ? std::string(Utf8Count(m_sText), '*') : std::string(m_sText);
  DWORD color = IsEnabled() ? (m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager))
                            : (m_dwDisabledTextColor ? m_dwDisabledTextColor : DefaultDisabledColor(m_pManager));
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
// Replaces the text and asks for a new layout. With autovscroll the view then jumps to the end.
void CRichEditUI::SetText(LPCTSTR pstrText) {
  m_sText = pstrText;
  NeedUpdate();
  if (m_bAutoVScroll) EndDown();
}
void CRichEditUI::AppendText(LPCTSTR pstrText) {
  m_sText += pstrText ? pstrText : "";
  NeedUpdate();
  if (m_bAutoVScroll) EndDown();
}
// The new layout must not wait here: SetPos measures the text at once and updates the scroll
// range. Without it the view would go to the end of the old text.
void CRichEditUI::EndDown() {
  SetPos(m_rcItem, false);
  SIZE range = GetScrollRange();
  SetScrollPos(SIZE{0, range.cy});
}
void CRichEditUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_CHAR && !m_bReadOnly && IsEnabled()) {
    unsigned cp = static_cast<unsigned>(event.wParam);
    // Return arrives as a carriage return. With wantreturn it becomes a newline; otherwise the
    // next test drops it along with other characters below 0x20, such as tabs.
    if (cp == '\r' && m_bWantReturn) cp = '\n';
    if (cp >= 0x20 || cp == '\n') {
      AppendUtf8(m_sText, cp);
      NeedUpdate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    }
    return;
  }
  if (event.Type == UIEVENT_KEYDOWN) {
    // Reported only when Return doesn't insert a line; if it does, the character event does the
    // work.
    if (event.wParam == VK_RETURN && !m_bWantReturn && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
    if (event.wParam == VK_BACK && !m_bReadOnly && IsEnabled() && !m_sText.empty()) {
      PopUtf8(m_sText);
      NeedUpdate();
      if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
    }
    return;
  }
  CContainerUI::DoEvent(event);
}
void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in{rc.left + m_rcInset.left, rc.top + m_rcInset.top, rc.right - m_rcInset.right, rc.bottom - m_rcInset.bottom};
  // The width of the scroll bar is taken off whether or not it is visible. Otherwise showing it
  // would narrow the text, wrap it differently and change its height again.
  int width = in.right - in.left - (m_pVerticalScrollBar ? m_pVerticalScrollBar->GetFixedWidth() : 0);
  // The width is held at 1 or more, because 0 is what this file passes to measure text without
  // wrapping.
  m_cyText = m_sText.empty() ? 0 : static_cast<int>(RendererOf(m_pManager).MeasureText(m_sText, FontOf(m_pManager, m_iFont), std::max(1, width)).cy);
  ProcessScrollBar(m_rcItem, 0, m_cyText);
}
void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "readonly") SetReadOnly(ParseBool(v));
  else if (n == "autovscroll") m_bAutoVScroll = ParseBool(v);
  else if (n == "wantreturn") m_bWantReturn = ParseBool(v);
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
  CControlUI::DoPaint(r, rcPaint);
  if (!m_sText.empty()) {
    RECT in = ContentRect(m_rcItem);
    r.PushClip(in);
    // Scrolling moves the text rectangle up behind the fixed clip: with the content at 10, a
    // scroll position of 40 and a text height of 200, it runs from -30 to 170.
    RECT rcText{in.left, in.top - GetScrollPos().cy, in.right, in.top - GetScrollPos().cy + m_cyText};
    DWORD color = m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager);
    r.DrawText(rcText, m_sText, FontOf(m_pManager, m_iFont), color, DT_WORDBREAK);
    r.PopClip();
  }
  // Painted after the clip is removed, as the bar lies outside the text area.
  if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) m_pVerticalScrollBar->DoPaint(r, rcPaint);
}

// ---- CProgressUI --------------------------------------------------------------------------------
LPCTSTR CProgressUI::GetClass() const { return "ProgressUI"; }
LPVOID CProgressUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Progress")) return this;
  return CLabelUI::GetInterface(pstrName);
}
void CProgressUI::SetHorizontal(bool b) { m_bHorizontal = b; Invalidate(); }
// Keeps the minimum at or below the maximum by pushing the other limit along, then fits the value
// in again: with 0 to 100, a minimum of 150 gives 150 to 150 and the value 150.
void CProgressUI::SetMinValue(int n) { m_nMin = n; if (m_nMax < m_nMin) m_nMax = m_nMin; SetValue(m_nValue); }
void CProgressUI::SetMaxValue(int n) { m_nMax = n; if (m_nMin > m_nMax) m_nMin = m_nMax; SetValue(m_nValue); }
void CProgressUI::SetValue(int n) {
  // std::clamp requires the lower limit not to exceed the upper one, which the two setters above
  // ensure.
  m_nValue = std::clamp(n, m_nMin, m_nMax);
  Invalidate();
}
// The value is clamped at once, so the order of the attributes matters: with a maximum of 100,
// "value" 150 given before "max" 200 stays at 100.
void CProgressUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "hor") SetHorizontal(ParseBool(v));
  else if (n == "min") SetMinValue(ToInt(v));
  else if (n == "max") SetMaxValue(ToInt(v));
  else if (n == "value") SetValue(ToInt(v));
  else CLabelUI::SetAttribute(pstrName, pstrValue);
}
void CProgressUI::PaintStatusImage(IRenderer& r) {
  // Also keeps the division below from dividing by zero.
  if (m_nMax <= m_nMin || m_sForeImage.empty()) return;
  long long span = m_nMax - m_nMin;
  RECT rc = m_rcItem;
  // The bar grows from the left, or from the bottom when vertical. A value of 50 in 0 to 200 with
  // a width of 120 gives 50 * 120 / 200 = 30. The product is taken in 64 bits, as large ranges
  // would overflow an int.
  if (m_bHorizontal) rc.right = rc.left + static_cast<LONG>((m_nValue - m_nMin) * static_cast<long long>(GetWidth()) / span);
  else rc.top = rc.bottom - static_cast<LONG>((m_nValue - m_nMin) * static_cast<long long>(GetHeight()) / span);
  if (IsRectEmpty(rc)) return;
  std::string mod = RectDest(rc, m_rcItem);
  DrawImage(r, m_sForeImage, mod.c_str());
}

// ---- CSliderUI ----------------------------------------------------------------------------------
CSliderUI::CSliderUI() { m_uTextStyle = DT_SINGLELINE | DT_CENTER; }
LPCTSTR CSliderUI::GetClass() const { return "SliderUI"; }
LPVOID CSliderUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Slider")) return this;
  return CProgressUI::GetInterface(pstrName);
}
UINT CSliderUI::GetControlFlags() const { return IsEnabled() ? UIFLAG_SETCURSOR : 0; }
void CSliderUI::SetEnabled(bool bEnable) {
  CControlUI::SetEnabled(bEnable);
  if (!IsEnabled()) m_uButtonState = 0;
}
// The thumb travels over the length of the control minus its own, so it stays inside at both ends.
// With a width of 110, a thumb of 10 and a range of 0 to 100, the value 50 puts it 50 from the
// left. A vertical slider has its minimum at the bottom.
RECT CSliderUI::GetThumbRect() const {
  // Held at 1 or more to avoid a division by zero when minimum and maximum are equal.
  long long span = std::max(1, m_nMax - m_nMin);
  if (m_bHorizontal) {
    int left = m_rcItem.left + static_cast<int>((m_nValue - m_nMin) * static_cast<long long>(GetWidth() - m_szThumb.cx) / span);
    int top = (m_rcItem.bottom + m_rcItem.top - m_szThumb.cy) / 2;
    return RECT{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
  }
  int top = m_rcItem.bottom - m_szThumb.cy -
            static_cast<int>((m_nValue - m_nMin) * static_cast<long long>(GetHeight() - m_szThumb.cy) / span);
  int left = (m_rcItem.right + m_rcItem.left - m_szThumb.cx) / 2;
  return RECT{left, top, left + m_szThumb.cx, top + m_szThumb.cy};
}
// The reverse of GetThumbRect. Half a thumb is taken off so that its centre follows the pointer:
// with a width of 110, a thumb of 10 and a range of 0 to 100, a pointer 55 from the left gives
// position 50 and the value 50. Points beyond the ends give the limits.
int CSliderUI::ValueAt(POINT pt) const {
  long long span = m_nMax - m_nMin;
  if (m_bHorizontal) {
    int track = GetWidth() - m_szThumb.cx;
    // With no room to travel there is no position to read, and the division below would fail.
    if (track <= 0) return m_nMin;
    long long pos = pt.x - m_rcItem.left - m_szThumb.cx / 2;
    return std::clamp(static_cast<int>(m_nMin + pos * span / track), m_nMin, m_nMax);
  }
  int track = GetHeight() - m_szThumb.cy;
  if (track <= 0) return m_nMin;
  long long pos = m_rcItem.bottom - pt.y - m_szThumb.cy / 2;
  return std::clamp(static_cast<int>(m_nMin + pos * span / track), m_nMin, m_nMax);
}
// Pressing makes the thumb jump to the pointer and captures it, and moves then drag it. The value
// changes during the drag, but the notification is sent once, on release.
void CSliderUI::DoEvent(TEventUI& event) {
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) {
        m_uButtonState |= UISTATE_CAPTURED;
        SetValue(ValueAt(event.ptMouse));
      }
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_uButtonState & UISTATE_CAPTURED) SetValue(ValueAt(event.ptMouse));
      return;
    case UIEVENT_BUTTONUP:
      if (m_uButtonState & UISTATE_CAPTURED) {
        // Cleared before the notification, so that a handler finds the drag finished.
        m_uButtonState &= ~UISTATE_CAPTURED;
        SetValue(ValueAt(event.ptMouse));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_SCROLLWHEEL:
      if (IsEnabled()) {
        // A wParam of 0 raises the value by one step, others lower it. SetValue stops at the
        // limits; the notification is sent even if the value was already there.
        SetValue(m_nValue + (event.wParam == 0 ? m_nStep : -m_nStep));
        if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_VALUECHANGED);
      }
      return;
    case UIEVENT_MOUSEENTER:
      if (IsEnabled()) m_uButtonState |= UISTATE_HOT;
      CProgressUI::DoEvent(event);
      return;
    case UIEVENT_MOUSELEAVE:
      m_uButtonState &= ~UISTATE_HOT;
      CProgressUI::DoEvent(event);
      return;
    default:
      CProgressUI::DoEvent(event);
  }
}
void CSliderUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "thumbimage") m_sThumbImage = v;
  else if (n == "thumbhotimage") m_sThumbHotImage = v;
  else if (n == "thumbpushedimage") m_sThumbPushedImage = v;
  else if (n == "thumbsize") SetThumbSize(ParseSize(v));
  else if (n == "step") SetChangeStep(ToInt(v));
  else CProgressUI::SetAttribute(pstrName, pstrValue);
}
void CSliderUI::PaintStatusImage(IRenderer& r) {
  // The bar comes first so that the thumb lies on top of it.
  CProgressUI::PaintStatusImage(r);
  RECT thumb = GetThumbRect();
  std::string mod = RectDest(thumb, m_rcItem);
  // While dragged the pushed image goes first, then the hot one if the pointer is over the slider,
  // then the normal one.
  if ((m_uButtonState & UISTATE_CAPTURED) && DrawImage(r, m_sThumbPushedImage, mod.c_str())) return;
  if ((m_uButtonState & UISTATE_HOT) && DrawImage(r, m_sThumbHotImage, mod.c_str())) return;
  DrawImage(r, m_sThumbImage, mod.c_str());
}

// ---- list rows ----------------------------------------------------------------------------------
namespace {
// What the two kinds of list row share; each passes on to its own base class what is not here.
IListOwnerUI* RowOwner(IListItemUI* item) {
  // The owner is known just as a control, so its list side is asked for by name. The answer was
  // converted to IListOwnerUI before losing its type, which makes this cast valid. A row without
  // an owner gives null.
  return item->GetOwner() ? static_cast<IListOwnerUI*>(item->GetOwner()->GetInterface("IListOwner")) : nullptr;
}

// What a row does with an event; false for the events its base class handles.
bool RowEvent(CControlUI* row, IListItemUI* item, TEventUI& event, bool& hot) {
  IListOwnerUI* owner = RowOwner(item);
  switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_RBUTTONDOWN:
      if (row->IsEnabled() && owner) {
        // The selection comes first, so a handler of the item click already finds this row
        // selected. The right button selects too.
        owner->SelectItem(item->GetIndex(), true);
        if (row->GetManager()) row->GetManager()->SendNotify(row, DUI_MSGTYPE_ITEMCLICK);
      }
      return true;
    case UIEVENT_DBLCLICK:
      if (row->IsEnabled() && row->GetManager()) row->GetManager()->SendNotify(row, DUI_MSGTYPE_ITEMACTIVATE);
      return true;
    case UIEVENT_MOUSEENTER:
      hot = true;
      row->Invalidate();
      return true;
    case UIEVENT_MOUSELEAVE:
      hot = false;
      row->Invalidate();
      return true;
    case UIEVENT_KEYDOWN:
      // A focused row receives the keys, but moving the selection is the business of the list, so
      // they are passed on.
      if (owner) owner->DoEvent(event);
      return true;
    case UIEVENT_BUTTONUP:  // a row acts on the press
      return true;
    default:
      return false;
  }
}

// Marks the row selected or not, repainting it on a change.
bool SelectRow(CControlUI* row, bool& selected, bool select) {
  // Reports success without a repaint, as the row is already in the wanted state.
  if (select == selected) return true;
  selected = select;
  row->Invalidate();
  return true;
}

// After the base class has activated the row.
bool ActivateRow(CControlUI* row, bool activated) {
  // The callers pass the result of their base class, so a row that refused to be activated sends
  // nothing.
  if (!activated) return false;
  if (row->GetManager()) row->GetManager()->SendNotify(row, DUI_MSGTYPE_ITEMACTIVATE);
  return true;
}

// The list's selected or hot colour behind a row; false when neither applies.
bool PaintRowBk(IRenderer& r, IListItemUI* item, const RECT& rc, bool selected, bool hot) {
  IListOwnerUI* owner = RowOwner(item);
  // The selected colour goes before the hot one. A selected row whose list has no selected colour
  // can still show the hot one.
  if (owner && selected && owner->GetSelectedItemBkColor()) {
    r.FillRect(rc, owner->GetSelectedItemBkColor());
    return true;
  }
  if (owner && hot && owner->GetHotItemBkColor()) {
    r.FillRect(rc, owner->GetHotItemBkColor());
    return true;
  }
  return false;
}

// Tells each row of a list or combo box its place and its owner.
void IndexRows(CContainerUI* owner) {
  // Runs after rows are added or removed, since later rows shift. Children that are no list rows
  // are skipped but keep their number, so the index of a row equals its position in the container.
  for (int i = 0; i < owner->GetCount(); ++i) {
    if (auto* item = static_cast<IListItemUI*>(owner->GetItemAt(i)->GetInterface("ListItem"))) {
      item->SetIndex(i);
      item->SetOwner(owner);
    }
  }
}
}  // namespace

LPCTSTR CListContainerElementUI::GetClass() const { return "ListContainerElementUI"; }
LPVOID CListContainerElementUI::GetInterface(LPCTSTR pstrName) {
  // The conversion must happen before the pointer loses its type: the row interface is a second
  // base class and may lie at another address than the object itself.
  if (EqualsNoCase(pstrName, "ListItem")) return static_cast<IListItemUI*>(this);
  if (EqualsNoCase(pstrName, "ListContainerElement")) return this;
  return CContainerUI::GetInterface(pstrName);
}
UINT CListContainerElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
bool CListContainerElementUI::Select(bool bSelect) { return SelectRow(this, m_bSelected, bSelect); }
bool CListContainerElementUI::Activate() { return ActivateRow(this, CContainerUI::Activate()); }
void CListContainerElementUI::DoEvent(TEventUI& event) {
  if (!RowEvent(this, this, event, m_bHot)) CContainerUI::DoEvent(event);
}
void CListContainerElementUI::PaintBkColor(IRenderer& r) {
  if (!PaintRowBk(r, this, m_rcItem, m_bSelected, m_bHot)) CContainerUI::PaintBkColor(r);
}

LPCTSTR CListHBoxElementUI::GetClass() const { return "ListHBoxElementUI"; }
LPVOID CListHBoxElementUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ListHBoxElement")) return this;
  return CListContainerElementUI::GetInterface(pstrName);
}
// Two passes: the first adds up the fixed widths and counts the cells without one, the second
// places the cells from left to right and gives those without a width an equal share of the rest.
void CListHBoxElementUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // lay the cells out as a horizontal row
  CControlUI::SetPos(rc, bNeedInvalidate);
  RECT in = ContentRect(m_rcItem);
  int x = in.left;
  std::vector<int> widths;
  int fixed = 0, stretch = 0;
  for (CControlUI* c : m_items) {
    // Hidden and floating cells take no space in the row.
    if (!c->IsVisible() || c->IsFloat()) continue;
    SIZE sz = c->EstimateSize(SIZE{in.right - in.left, in.bottom - in.top});
    RECT pad = c->GetPadding();
    fixed += pad.left + pad.right + sz.cx;
    if (sz.cx == 0) ++stretch;
  }
  // In a row 300 wide with one cell of 100 and two without a width, and no padding, each of the
  // two gets 100. If the fixed cells fill the row the share is 0, not negative.
  int share = stretch ? std::max(0, (in.right - in.left - fixed) / stretch) : 0;
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    CControlUI* c = m_items[i];
    if (!c->IsVisible()) continue;
    if (c->IsFloat()) {
      // Floating cells have their own position and don't move x on.
      SetFloatPos(i);
      continue;
    }
    SIZE sz = c->EstimateSize(SIZE{in.right - in.left, in.bottom - in.top});
    RECT pad = c->GetPadding();
    int w = sz.cx ? sz.cx : share;
    // A cell without a height fills the row less its own padding.
    int h = sz.cy ? sz.cy : in.bottom - in.top - pad.top - pad.bottom;
    c->SetPos(RECT{x + pad.left, in.top + pad.top, x + pad.left + w, in.top + pad.top + h}, false);
    x += pad.left + w + pad.right + m_iChildPadding;
  }
}

LPCTSTR CListLabelElementUI::GetClass() const { return "ListLabelElementUI"; }
LPVOID CListLabelElementUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "ListItem")) return static_cast<IListItemUI*>(this);
  if (EqualsNoCase(pstrName, "ListLabelElement")) return this;
  return CLabelUI::GetInterface(pstrName);
}
UINT CListLabelElementUI::GetControlFlags() const { return UIFLAG_WANTRETURN; }
bool CListLabelElementUI::Select(bool bSelect) { return SelectRow(this, m_bSelected, bSelect); }
bool CListLabelElementUI::Activate() { return ActivateRow(this, CLabelUI::Activate()); }
void CListLabelElementUI::DoEvent(TEventUI& event) {
  if (!RowEvent(this, this, event, m_bHot)) CLabelUI::DoEvent(event);
}
SIZE CListLabelElementUI::EstimateSize(SIZE szAvailable) {
  SIZE sz = CLabelUI::EstimateSize(szAvailable);
  // A label reports its fixed height, which is 0 if none was set, and the row would not be seen.
  // With a font size of 12 it becomes 20.
  if (sz.cy == 0) sz.cy = FontOf(m_pManager, m_iFont).iSize + 8;
  return sz;
}
void CListLabelElementUI::PaintBkColor(IRenderer& r) {
  if (!PaintRowBk(r, this, m_rcItem, m_bSelected, m_bHot)) CLabelUI::PaintBkColor(r);
}

// ---- CListUI ------------------------------------------------------------------------------------
CListUI::CListUI() = default;
LPCTSTR CListUI::GetClass() const { return "ListUI"; }
LPVOID CListUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "IListOwner")) return static_cast<IListOwnerUI*>(this);
  if (EqualsNoCase(pstrName, "List")) return this;
  return CVerticalLayoutUI::GetInterface(pstrName);
}
void CListUI::Reindex() { IndexRows(this); }
bool CListUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }
bool CListUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CVerticalLayoutUI::AddAt(pControl, iIndex)) return false;
  // The selection follows its row: with row 2 selected, inserting at 1 makes it row 3. Inserting
  // at the end or with nothing selected (-1) leaves it as it is.
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex();
  return true;
}
bool CListUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  return i >= 0 && RemoveAt(i, bDoNotDestroy);
}
bool CListUI::RemoveAt(int iIndex, bool bDoNotDestroy) {
  if (!CVerticalLayoutUI::RemoveAt(iIndex, bDoNotDestroy)) return false;
  // Removing the selected row leaves none selected, without a notification. Removing an earlier
  // row moves the index down with its row: 3 becomes 2.
  if (iIndex == m_iCurSel) m_iCurSel = -1;
  else if (iIndex < m_iCurSel) --m_iCurSel;
  Reindex();
  return true;
}
void CListUI::RemoveAll() {
  // Reset first, so the index doesn't point at rows that are being destroyed.
  m_iCurSel = -1;
  CVerticalLayoutUI::RemoveAll();
}
// Deselects the old row, selects the new one and then notifies with the new and the old index. On
// failure nothing is selected and nothing is sent. A negative index clears an existing selection
// and returns false.
bool CListUI::SelectItem(int iIndex, bool bTakeFocus) {
  // Repeating the current selection sends no event and doesn't move the focus.
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  if (old >= 0) {
    if (CControlUI* c = GetItemAt(old)) {
      if (auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) item->Select(false);
    }
    m_iCurSel = -1;
  }
  if (iIndex < 0) return false;
  CControlUI* c = GetItemAt(iIndex);
  // Hidden and disabled rows can't be selected.
  if (!c || !c->IsVisible() || !c->IsEnabled()) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"));
  if (!item || !item->Select(true)) return false;
  // Stored before the focus moves and the notification goes out, so that code run by them reads
  // the new selection.
  m_iCurSel = iIndex;
  if (bTakeFocus) c->SetFocus();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  return true;
}
void CListUI::DoEvent(TEventUI& event) {
  if (event.Type == UIEVENT_KEYDOWN && IsEnabled()) {
    // Stops at the first and last row without wrapping round. With nothing selected, Down goes to
    // row 0, as -1 + 1 is 0. Other keys are swallowed here as well.
    if (event.wParam == VK_UP && m_iCurSel > 0) SelectItem(m_iCurSel - 1, true);
    else if (event.wParam == VK_DOWN && m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1, true);
    return;
  }
  CVerticalLayoutUI::DoEvent(event);
}
void CListUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "itemselectedbkcolor") m_dwSelectedBkColor = ParseColor(v);
  else if (n == "itemhotbkcolor") m_dwHotBkColor = ParseColor(v);
  else if (n == "header" || n == "itemfont" || n == "itemalign" || n == "itemtextcolor" || n == "itemshowhtml") {
    // row look is given by each row
  } else CVerticalLayoutUI::SetAttribute(pstrName, pstrValue);
}

// ---- CComboUI -----------------------------------------------------------------------------------
CComboUI::CComboUI() { m_rcTextPadding = RECT{4, 0, 4, 0}; }
LPCTSTR CComboUI::GetClass() const { return "ComboUI"; }
LPVOID CComboUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "IListOwner")) return static_cast<IListOwnerUI*>(this);
  if (EqualsNoCase(pstrName, "Combo")) return this;
  return CContainerUI::GetInterface(pstrName);
}
UINT CComboUI::GetControlFlags() const { return UIFLAG_TABSTOP | UIFLAG_SETCURSOR; }
void CComboUI::Reindex() { IndexRows(this); }
bool CComboUI::Add(CControlUI* pControl) { return AddAt(pControl, GetCount()); }
bool CComboUI::AddAt(CControlUI* pControl, int iIndex) {
  if (!CContainerUI::AddAt(pControl, iIndex)) return false;
  // Keeps the index on the same row when one is inserted at or before it, as in a list.
  if (m_iCurSel >= iIndex) ++m_iCurSel;
  Reindex();
  return true;
}
bool CComboUI::Remove(CControlUI* pControl, bool bDoNotDestroy) {
  int i = GetItemIndex(pControl);
  if (i < 0 || !CContainerUI::RemoveAt(i, bDoNotDestroy)) return false;
  // A removed selection is cleared, and rows behind the removed one move up by one, so a later
  // selection is reduced with them.
  if (i == m_iCurSel) m_iCurSel = -1;
  else if (i < m_iCurSel) --m_iCurSel;
  Reindex();
  return true;
}
void CComboUI::RemoveAll() {
  m_iCurSel = -1;
  CContainerUI::RemoveAll();
}
// The text of a combo box is that of its selected row. With an index of -1 this relies on
// GetItemAt returning null, and the result is empty.
CDuiString CComboUI::GetText() const {
  CControlUI* c = GetItemAt(m_iCurSel);
  return c ? c->GetText() : CDuiString();
}
// Works as in a list, but doesn't test whether the row is visible or enabled and ignores the focus
// flag, since the rows are not placed in the window.
bool CComboUI::SelectItem(int iIndex, bool) {
  if (iIndex == m_iCurSel) return true;
  int old = m_iCurSel;
  if (CControlUI* c = GetItemAt(old)) {
    if (auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"))) item->Select(false);
  }
  m_iCurSel = -1;
  CControlUI* c = GetItemAt(iIndex);
  if (!c) return false;
  auto* item = static_cast<IListItemUI*>(c->GetInterface("ListItem"));
  if (!item || !item->Select(true)) return false;
  m_iCurSel = iIndex;
  // The combo box shows the text of the selected row itself, so it has to be repainted.
  Invalidate();
  if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(m_iCurSel), static_cast<LPARAM>(old));
  return true;
}
void CComboUI::DoEvent(TEventUI& event) {
  if (!IsEnabled()) {
    CContainerUI::DoEvent(event);
    return;
  }
  switch (event.Type) {
    case UIEVENT_KEYDOWN:
      // Keys and wheel move the selection directly, one row at a time, and stop at both ends.
      if (event.wParam == VK_UP && m_iCurSel > 0) SelectItem(m_iCurSel - 1);
      else if (event.wParam == VK_DOWN && m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1);
      return;
    case UIEVENT_SCROLLWHEEL:
      if (event.wParam == 0 && m_iCurSel > 0) SelectItem(m_iCurSel - 1);
      else if (event.wParam != 0 && m_iCurSel + 1 < GetCount()) SelectItem(m_iCurSel + 1);
      return;
    case UIEVENT_BUTTONUP:
      // Sends the notification on release inside the box, whether or not the press began there.
      // Opening a list is left to the receiver.
      if (PtInRect(m_rcItem, event.ptMouse) && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
      return;
    case UIEVENT_BUTTONDOWN:
      return;
    default:
      CContainerUI::DoEvent(event);
  }
}
void CComboUI::SetPos(RECT rc, bool bNeedInvalidate) {
  // the rows live in the closed drop-down: nothing of them is placed in the window
  CControlUI::SetPos(rc, bNeedInvalidate);
  for (CControlUI* c : m_items) c->SetPos(RECT{}, false);
}
void CComboUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  std::string n = Lower(pstrName);
  const char* v = pstrValue ? pstrValue : "";
  if (n == "textpadding") m_rcTextPadding = ParseRect(v);
  else if (n == "normalimage") m_sNormalImage = v;
  else if (n == "font" || n == "itemfont") m_iFont = ToInt(v);
  else if (n == "textcolor" || n == "itemtextcolor") m_dwTextColor = ParseColor(v);
  else if (n == "selectedid" || n == "select") {
    int i = ToInt(v);
    // An index beyond the rows is ignored, so the rows must be added before this attribute is set.
    // A negative one clears the selection.
    if (i < GetCount()) SelectItem(i);
  } else CContainerUI::SetAttribute(pstrName, pstrValue);
}
// Paints its own layers from back to front instead of calling the container, whose children, the
// rows, have no place in the window.
void CComboUI::DoPaint(IRenderer& r, const RECT& rcPaint) {
  if (!IntersectRect(&m_rcPaint, rcPaint, m_rcItem)) return;
  PaintBkColor(r);
  PaintBkImage(r);
  DrawImage(r, m_sNormalImage);
  CDuiString text = GetText();
  if (!text.empty()) {
    r.DrawText(Shrink(m_rcItem, m_rcTextPadding), text, FontOf(m_pManager, m_iFont),
               m_dwTextColor ? m_dwTextColor : DefaultTextColor(m_pManager), DT_SINGLELINE | DT_VCENTER);
  }
  PaintBorder(r);
}

}  // namespace DuiLib
