#pragma once
// Helpers the kit's controls share: attribute values, fonts and colours of a window that may be
// missing, UTF-8 text editing and the layout of marked-up text. Internal to the kit: the public
// headers do not include this one.
#include <string>
#include <vector>

#include "platform/dui/base.h"
#include "platform/dui/render.h"

namespace DuiLib {

class CPaintManagerUI;

std::string Lower(const char* s);
int ToInt(const char* v);

// The window's renderer, fonts and default colours; stand-ins for a control without a window.
IRenderer& RendererOf(CPaintManagerUI* pm);
TFontInfo FontOf(CPaintManagerUI* pm, int index);
DWORD DefaultTextColor(CPaintManagerUI* pm);
DWORD DefaultDisabledColor(CPaintManagerUI* pm);

int Clamp(int v, int lo, int hi);
// Geometry of one axis written once: a rectangle or size turned on its side (x and y swapped)
// when `turned`, unchanged otherwise. Turning twice gives back the original, so code written
// for a vertical stack serves a horizontal one by turning what it reads and what it sets.
RECT Turn(const RECT& r, bool turned);
SIZE Turn(SIZE s, bool turned);
RECT Shrink(const RECT& rc, const RECT& pad);

// Bytes of the UTF-8 sequence starting at s[i] (1 for a stray byte).
size_t Utf8Len(const std::string& s, size_t i);
void AppendUtf8(std::string& out, unsigned cp);
void PopUtf8(std::string& s);
size_t Utf8Count(const std::string& s);

// The "dest" image modifier placing `rc` inside a control whose item rectangle is `item`.
std::string RectDest(const RECT& rc, const RECT& item);

// Lays marked-up text out in lines (wrapping with DT_WORDBREAK) and draws it when paint is set.
struct MarkupFlow {
  std::vector<RECT> linkRects;
  std::vector<int> linkIndex;
  int width = 0;
  int height = 0;
};
MarkupFlow FlowMarkup(IRenderer& rr, CPaintManagerUI* pm, const std::string& text, std::vector<CDuiString>* links,
                      RECT area, UINT style, int defFont, DWORD defColor, DWORD disabledColor, bool enabled, bool paint);

}  // namespace DuiLib
