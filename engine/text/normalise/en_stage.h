#pragma once
// The English language stage of the pipeline: collects the English items of a run into a sentence
// buffer, hands finished sentences to the English sentence stage and, for every analysed
// utterance, either matches a user pattern of the speaker or sends the units to the unit
// emitters through the stage's adapter. Factory slots: 0 destroy, 1 score, 2 create; instance
// slots: 0 destroy, 1 begin(buffer, size), 2 process(kind, text, length), 3 end.
#include <cstdint>

#include "engine/text/normalise/en_utterance.h"
#include "engine/text/normalise/fe_types.h"

struct fe_listener;
struct fe_language;
struct audio_sink;
struct unit_sink;
struct section_set;
struct fe_stream;

struct en_factory {
  const fe_op* ops;
  en_sentence_stage sentence;  // the lexicon and the sentence stage's text buffer
  std::int32_t prosody_marks;
  section_set* sections;
  audio_sink* audio;
  fe_listener** listeners;
  unit_sink* units;
  std::uint8_t display_form;
  const fe_id* speaker;
  fe_word style;
  const fe_language* internal_language;
  fe_word state;
  std::uint16_t speed;
  std::uint16_t speed_constant;
  std::uint16_t speed_base;
  fe_word volume;
  std::uint8_t word_mode;
  fe_word prompt_switch;
  std::int32_t user_mode;
  void* player_loader;  // none in this engine: prompt and pattern data count as absent
};

inline constexpr int en_buffer_size = 255;

struct en_instance {
  const fe_op* ops;
  en_factory* factory;
  utterance utt;
  char buffer[en_buffer_size + 1];
  std::int32_t length;
  std::int32_t consumed;  // the sentence stage has analysed the buffer
  voice_resources voice;
  std::uint8_t word_mode;
  std::int32_t user_mode;
  fe_stream* pattern_table;
  fe_stream* pattern_data;
  void* pattern_player;
  unit_adapter adapter;
  emitter_state emit_state;
};

fe_object* english_stage_create(tfe_env* env, section_set* sections, void* player_loader, audio_sink* audio,
                                fe_listener** listeners, unit_sink* units);
// The maker entry: the same over the instance's section set.
fe_object* english_stage_make(tfe_env* env, audio_sink* audio, unit_sink* units, fe_listener** listeners);

// True when the speaker's sections hold the English voice marker.
bool speaker_has_marker(tfe_env* env, const fe_id* speaker, section_set* sections);

// The pronunciation string of the words of units first .. first + count - 1.
int en_pronunciation(const utterance* utt, int first, int count, char* buffer, int capacity);
// Fills the adapter over an utterance.
void en_adapter_fill(unit_adapter* adapter, utterance* utt, const fe_id* speaker);

struct pattern_match_result {
  int head;
  int data_index;
  std::uint32_t text_offset;
  int parts;
  std::uint8_t part_lengths[3];
  int first_unit[3];
  int last_unit[3];
};
// Matches the utterance (English: its words joined by single spaces) against a pattern table;
// -1 on a match, else 0. `language` is 1 for Chinese, 2 for English.
int pattern_match(tfe_env* env, fe_stream* table, const unit_adapter* adapter, const char* subject, int subject_length,
                  int language, pattern_match_result* out);
// Emits a matched utterance: the parts as type-1 units, the rest through the unit emitters.
void english_pattern_apply(tfe_env* env, en_instance* instance, const pattern_match_result* match);
void pattern_emit_part(tfe_env* env, fe_stream* table, unit_sink* units, const pattern_match_result* match, int part);
