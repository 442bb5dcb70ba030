// Stand-in for the text-processing module: it joins the module ring as "textproc" and its foundry
// "shmod_if_foundry" serves "module_mngr". The manager records init and fini ("init <n>", "fini")
// in the call record FAKE_TEXTPROC_LOG and makes the scripted instances of paper_script.h; the
// fake_textproc_* exports set the script and read what the last run saw.
#include <cstring>
#include <string>

#include "engine/control/module/module_mngr_base.h"
#include "platform/base/export.h"
#include "tools/fake_textproc/paper_script.h"
#include "tools/fakelog/fake_call_log.h"

namespace {

struct module_of_textproc {
  static const char* name() { return "textproc"; }
};

class manager final : public pexa::module_mngr_base<fake_tp::instance> {
 public:
  int init(std::uint32_t max_instances) override {
    fake_log::append("FAKE_TEXTPROC_LOG", "init " + std::to_string(max_instances));
    return module_mngr_base::init(max_instances);
  }
  int fini() override {
    fake_log::append("FAKE_TEXTPROC_LOG", "fini");
    return module_mngr_base::fini();
  }
};

}  // namespace

VEK_EXTERN_C scom::i_shdll_mod* shdll_get_mod(scom::i_shdll_mod* host, HMODULE handle) {
  return pexa::step_module_get_mod<module_of_textproc, manager>(host, handle);
}

// The paper script and the two verdicts (a null verdict keeps the current one).
VEK_EXTERN_C void fake_textproc_script(const char* paper, const char* parser_type, const char* lm_train) {
  fake_tp::script& s = fake_tp::current();
  s.paper = paper ? paper : "";
  if (parser_type) s.parser_type = parser_type;
  if (lm_train) s.lm_train = lm_train;
}
// A step ("init", "ready", "first_run", "get_param") that answers code (0 clears it).
VEK_EXTERN_C void fake_textproc_fail(const char* step, int code) {
  if (!step) return;
  if (code) fake_tp::current().failures[step] = code;
  else fake_tp::current().failures.erase(step);
}
VEK_EXTERN_C void fake_textproc_never_ready(int on) { fake_tp::current().never_ready = on != 0; }
// The text the last run read (copied NUL-terminated when it fits) and its "content_size".
VEK_EXTERN_C int fake_textproc_seen(char* text, int capacity) {
  const fake_tp::script& s = fake_tp::current();
  if (text && capacity > static_cast<int>(s.seen_text.size())) {
    std::memcpy(text, s.seen_text.data(), s.seen_text.size());
    text[s.seen_text.size()] = '\0';
  }
  return s.seen_size;
}
// Runs so far and paper trees still held.
VEK_EXTERN_C int fake_textproc_runs() { return fake_tp::current().runs; }
VEK_EXTERN_C int fake_textproc_live_trees() { return fake_tp::current().live_trees; }
