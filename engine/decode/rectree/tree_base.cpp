/*
 * Stores the borrowed context and turns its serialise level into the four flags that makers read
 * through serialize_flag when they create nodes.
 */
#include "engine/decode/rectree/tree_base.h"

namespace decinvoke {

int tree_base::set_context(rec_tree_context* context) {
  context_ = context;
  if (!context) return 0;
  switch (context->serialize_level) {
    case 1:
      serialize_[0] = serialize_[1] = serialize_[2] = serialize_[3] = true;
      break;
    case 2:
      serialize_[0] = serialize_[1] = true;
      serialize_[2] = serialize_[3] = false;
      break;
    case 3:
      serialize_[0] = serialize_[1] = serialize_[2] = serialize_[3] = false;
      break;
    // Flags set by an earlier context survive here.
    default:
      break;
  }
  return 0;
}

}  // namespace decinvoke
