#pragma once
// Releasing the items a model resource owns in its item list.
#include "engine/res/res_object.h"

namespace sres::models {

// The release of one item made with new as a T (for append_item).
template <class T>
void delete_item(void* item) {
  delete static_cast<T*>(item);
}

// The release of an item that lies inside a block the resource frees as a whole: nothing.
inline void item_in_block(void*) {}

// Deletes every item of the list as a T and leaves the nodes empty.
template <class T>
void delete_items(res_item_list* l) {
  for (res_item_node* n = l->first; n; n = n->next) {
    delete static_cast<T*>(n->item);
    n->item = nullptr;
  }
}

}  // namespace sres::models
