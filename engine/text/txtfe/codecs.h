#pragma once
// Input text codecs of the paper-text front end: seven code pages read through an input source
// into runs of one character class in the internal GBK form, and the code-page selector that
// forwards to the current one (the byte position carries over when the code page changes).
#include <cstdint>

#include "engine/text/txtfe/char_classes.h"

namespace txtfe {

struct fe_input;

// An input text source: position (bytes consumed), set position, the unread bytes, consume.
struct fe_input_ops {
  void* reserved;
  std::uint32_t (*position)(fe_input* input);
  void (*set_position)(fe_input* input, std::uint32_t position);
  std::uint32_t (*get_block)(fe_input* input, const std::uint8_t** bytes);
  void (*consume)(fe_input* input, std::uint32_t n);
};

struct fe_input {
  const fe_input_ops* ops;
  const std::uint8_t* text;  // buffer input: the whole text is one block
  std::uint32_t length;
  std::uint32_t position;
};

// The default (buffer) input source.
extern const fe_input_ops fe_buffer_input_ops;

enum fe_codec_kind : std::uint8_t {
  fe_codec_kind_gbk,
  fe_codec_kind_big5,
  fe_codec_kind_ascii,
  fe_codec_kind_phonetic,
  fe_codec_kind_utf8,
  fe_codec_kind_utf16,
};

struct fe_codec;

// A unit's output text handed to a codec for re-encoding in place: the text, its length in
// bytes (in and out) and the room of its buffer, and the Big5 input bytes the text processor
// saved for the unit's hanzi segments.
struct fe_unit_text {
  std::uint8_t* text;
  std::uint16_t length;
  std::uint16_t capacity;
  const std::uint8_t* saved;
  std::uint16_t saved_length;
};

struct fe_codec_ops {
  void (*release)(fe_context* context, fe_codec* codec);
  std::uint32_t (*position)(fe_context* context, fe_codec* codec);
  void (*set_position)(fe_context* context, fe_codec* codec, std::uint32_t position);
  // Reads one run into destination (room in, bytes written out) and answers its class.
  std::uint8_t (*read)(fe_context* context, fe_codec* codec, std::uint8_t* destination, std::uint32_t* room);
  // The unit's text in the codec's own encoding: GBK, single-byte, phonetic and UTF-8 codecs leave
  // the internal text as it is, Big5 gives the saved Big5 bytes, UTF-16 converts the internal
  // text to code units of its byte order (through the GBK-to-Unicode section; a pair without a
  // mapping is dropped). The result is cut at a character boundary to the buffer's room.
  void (*unit_text)(fe_context* context, fe_codec* codec, fe_unit_text* text);
};

// A decoded character of the internal text.
struct fe_held_char {
  std::uint8_t cls;  // 0: none held
  std::uint8_t bytes[2];
  std::uint8_t source_length;
};

struct fe_codec {
  const fe_codec_ops* ops;
  fe_codec_kind kind;
  fe_conv_tables* tables;
  fe_input* input;
  fe_stream* to_unicode;  // GBK-to-Unicode or Big5-to-Unicode
  fe_stream* extra;       // GB18030 four-byte ranges or Big5 extra
  std::uint8_t big_endian;
  std::uint8_t pending[4];  // bytes of the unfinished sequence
  std::uint8_t pending_count;
  std::uint8_t utf8_expected;  // continuation bytes still expected
  std::uint32_t code_point;    // UTF-8 value being built, UTF-16 held high surrogate
  fe_held_char held;           // a character that ended the previous run
};

fe_codec* fe_codec_gbk(fe_context* context, fe_stream_set* resources, fe_conv_tables* tables, fe_input* input);
fe_codec* fe_codec_big5(fe_context* context, fe_stream_set* resources, fe_conv_tables* tables, fe_input* input);
fe_codec* fe_codec_ascii(fe_context* context, fe_input* input);
fe_codec* fe_codec_phonetic(fe_context* context, fe_input* input);
fe_codec* fe_codec_utf8(fe_context* context, fe_conv_tables* tables, fe_input* input);
fe_codec* fe_codec_utf16(fe_context* context, fe_conv_tables* tables, fe_input* input, bool big_endian);

struct fe_codec_entry {
  std::uint16_t code_page;
  fe_codec* codec;
};

struct fe_cp_selector {
  fe_codec_entry* entries;
  std::uint32_t count;
  std::uint16_t code_page;
  fe_codec* current;
};

// Starts on the first entry.
fe_cp_selector* fe_cp_selector_create(fe_context* context, fe_codec_entry* entries, std::uint32_t count);
void fe_cp_selector_release(fe_context* context, fe_cp_selector* selector);
// A code page not in the table, or the current one, changes nothing.
void fe_cp_select(fe_context* context, fe_cp_selector* selector, std::uint16_t code_page);
void fe_cp_rewind(fe_context* context, fe_cp_selector* selector);
std::uint32_t fe_cp_position(fe_context* context, fe_cp_selector* selector);
void fe_cp_set_position(fe_context* context, fe_cp_selector* selector, std::uint32_t position);
std::uint8_t fe_cp_read(fe_context* context, fe_cp_selector* selector, std::uint8_t* destination, std::uint32_t* room);
void fe_cp_unit_text(fe_context* context, fe_cp_selector* selector, fe_unit_text* text);

}  // namespace txtfe
