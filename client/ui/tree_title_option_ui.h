// A navigation tree's text button with a picture beside its title (the stars of a listening
// item). The picture keeps its size and height but sits at the row's right end, however wide the
// tree is (never left of where its "dest" puts it); the title has the row's room up to a few
// pixels before the picture and ends with an ellipsis only when it does not fit there.
#pragma once

#include "platform/dui/button.h"

class CTreeTitleOptionUI : public DuiLib::COptionUI {
 public:
  // Room between the picture and the row's right edge, and between the title and the picture.
  static constexpr int kRightMargin = 12;
  static constexpr int kGap = 6;

  CTreeTitleOptionUI();
  // Where the fore image is drawn, relative to the row's left and top (its own "dest" when it has
  // none or the row is too narrow to move it right); false when the image has no "dest".
  bool PictureDest(RECT* dest) const;

 protected:
  void PaintStatusImage(DuiLib::IRenderer& r) override;
  void PaintText(DuiLib::IRenderer& r) override;
};
