#include "engine/lm/debug.h"

namespace ngramkit {

ToolkitState& toolkitState() {
  static ToolkitState state;
  return state;
}

}  // namespace ngramkit
