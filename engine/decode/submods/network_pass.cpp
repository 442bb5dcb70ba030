#include "engine/decode/submods/network_pass.h"

#include <atomic>
#include <string>

#include "engine/framework/log.h"
#include "engine/nn/w2v/int8_library.h"

namespace decinvoke {

w2v::pass_options network_pass(const decinvoke_ctc_vars& ctc) {
  w2v::pass_options pass = ctc.pass();
  std::string why;
  if (pass.eight_bit && !w2v::int8_library_ready(&why)) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true))
      log_warning("decinvoke::network_pass products = int8, but %s: the speech network runs in float.", why.c_str());
    pass.eight_bit = false;
  }
  return pass;
}

}  // namespace decinvoke
