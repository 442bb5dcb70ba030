#pragma once
// A real memory fault for the crash handlers' tests, not caught by the checks of instrumented
// builds first. The pointer itself is volatile, so an optimised build cannot know it is null and
// makes the store (a store through a known null pointer may be dropped or become a trap there).

namespace testutil {

[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) inline void Fault() {
  int* volatile nowhere = nullptr;
  *nowhere = 1;
}

}  // namespace testutil
