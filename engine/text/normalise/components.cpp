#include "engine/text/normalise/components.h"

#include "engine/text/normalise/char_tables.h"
#include "engine/text/normalise/interpreter.h"
#include "engine/text/normalise/text_input.h"

fe_component_makers fe_makers{&char_tables_create, &decoder_create,  &text_input_create,  nullptr, nullptr, nullptr,
                              nullptr,             &interpreter_create, &interpreter_set_speakers};
