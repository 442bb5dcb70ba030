#pragma once
// ItemSelection: the items of an item window's paper and the one that shows: the item records
// (owned: freed by Clear and with the selection), the current record, its 1-based index in the
// list and the count the tree was built with. The window builds the list (its tree) and moves
// the index; the frame shows the current item.
#include <vector>

#include "client/db/practice_item_info.h"

struct ItemSelection {
  ItemSelection() = default;
  ~ItemSelection() { Clear(); }
  ItemSelection(const ItemSelection&) = delete;
  ItemSelection& operator=(const ItemSelection&) = delete;

  // Every record freed (with its tasks); no current item.
  void Clear();

  std::vector<PracticeItemInfo*> items;
  PracticeItemInfo* current = nullptr;
  int index = 0;
  int count = 0;
};
