#pragma once
// Releasing the items a model resource owns in its item list.
#include "engine/res/res_object.h"

namespace sres::models {

// Deletes every item of the list as a T and leaves the nodes empty.
template <class T>
void delete_items(res_item_list* l) {
  for (res_item_node* n = l->first; n; n = n->next) {
    delete static_cast<T*>(n->item);
    n->item = nullptr;
  }
}

}  // namespace sres::models
