#pragma once
// VEK_ADDRESS_SANITIZED is defined in a build made with the address sanitizer, under either
// compiler: g++ marks such a build with __SANITIZE_ADDRESS__, clang only through its feature test.
// Code that calls the sanitizer's interface (<sanitizer/lsan_interface.h>) tests this macro.
#if defined(__SANITIZE_ADDRESS__)
#define VEK_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEK_ADDRESS_SANITIZED 1
#endif
#endif
