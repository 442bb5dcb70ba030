#pragma once
// ItemCursor: the cursor over the play steps of one paper item. The item windows fill it with the
// item's ItemCtrlInfo records when they load the item and move through it as the steps are
// played. It owns copies of the records; reads hand out copies too.
//
// AdjustAndRoundScore: the score that is shown and stored. With adjust, the score is first rounded
// up to eighths (when the rate scale, the active resource's rate_scale the caller reads from its
// rows, asks for it) and capped at the full marks; then it is rounded to the given number of
// decimals by formatting and reading back.
#include <vector>

#include "client/db/paper_items.h"

class ItemCursor {
 public:
  void Append(const ItemCtrlInfo& info) { items_.push_back(info); }
  bool IsEmpty() const { return items_.empty(); }
  bool IsFirst() const { return index_ == 0; }
  bool IsLast() const { return index_ + 1 == static_cast<int>(items_.size()); }
  bool MoveNext();
  bool MovePrev();
  // These four need a non-empty list (callers check IsEmpty first).
  ItemCtrlInfo GetCurrent() const;
  // The element before the current one; at the first element, the first element.
  ItemCtrlInfo GetPrevious() const;
  ItemCtrlInfo Rewind();
  bool SeekLast();
  // The page the cursor last showed: the current element when it is a page ("view.html"), else
  // the nearest page before it; the current element when none is.
  ItemCtrlInfo PageAtOrBefore() const;
  // The first element whose ItemID equals id becomes current; false (index kept) when none does.
  bool SeekById(int id);
  int Index() const { return index_; }
  int Count() const { return static_cast<int>(items_.size()); }

 private:
  std::vector<ItemCtrlInfo> items_;
  int index_ = 0;
};

// decimals 1..5 round to that many places; any other count returns the adjusted score unrounded.
double AdjustAndRoundScore(double score, int decimals, bool adjust, double fullMarks, int rateScale);
