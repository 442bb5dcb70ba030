#pragma once
// The English processor: English word items, pronunciation annotations and a few signs gathered
// into a sentence buffer of words separated by spaces; when the buffer fills or the dispatcher
// flushes, the sentence is transcribed (en_transcribe.h), its phones adjusted (ar/ir/ur before r,
// the linking r, tr ts dr dz, the unaspirated stops after s) and the words written into the unit:
// output text, per-word and per-syllable entries and the phones as boundary codes. Its factory
// serves query kind 13 while the lexicon is in the file and the internal language allows English.
#include <cstdint>

#include "engine/text/paper/tts_fe_records.h"
#include "engine/text/txtfe/dispatch.h"
#include "engine/text/txtfe/en_transcribe.h"

namespace txtfe {

struct fe_en_factory {
  fe_factory base;
  std::intptr_t lexicon_present;  // -1 when the file holds the lexicon
  fe_stream_set* resources;
  void* data;
  fe_listener** listeners;
  // Kept by its listener.
  std::uint8_t prosody;         // "TTS 指定韵律"
  const std::uint8_t* language;  // "内部使用语种"
  std::uint8_t spell_mode;      // "TTS 英文单词发音方式": 0 automatic, 1 always spell, 2 never
  std::intptr_t text_range;     // "文本范围"
};

inline constexpr std::uint32_t fe_en_buffer_bytes = 255;

struct fe_en_processor {
  fe_processor base;
  fe_en_factory* factory;
  fe_lexicon lexicon;
  fe_lts_res lts;
  fe_en_work* work;  // the dispatcher's buffer, null while none is attached or it is too small
  std::uint8_t buffer[fe_en_buffer_bytes + 1];
  std::uint32_t length;
  std::uint8_t spell_mode;
};

// The maker table's English processor factory; null (status word 0) without room.
fe_factory* fe_en_factory_create(fe_context* context, fe_stream_set* resources, fe_listener** listeners);

// Non-zero when the item was consumed.
int fe_en_item(fe_context* context, fe_processor* processor, std::uint8_t kind, const std::uint8_t* text,
               std::uint32_t length);
int fe_en_flush(fe_context* context, fe_processor* processor);
// Transcribes the sentence buffer and writes each sentence into the unit.
void fe_en_sentence(fe_context* context, fe_en_processor* processor);
// Reads a "[=((ph ph)1) …]" annotation of the buffer at `at` into the current word's syllables;
// the bytes it took.
int fe_en_phone_tag(fe_en_work* work, const std::uint8_t* at);
// The phone rules on the words of a transcribed sentence.
void fe_en_phone_rules(fe_en_work* work);
// Writes the transcribed sentence into the unit; false (a unit flag set, nothing written) when it
// does not fit.
bool fe_en_write_unit(fe_en_work* work, pexa::fe_unit* unit, std::uint16_t* unit_flags, bool english);

}  // namespace txtfe
