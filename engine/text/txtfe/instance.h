#pragma once
// The paper-text front end's instance: creation over the caller's work area and resource
// descriptors, parameters, text input and unit output. Every operation answers a 16-bit code.
// The processors, the item dispatcher and the text processor come from the maker table
// `fe_makers`; an empty entry leaves that component absent.
#include <cstdint>

#include "engine/text/paper/tts_fe_records.h"
#include "engine/text/txtfe/codecs.h"
#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

enum : std::uint16_t {
  fe_ok = 0,
  fe_err_process = 0x0020,
  fe_err_empty = 0x0021,
  fe_no_more_units = 0x0080,
  fe_err_unavailable = 0x8000,
  fe_err_unsupported = 0x8001,
  fe_err_handle = 0x8002,
  fe_err_argument = 0x8003,
  fe_err_work_area = 0x8004,
  fe_err_state = 0x8005,
  fe_err_param = 0x8006,
  fe_err_range = 0x8007,
  fe_err_resource = 0x8008,
  fe_err_aborted = 0x8009,
  fe_err_version = 0x800a,
};

inline constexpr std::uint32_t fe_min_work_area = 60000;
inline constexpr std::uint32_t fe_instance_voices = 26;

extern const fe_id fe_instance_tag;
extern const fe_id fe_front_section_id;
extern const fe_id fe_trad_table_id;
extern const fe_id fe_voice_ids[fe_instance_voices];

// The language descriptors {language, Chinese allowed, English allowed} notified under "语种" and
// "内部使用语种"; listeners compare the addresses. The first byte: 255 auto, 0 Chinese, 1 English.
enum : int { fe_lang_auto = 0, fe_lang_chinese = 1, fe_lang_english = 2, fe_lang_fourth = 3 };
extern const std::uint8_t fe_languages[4][3];

// A component: slot 0 gives it back; `run` (text processor) answers 0 when the run went well;
// `set_voices` hands over the mask of installed voices.
struct fe_object;
struct fe_object_ops {
  void (*release)(fe_context* context, fe_object* self);
  int (*run)(fe_context* context, fe_object* self);
  void (*set_voices)(fe_object* self, std::uint32_t mask);
};
struct fe_object {
  const fe_object_ops* ops;
};

struct fe_component_makers {
  fe_factory* (*markup_factory)(fe_context* context, fe_stream_set* resources, fe_listener** listeners);
  fe_factory* (*punctuation_factory)(fe_context* context, fe_stream_set* resources, fe_listener** listeners);
  fe_factory* (*chinese_factory)(fe_context* context, fe_stream_set* resources, fe_listener** listeners);
  fe_factory* (*english_factory)(fe_context* context, fe_stream_set* resources, fe_listener** listeners);
  fe_dispatcher* (*dispatcher)(fe_context* context, fe_factory* const factories[fe_factory_count],
                               fe_listener** listeners);
  fe_object* (*text_processor)(fe_context* context, fe_stream_set* resources, fe_cp_selector* selector,
                               fe_dispatcher* dispatcher, fe_listener** listeners);
};

// The one table instance creation reads; the components' files fill it (the item dispatcher is
// `fe_dispatcher_create`), tests put scripted components there.
extern fe_component_makers fe_makers;

using fe_user_callback = std::uint16_t (*)(void* user, std::uint32_t id, std::intptr_t value);

struct fe_instance {
  fe_context* context;
  fe_id tag;
  void* work;
  std::uint32_t work_size;
  fe_listener* listeners;
  fe_input input;
  fe_stream_set* streams;
  fe_conv_tables tables;
  fe_codec_entry codecs[7];
  fe_cp_selector* selector;
  std::uintptr_t reserved;
  fe_factory* factories[fe_factory_count];  // markup sink, punctuation, Chinese, English
  fe_dispatcher* dispatcher;
  fe_object* text_processor;
  void* user;
  fe_resource* resources;
  std::uint32_t resource_count;
  fe_user_callback callback;
  // Copies kept by the instance's own listener.
  std::intptr_t state;
  std::uint32_t voice_mask;
  std::uint8_t language;
  std::uint8_t text_range;
  std::uint8_t text_mark;
  std::uint8_t pinyin;
  std::uint8_t number_strategy;
  std::uint8_t chinese_one;
  std::uint8_t english_zero;
  std::uint8_t name_reading;
  std::uint8_t prosody;
  std::intptr_t word_mode;
  std::uint8_t voice_output;
  std::uint8_t input_mode;
  const std::uint8_t* text;  // parameter 513
  std::uint32_t text_length;  // parameter 514
  std::uint8_t busy;
  std::uint8_t in_setting;
  std::uint16_t last_callback;
  std::uint8_t user_mode;
  std::uint8_t allowed_modes;
  std::uint8_t initial_user_mode;
  // The first section {bd007d38-…}, kept open from creation: a Big5 unit's simplified-to-traditional
  // table (fe_trad_convert); null when the file has none.
  fe_stream* trad_table;
  // The caller's unit record while fe_get_unit or fe_process_text runs, null otherwise (a run of
  // fe_process_buffer has none): whatever writes the unit checks it.
  pexa::fe_unit* unit;
  std::uint16_t unit_flags;
  std::uint8_t unit_desc_flag;
  std::uint16_t output_code_page;
  std::uint32_t text_cursor;  // input bytes consumed of the current text (the text processor moves it)
  std::uint8_t desc_flag;
  std::uint8_t english_words;
  // A Big5 unit's text, which re-encoding a Chinese unit gives back (output code page 950): the
  // caller's own bytes of its hanzi segments when the input is Big5 as well (saved by the text
  // processor), else the Chinese processor's copy of its phrases converted to traditional
  // characters; the punctuation processor adds its symbols' Big5 forms in either case.
  std::uint8_t saved_text[sizeof(pexa::fe_unit::output_text)];
  std::uint16_t saved_length;
};

// True when a Big5 unit text takes the caller's own bytes: input and output code page are both 950.
bool fe_big5_from_input(const fe_instance* instance);

std::uint16_t fe_create(fe_instance** out, void* work, std::uint32_t work_size, void* user, const fe_res_desc* descs,
                        std::uint32_t count);
std::uint16_t fe_destroy(fe_instance* instance);
std::uint16_t fe_set_param(std::uint32_t id, fe_instance* instance, std::intptr_t value);
std::uint16_t fe_get_param(fe_instance* instance, std::uint32_t id, std::intptr_t* value);
std::uint16_t fe_set_codepage(std::uint32_t index, fe_instance* instance, std::uint32_t selector_id);
std::uint16_t fe_put_text(const pexa::fe_text_desc* desc, fe_instance* instance);
std::uint16_t fe_get_unit(fe_instance* instance, pexa::fe_unit* unit);
std::uint16_t fe_process_text(const pexa::fe_text_desc* desc, fe_instance* instance, pexa::fe_unit* unit);
std::uint16_t fe_run(fe_instance* instance);
std::uint16_t fe_stop(fe_instance* instance);
// Runs once over a buffer (length -1: measured, in 16-bit units times 2 for code pages 1200 and
// 1201) with buffer input selected; no unit record is filled.
std::uint16_t fe_process_buffer(fe_instance* instance, const void* text, std::int32_t length);
// Runs once with callback input selected (no callback table can be installed: the input source
// stays the buffer source).
std::uint16_t fe_process_callback_input(fe_instance* instance);

// The instance's own listener.
std::intptr_t fe_on_param(fe_context* context, void* user, const char* name, std::intptr_t value);

// Ends a unit's boundary codes: a trailing 255 goes, a 254 closes a unit that does not end in a
// marker, then 254/255 become 0/1 (English window) or 100/101.
void fe_finish_boundaries(pexa::fe_unit* unit, bool english);

}  // namespace txtfe
