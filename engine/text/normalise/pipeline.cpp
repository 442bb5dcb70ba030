/*
 * Routes typed text items to the stage instances that handle them, with at most one stage running
 * at a time. Instances come from up to three factories, picked by score, and live in one scope
 * block whose remainder is the work buffer they share. An item enters through op_emit; emit turns
 * symbols into numbers, names or readings, and dispatch refreshes a stale selection or offers the
 * item to the running stage before routing it by kind. The listener only records parameter
 * changes, and the next dispatch acts on them. An env->status of 0 means a failure and cuts the
 * work short.
 */
#include "engine/text/normalise/pipeline.h"

#include <cstring>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/pool.h"
#include "engine/text/normalise/window.h"

namespace {

// The selection kinds asked of the factories, in the order of `pipeline_choice`.
constexpr int choice_kind[choice_count] = {1, 2, 4, 3, 12, 13, 11};

fe_word op_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word);
fe_word op_begin(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word);
fe_word op_end(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word);
fe_word op_emit(tfe_env* env, void* self, fe_word kind, fe_word text, fe_word length, fe_word, fe_word, fe_word);

// The address of this table also identifies a pipeline object in pipeline_window and
// pipeline_attach_window. The slot order is the pipeline's own: stages are called with 1 to start,
// 2 to take an item and 3 to end.
const fe_op pipeline_ops[4] = {&op_destroy, &op_begin, &op_end, &op_emit};

// Answers 1 only for an announced language with mode 1; no language or another mode counts as 0.
int internal_of(const stage_pipeline* p) {
  return p->internal_language != nullptr && p->internal_language->mode == 1 ? 1 : 0;
}

// Choices hold indexes into active rather than pointers, so several choices can share one
// instance.
fe_object* chosen(const stage_pipeline* p, int choice) {
  const std::uint8_t i = p->chosen[choice];
  return i == pipeline_none ? nullptr : p->active[i];
}

// Whether the factory behind an active instance scores kind 13 above 0.
bool scores_english(tfe_env* env, const stage_pipeline* p, int choice) {
  const std::uint8_t i = p->chosen[choice];
  if (i == pipeline_none) return false;
  return fe_call(env, p->factories[p->active_factory[i]], 1, 13, 0) > 0;
}

void listener(tfe_env*, void* data, const char* name, fe_word value) {
  auto* p = static_cast<stage_pipeline*>(data);
  // Names are compared by address, so a sender must pass the shared fe_name constants; an equal
  // string elsewhere in memory is ignored.
  if (name == fe_name_speaker || name == fe_name_cn_speaker || name == fe_name_en_speaker) {
    p->speaker = reinterpret_cast<const fe_id*>(value);
    // Only marks the selection stale; the rebuild waits for the next dispatch, which ends the
    // running stage before destroying it.
    p->reselect = 1;
  } else if (name == fe_name_internal_language) {
    p->internal_language = reinterpret_cast<const fe_language*>(value);
  } else if (name == fe_name_text_range) {
    // No reselect is needed: dispatch compares this with cached_range and swaps the range choice
    // alone.
    p->text_range = value;
  } else if (name == fe_name_prosody_marks) {
    p->prosody_marks = value != 0 ? 1 : 0;
  } else if (name == fe_name_user_mode) {
    // Mode 3 is stored as 0, so later tests on user_mode treat the two alike.
    p->user_mode = value == 3 ? 0 : static_cast<std::int32_t>(value);
    p->reselect = 1;
  } else if (name == fe_name_read_punct) {
    p->read_punct = value != 0 ? 1 : 0;
  }
}

// Chooses the instance for one selection kind: the highest score wins, the first factory a tie;
// an instance of the winning factory already active is reused. Answers whether one was created.
// Runs inside the pipeline's scope.
bool choose(tfe_env* env, stage_pipeline* p, int choice, fe_word argument) {
  int best = -1;
  fe_word best_score = 0;
  for (int f = 0; f < p->factory_count; ++f) {
    if (p->factories[f] == nullptr) continue;
    const fe_word s = fe_call(env, p->factories[f], 1, choice_kind[choice], argument);
    // A factory must score above 0 to be chosen: scores 0, 5, 5 pick factory 1, while 0, 0, 0
    // leave the kind without an instance.
    if (s > best_score) best = f, best_score = s;
  }
  p->chosen[choice] = pipeline_none;
  if (best < 0) return false;
  // The match is by factory, so a factory that wins several kinds serves them with a single
  // instance; route relies on this when it compares cn with en.
  for (int i = 0; i < p->active_count; ++i)
    if (p->active_factory[i] == best) {
      p->chosen[choice] = static_cast<std::uint8_t>(i);
      return false;
    }
  // With the list full, or when creation fails, the kind stays at pipeline_none and route finds no
  // instance for it.
  if (p->active_count >= pipeline_max_active) return false;
  auto* made = reinterpret_cast<fe_object*>(fe_call(env, p->factories[best], 2));
  if (made == nullptr) return false;
  p->active[p->active_count] = made;
  p->active_factory[p->active_count] = static_cast<std::uint8_t>(best);
  p->chosen[choice] = static_cast<std::uint8_t>(p->active_count++);
  return true;
}

// The rest of the scope block becomes the stages' work buffer.
void take_work_buffer(tfe_env* env, stage_pipeline* p) {
  // Takes all that the pool has left, so this must come after the instances are created, and
  // release_range must free it before another one is made.
  p->work_size = pool_avail(env->pool);
  p->work = pool_alloc(env->pool, p->work_size);
}

// Expects release_range to have run, since the old work buffer fills the block. range_created
// stays 0 when an existing instance is reused, which keeps release_range from destroying a stage
// that other choices still use.
void choose_range(tfe_env* env, stage_pipeline* p) {
  pool_push_scope(env->pool, p->scope);
  p->range_created = choose(env, p, choice_range, p->text_range) ? 1 : 0;
  take_work_buffer(env, p);
  pool_pop_scope(env->pool);
  p->cached_range = p->text_range;
}

void select_all(tfe_env* env, stage_pipeline* p) {
  pool_push_scope(env->pool, p->scope);
  p->active_count = 0;
  // The range is chosen after these, so an instance made for it is the newest in active and can be
  // dropped without shifting the other indexes.
  for (int c = 0; c < choice_range; ++c) choose(env, p, c, 0);
  p->chosen[choice_range] = pipeline_none;
  p->range_created = 0;
  if (p->text_range != 0) p->range_created = choose(env, p, choice_range, p->text_range) ? 1 : 0;
  take_work_buffer(env, p);
  pool_pop_scope(env->pool);
  p->cached_range = p->text_range;
  p->reselect = 0;
}

// Undoes choose_range in reverse: first the work buffer, then the range instance if one was made
// for it. It does not end a running stage; dispatch does that beforehand.
void release_range(tfe_env* env, stage_pipeline* p) {
  pool_push_scope(env->pool, p->scope);
  if (p->work != nullptr) pool_free(env->pool, p->work, p->work_size);
  p->work = nullptr;
  p->work_size = 0;
  if (p->range_created != 0 && p->active_count > 0) {
    const int last = --p->active_count;
    // The index would otherwise point past the shortened list.
    if (p->current == last) p->current = pipeline_none;
    fe_call(env, p->active[last], 0);
    p->active[last] = nullptr;
  }
  pool_pop_scope(env->pool);
  p->range_created = 0;
  p->chosen[choice_range] = pipeline_none;
}

// Destroys the newest instance first, after release_range has given back the work buffer. Every
// choice is then pipeline_none, so the pipeline can be freed or filled again by select_all.
void release_all(tfe_env* env, stage_pipeline* p) {
  release_range(env, p);
  pool_push_scope(env->pool, p->scope);
  while (p->active_count > 0) {
    const int last = --p->active_count;
    fe_call(env, p->active[last], 0);
    p->active[last] = nullptr;
  }
  pool_pop_scope(env->pool);
  std::memset(p->chosen, pipeline_none, sizeof p->chosen);
  p->current = pipeline_none;
}

// Leaves current set; the caller resets it or goes on to release_all, which does.
void end_current(tfe_env* env, stage_pipeline* p) {
  if (p->current != pipeline_none) fe_call(env, p->active[p->current], 3);
}

// The routing table: the target of an item kind (none: dropped).
fe_object* route(tfe_env* env, const stage_pipeline* p, int k) {
  // A non-zero text range takes over kinds 3 to 7, 9, 10 and 12 to 14; the other kinds ignore it.
  const bool range = p->text_range != 0;
  const int lang = internal_of(p);
  fe_object* cn = chosen(p, choice_cn);
  fe_object* en = chosen(p, choice_en);
  switch (k) {
    case 1: return chosen(p, choice_1);
    case 2: return chosen(p, choice_punct);
    case 3: case 9: case 13: return range ? chosen(p, choice_range) : cn;
    case 4: case 10: case 14:
      if (range) return chosen(p, choice_range);
      // With internal language 0 the cn instance keeps these kinds if its factory scores kind 13
      // above 0, which avoids a change of stage; otherwise they go to en.
      if (lang == 0) return cn != nullptr && scores_english(env, p, choice_cn) ? cn : en;
      // One instance serving both choices must still score for kind 13, or the item is dropped.
      if (cn != nullptr && cn == en) return scores_english(env, p, choice_cn) ? cn : nullptr;
      return en;
    case 5: case 6: case 7: case 12:
      if (range) return chosen(p, choice_range);
      return lang == 0 ? cn : en;
    case 11: return chosen(p, choice_2);
    case 15: return chosen(p, choice_4);
    case 17: case 18: case 33: case 34: return cn;
    case 19: case 35:
      // Unlike for kinds 4, 10 and 14, the en instance has to score for kind 13 here as well.
      if (cn != nullptr && scores_english(env, p, choice_cn)) return cn;
      if (en != nullptr && en != cn && scores_english(env, p, choice_en)) return en;
      return nullptr;
    case 20: case 36: return en;
    default: return nullptr;
  }
}

std::uint8_t index_of(const stage_pipeline* p, const fe_object* instance) {
  for (int i = 0; i < p->active_count; ++i)
    if (p->active[i] == instance) return static_cast<std::uint8_t>(i);
  return pipeline_none;
}

fe_word dispatch(tfe_env* env, stage_pipeline* p, int k, const char* text, int length) {
  if (length < 0) length = static_cast<int>(std::strlen(text));
  // A full rebuild also picks up a changed text range, because select_all sets cached_range; hence
  // the range test is only an alternative.
  if (p->reselect != 0) {
    end_current(env, p);
    release_all(env, p);
    select_all(env, p);
  } else if (p->text_range != 0 && p->text_range != p->cached_range) {
    // A range of 0 does not get here, so the old range instance is kept: going from 5 to 0 and
    // back to 5, with no reselection between, rebuilds nothing.
    if (p->current != pipeline_none && p->current == p->chosen[choice_range]) {
      end_current(env, p);
      p->current = pipeline_none;
    }
    release_range(env, p);
    choose_range(env, p);
  } else if (p->current != pipeline_none) {
    // With internal language 1 these kinds are not offered to a running cn stage; they go straight
    // to route, which can switch to en or the range stage.
    const bool skip = p->active[p->current] == chosen(p, choice_cn) && internal_of(p) == 1 &&
                      (k == 4 || k == 5 || k == 6 || k == 7 || k == 10 || k == 12 || k == 14);
    if (!skip) {
      // The running stage has first refusal: a non-zero answer means it took the item, even if
      // route would have sent it elsewhere.
      const fe_word took = fe_call(env, p->active[p->current], 2, k, reinterpret_cast<fe_word>(text), length);
      if (env->status == 0) return 0;
      if (took != 0) return took;
    }
  }
  if (env->status == 0) return 0;
  fe_object* target = route(env, p, k);
  const std::uint8_t t = target == nullptr ? pipeline_none : index_of(p, target);
  // Stages share one work buffer, so the old one ends before the next starts. An item without a
  // target ends it too, because pipeline_none differs from its index.
  if (p->current != pipeline_none && p->current != t) {
    const bool was_kind1 = p->current == p->chosen[choice_1];
    end_current(env, p);
    if (!was_kind1) broadcast_param(env, p->listeners, fe_name_disable_l3, -1);
    p->current = pipeline_none;
  }
  if (t == pipeline_none || env->status == 0) return 0;
  // A stage is started only on a change, so consecutive items for it share one start: kinds 3, 9,
  // 3 without a range start cn once.
  if (p->current != t) {
    p->current = t;
    fe_call(env, target, 1, reinterpret_cast<fe_word>(p->work), static_cast<fe_word>(p->work_size));
    if (env->status == 0) return 0;
  }
  return fe_call(env, target, 2, k, reinterpret_cast<fe_word>(text), length);
}

bool is_letter_byte(unsigned char c) { return c >= 0x80; }

// Dispatches a reading split at ASCII spaces: pieces starting with a byte of 0x80 or above are
// kind 3, the others kind 4.
void dispatch_reading(tfe_env* env, stage_pipeline* p, const char* reading) {
  // Pieces are not terminated, so their length goes along. The bytes b0 d9 20 61 62 give kind 3
  // with length 2, then kind 4 with length 2; repeated spaces give empty pieces, which are
  // skipped.
  const char* s = reading;
  for (;;) {
    const char* e = s;
    while (*e != '\0' && *e != ' ') ++e;
    const int n = static_cast<int>(e - s);
    if (n > 0) dispatch(env, p, is_letter_byte(static_cast<unsigned char>(*s)) ? 3 : 4, s, n);
    if (env->status == 0 || *e == '\0') return;
    s = e + 1;
  }
}

// Whether the tilde is read: the token after the first live token of the interpreter's window
// must be neither the end, an annotation nor a symbol other than an ideographic space or minus.
bool tilde_readable(const stage_pipeline* p) {
  const token_window* w = p->window;
  if (w == nullptr) return false;
  const int next = w->first + 1;
  // The slot must lie within both the live tokens and the arrays. With first 3 and count 1, next
  // is 4 and nothing follows, so the tilde is not read.
  if (next >= w->first + w->count || next >= window_slots) return false;
  const int type = w->type[next];
  if (type == tok_end || type == tok_annotation) return false;
  if (type == tok_symbol) {
    const auto* t = reinterpret_cast<const unsigned char*>(window_text(w, next));
    const bool space_or_minus =
        w->length[next] == 2 && ((t[0] == 0xa1 && t[1] == 0xa1) || (t[0] == 0xa3 && t[1] == 0xad));
    return space_or_minus;
  }
  return true;
}

// The full stop goes before a number or on both sides of a table b reading; the dot closes a
// number.
const char gbk_full_stop[] = "\xa1\xa3";
const char gbk_dot[] = "\xa3\xae";

// Numbered symbols of GBK row a2: the number, with `full_stop` set for the numbers with a full
// stop and `ideographic` for the parenthesised ideographic numbers; 0 when not numbered.
int numbered(unsigned l, bool* full_stop, bool* ideographic) {
  *full_stop = *ideographic = false;
  // Subtracting the byte before each range makes the numbers start at 1: 0xb5 gives 5 with a full
  // stop, 0xd9 gives 1, 0xee gives an ideographic 10. Bytes in the gaps, such as 0xe3, give 0 and
  // go on as ordinary symbols.
  if (l >= 0xa1 && l <= 0xaa) return static_cast<int>(l - 0xa0);
  if (l >= 0xb1 && l <= 0xc4) return *full_stop = true, static_cast<int>(l - 0xb0);
  if (l >= 0xc5 && l <= 0xd8) return static_cast<int>(l - 0xc4);
  if (l >= 0xd9 && l <= 0xe2) return static_cast<int>(l - 0xd8);
  if (l >= 0xe5 && l <= 0xee) return *ideographic = true, static_cast<int>(l - 0xe4);
  if (l >= 0xf1 && l <= 0xfc) return static_cast<int>(l - 0xf0);
  return 0;
}

// Reads a symbol from a table; false when the table does not read it.
bool read_from(tfe_env* env, stage_pipeline* p, std::uint16_t s, bool table_b) {
  const int lang = internal_of(p);
  // The full-width backslash, bar and slash are refused here for both tables, so emit passes them
  // on as symbols.
  if (p->user_mode == 1 && lang == 0 && (s == 0xa3dc || s == 0xa3fc || s == 0xa3af)) return false;
  const char* reading = table_b ? symbol_reading_b(s, lang == 1) : symbol_reading_a(s, lang == 1);
  if (reading == nullptr) return false;
  // These full stops go straight to dispatch: through emit, with read_punct on, they could be
  // looked up in table b themselves and recurse without end.
  if (table_b) dispatch(env, p, 2, gbk_full_stop, 2);
  if (env->status != 0) dispatch_reading(env, p, reading);
  if (table_b && env->status != 0) dispatch(env, p, 2, gbk_full_stop, 2);
  return true;
}

// Answers -1 for a symbol replaced by other items, 0 for empty input, and otherwise what dispatch
// answers. The order of the tests matters, since an earlier match hides the later ones.
fe_word emit(tfe_env* env, stage_pipeline* p, int k, const char* text, int length) {
  if (length == 0 || text == nullptr) return 0;
  // Only kind 2 is expanded, and a GBK symbol needs two bytes; anything else passes unchanged.
  if (k != 2 || length < 2) return dispatch(env, p, k, text, length);
  const auto h = static_cast<unsigned char>(text[0]);
  const auto l = static_cast<unsigned char>(text[1]);
  bool full_stop = false;
  bool ideographic = false;
  if (h == 0xa2) {
    if (const int n = numbered(l, &full_stop, &ideographic); n > 0) {
      if (full_stop) emit(env, p, 2, gbk_full_stop, 2);
      if (env->status == 0) return 0;
      // For example, a2 bc is 12 with a full stop. Internal language 0 emits the full stop, 12 as
      // kind 7 and the dot; language 1 puts the ordinal word, as kind 4, in place of the digits.
      // Parenthesised ideographic numbers use digits in both.
      if (internal_of(p) == 0 || ideographic) {
        char digits[4];
        const int m = dec_from_int(static_cast<std::uint32_t>(n), digits);
        emit(env, p, 7, digits, m);
      } else {
        const char* word = ordinal_word(n);
        emit(env, p, 4, word, static_cast<int>(std::strlen(word)));
      }
      if (full_stop && env->status != 0) emit(env, p, 2, gbk_dot, 2);
      return -1;
    }
  }
  // Hiragana and katakana in GBK become kind 13, which route gives to the range or cn stage.
  if ((h == 0xa4 && l >= 0xa1 && l <= 0xf3) || (h == 0xa5 && l >= 0xa1 && l <= 0xf6))
    return dispatch(env, p, 13, text, length);
  const auto s = static_cast<std::uint16_t>(h << 8 | l);
  if (const char* name = greek_name(s); name != nullptr)
    return dispatch(env, p, 4, name, static_cast<int>(std::strlen(name)));
  // While prosody marks are on, the full-width number sign and asterisk must reach the stages
  // unread, so this test comes before the tables.
  if (p->prosody_marks != 0 && (s == 0xa3a3 || s == 0xa3aa)) return dispatch(env, p, k, text, length);
  bool read = false;
  // User mode 2 turns table a off. Table b may still read the symbol if read_punct is set, and
  // likewise a tilde that failed tilde_readable.
  if (p->user_mode != 2 && (s != 0xa1ab || tilde_readable(p))) read = read_from(env, p, s, false);
  if (!read && p->read_punct != 0) read = read_from(env, p, s, true);
  if (read) return -1;
  return dispatch(env, p, k, text, length);
}

// The instances live in the scope block, so they are destroyed before it is freed. The factories
// and the listener list are not freed here; they belong to the caller.
fe_word op_destroy(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* p = static_cast<stage_pipeline*>(self);
  release_all(env, p);
  listener_pop(env, p->listeners);
  pool_free_block(env->pool, p->scope);
  pool_free(env->pool, p, sizeof(stage_pipeline));
  return 0;
}

// Forgets the running stage without ending it, so op_end should have closed the previous run. The
// chosen instances stay and are reused.
fe_word op_begin(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* p = static_cast<stage_pipeline*>(self);
  broadcast_param(env, p->listeners, fe_name_disable_l3, -1);
  p->current = pipeline_none;
  return 0;
}

fe_word op_end(tfe_env* env, void* self, fe_word, fe_word, fe_word, fe_word, fe_word, fe_word) {
  auto* p = static_cast<stage_pipeline*>(self);
  end_current(env, p);
  p->current = pipeline_none;
  return 0;
}

fe_word op_emit(tfe_env* env, void* self, fe_word kind, fe_word text, fe_word length, fe_word, fe_word, fe_word) {
  const char* t = reinterpret_cast<const char*>(text);
  int n = static_cast<int>(length);
  // The length must be settled before emit, where a negative one would count as shorter than two
  // bytes and skip the symbol expansion.
  if (n < 0 && t != nullptr) n = static_cast<int>(std::strlen(t));
  return emit(env, static_cast<stage_pipeline*>(self), static_cast<int>(kind), t, n);
}

}  // namespace

// Creates no stage yet: the first dispatch does, because reselect starts at 1. The factories and
// listeners are only borrowed and must outlive the pipeline. Each failure frees what was already
// taken and answers null.
fe_object* pipeline_create(tfe_env* env, fe_object* pause, fe_object* chinese, fe_object* english,
                           fe_listener** listeners) {
  auto* p = static_cast<stage_pipeline*>(pool_alloc(env->pool, sizeof(stage_pipeline)));
  if (p == nullptr) return nullptr;
  std::memset(p, 0, sizeof *p);
  p->ops = pipeline_ops;
  p->scope = pool_alloc_block(env->pool, pipeline_scope_size);
  if (p->scope == nullptr) {
    pool_free(env->pool, p, sizeof(stage_pipeline));
    return nullptr;
  }
  // The order decides ties in choose, and a null factory is simply passed over there.
  p->factories[0] = pause;
  p->factories[1] = chinese;
  p->factories[2] = english;
  p->factory_count = 3;
  p->listeners = listeners;
  p->reselect = 1;
  // The zeroing above is not enough here, because 0 is a valid index into active.
  std::memset(p->chosen, pipeline_none, sizeof p->chosen);
  p->current = pipeline_none;
  if (!listener_push(env, listeners, &listener, p)) {
    pool_free_block(env->pool, p->scope);
    pool_free(env->pool, p, sizeof(stage_pipeline));
    return nullptr;
  }
  return reinterpret_cast<fe_object*>(p);
}

const token_window* pipeline_window(const fe_object* pipeline) {
  // Comparing the table address proves the object is a pipeline before the cast; any other object
  // answers null.
  if (pipeline == nullptr || pipeline->ops != pipeline_ops) return nullptr;
  return reinterpret_cast<const stage_pipeline*>(pipeline)->window;
}

void pipeline_attach_window(fe_object* pipeline, const token_window* window) {
  if (pipeline == nullptr || pipeline->ops != pipeline_ops) return;
  // The window is borrowed, and tilde_readable looks at it during emit, so it must stay valid
  // until replaced; null is allowed and leaves tildes unread by table a.
  reinterpret_cast<stage_pipeline*>(pipeline)->window = window;
}
