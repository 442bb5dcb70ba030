#include "engine/text/txtfe/processor.h"

#include "engine/framework/log.h"
#include "engine/text/txtfe/en_rules.h"
#include "engine/text/txtfe/lang_mark.h"
#include "engine/text/txtfe/names.h"

namespace txtfe {

namespace {

const fe_object_ops processor_ops = {fe_processor_release, fe_processor_run,
                                     [](fe_object* self, std::uint32_t mask) {
                                       reinterpret_cast<fe_text_processor*>(self)->window.voice_mask = mask;
                                     }};

bool proc_notify(fe_context* context, fe_text_processor* p, const char* name, std::intptr_t value) {
  return fe_notify(p->window.listeners, value, context, name) != 0;
}

std::intptr_t proc_language(int n) { return reinterpret_cast<std::intptr_t>(fe_languages[n]); }

// The rule section of a user mode over every resource: its stream replaces the current one.
void proc_switch_rules(fe_context* context, fe_text_processor* p, std::uint8_t mode) {
  if (p->rules.stream == nullptr) {
    log_warning("txtfe::fe_proc_on_param no rule section is open; user mode %u keeps none.", mode);
    return;
  }
  fe_stream* found = fe_find_section(p->streams, context, &fe_rule_section_ids[mode]);
  if (found == nullptr) return;
  *p->rules.stream = *found;
  fe_stream_release(found, context);
  if (!fe_rules_open(&p->rules, p->rules.stream, context)) return;
  p->user_mode = mode;
}

// Step 3 of a run: fills the window; false when the run ends here (a heavy Chinese fill or a
// failure).
bool proc_fill(fe_context* context, fe_text_processor* p) {
  fe_window* w = &p->window;
  fe_window_fill(context, w);
  if (context->status == 0) return false;
  const std::uint8_t language = p->inner != nullptr ? p->inner[0] : 255;
  if (language == 0 && w->weight > fe_heavy_fill) {
    if (context->instance != nullptr) context->instance->unit_flags |= fe_unit_heavy;
    return false;
  }
  context->window_language = language;
  if (p->language != nullptr && p->language[0] == 255) fe_lang_mark(w);
  return true;
}

// The input bytes of a hanzi segment as the caller gave them, kept for a Big5 unit text when they
// are Big5 already (another input's hanzi reach it through the Chinese processor's converted copy).
void proc_save_big5(fe_instance* instance, const fe_segment& s) {
  if (!fe_big5_from_input(instance) || instance->text == nullptr) return;
  if (s.input_end > instance->text_length || s.input_start >= s.input_end) return;
  std::uint32_t n = s.input_end - s.input_start;
  const std::uint32_t room = sizeof instance->saved_text - instance->saved_length;
  if (n > room) n = room;
  fe_memcpy(instance->saved_text + instance->saved_length, instance->text + s.input_start, n);
  instance->saved_length = static_cast<std::uint16_t>(instance->saved_length + n);
}

// Three equal symbols in a row are consumed together with no item; a fourth behind them makes the
// first one go alone.
int proc_repeated_symbols(const fe_window* w) {
  const fe_segment* s[4] = {nullptr, nullptr, nullptr, nullptr};
  for (int k = 0; k < 4; ++k) {
    s[k] = fe_window_at(const_cast<fe_window*>(w), k);
    if (s[k] == nullptr || s[k]->type != fe_seg_symbol || s[k]->length != 2) {
      s[k] = nullptr;
      break;
    }
  }
  auto same = [&](int k) {
    return s[k] != nullptr && fe_memcmp(fe_segment_text(w, s[0]), 2, fe_segment_text(w, s[k])) == 0;
  };
  if (!same(1) || !same(2)) return 0;
  return same(3) ? 1 : 3;
}

// Appends the internal text of the head's k segments to the unit's input text.
void proc_keep_input(fe_instance* instance, const fe_window* w, int k) {
  if (instance == nullptr || instance->unit == nullptr || k <= 0) return;
  const fe_segment& first = w->segments[w->start];
  const fe_segment& last = w->segments[w->start + k - 1];
  std::uint32_t n = static_cast<std::uint32_t>(last.offset + last.length - first.offset);
  pexa::fe_unit* unit = instance->unit;
  const std::uint32_t room = sizeof unit->input_text - unit->input_text_length;
  if (n > room) n = room;
  fe_memcpy(unit->input_text + unit->input_text_length, w->text + first.offset, n);
  unit->input_text_length = static_cast<std::uint16_t>(unit->input_text_length + n);
}

// Step 4 b to f: one group at the head of the window.
void proc_read_group(fe_context* context, fe_text_processor* p) {
  fe_window* w = &p->window;
  fe_instance* instance = context->instance;
  const fe_segment& head = w->segments[w->start];
  // The language of the group.
  std::intptr_t inner = reinterpret_cast<std::intptr_t>(p->language);
  if (p->language == nullptr || p->language[0] == 255)
    inner = proc_language(head.language == fe_mark_english ? fe_lang_english : fe_lang_chinese);
  if (!proc_notify(context, p, fe_name_inner_language, inner)) return;
  // The unit's writers (punctuation, the boundary codes' close) follow the group's language: with
  // the language automatic a Chinese group of a window filled under English is Chinese.
  if (p->inner != nullptr) context->window_language = p->inner[0];
  if (head.type == fe_seg_hanzi) proc_save_big5(instance, head);
  int consumed = 1;
  fe_dispatcher* sink = w->sink;
  switch (head.type) {
    case fe_seg_none:
      break;
    case fe_seg_tag:
      if (sink != nullptr) sink->ops->emit(context, sink, fe_item_tag, fe_segment_text(w, &head), head.length);
      break;
    case fe_seg_pinyin:
      if (sink != nullptr) sink->ops->emit(context, sink, fe_item_pinyin, fe_segment_text(w, &head), head.length);
      break;
    case fe_seg_pinyin_letters:
      if (sink != nullptr)
        sink->ops->emit(context, sink, fe_item_pinyin_letters, fe_segment_text(w, &head), head.length);
      break;
    default: {
      if (head.type == fe_seg_symbol) {
        if (const int repeated = proc_repeated_symbols(w)) {
          consumed = repeated;
          break;
        }
      }
      // The group's language picks the reading (the internal language just announced).
      const std::uint8_t language = p->inner != nullptr ? p->inner[0] : 255;
      if (language == 0) {
        fe_rules_run(&p->rules, w, context);
        if (context->status == 0) return;
        consumed = fe_rules_act(&p->rules, w, context);
      } else if (language == 1) {
        fe_en_rules_apply(w, context);
        consumed = w->consumed;
      }
      break;
    }
  }
  if (context->status == 0) return;
  if (consumed < 1) consumed = 1;
  if (consumed > w->count) consumed = w->count;
  proc_keep_input(instance, w, consumed);
  fe_window_shift(static_cast<std::uint32_t>(consumed), w);
  if (w->count > 0 && instance != nullptr) instance->text_cursor = w->segments[w->start].input_start;
}

}  // namespace

fe_object* fe_processor_create(fe_context* context, fe_stream_set* streams, fe_cp_selector* selector,
                               fe_dispatcher* dispatcher, fe_listener** listeners) {
  auto* p = static_cast<fe_text_processor*>(fe_alloc_high(sizeof(fe_text_processor), context->heap));
  if (p == nullptr) {
    context->status = 0;
    return nullptr;
  }
  fe_memzero(sizeof(fe_text_processor), p);
  p->streams = streams;
  // The instance's initial user mode is 0 (3 would read mode 0's rules too).
  p->user_mode = 0;
  fe_stream* rules = fe_find_section(streams, context, &fe_rule_section_ids[p->user_mode]);
  if (context->status == 0) return nullptr;
  if (!fe_rules_open(&p->rules, rules, context)) return nullptr;
  if (!fe_listen(context, listeners, fe_proc_on_param, p)) return nullptr;
  p->window.selector = selector;
  p->window.sink = dispatcher;
  p->window.listeners = listeners;
  p->base.ops = &processor_ops;
  return &p->base;
}

void fe_processor_release(fe_context* context, fe_object* object) {
  auto* p = reinterpret_cast<fe_text_processor*>(object);
  fe_unlisten(p->window.listeners, context->heap);
  fe_stream_release(p->rules.stream, context);
  fe_free_high(sizeof(fe_text_processor), context->heap);
}

std::intptr_t fe_proc_on_param(fe_context* context, void* user, const char* name, std::intptr_t value) {
  auto* p = static_cast<fe_text_processor*>(user);
  fe_window& w = p->window;
  if (name == fe_name_state) {
    p->state = value;
  } else if (name == fe_name_language) {
    p->language = reinterpret_cast<const std::uint8_t*>(value);
  } else if (name == fe_name_inner_language) {
    p->inner = reinterpret_cast<const std::uint8_t*>(value);
  } else if (name == fe_name_number_strategy) {
    w.number_strategy = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_english_zero) {
    w.english_zero = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_text_range) {
    w.text_range = value;
  } else if (name == fe_name_text_mark) {
    w.text_marks = value != 0 ? 1 : 0;
  } else if (name == fe_name_pinyin_input) {
    w.pinyin = value != 0 ? 1 : 0;
  } else if (name == fe_name_user_mode) {
    if (value < 0 || value > 3) return 0;
    const std::uint8_t mode = value == 3 ? 0 : static_cast<std::uint8_t>(value);
    const fe_instance* instance = context->instance;
    const int bit = value == 3 ? 0 : static_cast<int>(value);
    const bool allowed = instance != nullptr && (instance->allowed_modes >> bit & 1) != 0;
    if (mode != p->user_mode && allowed) proc_switch_rules(context, p, mode);
  }
  return 0;
}

int fe_processor_run(fe_context* context, fe_object* object) {
  auto* p = reinterpret_cast<fe_text_processor*>(object);
  fe_window* w = &p->window;
  fe_instance* instance = context->instance;
  const std::uint32_t position = fe_cp_position(context, w->selector);
  if (context->status == 0) return 0;
  if (position != 0) {
    if (!proc_notify(context, p, fe_name_state, 3)) return 0;
  } else {
    if (!proc_notify(context, p, fe_name_state, 1)) return 0;
    fe_cp_rewind(context, w->selector);
    fe_window_clear(w);
  }
  if (context->status == 0) return 0;
  if (w->sink != nullptr) w->sink->ops->reset(context, w->sink);
  if (context->status == 0) return 0;
  w->language_start = 0;
  w->language_flag = 0;
  w->language = 0;
  if (instance != nullptr) instance->saved_length = 0;
  for (;;) {
    if (!proc_fill(context, p)) return 0;
    if (w->count == 0 && w->ended == 0) {
      log_warning("txtfe::fe_processor_run a fill added nothing to an empty window; the text ends here.");
      break;
    }
    bool refill = false;
    while (w->count > 0 && !refill) {
      if (p->state == 0 || p->state == 2) return 0;
      proc_read_group(context, p);
      if (context->status == 0 || p->state == 0 || p->state == 2) return 0;
      const bool go_on = w->count >= fe_refill_below || (w->count > 0 && w->ended != 0);
      refill = !go_on && w->ended == 0;
    }
    if (!refill) break;  // the window is empty and the input exhausted
  }
  // End of the text.
  if (w->sink != nullptr) w->sink->ops->flush(context, w->sink);
  if (context->status == 0) return 0;
  if (p->state != 0 && !proc_notify(context, p, fe_name_state, 0)) return 0;
  if (instance != nullptr) instance->text_cursor = instance->text_length;
  return 0;
}

}  // namespace txtfe
