/*
 * Creates each thread's settings object on its first toolkitState call.
 */
#include "engine/lm/debug.h"

namespace ngramkit {

ToolkitState& toolkitState() {
  thread_local ToolkitState state;
  return state;
}

}  // namespace ngramkit
