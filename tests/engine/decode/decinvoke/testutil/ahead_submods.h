#pragma once
// Tests only: scripted sub-modules that begin work at the input's end (decinvoke::end_ahead), for
// the flow and the module. Names beginning with "ahead" make one (its begin_end in the journal as
// "<name>:begin_end", its pass in the passes); other names the plain scripted sub-module.
#include <string>

#include "engine/decode/decinvoke/end_ahead.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_world.h"

namespace decinvoke_test {

// A scripted sub-module that begins work at the input's end (its begin_end in the journal).
class ahead_submod : public scripted_submod, public decinvoke::end_ahead {
 public:
  ahead_submod(const char* name, script* s) : scripted_submod(name, s), script_(s) {}
  void begin_end(int pass) override {
    script_->journal.push_back(std::string(name()) + ":begin_end");
    script_->passes.push_back(pass);
  }

 private:
  script* script_;
};

class ahead_factory : public scripted_factory {
 public:
  explicit ahead_factory(script* s) : scripted_factory(s), script_(s) {}
  product_type* create(const char* name) override {
    if (std::string(name).rfind("ahead", 0) == 0) return new ahead_submod(name, script_);
    return scripted_factory::create(name);
  }

 private:
  script* script_;
};

}  // namespace decinvoke_test
