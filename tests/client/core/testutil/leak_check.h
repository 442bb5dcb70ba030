#pragma once
// Whether the heap holds blocks that nothing points to any more, as LeakSanitizer finds them now
// (the test build's sanitizers; false without them). A case whose code must free what it made on
// a failure path checks that none appeared, instead of leaving the finding to the report at the
// end of the program, which names no case. The sanitizer prints what it found.
#include "platform/base/address_sanitizer.h"

#if defined(VEK_ADDRESS_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

namespace testutil {

inline bool HeapHasLeaks() {
#if defined(VEK_ADDRESS_SANITIZED)
  return __lsan_do_recoverable_leak_check() != 0;
#else
  return false;
#endif
}

}  // namespace testutil
