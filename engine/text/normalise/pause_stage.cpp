// The pause stage: punctuation items (kind 2) of one run are reduced to the strongest mark, which
// leaves as a type-0 unit followed by the end of a sentence group when the run ends.
#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/output.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pipeline.h"
#include "engine/text/normalise/pool.h"

namespace {

// Settings shared by the instances this factory creates. The listener keeps user_mode and speed
// current; speed is a factor where 1024 leaves a pause unchanged.
struct pause_factory {
  const fe_op* ops;
  audio_sink* audio;
  fe_object* gate;
  fe_listener** listeners;
  unit_sink* units;
  std::uint16_t user_mode;
  std::uint16_t speed;
};

// State of one run. A zero second byte in symbol marks a one-byte symbol, and pause holds the
// value after speed scaling.
struct pause_instance {
  const fe_op* ops;
  pause_factory* factory;
  char symbol[2];
  std::int32_t pause;
  std::int32_t sentence_end;
};

void clear(pause_instance* s) {
  s->symbol[0] = s->symbol[1] = 0;
  s->pause = 0;
  s->sentence_end = 0;
}

fe_word inst_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  pool_free(env->pool, self, sizeof(pause_instance));
  return 0;
}

fe_word inst_begin(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  clear(static_cast<pause_instance*>(self));
  env->stage_marker = 4;
  return 0;
}

// Answers -1 for kind 2, even when the text is empty or the symbol carries no pause, and 0 for
// other kinds.
fe_word inst_process(tfe_env*, void* self, fe_word kind, fe_word text, fe_word length, fe_word, fe_word, fe_word) {
  auto* s = static_cast<pause_instance*>(self);
  if (kind != 2) return 0;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  if (t == nullptr || length < 1) return -1;
  // Packs the bytes high first, so a3 followed by ac becomes 0xa3ac, the form that pause_of_symbol
  // switches on.
  const auto symbol = static_cast<std::uint16_t>(length >= 2 ? (t[0] << 8 | t[1]) : t[0]);
  bool sentence_end = false;
  const int value = pause_of_symbol(symbol, s->factory->user_mode, &sentence_end);
  // Once set, the flag lasts for the whole run, whichever symbol is kept.
  if (sentence_end) s->sentence_end = 1;
  if (s->pause < value) {
    s->symbol[0] = static_cast<char>(t[0]);
    s->symbol[1] = length >= 2 ? static_cast<char>(t[1]) : 0;
    // Multiplies before dividing to keep precision: 300 at speed 512 gives 150.
    s->pause = static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * s->factory->speed / 1024u);
  }
  return -1;
}

fe_word inst_end(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<pause_instance*>(self);
  if (s->pause > 0) {
    unit_sink* units = s->factory->units;
    const int n = s->symbol[1] != 0 ? 2 : 1;
    sink_send_unit(env, units, fe_unit_blank, s->symbol, n, nullptr, 0);
    // A failed send clears the status, and then no sentence end may follow.
    if (env->status != 0) sink_end_sentence(env, units, s->sentence_end);
  }
  clear(s);
  return 0;
}

const fe_op instance_ops[4] = {&inst_destroy, &inst_begin, &inst_process, &inst_end};

void listener(tfe_env*, void* data, const char* name, fe_word value) {
  auto* f = static_cast<pause_factory*>(data);
  if (name == fe_name_user_mode) {
    // Mode 3 is treated as mode 0, which matters for the marks whose pause depends on the mode.
    f->user_mode = static_cast<std::uint16_t>(value == 3 ? 0 : value);
  } else if (fe_is_speed_name(name)) {
    // A zero speed would scale every pause to 0 and silence the stage, so it becomes the neutral
    // 1024.
    f->speed = static_cast<std::uint16_t>(value == 0 ? 1024 : value);
  }
}

fe_word factory_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* f = static_cast<pause_factory*>(self);
  // This takes off the list head, so the factory's own node must be the newest when it is
  // destroyed.
  listener_pop(env, f->listeners);
  pool_free(env->pool, f, sizeof(pause_factory));
  return 0;
}

fe_word factory_score(tfe_env*, void*, fe_word kind, fe_word, fe_word, fe_word, fe_word, fe_word) {
  return kind == 3 ? 2 : 0;
}

fe_word factory_create(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* s = static_cast<pause_instance*>(pool_alloc(env->pool, sizeof(pause_instance)));
  if (s == nullptr) return 0;
  s->ops = instance_ops;
  s->factory = static_cast<pause_factory*>(self);
  clear(s);
  return reinterpret_cast<fe_word>(s);
}

const fe_op factory_ops[3] = {&factory_destroy, &factory_score, &factory_create};

}  // namespace

// Gives the unscaled pause of a symbol, 0 if it has none, and always writes *sentence_end.
int pause_of_symbol(std::uint16_t symbol, int user_mode, bool* sentence_end) {
  *sentence_end = false;
  switch (symbol) {
    case 0x2020: case 0xa1c3: case 0xa3ac: case 0xa3ba: case 0xa3bb:
      *sentence_end = true;
      return 300;
    // As long as the group above, but without closing a sentence.
    case 0xa1aa: case 0xa3ad:
      return 300;
    case 0xa1a3: case 0xa1ad: case 0xa3a1: case 0xa3ae: case 0xa3bf:
      *sentence_end = true;
      return 400;
    case 0xa3af: case 0xa3dc: case 0xa3fc:
      // In mode 0 these symbols add no pause and so send nothing by themselves.
      return user_mode != 0 ? 20 : 0;
    case 0xa1a2: case 0xa1a4: case 0xa3a8: case 0xa3a9:
      return 20;
    default:
      return 0;
  }
}

fe_object* pause_stage_create(tfe_env* env, audio_sink* audio, fe_object* gate, fe_listener** listeners,
                              unit_sink* units) {
  auto* f = static_cast<pause_factory*>(pool_alloc(env->pool, sizeof(pause_factory)));
  if (f == nullptr) return nullptr;
  *f = pause_factory{factory_ops, audio, gate, listeners, units, 0, 1024};
  // The factory is filled in before this push because the listener writes into it. If the push
  // fails, the factory is returned to the pool.
  if (!listener_push(env, listeners, &listener, f)) {
    pool_free(env->pool, f, sizeof(pause_factory));
    return nullptr;
  }
  return reinterpret_cast<fe_object*>(f);
}
