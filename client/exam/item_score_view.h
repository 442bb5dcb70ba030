#pragma once
// ItemScoreView: how an item window shows its scores: the colour set of the scores (the
// download manager's colour sample; 1 the soft set) and whether the page checked a choice
// answer, so the answers chosen are put back in the page once the scores are in.
struct ItemScoreView {
  int colorSample = 0;
  bool pageCheckChoose = false;
};
