/*
 * Both paint overrides ask PictureDest for the same shifted rectangle, lend it to the base class
 * through a member (the image text or the right text padding), let COptionUI paint, then put the
 * member back. Nothing shifted is kept, so each paint works from the current row width.
 */
#include "client/ui/tree_title_option_ui.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/dui/render.h"

namespace {

// The image description with its "dest" replaced by rc.
std::string WithDest(const std::string& image, const RECT& rc) {
  const size_t at = image.find("dest='");
  if (at == std::string::npos) return image;
  // The search starts 6 characters on, just past the opening quote, so it finds the closing one.
  const size_t end = image.find('\'', at + 6);
  if (end == std::string::npos) return image;
  char dest[64];
  std::snprintf(dest, sizeof dest, "dest='%ld,%ld,%ld,%ld'", static_cast<long>(rc.left), static_cast<long>(rc.top),
                static_cast<long>(rc.right), static_cast<long>(rc.bottom));
  return image.substr(0, at) + dest + image.substr(end + 1);
}

}  // namespace

CTreeTitleOptionUI::CTreeTitleOptionUI() { SetAttribute("endellipsis", "true"); }

bool CTreeTitleOptionUI::PictureDest(RECT* dest) const {
  DuiLib::TDrawInfo info;
  if (m_sForeImage.empty() || !DuiLib::ParseDrawInfo(m_sForeImage, &info) || !info.bDest) return false;
  const int width = m_rcItem.right - m_rcItem.left;
  // With a row 300 wide and a right edge of 200, the shift is 300 - 12 - 200 = 88, which ends the
  // picture at 288.
  const int shift = std::max(0, width - kRightMargin - static_cast<int>(info.rcDest.right));
  *dest = RECT{info.rcDest.left + shift, info.rcDest.top, info.rcDest.right + shift, info.rcDest.bottom};
  return true;
}

void CTreeTitleOptionUI::PaintStatusImage(DuiLib::IRenderer& r) {
  RECT dest{};
  if (!PictureDest(&dest)) {
    DuiLib::COptionUI::PaintStatusImage(r);
    return;
  }
  const DuiLib::CDuiString saved = m_sForeImage;
  m_sForeImage = WithDest(saved, dest);
  DuiLib::COptionUI::PaintStatusImage(r);
  m_sForeImage = saved;
}

void CTreeTitleOptionUI::PaintText(DuiLib::IRenderer& r) {
  RECT dest{};
  if (!PictureDest(&dest)) {
    DuiLib::COptionUI::PaintText(r);
    return;
  }
  const RECT saved = m_rcTextPadding;
  const int width = m_rcItem.right - m_rcItem.left;
  // A picture starting at 228 in a row of 300 needs 300 - 228 + 6 = 78; a larger padding already
  // set wins.
  m_rcTextPadding.right = std::max(static_cast<int>(saved.right), width - static_cast<int>(dest.left) + kGap);
  DuiLib::COptionUI::PaintText(r);
  m_rcTextPadding = saved;
}
