#pragma once
// A paper-text front end for the tests of the window, the dispatcher and the rules: an instance
// over a small resource (front_resource.h), the real dispatcher over four recording processor
// factories, and a stand-in text processor that keeps a segment window up to date from its
// listener and drives it the way the text processor does (fill, hand tags on, English rules,
// shift). What reaches the processors is logged in order, with the group marks written into the
// unit between items.
#include <cstring>
#include <string>
#include <vector>

#include "engine/text/txtfe/en_rules.h"
#include "engine/text/txtfe/instance.h"
#include "engine/text/txtfe/names.h"
#include "tests/engine/text/txtfe/testutil/front_resource.h"
#include "engine/text/txtfe/window.h"

namespace txtfe_testutil {

// What the recording processors saw.
struct recorder {
  std::vector<std::string> log;         // "who kind text" per consumed item, and events
  std::vector<std::string> tokens;      // item texts (UTF-8) and "|" for group marks, in order
  std::vector<bool> marked = std::vector<bool>(pexa::fe_unit::k_codes, false);
  pexa::fe_unit* unit = nullptr;
  bool english_takes_tags = false;  // the English processor consumes tag items itself
  bool full_stop_ends_unit = false;  // the punctuation processor announces a complete unit at "．" and "。"
  int created = 0;
  int released = 0;

  // Forgets what was seen (the log, the tokens and the marks taken).
  void clear() {
    log.clear();
    tokens.clear();
    marked.assign(marked.size(), false);
  }
  void take_marks() {
    if (unit == nullptr) return;
    for (int i = 1; i < pexa::fe_unit::k_codes; ++i)
      if (!marked[i] && unit->group_marks[i] == i) {
        marked[i] = true;
        tokens.push_back("|");
      }
  }
  std::string joined() {
    take_marks();
    std::string out;
    for (const std::string& t : tokens) out += (out.empty() ? "" : " ") + t;
    return out;
  }
};
// The recorder of the world being made (its factories keep it).
inline recorder* current_recorder = nullptr;

struct recording_processor {
  txtfe::fe_processor base;
  char who;  // M markup, P punctuation, C Chinese, E English
  recorder* rec;
};

inline bool recording_takes(const recorder& r, char who, std::uint8_t kind) {
  switch (who) {
    case 'M':
      return kind == 1;
    case 'P':
      return kind == 2;
    case 'C':
      return kind == 3 || kind == 9 || kind == 13 || kind == 4 || kind == 10 || kind == 14 || kind == 5 ||
             kind == 6 || kind == 7 || kind == 12;
    default:
      return kind == 4 || kind == 10 || kind == 14 || kind == 5 || kind == 6 || kind == 7 || kind == 12 ||
             (kind == 1 && r.english_takes_tags);
  }
}

inline int recording_process(txtfe::fe_context* context, txtfe::fe_processor* self, std::uint8_t kind,
                             const std::uint8_t* text, std::uint32_t length) {
  auto* p = reinterpret_cast<recording_processor*>(self);
  recorder& r = *p->rec;
  if (!recording_takes(r, p->who, kind)) return 0;
  r.take_marks();
  const std::string bytes(reinterpret_cast<const char*>(text), length);
  const std::string shown = gbk_to_utf8(bytes);
  r.log.push_back(std::string(1, p->who) + " " + std::to_string(kind) + " " + shown);
  std::string token = kind == 14 ? "^" + shown : shown;
  if (p->who != 'E') token = std::string(1, p->who) + ":" + token;
  r.tokens.push_back(token);
  // The English processor counts the words (the group marks are indexed by the count).
  if (p->who == 'E' && (kind == 4 || kind == 14) && context->instance != nullptr) ++context->instance->english_words;
  if (p->who == 'P' && r.full_stop_ends_unit && context->instance != nullptr && length == 2 &&
      ((text[0] == 0xA3 && text[1] == 0xAE) || (text[0] == 0xA1 && text[1] == 0xA3)))
    txtfe::fe_notify(&context->instance->listeners, 2, context, txtfe::fe_name_state);
  return 1;
}

inline void recording_attach(txtfe::fe_context*, txtfe::fe_processor* self, std::uint8_t*, std::uint32_t size) {
  auto* p = reinterpret_cast<recording_processor*>(self);
  p->rec->log.push_back(std::string(1, p->who) + " attach " + (size != 0 ? "room" : "none"));
}

inline int recording_flush(txtfe::fe_context*, txtfe::fe_processor* self) {
  auto* p = reinterpret_cast<recording_processor*>(self);
  p->rec->log.push_back(std::string(1, p->who) + " flush");
  return 0;
}

inline void recording_release(txtfe::fe_context* context, txtfe::fe_processor* self) {
  auto* p = reinterpret_cast<recording_processor*>(self);
  p->rec->log.push_back(std::string(1, p->who) + " release");
  ++p->rec->released;
  txtfe::fe_free_high(sizeof(recording_processor), context->heap);
}

inline const txtfe::fe_processor_ops recording_processor_ops = {recording_release, recording_attach, recording_process,
                                                                recording_flush};

struct recording_factory {
  txtfe::fe_factory base;
  char who;
  recorder* rec;
};

// Markup sink 2 for query 1, punctuation 2 for query 3, Chinese 3 for query 12 (and the text
// range 0x10000), English 3 for query 13 (and the text range 0x110000).
inline std::uint8_t recording_query(txtfe::fe_context*, txtfe::fe_factory* self, std::uint8_t query, std::intptr_t extra) {
  switch (reinterpret_cast<recording_factory*>(self)->who) {
    case 'M':
      return query == 1 ? 2 : 0;
    case 'P':
      return query == 3 ? 2 : 0;
    case 'C':
      return query == 12 || (query == 11 && extra / 65536 == 1) ? 3 : 0;
    default:
      return query == 13 || (query == 11 && extra / 65536 == 17) ? 3 : 0;
  }
}

inline txtfe::fe_processor* recording_create(txtfe::fe_context* context, txtfe::fe_factory* self) {
  auto* p = static_cast<recording_processor*>(txtfe::fe_alloc_high(sizeof(recording_processor), context->heap));
  if (p == nullptr) return nullptr;
  p->base.ops = &recording_processor_ops;
  p->who = reinterpret_cast<recording_factory*>(self)->who;
  p->rec = reinterpret_cast<recording_factory*>(self)->rec;
  p->rec->log.push_back(std::string(1, p->who) + " create");
  ++p->rec->created;
  return &p->base;
}

inline void recording_factory_release(txtfe::fe_context* context, txtfe::fe_factory*) {
  txtfe::fe_free_high(sizeof(recording_factory), context->heap);
}

inline const txtfe::fe_factory_ops recording_factory_ops = {recording_factory_release, recording_query,
                                                            recording_create, nullptr};

template <char Who>
txtfe::fe_factory* recording_factory_make(txtfe::fe_context* context, txtfe::fe_stream_set*, txtfe::fe_listener**) {
  auto* f = static_cast<recording_factory*>(txtfe::fe_alloc_high(sizeof(recording_factory), context->heap));
  if (f == nullptr) return nullptr;
  f->base.ops = &recording_factory_ops;
  f->who = Who;
  f->rec = current_recorder;
  return &f->base;
}

// The stand-in text processor: a segment window kept up to date by its listener.
struct window_keeper {
  txtfe::fe_object base;
  txtfe::fe_listener** listeners;
  txtfe::fe_window window;
};
// The keeper the world being made gets.
inline window_keeper* current_keeper = nullptr;

inline std::intptr_t keeper_on_param(txtfe::fe_context*, void* user, const char* name, std::intptr_t value) {
  txtfe::fe_window& w = static_cast<window_keeper*>(user)->window;
  if (name == txtfe::fe_name_text_mark) w.text_marks = value != 0 ? 1 : 0;
  if (name == txtfe::fe_name_pinyin_input) w.pinyin = value != 0 ? 1 : 0;
  if (name == txtfe::fe_name_number_strategy) w.number_strategy = static_cast<std::uint8_t>(value);
  if (name == txtfe::fe_name_english_zero) w.english_zero = static_cast<std::uint8_t>(value);
  if (name == txtfe::fe_name_text_range) w.text_range = value;
  return 0;
}

inline void keeper_release(txtfe::fe_context* context, txtfe::fe_object* self) {
  auto* k = reinterpret_cast<window_keeper*>(self);
  txtfe::fe_unlisten(k->listeners, context->heap);
  txtfe::fe_free_high(sizeof(window_keeper), context->heap);
}

inline void keeper_set_voices(txtfe::fe_object* self, std::uint32_t mask) {
  reinterpret_cast<window_keeper*>(self)->window.voice_mask = mask;
}

inline const txtfe::fe_object_ops keeper_ops = {keeper_release, nullptr, keeper_set_voices};

inline txtfe::fe_object* keeper_make(txtfe::fe_context* context, txtfe::fe_stream_set*, txtfe::fe_cp_selector* selector,
                                     txtfe::fe_dispatcher* dispatcher, txtfe::fe_listener** listeners) {
  auto* k = static_cast<window_keeper*>(txtfe::fe_alloc_high(sizeof(window_keeper), context->heap));
  if (k == nullptr) return nullptr;
  txtfe::fe_memzero(sizeof(window_keeper), k);
  k->base.ops = &keeper_ops;
  k->listeners = listeners;
  k->window.selector = selector;
  k->window.sink = dispatcher;
  k->window.listeners = listeners;
  if (!txtfe::fe_listen(context, listeners, keeper_on_param, k)) return nullptr;
  current_keeper = k;
  return &k->base;
}

struct recording_world {
  file f;
  std::vector<std::uint64_t> work;
  txtfe::fe_res_desc desc{};
  txtfe::fe_instance* instance = nullptr;
  std::uint16_t created = 0;
  recorder rec;
  pexa::fe_unit unit{};
  std::string text;  // the current input
  window_keeper* keeper = nullptr;

  explicit recording_world(bool conversions = true, std::uint32_t size = 60000) : work(size / 8 + 1) {
    static const std::vector<std::uint8_t> with = front_resource_bytes(true);
    static const std::vector<std::uint8_t> without = front_resource_bytes(false);
    make(conversions ? with : without, size, false, false);
  }
  // The real markup sink and text processor over recording punctuation, Chinese and English
  // processors, on a resource of the given bytes (front_resource_bytes and further sections).
  // With `real_processors` the punctuation and English processors are the real ones too (the
  // Chinese one stays recording).
  recording_world(const std::vector<std::uint8_t>& bytes, bool driver, std::uint32_t size = 60000,
                  bool real_processors = false)
      : work(size / 8 + 1) {
    make(bytes, size, driver, real_processors);
  }

  void make(const std::vector<std::uint8_t>& bytes, std::uint32_t size, bool driver, bool real_processors = false) {
    f.bytes = bytes;
    desc.user = &f;
    desc.read = strict_read;
    current_recorder = &rec;
    const txtfe::fe_component_makers saved = txtfe::fe_makers;
    if (!driver) txtfe::fe_makers.markup_factory = recording_factory_make<'M'>;
    if (!real_processors) txtfe::fe_makers.punctuation_factory = recording_factory_make<'P'>;
    txtfe::fe_makers.chinese_factory = recording_factory_make<'C'>;
    if (!real_processors) txtfe::fe_makers.english_factory = recording_factory_make<'E'>;
    if (!driver) txtfe::fe_makers.text_processor = keeper_make;
    current_keeper = nullptr;
    created = txtfe::fe_create(&instance, work.data(), size, nullptr, &desc, 1);
    txtfe::fe_makers = saved;
    keeper = current_keeper;
    if (instance != nullptr && !driver) {
      instance->unit = &unit;
      rec.unit = &unit;
    }
  }

  // With the real text processor: puts the text in and reads unit after unit until the text is
  // exhausted (each unit's record is `unit`); the results of fe_get_unit in order.
  std::vector<std::uint16_t> run_units(const std::string& bytes, std::uint16_t codepage = 1, int most = 64) {
    text = bytes;
    pexa::fe_text_desc d;
    d.codepage = codepage;
    d.text = text.data();
    d.length = static_cast<std::uint16_t>(text.size());
    std::vector<std::uint16_t> results;
    if (txtfe::fe_put_text(&d, instance) != txtfe::fe_ok) return results;
    rec.unit = &unit;
    for (int i = 0; i < most; ++i) {
      const std::uint16_t r = txtfe::fe_get_unit(instance, &unit);
      results.push_back(r);
      if (r == txtfe::fe_no_more_units || (r & 0xFF) != 0) break;
      units.push_back(unit);
    }
    return results;
  }
  std::vector<pexa::fe_unit> units;  // the units run_units read
  ~recording_world() {
    if (instance != nullptr) txtfe::fe_destroy(instance);
  }

  txtfe::fe_context* context() const { return instance->context; }
  txtfe::fe_window& window() const { return keeper->window; }
  txtfe::fe_dispatcher* dispatcher() const { return instance->dispatcher; }

  // Puts the text in (code page index of the text descriptor) and empties the window.
  void put(const std::string& bytes, std::uint16_t codepage = 0) {
    text = bytes;
    pexa::fe_text_desc d;
    d.codepage = codepage;
    d.text = text.data();
    d.length = static_cast<std::uint16_t>(text.size());
    txtfe::fe_put_text(&d, instance);
    txtfe::fe_window_clear(&window());
  }

  // Reads the whole text the way the text processor does with an English window: fill, tags as
  // items, the English rules on the head, shift; refills while fewer than 20 segments wait.
  std::string read_english(const std::string& utf8) {
    put(utf8, 1);
    txtfe::fe_window& w = window();
    txtfe::fe_context* c = context();
    txtfe::fe_window_fill(c, &w);
    int guard = 0;
    while (w.count > 0 && c->status != 0 && ++guard < 10000) {
      if (w.ended == 0 && w.count < 20) {
        const int before = w.count;
        txtfe::fe_window_fill(c, &w);
        if (w.count != before || w.ended != 0) continue;
      }
      const txtfe::fe_segment& head = w.segments[w.start];
      if (head.type == txtfe::fe_seg_tag) {
        w.sink->ops->emit(c, w.sink, txtfe::fe_item_tag, w.text + head.offset, head.length);
        w.consumed = 1;
      } else {
        txtfe::fe_en_rules_apply(&w, c);
      }
      txtfe::fe_window_shift(w.consumed, &w);
    }
    w.sink->ops->flush(c, w.sink);
    return rec.joined();
  }
};

}  // namespace txtfe_testutil
