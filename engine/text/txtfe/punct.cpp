/*
 * Handles two-byte symbol items for the unit being built: known punctuation codes get a pause
 * weight, may end the unit through a listener notification and may close its boundary codes, after
 * which the symbol is written to the output text. The factory listens for parameter changes and
 * hands out processors that point back to it, so its processors share the user mode and the quote
 * states. A processor itself keeps just the strongest mark seen, which attach and flush clear.
 */
#include "engine/text/txtfe/punct.h"

#include "engine/text/txtfe/cn_phrase.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"

namespace txtfe {

namespace {

constexpr int punct_max_output = 512;

std::intptr_t punct_on_param(fe_context*, void* user, const char* name, std::intptr_t value) {
  auto* f = static_cast<fe_punct_factory*>(user);
  // Names are compared by address, so the sender must pass the shared fe_name_user_mode constant;
  // an equal string stored elsewhere is ignored.
  if (name == fe_name_user_mode) f->user_mode = value == 3 ? 0 : static_cast<std::uint8_t>(value);
  return 0;
}

void punct_factory_release(fe_context* context, fe_factory* self) {
  auto* f = reinterpret_cast<fe_punct_factory*>(self);
  // The listener goes first, as it holds a pointer to the factory that the next line frees.
  fe_unlisten(f->listeners, context->heap);
  fe_free_high(sizeof(fe_punct_factory), context->heap);
}

std::uint8_t punct_factory_query(fe_context*, fe_factory*, std::uint8_t query_kind, std::intptr_t) {
  return query_kind == 3 ? 2 : 0;
}

void punct_release(fe_context* context, fe_processor*) { fe_free_high(sizeof(fe_punct_processor), context->heap); }

void punct_attach(fe_context*, fe_processor* self, std::uint8_t*, std::uint32_t) {
  auto* p = reinterpret_cast<fe_punct_processor*>(self);
  p->strongest = 0;
  p->weight = 0;
}

int punct_flush(fe_context*, fe_processor* self) {
  auto* p = reinterpret_cast<fe_punct_processor*>(self);
  p->strongest = 0;
  p->weight = 0;
  return 0;
}

const fe_processor_ops punct_ops = {punct_release, punct_attach, fe_punct_item, punct_flush};

fe_processor* punct_factory_make(fe_context* context, fe_factory* self) {
  auto* p = static_cast<fe_punct_processor*>(fe_alloc_high(sizeof(fe_punct_processor), context->heap));
  if (p == nullptr) return nullptr;
  fe_memzero(sizeof(fe_punct_processor), p);
  p->base.ops = &punct_ops;
  p->factory = reinterpret_cast<fe_punct_factory*>(self);
  return &p->base;
}

const fe_factory_ops punct_factory_ops = {punct_factory_release, punct_factory_query, punct_factory_make, nullptr};

// The boundary codes' close: a trailing 255 goes, else a 254 closes them.
void punct_close(pexa::fe_unit* unit) {
  // Codes 5, 255 become 5 with no 254 added, a lone 5 becomes 5, 254, and codes that already end
  // in 254 stay as they are. A full array is left without the closing 254.
  std::uint16_t& n = unit->boundary_count;
  if (n > 0 && unit->boundary_codes[n - 1] == 255) {
    unit->boundary_codes[--n] = 0;
  } else if ((n == 0 || unit->boundary_codes[n - 1] != 254) && n < pexa::fe_unit::k_codes) {
    unit->boundary_codes[n++] = 254;
  }
}

void punct_flag(fe_instance* instance, std::uint16_t flag) {
  if (instance != nullptr) instance->unit_flags = static_cast<std::uint16_t>(instance->unit_flags | flag);
}

}  // namespace

fe_factory* fe_punct_factory_create(fe_context* context, fe_stream_set*, fe_listener** listeners) {
  auto* f = static_cast<fe_punct_factory*>(fe_alloc_high(sizeof(fe_punct_factory), context->heap));
  if (f == nullptr) {
    context->status = 0;
    return nullptr;
  }
  fe_memzero(sizeof(fe_punct_factory), f);
  f->base.ops = &punct_factory_ops;
  f->listeners = listeners;
  if (!fe_listen(context, listeners, punct_on_param, f)) return nullptr;
  return &f->base;
}

// Answers 1 when the item was handled and 0 for another kind, fewer than two bytes, a refused
// notification or no room for the text. Only the first two bytes are looked at.
int fe_punct_item(fe_context* context, fe_processor* self, std::uint8_t kind, const std::uint8_t* text,
                  std::uint32_t length) {
  auto* p = reinterpret_cast<fe_punct_processor*>(self);
  fe_punct_factory* f = p->factory;
  if (kind != fe_item_symbol || length < 2) return 0;
  const std::uint16_t code = static_cast<std::uint16_t>(text[0] << 8 | text[1]);
  if (code == 0xDC87) return 1;  // a line feed
  fe_instance* instance = context->instance;
  pexa::fe_unit* unit = instance != nullptr ? instance->unit : nullptr;
  std::uint16_t weight = 0;
  bool end_unit = false;
  bool close = false;
  switch (code) {
    case 0xA1A3: case 0xA1AD: case 0xA3AE: case 0xA3A1: case 0xA3BF:
      weight = 300;
      end_unit = close = true;
      break;
    case 0xA3AC: case 0xA3BA: case 0xA3BB: case 0xA1C3: case 0x2020:
      weight = 240;
      end_unit = close = true;
      if (unit != nullptr) unit->clause_end = 1;
      break;
    case 0xA1AA: case 0xA3AD:
      weight = 240;
      close = true;
      break;
    case 0xA1A2: case 0xA1A4: case 0xA3A8: case 0xA3A9:
      weight = 20;
      break;
    case 0xA3AF: case 0xA3DC: case 0xA3FC:
      weight = f->user_mode == 1 || f->user_mode == 2 ? 20 : 0;
      break;
    default:
      break;
  }
  // Asked before the boundary codes and the text are touched: when the listeners answer 0 the mark
  // is neither written nor weighed, though clause_end has already been set by then.
  if (end_unit && fe_notify(f->listeners, 2, context, fe_name_state) == 0) return 0;
  if (close && unit != nullptr) punct_close(unit);
  // The output text, by the window's language.
  if (unit != nullptr && context->window_language == 0) {
    // A blank does not open a unit's text (the blank between a Chinese and an English group).
    if (code == 0xA1A1 && unit->output_length == 0) return 1;
    // A pair is written whole or not at all: at length 510 it still fits, at 511 it is refused and
    // the unit is flagged as cut.
    if (unit->output_length + 2u > punct_max_output) {
      punct_flag(instance, fe_unit_cut);
      return 0;
    }
    unit->output_text[unit->output_length++] = static_cast<char>(text[0]);
    unit->output_text[unit->output_length++] = static_cast<char>(text[1]);
    if (instance->output_code_page == 950 && instance->saved_length + 2u <= sizeof instance->saved_text) {
      // The Big5 unit text takes the symbol's traditional form (its Big5 pair).
      std::uint8_t* at = instance->saved_text + instance->saved_length;
      at[0] = text[0];
      at[1] = text[1];
      fe_trad_convert(context, at, 2);
      instance->saved_length = static_cast<std::uint16_t>(instance->saved_length + 2);
    }
  } else if (unit != nullptr && context->window_language == 1) {
    if (unit->output_length + 1u > punct_max_output) {
      punct_flag(instance, fe_unit_cut);
      return 0;
    }
    // 0 stands for no counterpart. In row 0xA3 the second byte less 0x80 is the ASCII character:
    // 0xA3AC gives 0xAC - 0x80 = 0x2C, a comma.
    char c = 0;
    if (code == 0xA1A1) c = ' ';
    else if (code == 0xA1E7) c = '$';
    else if (code == 0xA2E7) c = static_cast<char>(0x80);
    else if (text[0] == 0xA3 && text[1] - 0x80 >= 0x20 && text[1] - 0x80 <= 0x80) c = static_cast<char>(text[1] - 0x80);
    if (c == 0) {
      punct_flag(instance, fe_unit_skipped);
    } else {
      // Checks the room for every character, because an opening double quote can write three of
      // them while the test above asked for one.
      auto put = [&](char ch) {
        if (unit->output_length < punct_max_output) {
          unit->output_text[unit->output_length++] = ch;
          ++unit->output_chars;
        }
      };
      // Quote marks alternate between opening and closing. The separator comes only before an
      // opening one that follows other text, but the state flips in either case.
      if (c == '"') {
        if (f->double_open == 0 && unit->output_length > 0) {
          put(' ');
          put('/');
        }
        f->double_open = f->double_open == 0 ? 1 : 0;
      } else if (c == '\'') {
        if (f->single_open == 0 && unit->output_length > 0) put(' ');
        f->single_open = f->single_open == 0 ? 1 : 0;
      } else if (code == 0xA3AF) {
        // The slash is still written below; the flag is raised in addition.
        punct_flag(instance, fe_unit_skipped);
      }
      put(c);
    }
  }
  // Strictly greater, so the first of equal marks stays: 240 then 300 records the second, and
  // another 300 changes nothing.
  if (weight > p->weight) {
    p->weight = weight;
    p->strongest = code;
  }
  return 1;
}

}  // namespace txtfe
