/*
 * Walks a stage's units in text order and sends the text between successive positions to the unit
 * sink, with sentence, word and phrase ends and blanks between units. units_begin sets up the
 * state, units_emit advances it up to a target, and units_end runs to the bound and closes the
 * sentence. The current unit and text pointer in the state carry progress from call to call, so
 * units_begin must come first.
 */
#include "engine/text/normalise/emitters.h"

#include <cstdint>
#include <cstring>

#include "engine/text/normalise/instance.h"
#include "engine/text/normalise/output.h"

namespace {

constexpr char full_width_blank[2] = {static_cast<char>(0xa1), static_cast<char>(0xa1)};

// A stage whose units share one kind can leave the callback null and set the constant.
int kind_of(const unit_adapter* a, int i) { return a->kind != nullptr ? a->kind(a, i) : a->constant; }

bool letter_or_apostrophe(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\''; }

}  // namespace

void units_begin(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int start, int bound) {
  if (context == nullptr || context->units == nullptr || state == nullptr) return;
  auto* s = static_cast<emitter_state*>(state);
  // Kind 0 means nothing was sent yet, which keeps ends and blanks away from the first unit.
  s->previous_kind = 0;
  s->current = static_cast<std::uint8_t>(start);
  s->text = adapter->unit(adapter, static_cast<std::uint8_t>(start));
  units_emit(env, context, adapter, state, start, bound);
}

void units_emit(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int target_unit,
                int bound_unit) {
  if (context == nullptr || context->units == nullptr || state == nullptr) return;
  auto* s = static_cast<emitter_state*>(state);
  unit_sink* sink = context->units;
  const unsigned bound = static_cast<std::uint8_t>(bound_unit);
  unsigned target = static_cast<std::uint8_t>(target_unit);
  if (bound < target) target = bound;
  // Each pass moves `current` forward by at least one unit, and `current` never passes bound + 1.
  while (s->current <= target && env->status != 0) {
    const unsigned current = s->current;
    const char* p0 = adapter->unit(adapter, static_cast<int>(current));
    // Finds the next unit at a later text position. With units 0 and 1 at offset 0 and unit 2 at
    // offset 3, i becomes 2 and three bytes go out together. i can reach bound + 1, so the adapter
    // is asked for that index too.
    unsigned i = current + 1;
    while (i <= bound && adapter->unit(adapter, static_cast<int>(i)) <= p0) ++i;
    const char* p1 = adapter->unit(adapter, static_cast<int>(i));
    if (p1 == nullptr || s->text == nullptr || p1 <= s->text) {
      s->current = static_cast<std::uint8_t>(i);
      s->text = p1;
      // current is one byte wide: 256 would wrap to 0 and start the walk again.
      if (i > 255) break;
      continue;
    }
    // Units sharing one position go out as one unit of the first known kind among them (a
    // stage's leading sentinel shares the first unit's position).
    int k = 0;
    unsigned first = current;
    for (unsigned u = current; u < i && k == 0; ++u) {
      const int kind = kind_of(adapter, static_cast<int>(u));
      if (kind == 1 || kind == 11 || kind == 2 || kind == 12) k = kind, first = u;
    }
    const bool known = k != 0;
    if (known && s->previous_kind != 0) {
      // h is the unit before this one. If it ends its level-2 group, a level-4 group reaching
      // beyond it means only a word ended; otherwise a phrase ended, provided the level-10 group
      // goes on.
      const int h = static_cast<int>(current) - 1;
      sink_end_sentence(env, sink, 0);
      if (adapter->boundary_forward(adapter, h, 2) == h) {
        if (adapter->boundary_forward(adapter, h, 4) > h) sink_end_word(env, sink);
        else if (adapter->boundary_forward(adapter, h, 10) > h) sink_end_phrase(env, sink);
      }
      // Kind 2 gets a blank on either side; kind 12 does not cause one.
      if (k == 2 || s->previous_kind == 2) {
        sink_send_unit(env, sink, fe_unit_blank, full_width_blank, 2, nullptr, 0);
        sink_end_sentence(env, sink, 0);
      }
    }
    char pronunciation[128];
    char second[8];
    const char* carried = nullptr;
    int carried_length = 0;
    if (known && context->display_form != nullptr && *context->display_form == 1) {
      std::memset(second, 0, sizeof second);
      carried_length = adapter->pronunciation(adapter, static_cast<int>(first), static_cast<int>(i - first),
                                              pronunciation, sizeof pronunciation);
      // The answered length is clamped, so the sink is never given more than the buffer holds.
      if (carried_length < 0) carried_length = 0;
      if (carried_length > static_cast<int>(sizeof pronunciation)) carried_length = sizeof pronunciation;
      carried = pronunciation;
    }
    unsigned n = static_cast<std::uint8_t>(p1 - s->text);
    if (k == 1 || k == 11) {
      sink_send_unit(env, sink, fe_unit_text, s->text, static_cast<int>(n), carried, carried_length);
      s->previous_kind = static_cast<std::uint8_t>(k);
    } else if (k == 2 || k == 12) {
      // The stretch runs up to the next unit, so trailing blanks and punctuation are cut: "cat, "
      // shrinks from 5 bytes to 3. At least one byte stays.
      const auto* t = reinterpret_cast<const unsigned char*>(s->text);
      while (n > 1 && !letter_or_apostrophe(t[n - 1])) --n;
      sink_send_unit(env, sink, fe_unit_word, s->text, static_cast<int>(n), carried, carried_length);
      s->previous_kind = static_cast<std::uint8_t>(k);
    }
    // A unit of any other kind sends nothing; its text is dropped.
    s->current = static_cast<std::uint8_t>(i);
    s->text = p1;
    if (i > 255) break;
  }
}

void units_end(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int bound) {
  if (context == nullptr || context->units == nullptr || state == nullptr) return;
  // The bound serves as the target too, so the remaining units go out before the sentence is
  // closed.
  units_emit(env, context, adapter, state, bound, bound);
  sink_end_sentence(env, context->units, 0);
}

const fe_unit_emitters unit_emitters_table{&units_begin, &units_emit, &units_end};
