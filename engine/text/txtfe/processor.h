#pragma once
// The text processor, the front end's driver: a run reads the input through the code-page
// selector into the segment window, decides per group of segments whether it is read as Chinese
// or English (marking the window while the language is automatic), lets the Chinese rule engine
// or the English rules read the head of the window, hands the items to the dispatcher, copies the
// consumed input into the unit and stops when the unit is complete, the input is exhausted or a
// Chinese fill is too heavy. The window keeps what was read but not consumed between runs, so the
// next run of the same text continues there.
#include <cstdint>

#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/rules.h"
#include "engine/text/txtfe/window.h"

namespace txtfe {

struct fe_text_processor {
  fe_object base;  // release, run, set_voices
  fe_stream_set* streams;
  std::intptr_t state;              // "TTS 状态": 0 stop, 1 started, 2 unit complete, 3 continuing
  const std::uint8_t* language;     // "语种" descriptor
  const std::uint8_t* inner;        // "内部使用语种" descriptor
  std::uint8_t user_mode;
  fe_rule_state rules;
  fe_window window;  // with the selector, the dispatcher, the listener list and the kept parameters
};

// A fill that weighs more than this ends a Chinese unit before it is read (unit flags 0x21).
inline constexpr int fe_heavy_fill = 64;
inline constexpr std::uint16_t fe_unit_heavy = 0x21;
// Refilling waits while this many segments are in the window.
inline constexpr int fe_refill_below = 20;

// The maker table's text processor; null (status word 0) when the work area has no room or the
// rule section's head cannot be read.
fe_object* fe_processor_create(fe_context* context, fe_stream_set* streams, fe_cp_selector* selector,
                               fe_dispatcher* dispatcher, fe_listener** listeners);
void fe_processor_release(fe_context* context, fe_object* processor);
// One run; answers 0 (a failure is the status word).
int fe_processor_run(fe_context* context, fe_object* processor);
std::intptr_t fe_proc_on_param(fe_context* context, void* user, const char* name, std::intptr_t value);

}  // namespace txtfe
