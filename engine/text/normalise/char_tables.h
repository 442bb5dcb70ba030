#pragma once
// The character mapper: turns a Unicode code point into the engine's internal bytes (code page
// 936: one byte for ASCII letters and digits and a few phonetic letters, two bytes for every other
// character) and a token kind. One object per instance, reading the code tables of the resource
// file; its listener follows the speaker and the Hong Kong and Taiwan text settings.
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

struct section_set;
struct fe_listener;
struct fe_stream;

// Token kinds the text input delivers.
enum : int {
  fe_kind_none = 0,
  fe_kind_symbol = 2,
  fe_kind_digit = 3,
  fe_kind_letter = 5,
  fe_kind_hanzi = 6,
  fe_kind_cp23456 = 8,
};

struct fe_code_range {
  std::uint32_t type;
  std::uint32_t first;
  std::uint32_t count;
};

struct char_tables {
  const fe_op* ops;
  std::int32_t alternative;  // the speaker asks for the alternative code tables
  std::int32_t taiwan_text;
  fe_stream* primary[6];
  fe_stream* alternate[6];
  fe_stream* general;
  fe_code_range ranges[13];  // six primary, six alternative, general
  section_set* sections;
  fe_listener** listeners;
  std::uint32_t last_code_point;
};

// Makes the object (null when the pool is exhausted); a missing table section is simply absent.
fe_object* char_tables_create(tfe_env* env, section_set* sections, fe_listener** listeners);
void char_tables_free(tfe_env* env, char_tables* tables);
// Writes one or two bytes for code point c and answers its kind (0: nothing written).
int map_code_point(tfe_env* env, char_tables* tables, std::uint32_t c, unsigned char* out);
// The section of a printed id "{…}" in the set (null when absent or the set is null).
fe_stream* section_find_printed(tfe_env* env, section_set* sections, const char* printed);
// The single-byte rule (code page 437 sends every byte here: bytes above 0x80 are letters).
int map_single_byte(std::uint32_t c, unsigned char* out);
// The GBK code of one of the 107 symbols whose GBK trail byte is below 0x80, 0 for any other code
// point.
std::uint16_t gbk_low_trail_symbol(std::uint32_t c);
