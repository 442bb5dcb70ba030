/*
 * Turns the tokens of one text into pipeline items. A run fills the token window, marks a chunk
 * that ends at a break slot and steps through it: plain tokens are sent or dropped directly, the
 * others go through the rule trees of the current language, and each step decides how many tokens
 * leave the window. Settings arrive through a listener that writes into the record the run reads,
 * so a broadcast made during a step can change language, rules or state before the next token.
 * Status 0 means failure and state 0 a requested stop; both end the run early.
 */
#include "engine/text/normalise/interpreter.h"

#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pipeline.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/resource.h"
#include "engine/text/normalise/scans.h"
#include "engine/text/normalise/text_input.h"

namespace {

// A first byte of 0xff means that the language of each token comes from its window flags. A null
// record counts as not automatic and as setting 0.
bool auto_language(const rule_interpreter* it) {
  return it->language != nullptr && reinterpret_cast<const std::uint8_t*>(it->language)[0] == 0xff;
}
std::uint8_t language_setting(const rule_interpreter* it) {
  return it->language != nullptr ? reinterpret_cast<const std::uint8_t*>(it->language)[0] : 0;
}

void on_param(tfe_env* env, void* data, const char* name, fe_word value) {
  auto* it = static_cast<rule_interpreter*>(data);
  if (name == fe_name_state) {
    it->state = value;
  } else if (name == fe_name_language) {
    it->language = reinterpret_cast<const fe_language*>(value);
    // step_language reads the flags of tokens already in the window, so a switch to automatic
    // detection has to mark them at once.
    if (auto_language(it)) {
      window_mark_begin(&it->window);
      window_mark_languages(&it->window);
    }
  } else if (name == fe_name_internal_language) {
    it->internal_language = reinterpret_cast<const fe_language*>(value);
  } else if (name == fe_name_number_strategy) {
    it->number_strategy = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_en_zero_reading) {
    it->en_zero_reading = static_cast<std::uint8_t>(value);
  } else if (name == fe_name_text_range) {
    it->text_range = static_cast<std::int32_t>(value);
  } else if (name == fe_name_pinyin_input) {
    it->window.pinyin_input = value != 0 ? 1 : 0;
  } else if (name == fe_name_user_mode) {
    const auto m = static_cast<std::uint32_t>(value);
    // The shift and the table index below both need m under 5. Mode 3 requested in mode 0 changes
    // nothing, in line with interpreter_create, which starts mode 3 as 0.
    if (m == it->user_mode || (m == 3 && it->user_mode == 0) || m >= 5) return;
    tfe_instance* inst = env->instance;
    if (inst != nullptr && (inst->modes & (1u << m)) == 0) return;
    fe_stream* found = section_find(env, it->sections, &fe_rule_set_ids[m]);
    // Nothing has been changed yet, so a mode without a rule section leaves the old rules and
    // user_mode in force.
    if (found == nullptr) return;
    // The stream record of internal language 0 is reused in place.
    it->rules[0]->record = found->record;
    // Only the contents are replaced: rules[0], and current when it points there, stay valid, and
    // interpreter_destroy still has one stream to free for this language.
    it->rules[0]->base = found->base;
    it->rules[0]->end = found->end;
    it->rules[0]->pos = found->base;
    stream_free(env, found);
    it->user_mode = static_cast<std::uint8_t>(m);
  }
}

fe_word op_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  interpreter_destroy(env, static_cast<rule_interpreter*>(self));
  return 0;
}
fe_word op_run(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  interpreter_run(env, static_cast<rule_interpreter*>(self));
  return 0;
}
const fe_op interpreter_ops[2] = {&op_destroy, &op_run};

bool version_ok(tfe_env* env, fe_stream* s) {
  if (s == nullptr) return false;
  s->pos = s->base;
  return stream_read_u16(env, s) == 2 && env->status != 0;
}

// Broadcasts the internal language of the step; answers it, or -1 when none applies.
int step_language(tfe_env* env, rule_interpreter* it) {
  int lang;
  if (auto_language(it)) {
    // The low two flag bits of the front token decide: flags of 6 give 6 & 3 = 2 and so language
    // 1, while 0, 1 and 3 give language 0.
    lang = (it->window.flags[it->window.first] & 3) == 2 ? 1 : 0;
  } else {
    lang = language_setting(it);
    if (lang != 0 && lang != 1) return -1;
  }
  broadcast_param(env, it->listeners, fe_name_internal_language,
                  reinterpret_cast<fe_word>(lang == 1 ? &fe_language_fixed1 : &fe_language_fixed0));
  return lang;
}

// A rule step: match, run the best action, and answer how many tokens it covers.
bool rule_step(tfe_env* env, rule_interpreter* it, int lang) {
  token_window* w = &it->window;
  it->internal = static_cast<std::uint8_t>(lang);
  it->current = it->rules[lang];
  // Read again in each step, because a user mode change may have put another section behind
  // rules[0].
  it->roots = stream_read_byte4(env, it->current);
  if (env->status == 0) return false;
  it->chosen_text = nullptr;
  it->chosen_length = 0;
  rule_match_all(env, it);
  if (env->status == 0) return false;
  if (it->best_priority == 0) {
    // No rule applies: the first token goes out with its type's usual kind.
    const int s = w->first;
    const int type = w->type[s];
    const int kind = type == tok_hanzi ? 3 : type == tok_letters ? 4 : type == tok_digits || type == tok_decimal ? 7 : 2;
    // An empty token sends nothing, nor does the two-byte symbol A1 A1 under language 1. Both are
    // still consumed, as to_consume becomes 1 either way.
    if (w->length[s] > 0 && !(lang == 1 && type == tok_symbol && w->length[s] == 2 &&
                              static_cast<unsigned char>(window_text(w, s)[0]) == 0xa1 &&
                              static_cast<unsigned char>(window_text(w, s)[1]) == 0xa1))
      fe_call(env, it->pipeline, 3, kind, reinterpret_cast<fe_word>(window_text(w, s)), w->length[s]);
    it->to_consume = 1;
    return true;
  }
  fe_stream* r = it->current;
  // The action is an offset from the section base to a length byte, which that many program bytes
  // follow.
  r->pos = r->base + it->action;
  const std::uint8_t n = stream_read_u8(env, r);
  if (env->status == 0) return false;
  // An empty program still asks for one byte, and the matching free has to pass the same adjusted
  // size.
  auto* program = static_cast<unsigned char*>(pool_alloc_temp(env->pool, n == 0 ? 1 : n));
  if (program == nullptr) return false;
  bool ok = stream_read_bytes(env, r, program, n) != 0 && rule_run_program(env, it, program, n);
  pool_free_temp(env->pool, program, n == 0 ? 1 : n);
  // A step that consumed nothing would leave the same token in front for the next one, so at least
  // one token goes.
  if (it->to_consume == 0) it->to_consume = 1;
  return ok;
}

void end_of_text(tfe_env* env, rule_interpreter* it) {
  fe_call(env, it->pipeline, 2);
  // Polls the gate while it answers 0, unless a failure or a stop comes first. An output_gate
  // answers -1 in slot 2, so one call is enough with it.
  while (env->status != 0 && it->state != 0 && fe_call(env, it->gate, 2, 0) == 0) {
  }
  broadcast_param(env, it->listeners, fe_name_state, 0);
}

void mark(tfe_env* env, rule_interpreter* it) {
  window_find_break(env, &it->window);
  if (auto_language(it)) window_mark_languages(&it->window);
  window_mark_punctuation(env, &it->window, language_setting(it));
}

}  // namespace

std::uint8_t stream_read_byte4(tfe_env* env, fe_stream* stream) {
  // Reads from a fixed place whatever was read before, and leaves the position at byte 5, where
  // the root nodes start.
  stream->pos = stream->base + 4;
  return stream_read_u8(env, stream);
}

fe_object* interpreter_create(tfe_env* env, section_set* sections, fe_object* text_input, fe_object* pipeline,
                              fe_listener** listeners, fe_object* gate) {
  tfe_instance* inst = env->instance;
  int mode = inst != nullptr ? inst->default_mode : 0;
  // Keeps the table index in range; mode 3 also falls back to 0 here.
  if (mode == 3 || mode < 0 || mode >= 5) mode = 0;
  fe_stream* cn = section_find(env, sections, &fe_rule_set_ids[mode]);
  if (!version_ok(env, cn)) {
    stream_free(env, cn);
    return nullptr;
  }
  fe_stream* en = section_find(env, sections, &fe_english_rules_id);
  if (!version_ok(env, en)) {
    stream_free(env, en);
    stream_free(env, cn);
    return nullptr;
  }
  auto* it = static_cast<rule_interpreter*>(pool_alloc(env->pool, sizeof(rule_interpreter)));
  if (it == nullptr) {
    stream_free(env, en);
    stream_free(env, cn);
    return nullptr;
  }
  std::memset(static_cast<void*>(it), 0, sizeof(*it));
  it->ops = interpreter_ops;
  // The record takes over both streams, and interpreter_destroy frees them.
  it->rules[0] = cn;
  it->rules[1] = en;
  it->current = cn;
  it->roots = stream_read_byte4(env, cn);
  it->user_mode = static_cast<std::uint8_t>(mode);
  it->sections = sections;
  it->input = text_input;
  it->pipeline = pipeline;
  it->gate = gate;
  it->listeners = listeners;
  it->state = 1;
  it->window.input = text_input;
  // The pipeline gets the address of a window inside this record, so the record must stay in place
  // while the pipeline uses it.
  pipeline_attach_window(pipeline, &it->window);
  it->language = &fe_language_fixed0;
  it->internal_language = &fe_language_fixed0;
  // Registered last, so on_param finds the rules, sections and languages already set.
  if (listeners != nullptr) listener_push(env, listeners, &on_param, it);
  return reinterpret_cast<fe_object*>(it);
}

void interpreter_set_speakers(fe_object* interpreter, std::uint32_t mask) {
  // The operation table serves as the type check: an object with another table is left alone
  // instead of being cast.
  if (interpreter != nullptr && interpreter->ops == interpreter_ops)
    reinterpret_cast<rule_interpreter*>(interpreter)->speakers = mask;
}

void interpreter_destroy(tfe_env* env, rule_interpreter* it) {
  // The listener's data is this record, so it goes before the record does. listener_pop is not
  // told which one to remove, so creation and destruction have to nest.
  if (it->listeners != nullptr) listener_pop(env, it->listeners);
  // Copied out first, because the record that holds both pointers is freed before the streams.
  fe_stream* en = it->rules[1];
  fe_stream* cn = it->rules[0];
  pool_free(env->pool, it, sizeof(rule_interpreter));
  stream_free(env, en);
  stream_free(env, cn);
}

void interpreter_run(tfe_env* env, rule_interpreter* it) {
  token_window* w = &it->window;
  // end_of_text leaves state at 0, and the step loop returns at once in that state, so a new run
  // has to raise it first.
  broadcast_param(env, it->listeners, fe_name_state, 1);
  fe_call(env, it->input, input_reset);
  fe_call(env, it->pipeline, 1);
  if (env->status == 0) return;
  window_reset(w);
  window_mark_begin(w);
  std::memset(w->flags, 0, sizeof(w->flags));
  window_fill(env, w);
  bool refill = false;
  while (env->status != 0) {
    if (refill) window_fill(env, w);
    refill = true;
    if (env->status == 0) return;
    mark(env, it);
    if (w->count == 0) {
      end_of_text(env, it);
      return;
    }
    bool stepping = true;
    while (stepping && env->status != 0) {
      if (it->state == 0) return;
      const int lang = step_language(env, it);
      // The broadcast in step_language can reach a listener that clears state. A run stopped here
      // returns without end_of_text, so the pipeline gets no end call.
      if (env->status == 0 || it->state == 0) return;
      const int s = w->first;
      const int type = w->type[s];
      int consume = 1;
      if (type == tok_end) {
        consume = 1;
      } else if (type == tok_syllable || type == tok_pinyin) {
        // These tokens bypass the rules, so they go out even when step_language answered -1.
        fe_call(env, it->pipeline, 3, type == tok_syllable ? 9 : 10, reinterpret_cast<fe_word>(window_text(w, s)),
                w->length[s]);
      } else if (type == tok_symbol && w->count >= 3 && w->type[s + 1] == tok_symbol && w->type[s + 2] == tok_symbol &&
                 w->length[s] == 2 && w->length[s + 1] == 2 && w->length[s + 2] == 2 &&
                 std::memcmp(window_text(w, s), window_text(w, s + 1), 2) == 0 &&
                 std::memcmp(window_text(w, s), window_text(w, s + 2), 2) == 0) {
        // Runs of three or more identical symbols are dropped.
        const bool fourth = w->count >= 4 && w->type[s + 3] == tok_symbol && w->length[s + 3] == 2 &&
                            std::memcmp(window_text(w, s), window_text(w, s + 3), 2) == 0;
        // With a fourth equal symbol only one is dropped, and the rest is looked at again. A run
        // of five goes as 1, 1 and then 3, so no remainder of one or two symbols is left to be
        // sent.
        consume = fourth ? 1 : 3;
      } else {
        if (lang < 0) {
          end_of_text(env, it);
          return;
        }
        if (!rule_step(env, it, lang)) return;
        consume = it->to_consume;
      }
      window_consume(env, w, consume);
      // Steps stay inside the marked chunk. Passing break_slot, an empty window or a zero
      // end_of_input leads back to the outer loop, which marks a new chunk.
      stepping = w->first <= w->break_slot && w->count > 0 && w->end_of_input != 0;
    }
    window_compact(w);
    // With twenty or more tokens left the next pass only marks again; a zero end_of_input forces a
    // refill whatever the count.
    if (w->count >= 20 && w->end_of_input != 0) refill = false;
  }
}
