#include "client/ui/item_cursor.h"

#include <cstdio>
#include <cstdlib>

#include "client/db/stored_scoring.h"

bool ItemCursor::MoveNext() {
  if (items_.empty() || IsLast()) return false;
  ++index_;
  return true;
}

bool ItemCursor::MovePrev() {
  if (index_ == 0) return false;
  --index_;
  return true;
}

ItemCtrlInfo ItemCursor::GetCurrent() const { return items_.at(index_); }

ItemCtrlInfo ItemCursor::GetPrevious() const { return items_.at(index_ > 0 ? index_ - 1 : 0); }

ItemCtrlInfo ItemCursor::Rewind() {
  index_ = 0;
  return items_.at(0);
}

ItemCtrlInfo ItemCursor::PageAtOrBefore() const {
  for (int i = index_; i >= 0; --i) {
    if (items_.at(i).PlayType == "view.html") return items_.at(i);
  }
  return items_.at(index_);
}

bool ItemCursor::SeekLast() {
  index_ = static_cast<int>(items_.size()) - 1;
  if (index_ < 0) index_ = 0;  // an empty list keeps the index within bounds
  return true;
}

bool ItemCursor::SeekById(int id) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].ItemID == id) {
      index_ = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

double AdjustAndRoundScore(double score, int decimals, bool adjust, double fullMarks, int rateScale) {
  if (adjust) {
    score = StoredScoring::RoundScoreUpToEighth(score, rateScale);
    if (fullMarks > 0.000001 && score > fullMarks) score = fullMarks;
  }
  static const char* const kFormats[] = {"%.1lf", "%.2lf", "%.3lf", "%.4lf", "%.5lf"};
  if (decimals < 1 || decimals > 5) return score;
  char text[64];
  std::snprintf(text, sizeof text, kFormats[decimals - 1], score);
  return std::atof(text);
}
