// The scripted build of the quality library for the tests that load it like the real one: the
// same exports, with two modules installed when it is loaded. "TonalPropCalcMod" consumes every
// sample it is shown; "TonalExpDtctMod" passes all ten checks at the end of a recording, with
// check 1's value the samples received and check 2's the declared length, so a caller can see
// what reached the instance.
#include "engine/quality/tonal_chain.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_pool.h"

namespace {

struct scripted_lib_module {
  tonal::module_block block;
};

int32_t scripted_lib_consume(tonal::module_block* b) {
  b->ctx->signal->window.consumed = b->ctx->signal->window.held;
  return 0;
}

int32_t scripted_lib_decide(tonal::module_block* b) {
  const tonal::context* c = b->ctx;
  for (int32_t i = 1; i <= 10; ++i) {
    int32_t value = i;
    if (i == 1) value = static_cast<int32_t>(c->signal->window.received);
    if (i == 2) value = c->parameters->time_len;
    const int32_t rc = tonal::result_write(c->results, i, 1000, value, 0);
    if (rc) return rc;
  }
  return 0;
}

void scripted_lib_release(tonal::module_block* b) {
  tonal::pool_free(b->ctx->owner, reinterpret_cast<scripted_lib_module*>(b));
}

tonal::module_block* scripted_lib_make(tonal::context* c, tonal::module_slot run, tonal::module_slot final) {
  auto* m = static_cast<scripted_lib_module*>(tonal::pool_calloc(c->owner, sizeof(scripted_lib_module)));
  if (!m) return nullptr;
  m->block.run = run;
  m->block.final = final;
  m->block.release = scripted_lib_release;
  return &m->block;
}

tonal::module_block* scripted_lib_consumer(tonal::context* c) { return scripted_lib_make(c, scripted_lib_consume, nullptr); }
tonal::module_block* scripted_lib_decider(tonal::context* c) { return scripted_lib_make(c, nullptr, scripted_lib_decide); }

const bool scripted_lib_installed = [] {
  tonal::tonal_chain::install_module("TonalPropCalcMod", scripted_lib_consumer);
  tonal::tonal_chain::install_module("TonalExpDtctMod", scripted_lib_decider);
  return true;
}();

}  // namespace
