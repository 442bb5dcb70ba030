#pragma once
// The text input: reads the caller's text through the instance's text source as tokens of one
// kind (a run of letters, of digits, of Chinese characters, or one symbol) in the engine's
// internal bytes, with one decoder per supported code page.
//   decoder slots: 0 destroy, 1 position, 2 seek(position), 3 decode(output, in/out length) -> kind
//   text input slots: 0 destroy, 1 code page, 2 set code page, 3 reset, 4 position, 5 seek,
//   6 decode(output, in/out length) -> kind
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct section_set;
struct fe_codepage_entry;
struct char_tables;
struct fe_stream;

enum : int { decoder_destroy = 0, decoder_position = 1, decoder_seek = 2, decoder_decode = 3 };
enum : int {
  input_destroy = 0,
  input_code_page = 1,
  input_set_code_page = 2,
  input_reset = 3,
  input_position = 4,
  input_seek = 5,
  input_decode = 6,
};

// One decoder over the text source; null for a code page without a decoder or an exhausted pool.
fe_object* decoder_create(tfe_env* env, std::uint16_t code_page, fe_object* char_tables, section_set* sections);
// Points a decoder of decoder_create at a text source (other objects are left alone).
void decoder_attach(fe_object* decoder, fe_object* source);
fe_object* text_input_create(tfe_env* env, section_set* sections, fe_object* text_source, fe_codepage_entry* table,
                             int count);
