/*
 * Helpers for drawing controls: fallbacks for a missing manager, rectangle arithmetic, UTF-8
 * stepping and the layout of marked-up text. FlowMarkup is the main user of the rest: it takes
 * fonts from FontOf, cuts lines at character borders with Utf8Len and keeps closing marks off line
 * starts with StartsNoLine. It first breaks the runs into lines and only then places them, because
 * vertical alignment needs the total height.
 */
#include "platform/dui/control_util.h"

#include <string>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/dui/paint_manager.h"
#include "platform/dui/text.h"

namespace DuiLib {

std::string Lower(const char* s) {
  std::string n = s ? s : "";
  for (auto& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return n;
}
int ToInt(const char* v) { return static_cast<int>(ParseRect(v).left); }

IRenderer& RendererOf(CPaintManagerUI* pm) {
  // One fallback renderer per thread, created on first use. Callers without a manager on the same
  // thread share it, and the reference must not outlive the thread.
  static thread_local CHeadlessRenderer fallback;
  return pm ? pm->GetRenderer() : fallback;
}
TFontInfo FontOf(CPaintManagerUI* pm, int index) {
  if (pm) return pm->GetFontInfo(index);
  return TFontInfo{};
}
DWORD DefaultTextColor(CPaintManagerUI* pm) { return pm ? pm->GetDefaultFontColor() : 0xFF000000; }
DWORD DefaultDisabledColor(CPaintManagerUI* pm) { return pm ? pm->GetDefaultDisabledColor() : 0xFFA7A6AA; }
int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Swaps the axes so that one layout routine can serve both directions. Applying it twice restores
// the input: 1,2,3,4 becomes 2,1,4,3 and back.
RECT Turn(const RECT& r, bool turned) { return turned ? RECT{r.top, r.left, r.bottom, r.right} : r; }
SIZE Turn(SIZE s, bool turned) { return turned ? SIZE{s.cy, s.cx} : s; }
RECT Shrink(const RECT& rc, const RECT& pad) {
  RECT r{rc.left + pad.left, rc.top + pad.top, rc.right - pad.right, rc.bottom - pad.bottom};
  // Padding larger than the rectangle collapses it at the padded left or top edge instead of
  // inverting it.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}
// Bytes of the UTF-8 sequence starting at s[i] (1 for a stray byte).
size_t Utf8Len(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length: 0xE3 >> 4 is 14, so three bytes.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  // A sequence cut off by the end of the string counts as one byte, so stepping by this length
  // does not pass the end.
  if (i + n > s.size()) n = 1;
  return n;
}
// Marks that never begin a line (closing punctuation of Chinese and Western text): a wrap that
// would put one first takes the character before it along to the next line.
bool StartsNoLine(const std::string& s, size_t i) {
  static const char* const kClosing[] = {"。", "，", "、", "．", "！", "？", "；", "：", "）", "」", "』", "】", "》",
                                         "〉", "”", "’", "…", ",", ".", ";", ":", "!", "?", ")", "]", "}"};
  for (const char* mark : kClosing) {
    const size_t n = std::char_traits<char>::length(mark);
    if (s.compare(i, n, mark) == 0) return true;
  }
  return false;
}
// Encodes one code point, for example 0x20AC as E2 82 AC. Values from 0x110000 up append nothing.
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
void PopUtf8(std::string& s) {
  if (s.empty()) return;
  size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  s.erase(i);
}
size_t Utf8Count(const std::string& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); i += Utf8Len(s, i)) ++n;
  return n;
}
std::string RectDest(const RECT& rc, const RECT& item) {
  char buf[96];
  // Turns an absolute rectangle into the item-relative form that CControlUI::DrawImage accepts as
  // pStrModify. An item at (10,20) and rc (15,25)-(40,50) give dest='5,5,30,30'.
  std::snprintf(buf, sizeof buf, "dest='%d,%d,%d,%d'", static_cast<int>(rc.left - item.left),
                static_cast<int>(rc.top - item.top), static_cast<int>(rc.right - item.left),
                static_cast<int>(rc.bottom - item.top));
  return buf;
}

// Lays out marked-up text and, when paint is true, draws it. With paint false it yields the same
// sizes and link rectangles, so measuring and drawing agree for equal arguments.
MarkupFlow FlowMarkup(IRenderer& rr, CPaintManagerUI* pm, const std::string& text, std::vector<CDuiString>* links,
                      RECT area, UINT style, int defFont, DWORD defColor, DWORD disabledColor, bool enabled, bool paint) {
  MarkupFlow out;
  auto runs = CTextUI::ParseMarkup(text, links);
  int width = area.right - area.left;
  // Without a positive width nothing could fit, so wrapping is then off and lines end only at
  // explicit breaks.
  const bool wrap = (style & DT_WORDBREAK) != 0 && width > 0;
  struct Piece {
    std::string text;
    TFontInfo font;
    DWORD color;
    int link;
    int x, w, h;
  };
  std::vector<std::vector<Piece>> lines(1);
  // These run parallel to lines and must grow together with it. An alignment of -1 means no piece
  // has set one yet.
  std::vector<int> lineW(1, 0), lineH(1, 0), lineAlign(1, -1), lineGap(1, 0);
  int x = 0;
  for (auto& run : runs) {
    TFontInfo font = FontOf(pm, run.font >= 0 ? run.font : defFont);
    if (run.bold) font.bBold = true;
    if (run.italic) font.bItalic = true;
    if (run.underline || run.link >= 0) font.bUnderline = font.bUnderline || run.link >= 0 || run.underline;
    DWORD color = run.color ? run.color : run.link >= 0 ? (pm ? pm->GetDefaultLinkFontColor() : 0xFF0000FF) : defColor;
    if (!enabled) color = disabledColor;
    if (run.newline) {
      // A line without text takes the height of the breaking run's font, so blank lines still take
      // up room.
      if (lineH.back() == 0) lineH.back() = font.iSize;
      lines.emplace_back();
      lineW.push_back(0);
      lineH.push_back(0);
      lineAlign.push_back(-1);
      lineGap.push_back(run.spacing);
      x = 0;
    }
    std::string rest = run.text;
    while (!rest.empty()) {
      SIZE sz = rr.MeasureText(rest, font, 0);
      std::string piece = rest;
      if (wrap && x + sz.cx > width) {
        // longest prefix that fits
        size_t cut = 0;
        size_t before = 0;  // where the last character of the prefix starts
        for (size_t i = 0; i < rest.size(); i += Utf8Len(rest, i)) {
          size_t next = i + Utf8Len(rest, i);
          if (x + rr.MeasureText(rest.substr(0, next), font, 0).cx > width) break;
          before = i;
          cut = next;
        }
        // A closing mark does not begin the next line: the character before it goes along.
        if (cut > 0 && cut < rest.size() && StartsNoLine(rest, cut) && (before > 0 || x > 0)) cut = before;
        // Guarantees progress: on an empty line a cut of 0 would repeat for ever when even one
        // character is too wide.
        if (cut == 0 && x == 0) cut = Utf8Len(rest, 0);  // at least one character per line
        piece = rest.substr(0, cut);
        sz = rr.MeasureText(piece, font, 0);
      }
      // The piece is empty when nothing fits after earlier pieces; the run then goes on to a new
      // line, where x is 0.
      if (!piece.empty()) {
        lines.back().push_back(Piece{piece, font, color, run.link, x, static_cast<int>(sz.cx), static_cast<int>(sz.cy)});
        if (lineAlign.back() < 0) lineAlign.back() = run.align;
        x += sz.cx;
        lineW.back() = x;
        lineH.back() = std::max<int>(lineH.back(), std::max<int>(sz.cy, font.iSize));
        rest.erase(0, piece.size());
      }
      if (!rest.empty()) {
        lines.emplace_back();
        lineW.push_back(0);
        lineH.push_back(0);
        lineAlign.push_back(-1);
        lineGap.push_back(run.spacing);
        x = 0;
      }
    }
  }
  int total = 0;
  for (size_t li = 0; li < lines.size(); ++li) total += lineGap[li] + lineH[li];
  int y = area.top;
  // An area 100 high with 40 of text starts 30 down. Text taller than the area starts above its
  // top edge.
  if (style & DT_VCENTER) y += (area.bottom - area.top - total) / 2;
  else if (style & DT_BOTTOM) y += area.bottom - area.top - total;
  for (size_t li = 0; li < lines.size(); ++li) {
    y += lineGap[li];
    int off = area.left;
    const int align = lineAlign[li];
    // The line's own alignment beats the style: 1 centres, 2 goes right, and 0 stays left even
    // under DT_CENTER.
    if (align == 1 || (align < 0 && (style & DT_CENTER))) off += (area.right - area.left - lineW[li]) / 2;
    else if (align == 2 || (align < 0 && (style & DT_RIGHT))) off += area.right - area.left - lineW[li];
    for (auto& p : lines[li]) {
      RECT rc{off + p.x, y + (lineH[li] - p.h), off + p.x + p.w, y + lineH[li]};
      if (paint) rr.DrawText(rc, p.text, p.font, p.color, DT_SINGLELINE | DT_NOPREFIX);
      // A link wrapped over several lines adds one rectangle for each piece, all with the same
      // index.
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

}  // namespace DuiLib
