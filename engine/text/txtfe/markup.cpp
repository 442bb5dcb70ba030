/*
 * Turns inline tag items into parameter notifications. The factory keeps the instance's listener
 * list and makes sinks that point back to it; a sink's tag operation decodes one tag and hands its
 * value to fe_notify. Since a tag reaches the list through the factory, the factory must outlive
 * its sinks.
 */
#include "engine/text/txtfe/markup.h"

#include "engine/framework/bytes.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"

namespace txtfe {

namespace {

// fe_free_high gets no pointer, only the size, so this size has to stay the one
// markup_factory_make allocates.
void markup_sink_release(fe_context* context, fe_processor*) {
  fe_free_high(sizeof(fe_markup_sink), context->heap);
}

void markup_sink_attach(fe_context*, fe_processor*, std::uint8_t*, std::uint32_t) {}

int markup_sink_flush(fe_context*, fe_processor*) { return 0; }

const fe_processor_ops markup_sink_ops = {markup_sink_release, markup_sink_attach, fe_markup_tag, markup_sink_flush};

void markup_factory_release(fe_context* context, fe_factory*) {
  fe_free_high(sizeof(fe_markup_factory), context->heap);
}

std::uint8_t markup_factory_query(fe_context*, fe_factory*, std::uint8_t query_kind, std::intptr_t) {
  return query_kind == 1 ? 2 : 0;
}

fe_processor* markup_factory_make(fe_context* context, fe_factory* self) {
  auto* sink = static_cast<fe_markup_sink*>(fe_alloc_high(sizeof(fe_markup_sink), context->heap));
  if (sink == nullptr) return nullptr;
  sink->base.ops = &markup_sink_ops;
  // The cast relies on base being the first member of fe_markup_factory; a field put before it
  // would break this.
  sink->factory = reinterpret_cast<fe_markup_factory*>(self);
  return &sink->base;
}

void markup_factory_voices(fe_factory* self, std::uint32_t mask) {
  reinterpret_cast<fe_markup_factory*>(self)->voices = mask;
}

const fe_factory_ops markup_factory_ops = {markup_factory_release, markup_factory_query, markup_factory_make,
                                           markup_factory_voices};

// True is sent as all bits set: [b1] notifies -1, [b0] notifies 0.
std::intptr_t markup_flag(int argument) { return argument != 0 ? -1 : 0; }
// Does no range check of its own; the 'g' case lets only 0 to 3 through to the table.
std::intptr_t markup_language(int n) { return reinterpret_cast<std::intptr_t>(fe_languages[n]); }

}  // namespace

fe_factory* fe_markup_factory_create(fe_context* context, fe_stream_set*, fe_listener** listeners) {
  auto* f = static_cast<fe_markup_factory*>(fe_alloc_high(sizeof(fe_markup_factory), context->heap));
  if (f == nullptr) {
    context->status = 0;
    return nullptr;
  }
  fe_memzero(sizeof(fe_markup_factory), f);
  f->base.ops = &markup_factory_ops;
  // Only the pointer is kept, so the list must live as long as the factory.
  f->listeners = listeners;
  return &f->base;
}

int fe_markup_tag(fe_context* context, fe_processor* self, std::uint8_t kind, const std::uint8_t* text,
                  std::uint32_t length) {
  if (kind != fe_item_tag) return 0;
  // Too short to hold an argument, so it is consumed without effect; this also keeps the read of
  // text[3] below inside the item.
  if (length <= 4) return 1;
  fe_listener** listeners = reinterpret_cast<fe_markup_sink*>(self)->factory->listeners;
  // A digit's low four bits are its value: '2' (0x32) gives 2. The cases check the range, so [f3]
  // notifies nobody and still counts as consumed.
  const int argument = text[3] & 0x0F;
  const bool six = length == 6;
  auto set = [&](const char* name, std::intptr_t value) { return fe_notify(listeners, value, context, name) != 0; };
  bool ok = true;
  switch (text[2]) {
    case 'b':
      if (six && argument <= 1) ok = set(fe_name_read_marks, markup_flag(argument));
      break;
    // Taken at any length that gets here. The language, Taiwan, one and zero reading and L3
    // parameters are not among the defaults and keep their values.
    case 'd': {
      // The defaults, in this order; the first failure stops them.
      const struct {
        const char* name;
        std::intptr_t value;
      } defaults[] = {{fe_name_read_marks, 0},  {fe_name_style, 1},     {fe_name_number_strategy, 0},
                      {fe_name_name_reading, 0}, {fe_name_prosody, 0},  {fe_name_word_mode, 0},
                      {fe_name_user_mode, context->instance != nullptr ? context->instance->initial_user_mode : 0}};
      for (const auto& d : defaults)
        if (!(ok = set(d.name, d.value))) break;
      break;
    }
    case 'f':
      if (six && argument <= 2) ok = set(fe_name_style, argument);
      break;
    case 'g':
      // The language for the rest of this text: the binding applies English again before the next.
      if (six && argument <= 3) {
        ok = set(fe_name_language, markup_language(argument));
        // Under fe_lang_auto the inner language is left as it was.
        if (ok && argument != fe_lang_auto) ok = set(fe_name_inner_language, markup_language(argument));
      }
      break;
    case 'h':
      if (six && argument <= 2) ok = set(fe_name_word_mode, argument);
      break;
    case 'j':
      if (six && argument <= 1) ok = set(fe_name_taiwan, markup_flag(argument));
      break;
    case 'k':
      if (six && argument <= 3) ok = set(fe_name_user_mode, argument);
      break;
    case 'n':
      if (six && argument <= 2) ok = set(fe_name_number_strategy, argument);
      break;
    case 'o':
      // Inverted, unlike 'y': [o0] notifies 1 and [o1] notifies 0.
      if (six && argument <= 1) ok = set(fe_name_english_zero, argument == 0 ? 1 : 0);
      break;
    case 'r': {
      // Read as a one-character decimal number (a non-digit reads 0).
      const int number = dec_to_int(reinterpret_cast<const char*>(text + 3), 1);
      if (six && number >= 0 && number <= 1) ok = set(fe_name_name_reading, markup_flag(number));
      break;
    }
    case 'w':
      if (length == 5) ok = set(fe_name_no_l3, 0);
      break;
    case 'y':
      if (six && argument <= 1) ok = set(fe_name_chinese_one, argument);
      break;
    case 'z':
      if (six && argument <= 1) ok = set(fe_name_prosody, markup_flag(argument));
      break;
    default:
      break;  // 'e' and every other letter: consumed, nothing changes
  }
  // A failed listener or a zero status word gives 0, the latter even for a tag that changed
  // nothing.
  return ok && context->status != 0 ? 1 : 0;
}

}  // namespace txtfe
