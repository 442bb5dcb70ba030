#pragma once
// Tests only: the shared scripted sub-modules over the speech module's types, and a module proxy
// over them.
#include <memory>

#include "tests/engine/control/module/submodule/testutil/scripted_submods.h"
#include "engine/speech/submodules/module_proxy.h"
#include "engine/speech/submodules/sub_module_base.h"
#include "engine/speech/submodules/submod_data.h"

namespace speech_test {

using script = submod_test::script<speechproc::submod_data>;
using scripted_submod = submod_test::scripted_submod<speechproc::sub_module_base>;
using scripted_factory = submod_test::scripted_factory<speechproc::sub_module_base, speechproc::speechproc_submod_factory>;

inline std::unique_ptr<speechproc::module_proxy> scripted_proxy(script* s) {
  return std::make_unique<speechproc::module_proxy>(std::make_unique<scripted_factory>(s));
}

}  // namespace speech_test
