/*
 * Turns text with inline tags into styled runs and handles clicks on the links among them.
 * GetPlainText and GetLinkContent run ParseMarkup afresh on the current text. Painting and mouse
 * handling both go through LayoutRuns, which refreshes the link rectangles that DoEvent then
 * tests. A click counts when press and release land on the same link.
 */
#include "platform/dui/text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "platform/dui/control_util.h"
#include "platform/dui/paint_manager.h"

namespace DuiLib {

// ---- CTextUI ------------------------------------------------------------------------------------
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }
LPCTSTR CTextUI::GetClass() const { return "TextUI"; }
LPVOID CTextUI::GetInterface(LPCTSTR pstrName) {
  if (EqualsNoCase(pstrName, "Text")) return this;
  return CLabelUI::GetInterface(pstrName);
}
// Looks at m_links as it stands and does not parse the text itself.
UINT CTextUI::GetControlFlags() const { return IsEnabled() && !m_links.empty() ? UIFLAG_SETCURSOR : 0; }
// The pointer goes into m_links, which the next parse clears, so it must not be kept. An index out
// of range gives null.
CDuiString* CTextUI::GetLinkContent(int iIndex) {
  ParseMarkup(m_sText, &m_links);
  if (iIndex < 0 || iIndex >= static_cast<int>(m_links.size())) return nullptr;
  return &m_links[iIndex];
}
CDuiString CTextUI::GetPlainText() const {
  std::string plain;
  for (auto& run : ParseMarkup(m_sText, nullptr)) {
    if (run.newline) plain += '\n';
    plain += run.text;
  }
  return plain;
}

// Doubles the two opening characters, which ParseMarkup reads back as one: "a<b" becomes "a<<b".
// Closing characters need no change because they mean nothing outside a tag.
std::string CTextUI::EscapeMarkup(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    out.push_back(ch);
    if (ch == '{' || ch == '<') out.push_back(ch);
  }
  return out;
}

namespace {

// A colour of the markup: hex digits, "#" before them optional, anything after them ignored (the
// form "{c 7C828B}" of the window kit the layouts were written for); without alpha digits opaque.
DWORD MarkupColor(const std::string& arg) {
  std::size_t at = arg.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  if (arg[at] == '#') ++at;
  std::size_t n = 0;
  while (at + n < arg.size() && n < 8 && std::isxdigit(static_cast<unsigned char>(arg[at + n]))) ++n;
  if (n == 0) return 0;
  DWORD v = static_cast<DWORD>(std::strtoul(arg.substr(at, n).c_str(), nullptr, 16));
  // Up to six digits leave no room for alpha, so "7C828B" becomes 0xFF7C828B while "807C828B"
  // keeps 0x80. Short forms are not expanded: "FFF" is 0xFF000FFF.
  if (n <= 6) v |= 0xFF000000;
  return v;
}

}  // namespace

std::vector<CTextUI::Run> CTextUI::ParseMarkup(const std::string& text, std::vector<CDuiString>* links) {
  std::vector<Run> runs;
  if (links) links->clear();
  // A stack per attribute lets tags nest and close independently; the top is in force and an empty
  // stack means the default. Bold, italic and underline need only a depth, which stops at 0 so
  // that a stray closing tag is ignored.
  std::vector<int> fonts, links_stack, spacings, aligns;
  std::vector<DWORD> colors;
  int bold = 0, italic = 0, underline = 0;
  Run cur;
  bool pendingNewline = false;
  auto state = [&]() {
    Run r;
    r.font = fonts.empty() ? -1 : fonts.back();
    r.color = colors.empty() ? 0 : colors.back();
    r.bold = bold > 0;
    r.italic = italic > 0;
    r.underline = underline > 0;
    r.link = links_stack.empty() ? -1 : links_stack.back();
    r.spacing = spacings.empty() ? 0 : spacings.back();
    r.align = aligns.empty() ? -1 : aligns.back();
    return r;
  };
  auto flush = [&]() {
    // A run that carries only a line break is kept, otherwise two breaks in a row would collapse
    // into one.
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
      flush();
      cur.newline = true;
      ++i;
      continue;
    }
    if ((ch == '{' || ch == '<') && i + 1 < text.size() && text[i + 1] == ch) {
      cur.text.push_back(ch);  // an escaped literal
      i += 2;
      continue;
    }
    if (ch == '{' || ch == '<') {
      size_t close = text.find(ch == '{' ? '}' : '>', i);
      // An opening character with no partner, an empty pair, or a partner 200 or more bytes away
      // falls through and is copied as plain text.
      if (close != std::string::npos && close > i + 1 && close - i < 200) {
        std::string tag = text.substr(i + 1, close - i - 1);
        bool end = tag[0] == '/';
        std::string body = end ? tag.substr(1) : tag;
        std::string name = body.substr(0, body.find(' '));
        std::string arg = body.find(' ') == std::string::npos ? "" : body.substr(body.find(' ') + 1);
        bool known = true;
        if (name.size() == 1) {
          // The text so far must be stored before the switch changes the state, or it would take
          // on the new style.
          flush();
          switch (name[0]) {
            case 'b': end ? (bold = std::max(0, bold - 1)) : ++bold; break;
            case 'i': end ? (italic = std::max(0, italic - 1)) : ++italic; break;
            case 'u': end ? (underline = std::max(0, underline - 1)) : ++underline; break;
            case 'c':
              if (end || arg.empty()) { if (!colors.empty()) colors.pop_back(); }
              else colors.push_back(MarkupColor(arg));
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
                // With a list, the index is the link's place in it. Without one it is a
                // placeholder, reset to -1 before returning.
                int index = links ? static_cast<int>(links->size()) : static_cast<int>(links_stack.size()) + 1000;
                if (links) links->push_back(arg);
                links_stack.push_back(index);
              }
              break;
            case 'p':
              if (end) { if (!spacings.empty()) spacings.pop_back(); pendingNewline = true; }
              else {
                // A paragraph that opens the text gets no break before it: "{p 4}one{/p}two" gives
                // "one" with spacing 4, then "two" on a new line with spacing 0.
                if (!runs.empty() || !cur.text.empty()) pendingNewline = true;
                spacings.push_back(arg.empty() ? 0 : std::max(0, ToInt(arg.c_str())));
              }
              break;
            case 'l':
              // line spacing: accepted, laid out with the font's own line height
              break;
            case 'n':
              pendingNewline = true;
              break;
            case 'x':
            case 'y':
            case 'q':
              // accepted without effect
              break;
            default:
              known = false;
          }
        } else {
          known = false;
        }
        if (known) {
          Run next = state();
          next.newline = pendingNewline || cur.newline;
          pendingNewline = false;
          cur = next;
          i = close + 1;
          continue;
        }
      }
    }
    size_t n = Utf8Len(text, i);
    cur.text.append(text, i, n);
    i += n;
  }
  // A trailing break with no text after it is dropped, so "a{n}" yields one run.
  if (!cur.text.empty()) runs.push_back(cur);
  if (!links) {
    for (auto& r : runs) r.link = -1;
  }
  return runs;
}

// Falls back to the manager's renderer when r is null. A width above 0 replaces the one left by
// the padding, and a colour of 0 selects the default. Afterwards m_linkRects[i] belongs to link
// m_linkRectIndex[i].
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
    // Lays out without painting, so that the hit test uses rectangles for the current text and
    // position.
    LayoutRuns(nullptr, 0, false);
    int hit = -1;
    for (size_t i = 0; i < m_linkRects.size(); ++i) {
      if (PtInRect(m_linkRects[i], event.ptMouse)) hit = m_linkRectIndex[i];
    }
    if (event.Type == UIEVENT_BUTTONDOWN) {
      m_iPressedLink = hit;
      return;
    }
    int pressed = m_iPressedLink;
    // Cleared on release whether or not a link is hit, so a press yields at most one notification
    // and releasing elsewhere cancels it.
    m_iPressedLink = -1;
    if (hit >= 0 && hit == pressed && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_LINK, static_cast<WPARAM>(hit));
    return;
  }
  CLabelUI::DoEvent(event);
}
// Without automatic width the fixed size is returned and the text is not measured.
SIZE CTextUI::EstimateSize(SIZE szAvailable) {
  if (m_bAutoCalcWidth) return CLabelUI::EstimateSize(szAvailable);
  return m_cxyFixed;
}
void CTextUI::PaintText(IRenderer& r) {
  if (m_sText.empty()) return;
  // Keeps text that is longer than the control from being drawn outside it; the PopClip below must
  // match.
  r.PushClip(m_rcItem);
  LayoutRuns(&r, 0, true);
  r.PopClip();
}

}  // namespace DuiLib
