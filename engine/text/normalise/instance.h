#pragma once
// The front end instance: created in a caller's work area over one or more resource files, it
// takes numeric parameters, broadcasts named ones to its components and runs texts through its
// rule interpreter. No threads, no locks, no allocation outside the work area.
#include <cstddef>
#include <cstdint>

#include "engine/framework/bytes.h"
#include "engine/text/normalise/fe_types.h"
#include "engine/text/normalise/output.h"
#include "engine/text/normalise/params.h"
#include "engine/text/normalise/resource.h"

struct fe_pool;

// Result codes of the engine operations.
enum : std::uint32_t {
  tfe_ok = 0,
  tfe_language_unavailable = 0x8000,
  tfe_unsupported = 0x8001,
  tfe_bad_handle = 0x8002,
  tfe_missing_argument = 0x8003,
  tfe_work_too_small = 0x8004,
  tfe_busy = 0x8005,
  tfe_unknown_param = 0x8006,
  tfe_out_of_range = 0x8007,
  tfe_no_resources = 0x8008,
  tfe_read_failed = 0x8009,
  tfe_bad_resource_head = 0x800a,
};

// The environment: the first argument of almost every engine function.
struct tfe_env {
  fe_pool* pool;
  std::int32_t speed_split;
  std::uint16_t speed_a;
  std::uint16_t speed_a_companion;
  std::uint16_t speed_b;
  std::uint16_t speed_b_companion;
  std::int32_t status;  // nonzero while all is well; 0 after a failed read or an exhausted pool
  tfe_instance* instance;
  std::int32_t stage_marker;
};

// Callbacks the caller gives as parameters.
using tfe_notify_fn = int (*)(void* user, std::uint32_t id, fe_word value);                        // id 0
using tfe_unit_fn = int (*)(void* user, std::uint16_t type, const char* text, int text_length, const char* pinyin,
                            int pinyin_length);                                                       // id 1027
using tfe_audio_fn = int (*)(void* user, std::uint32_t format, const void* data, int length);        // id 1025
using tfe_buffer_fn = int (*)(void* user, std::uint32_t message, fe_word value);                     // id 4097

struct fe_codepage_entry {
  std::uint16_t code_page;
  fe_object* decoder;
};
inline constexpr int fe_codepage_count = 7;
inline constexpr std::uint16_t fe_codepages[fe_codepage_count] = {936, 950, 437, 23456, 65001, 1200, 1201};

// The embedded text source over the caller's text (ids 513, 514): slots 1 get position, 2 set
// position, 3 remaining (a pointer to the text at the position, answers the bytes left), 4 advance.
struct fe_text_source {
  const fe_op* ops;
  std::uint32_t position;
};

// The audio ring buffer over the caller's memory (ids 4097-4100).
struct fe_audio_ring {
  ring buffer;
  std::int32_t high_water;
  std::int32_t threshold;
  std::int32_t chunk;  // id 4100; -1 when not set
  std::int32_t pending;  // a "data available" notification is due
  std::int32_t first_call;
  std::uint32_t progress[2];
  tfe_instance* owner;
};

struct tfe_instance {
  tfe_env* env;
  fe_id tag;
  void* work;
  std::size_t work_size;
  void* user;
  fe_listener* listeners;

  fe_text_source text_source;
  audio_sink audio;
  unit_sink units;
  tfe_unit_fn unit_callback;  // 1027
  void* unit_user;

  fe_object* gate;
  section_set* sections;
  fe_object* char_tables;
  fe_codepage_entry code_pages[fe_codepage_count];
  fe_object* text_input;
  fe_object* pause_stage;
  fe_object* cn_stage;
  fe_object* en_stage;
  fe_object* pipeline;
  fe_object* interpreter;
  resource_record* records;
  int record_count;

  // Parameter mirrors.
  tfe_notify_fn notify;       // 0
  fe_word state;              // "TTS 状态"
  std::uint32_t speaker_mask;
  std::int32_t language;      // 256: 0..3
  std::int32_t speaker;       // 1280
  std::int32_t cn_speaker;    // 1296
  std::int32_t en_speaker;    // 1297
  std::uint32_t special_speaker;
  fe_word style;              // 1281
  fe_word text_range;         // 259
  fe_word pinyin_input;       // 261
  fe_word text_kind;          // 512
  const char* text;           // 513
  fe_word text_length;        // 514
  fe_word number_strategy;    // 770
  fe_word cn_one_reading;     // 771
  fe_word en_zero_reading;    // 773
  fe_word read_punct;         // 768
  fe_word prosody_marks;      // 772
  fe_word en_word_mode;       // 774
  fe_word output_voice;       // 1024
  fe_word display_form;       // 1026
  fe_word speed;              // 1282
  fe_word volume;             // 1284
  fe_word level;              // 1285
  std::int32_t busy;
  std::int32_t in_set_param;
  std::uint32_t run_result;
  std::int32_t abort;
  std::uint32_t audio_format;  // 12289
  std::int32_t user_mode;      // 1793
  std::uint32_t modes;         // available user modes, bit i for mode i
  std::int32_t default_mode;
  std::int32_t special_lexicon;
  std::uint16_t code_page;     // 257 when no text input is made
  fe_word input_text_type;     // 4353
  std::uint32_t flags_4354;
  std::int32_t unit_marker;
  tfe_buffer_fn buffer_callback;  // 4097
  void* buffer;                   // 4098
  std::int32_t buffer_size;       // 4099
  fe_audio_ring audio_ring;       // 4100 and the ring itself
  std::int32_t ring_ready;
};

// The instance tag {a85cb2ef-6a9f-480a-9b92-86aeb5adcf37}.
extern const fe_id tfe_instance_tag;

std::uint32_t tfe_create(tfe_instance** handle, void* work, std::size_t work_size, void* user,
                         const resource_desc* descriptors, int count);
std::uint32_t tfe_destroy(tfe_instance* handle);
std::uint32_t tfe_set_param(tfe_instance* handle, std::uint32_t id, fe_word value);
std::uint32_t tfe_get_param(tfe_instance* handle, std::uint32_t id, fe_word* value);
std::uint32_t tfe_process_text(tfe_instance* handle, const void* text, int length);
std::uint32_t tfe_run(tfe_instance* handle);

// The instance's own listener: keeps the mirrors up to date and notifies the caller.
void tfe_on_named_param(tfe_env* env, void* data, const char* name, fe_word value);

// True when the handle is a live instance.
bool tfe_handle_ok(const tfe_instance* handle);
