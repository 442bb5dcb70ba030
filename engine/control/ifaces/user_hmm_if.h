#pragma once
// The decoding modules' keeper of the last speaker-adapted HMM set ("user_hmm_helper_i",
// registered on the module "main"). The engine interface asks it to let the held set go when the
// engine stops. The set is held by shared ownership: letting it go drops only the helper's
// reference, so a user still aligning with it keeps it until it lets go too.
#include <memory>

#include "engine/framework/if_base.h"

namespace sres {
class hmm_res_i;
}

namespace pexa {

class user_hmm_helper_i {
 public:
  static const char* if_name() { return "user_hmm_helper_i"; }
  virtual ~user_hmm_helper_i() = default;                         // 0
  // False when name is the held name; otherwise lets the held set go and takes the name.
  virtual bool set_name(const char* name) = 0;                    // 1
  virtual std::shared_ptr<sres::hmm_res_i> get_hmm() = 0;                            // 2
  virtual void set_hmm(const char* name, std::shared_ptr<sres::hmm_res_i> set) = 0;  // 3
  // Releases the held set; the name stays.
  virtual void release_hmm() = 0;                                 // 4
};

}  // namespace pexa
