/*
 * Frees the owned records and empties the selection; index and count keep their values.
 */
#include "client/exam/item_selection.h"

void ItemSelection::Clear() {
  for (PracticeItemInfo* item : items) {
    item->Tasks.clear();
    delete item;
  }
  items.clear();
  current = nullptr;
}
