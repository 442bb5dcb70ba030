#pragma once
// Shared by the small module libraries the ring tests load. Each includes this once with its own
// tag; the extra exports let a test look inside the library's own framework state.
#include <cstring>

#include "engine/framework/module.h"
#include "engine/framework/path.h"
#include "engine/framework/srconf.h"
#include "engine/framework/ret_code.h"
#include "platform/base/export.h"

// The controller-like service one library provides and another uses.
class test_ctl_i {
 public:
  static const char* if_name() { return "pexactlr"; }
  virtual int id() = 0;

 protected:
  ~test_ctl_i() = default;
};

#define TEST_MODULE_EXPORTS(TAG)                                                                  \
  VEK_EXTERN_C scom::i_shdll_mod* test_join(scom::i_shdll_mod* host, HMODULE h, const char* ns) { \
    return scom::get_module<TAG>(h, TAG::name(), host, ns);                                      \
  }                                                                                               \
  VEK_EXTERN_C scom::i_shdll_mod* test_module() { return scom::this_module(); }                  \
  VEK_EXTERN_C void* test_ctl_holder() { return scom::if_holder<test_ctl_i>(); }                 \
  VEK_EXTERN_C test_ctl_i* test_get_ctl() { return scom::acquire_if<test_ctl_i>(); }             \
  VEK_EXTERN_C int test_ret_code(int code, const char* text) { return scom::ret_code(code, text); } \
  VEK_EXTERN_C void test_module_dir(char* buf, int size) {                                        \
    std::strncpy(buf, scom::module_dir(scom::k_this_module).c_str(), size - 1);                    \
    buf[size - 1] = 0;                                                                            \
  }                                                                                               \
  VEK_EXTERN_C void test_srconf_home(char* buf, int size) {                                       \
    cfg::srconf conf;                                                                             \
    std::strncpy(buf, conf.home(), size - 1);                                                     \
    buf[size - 1] = 0;                                                                            \
  }                                                                                               \
  VEK_EXTERN_C int test_recorded(int code, char* buf, int size) {                                 \
    std::string t;                                                                                \
    if (!scom::recorded_text(code, &t) || size <= 0) return -1;                                   \
    std::strncpy(buf, t.c_str(), size - 1);                                                       \
    buf[size - 1] = 0;                                                                            \
    return 0;                                                                                     \
  }
