#pragma once
// The punctuation processor: symbol items without a spoken reading end units at sentence and
// clause punctuation (announcing "TTS 状态" = 2), close the unit's boundary codes, and are copied
// into the output text: as they are in a Chinese window, as their ASCII character in an English
// one (quotations opened with " /" before them; the quote states last across units).
#include <cstdint>

#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

struct fe_punct_factory {
  fe_factory base;
  std::uintptr_t reserved[2];
  fe_listener** listeners;
  std::uint8_t user_mode;  // "TTS 控制用户模式" (3 kept as 0)
  // The quote states: open while non-zero; they last across units.
  std::uint8_t double_open;
  std::uint8_t single_open;
};

struct fe_punct_processor {
  fe_processor base;
  fe_punct_factory* factory;
  std::uint16_t strongest;  // the strongest punctuation seen
  std::uint16_t weight;     // its pause weight: 20, 240 or 300
};

// The maker table's punctuation processor factory; null (status word 0) without room.
fe_factory* fe_punct_factory_create(fe_context* context, fe_stream_set* resources, fe_listener** listeners);
int fe_punct_item(fe_context* context, fe_processor* processor, std::uint8_t kind, const std::uint8_t* text,
                  std::uint32_t length);

}  // namespace txtfe
