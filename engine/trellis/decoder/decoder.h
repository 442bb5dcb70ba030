#pragma once
// The record's lifecycle behind the exports: pools and buffers, utterances, frames. The
// functions throw std::bad_alloc when memory runs out; the exports turn that into code 5.
#include <cstdint>

#include "engine/trellis/trvd_types.h"

namespace trellis {

constexpr int32_t STATE_IDLE = 0;
constexpr int32_t STATE_RUNNING = 1;
constexpr int32_t STATE_FAILED = 2;  // running, but out of memory: only Stop helps

int initialize(trvd_inst* r);
int uninitialize(trvd_inst* r);
int alloc(trvd_inst* r);
int free_cache(trvd_inst* r);
int start(trvd_inst* r);
int stop(trvd_inst* r);
int process_frame(trvd_inst* r, const int16_t* frame, int last);
int set_param(trvd_inst* r, int type, int value);
trvd_lattice lattice(const trvd_inst* r);

}  // namespace trellis
