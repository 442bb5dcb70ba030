#pragma once
// The makers of the front end's components. Instance creation calls each maker that is set and
// treats an empty entry as "this component is absent": character tables, the seven code-page
// decoders, the text input, the three language stages, the stage pipeline and the rule
// interpreter. The components' own folders fill the table; tests put scripted components there.
// Every component is an fe_object whose slot 0 destroys it.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct section_set;
struct fe_listener;
struct fe_codepage_entry;
struct audio_sink;
struct unit_sink;
struct fe_unit_emitters;

struct fe_component_makers {
  fe_object* (*char_tables)(tfe_env* env, section_set* sections, fe_listener** listeners);
  fe_object* (*decoder)(tfe_env* env, std::uint16_t code_page, fe_object* char_tables, section_set* sections);
  // Slot 1 answers the code page, slot 2 switches it, slot 3 resets the input to the text start.
  fe_object* (*text_input)(tfe_env* env, section_set* sections, fe_object* text_source, fe_codepage_entry* table,
                           int count);
  fe_object* (*pause_stage)(tfe_env* env, audio_sink* audio, fe_object* gate, fe_listener** listeners,
                            unit_sink* units);
  fe_object* (*cn_stage)(tfe_env* env, audio_sink* audio, unit_sink* units, fe_listener** listeners);
  fe_object* (*en_stage)(tfe_env* env, audio_sink* audio, unit_sink* units, fe_listener** listeners);
  fe_object* (*pipeline)(tfe_env* env, fe_object* pause, fe_object* chinese, fe_object* english,
                         fe_listener** listeners);
  // Slot 1 runs the whole text.
  fe_object* (*interpreter)(tfe_env* env, section_set* sections, fe_object* text_input, fe_object* pipeline,
                            fe_listener** listeners, fe_object* gate);
  void (*interpreter_set_speakers)(fe_object* interpreter, std::uint32_t mask);
  // The unit emitters that `range_emit_units` hands the stages' units to (absent: no unit output).
  const fe_unit_emitters* unit_emitters;
};

// The one table instance creation reads.
extern fe_component_makers fe_makers;
