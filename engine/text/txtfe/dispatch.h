#pragma once
// The item dispatcher of the paper-text front end: the text processor and the rules hand every
// piece of normalised text on as an item {kind, text, length}; the dispatcher asks the four
// processor factories (markup sink, punctuation, Chinese, English) how well they serve each query
// kind, makes at most one processor per factory on demand, keeps one processor current and
// switches as the kinds and the internal language change. Its emit operation reads symbols out
// first (symbols.h). Processors and the buffer they write into live in the dispatcher's own
// region of the work area, made again after every change of the internal language.
#include <cstdint>

#include "engine/text/txtfe/heap.h"
#include "engine/text/txtfe/resource.h"

namespace txtfe {

// Item kinds.
enum : std::uint8_t {
  fe_item_tag = 1,            // an inline tag
  fe_item_symbol = 2,         // one double-byte symbol or punctuation mark
  fe_item_hanzi = 3,          // Chinese text read as written
  fe_item_word = 4,           // an English word or letter string
  fe_item_digits = 5,         // digits read one by one
  fe_item_digits_6 = 6,       // the Chinese readings' further digit kinds
  fe_item_number = 7,         // a cardinal or decimal number
  fe_item_ordinal = 8,        // English: an ordinal (never routed)
  fe_item_pinyin = 9,         // a pinyin syllable, routed like hanzi
  fe_item_pinyin_letters = 10,  // letters read with pinyin recognition, routed like a word
  fe_item_range = 11,         // routed to the processor of query 2
  fe_item_digits_12 = 12,
  fe_item_kana = 13,          // routed like hanzi
  fe_item_phrase_word = 14,   // an English word that starts a new phrase
};

// Unit flag of text of the other language that was skipped.
inline constexpr std::uint16_t fe_unit_skipped = 0x100;
// Unit flag of a unit that had to be cut (output full).
inline constexpr std::uint16_t fe_unit_cut = 0x01;

inline constexpr std::uint8_t fe_no_processor = 255;

struct fe_processor;
struct fe_processor_ops {
  void (*release)(fe_context* context, fe_processor* self);
  void (*attach)(fe_context* context, fe_processor* self, std::uint8_t* buffer, std::uint32_t size);
  // Non-zero when the item was consumed.
  int (*process)(fe_context* context, fe_processor* self, std::uint8_t kind, const std::uint8_t* text,
                 std::uint32_t length);
  int (*flush)(fe_context* context, fe_processor* self);
};
struct fe_processor {
  const fe_processor_ops* ops;
};

struct fe_factory;
struct fe_factory_ops {
  void (*release)(fe_context* context, fe_factory* self);
  // The priority with which the factory serves a query kind (0: it cannot).
  std::uint8_t (*query)(fe_context* context, fe_factory* self, std::uint8_t query_kind, std::intptr_t extra);
  fe_processor* (*create)(fe_context* context, fe_factory* self);
  // The mask of installed voices, handed over by instance creation (may be absent).
  void (*set_voices)(fe_factory* self, std::uint32_t mask);
};
struct fe_factory {
  const fe_factory_ops* ops;
};

inline constexpr int fe_factory_count = 4;
// Query kinds, in the order the dispatcher picks them; the sixth slot is the text range's.
inline constexpr std::uint8_t fe_query_kinds[5] = {1, 2, 3, 12, 13};
enum : int { fe_pick_q1, fe_pick_q2, fe_pick_q3, fe_pick_q12, fe_pick_q13, fe_pick_range, fe_pick_slots };

struct fe_dispatcher;
struct fe_dispatcher_ops {
  void (*release)(fe_context* context, fe_dispatcher* self);
  // Notifies "TTS 禁用 L3" = -1 and forgets the current processor (no flush).
  void (*reset)(fe_context* context, fe_dispatcher* self);
  // Flushes the current processor and forgets it; the processor's result.
  int (*flush)(fe_context* context, fe_dispatcher* self);
  // Reads symbols out, then dispatches (a length of -1: zero-terminated, 0: nothing).
  int (*emit)(fe_context* context, fe_dispatcher* self, std::uint8_t kind, const std::uint8_t* text, int length);
};

struct fe_dispatcher {
  const fe_dispatcher_ops* ops;
  fe_region* frame;
  fe_factory* factories[fe_factory_count];
  std::uint32_t factory_count;
  fe_listener** listeners;
  std::uint8_t repick;
  std::intptr_t range_picked;  // the text range the range processor was picked for
  // Kept by the dispatcher's listener.
  const std::uint8_t* language;  // "内部使用语种" descriptor, null before the first notification
  std::intptr_t text_range;
  std::uint8_t prosody;
  std::uint8_t user_mode;
  struct {
    std::uint8_t factory;
    fe_processor* processor;
  } created[fe_factory_count];
  std::uint8_t created_count;
  std::uint8_t picked[fe_pick_slots];  // processor index per query kind, fe_no_processor for none
  std::uint8_t current;
  std::uint8_t range_new;  // the range processor was created for the range
  std::uint8_t* buffer;
  std::uint32_t buffer_size;
};

// Makes the dispatcher over the factories (null entries are absent), opens its region and picks
// the processors; null (status word 0) when the work area has no room.
fe_dispatcher* fe_dispatcher_create(fe_context* context, fe_factory* const factories[fe_factory_count],
                                    fe_listener** listeners);

// The first byte of the internal language descriptor (0 Chinese, 1 English, 255 before any).
std::uint8_t fe_dispatch_language(const fe_dispatcher* dispatcher);
// The processor index for a query kind (making the processor when its factory has none yet),
// fe_no_processor when no factory serves it.
std::uint8_t fe_pick_processor(fe_context* context, fe_dispatcher* dispatcher, std::uint8_t query_kind,
                               std::intptr_t extra);
// Routes one item (no symbol reading); the processor's result, 0 for a dropped item.
int fe_dispatch_item(fe_context* context, fe_dispatcher* dispatcher, std::uint8_t kind, const std::uint8_t* text,
                     int length);

}  // namespace txtfe
