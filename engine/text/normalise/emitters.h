#pragma once
// The unit emitters: turn a range of analysed units of one stage (the words of an English
// utterance, the syllables of a Chinese chunk), read through the stage's adapter, into calls of
// the unit sink: one unit per text position with its text and, when the display form asks for it,
// its pronunciation string; word-group and phrase ends from the boundary levels between units; and
// a full-width blank next to English words.
#include "engine/text/normalise/en_utterance.h"

void units_begin(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int start, int bound);
void units_emit(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int target, int bound);
void units_end(tfe_env* env, voice_resources* context, unit_adapter* adapter, void* state, int bound);

// The table the component makers hand to `range_emit_units`.
extern const fe_unit_emitters unit_emitters_table;
