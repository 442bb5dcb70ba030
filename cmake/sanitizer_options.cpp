// Linked into every program of the sanitised build (VEK_SANITIZE): the sanitizers' defaults of
// this suite, read by the runtime before the environment's ASAN_OPTIONS (which still adds to them
// and overrides them).
//
// intercept_tls_get_addr=0: the runtime no longer records the thread-local storage blocks of
// libraries loaded at run time. A library loaded after the program started (the engine's plug-ins,
// libPexapi.so in a host, and what they bring in: xerces-c's curl with gnutls, p11-kit and krb5)
// gets its thread-local storage from malloc, a block a thread. For such a block the runtime of
// this compiler can only guess the bounds for LeakSanitizer's exit check: where the block lies 16
// bytes past a page boundary it reads them from the 16 bytes before it, taking them for a header
// of an old C library's allocator; under AddressSanitizer they are its own chunk header, so the
// bounds are garbage ("DTLS 10 at 0x0000000005ea-0x0008000016ec": the header of an 8-byte chunk)
// and the exit check's thread tracer crashes reading them ("Tracer caught signal 11 ...
// LeakSanitizer has encountered a fatal error") after the program has done its work. One small
// block in 128 lands there, so whether a program trips depends on its heap. Every other block it
// records with no bounds at all ("Can't guess glibc version"), so the exit check never scanned
// that storage: without the recording it checks the same memory, and never misreads a block.
// A test program that needs defaults of its own defines them (and repeats these). Under g++ this
// definition is weak and such a program's own one replaces it; clang links its runtime, with the
// runtime's own weak (empty) defaults, into the program ahead of this object, so there it is a
// strong definition and such a program leaves this object out (VEK_OWN_SANITIZER_DEFAULTS).
#if defined(__clang__)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
#else
extern "C" __attribute__((visibility("default"), used, weak)) const char* __asan_default_options() {
#endif
  return "intercept_tls_get_addr=0";
}

// oneDNN (loaded by the speech network at run time) keeps a small block a thread in its own
// thread-local storage for the life of the thread; with that storage unrecorded (above) the exit
// check cannot see the pointer and takes the block for a leak. Nothing of the suite's is left out.
#if defined(__clang__)
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
#else
extern "C" __attribute__((visibility("default"), used, weak)) const char* __lsan_default_suppressions() {
#endif
  return "leak:libdnnl.so\n";
}
