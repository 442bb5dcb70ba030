#pragma once
// The markup sink: the processor that turns inline tags ("[b1]", "[g2]", ...; six bytes of the
// internal text, "[w]" five) into parameter changes through the instance's listeners. Its factory
// serves query kind 1 (tags); the sink keeps no state of its own.
#include <cstdint>

#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

struct fe_markup_factory {
  fe_factory base;
  std::uintptr_t reserved[2];
  fe_listener** listeners;  // the instance's list, which fe_notify walks
  std::uint32_t voices;     // mask of installed voices (not read here)
};

struct fe_markup_sink {
  fe_processor base;
  fe_markup_factory* factory;
};

// The maker table's markup sink factory; null (status word 0) when the work area has no room.
fe_factory* fe_markup_factory_create(fe_context* context, fe_stream_set* resources, fe_listener** listeners);

// Non-zero when the item was consumed: every tag item is, unless a listener failed.
int fe_markup_tag(fe_context* context, fe_processor* sink, std::uint8_t kind, const std::uint8_t* text,
                  std::uint32_t length);

}  // namespace txtfe
