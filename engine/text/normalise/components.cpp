/*
 * Fills the single table of component makers; the initialiser is positional, so its entries must
 * keep the field order of fe_component_makers, with the address of the unit emitters table last.
 */
#include "engine/text/normalise/components.h"

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/cn_stage.h"
#include "engine/text/normalise/emitters.h"
#include "engine/text/normalise/en_stage.h"
#include "engine/text/normalise/interpreter.h"
#include "engine/text/normalise/pipeline.h"
#include "engine/text/normalise/text_input.h"

fe_component_makers fe_makers{&char_tables_create, &decoder_create,  &text_input_create, &pause_stage_create, &chinese_stage_make, &english_stage_make,
                              &pipeline_create,             &interpreter_create, &interpreter_set_speakers, &unit_emitters_table};
