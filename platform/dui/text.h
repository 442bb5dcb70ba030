#pragma once
// Text with inline markup and links.
#include <string>
#include <vector>

#include "platform/dui/label.h"

namespace DuiLib {

// Text with inline markup: {b}{i}{u} styles, {c #color}, {f n} font, {g n} alignment of the
// run's lines (0 left, 1 centre, 2 right), {a content}link{/a}, {p n} paragraph, {l n} line
// spacing, {n} line break, each closed by {/x} (or by an empty {x} for f, c and l); the same
// tags in angle brackets ("<n>", "<p 5>"). A doubled "{{" or "<<" stands for one literal
// character (EscapeMarkup writes outside text so). Clicking a link sends "link" with the link index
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
    int spacing = 0;  // {p n}: n pixels above each line the run starts inside its paragraph
    int align = -1;  // its line's alignment ({g n}: 0 left, 1 centre, 2 right); -1: the control's
  };
  // Splits marked-up text into runs; unknown or unclosed tags are shown as plain text.
  static std::vector<Run> ParseMarkup(const std::string& text, std::vector<CDuiString>* links);
  // The text with every "{" and "<" doubled, so that it shows as written inside marked-up text.
  static std::string EscapeMarkup(const std::string& text);

 protected:
  void LayoutRuns(IRenderer* r, int width, bool paint);
  std::vector<CDuiString> m_links;
  std::vector<RECT> m_linkRects;
  std::vector<int> m_linkRectIndex;
  int m_iPressedLink = -1;
  int m_cyText = 0;
};

}  // namespace DuiLib
