// Stand-in for the text-processing module: it joins the module ring as "textproc" and its foundry
// "shmod_if_foundry" serves "module_mngr". The manager records init and fini ("init <n>", "fini")
// in the call record FAKE_TEXTPROC_LOG; it makes no module instances (create answers 3).
#include <string>

#include "engine/control/ifaces/module_if.h"
#include "engine/framework/module.h"
#include "platform/export.h"
#include "tools/fakelog/fake_call_log.h"

namespace {

struct module_of_textproc {
  static const char* name() { return "textproc"; }
};

class manager final : public pexa::module_mngr_i {
 public:
  int init(std::uint32_t max_instances) override {
    fake_log::append("FAKE_TEXTPROC_LOG", "init " + std::to_string(max_instances));
    return 0;
  }
  int fini() override {
    fake_log::append("FAKE_TEXTPROC_LOG", "fini");
    return 0;
  }
  int create(std::uint32_t*, void*) override { return 3; }
  int destroy(std::uint32_t, void*) override { return 259; }
  pexa::module_i* get(std::uint32_t) override { return nullptr; }
};

using foundry = scom::if_foundry_impl<scom::if_singleton<pexa::module_mngr_i, manager>>;

}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return scom::module_get_mod<module_of_textproc, foundry>(host, handle);
}
