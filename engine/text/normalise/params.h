#pragma once
// Named parameters of the front end. Components never see the numeric parameter ids: they receive
// changes by name, each name a GBK constant of the engine identified by its ADDRESS (compare the
// pointer with the constant below, never the text).
#include <cstdint>

#include "engine/text/normalise/fe_types.h"

extern const char fe_name_state[];
extern const char fe_name_language[];
extern const char fe_name_internal_language[];
extern const char fe_name_text_range[];
extern const char fe_name_pinyin_input[];
extern const char fe_name_read_punct[];
extern const char fe_name_number_strategy[];
extern const char fe_name_cn_one_reading[];
extern const char fe_name_en_zero_reading[];
extern const char fe_name_en_word_mode[];
extern const char fe_name_prosody_marks[];
extern const char fe_name_display_form[];
extern const char fe_name_output_voice[];
extern const char fe_name_style[];
extern const char fe_name_user_mode[];
extern const char fe_name_speaker[];
extern const char fe_name_cn_speaker[];
extern const char fe_name_en_speaker[];
extern const char fe_name_taiwan_rules[];
extern const char fe_name_taiwan_text_rules[];
extern const char fe_name_hongkong_rules[];
extern const char fe_name_disable_l3[];
extern const char fe_name_prompt_sounds[];
extern const char fe_name_sound_effect[];
extern const char fe_name_name_reading[];
extern const char fe_name_coarse_split[];
extern const char fe_name_speed[];
extern const char fe_name_speed_ce[];
extern const char fe_name_speed_pe[];
extern const char fe_name_volume[];
extern const char fe_name_input_text_type[];

// Language record {mode, Chinese enabled, English enabled}; mode 0xff lets the interpreter choose.
struct fe_language {
  std::uint8_t mode;
  std::uint8_t chinese;
  std::uint8_t english;
};
extern const fe_language fe_language_auto;
extern const fe_language fe_language_fixed0;
extern const fe_language fe_language_fixed1;

// Speaker ids: numbers 1..25 are entries 0..24, entry 25 the special speaker (99, 50001..99999).
inline constexpr int fe_speaker_count = 26;
extern const fe_id fe_speaker_ids[fe_speaker_count];
// Rule sets and lexicons of the five user modes, and the special lexicon.
extern const fe_id fe_rule_set_ids[5];
extern const fe_id fe_lexicon_ids[5];
extern const fe_id fe_special_lexicon_id;
// The English rule set, read by the interpreter for English text.
extern const fe_id fe_english_rules_id;

// A listener: callback(env, data, name, value).
using fe_listener_fn = void (*)(tfe_env* env, void* data, const char* name, fe_word value);
struct fe_listener {
  fe_listener_fn callback;
  void* data;
  fe_listener* next;
};

// Pushes a node at the head of the list (memory from the pool); false when the pool is full.
bool listener_push(tfe_env* env, fe_listener** list, fe_listener_fn callback, void* data);
void listener_pop(tfe_env* env, fe_listener** list);
void broadcast_param(tfe_env* env, fe_listener** list, const char* name, fe_word value);

bool fe_is_speed_name(const char* name);
std::uint32_t speed_scale(std::uint16_t a, std::int16_t v);
std::uint32_t speed_scale_wide(std::uint32_t a, std::int16_t v);
void pcm_gain(std::int16_t* samples, int count, int level);
