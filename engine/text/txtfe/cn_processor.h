#pragma once
// The Chinese processor of the paper-text front end: the items of a Chinese window (hanzi, digit
// strings written out in hanzi, English words of mixed text, the tags w, z and the pinyin
// annotation, and the symbols that matter inside a phrase) are collected into a pending phrase
// (cn_phrase.h), which is converted (segmentation, prosody, pinyin, tags, polyphones, sandhi) and
// written into the unit: output text, one syllable entry per syllable, words with their break
// level, and the boundary codes with the phone codes renumbered. Its factory serves query kind 12
// (and 11 for the Chinese text ranges) while the internal language allows Chinese.
#include <cstdint>

#include "engine/text/paper/tts_fe_records.h"
#include "engine/text/txtfe/cn_phrase.h"
#include "engine/text/txtfe/dispatch.h"

namespace txtfe {

struct fe_cn_factory {
  fe_factory base;
  fe_stream_set* resources;
  void* data;
  fe_listener** listeners;
  // Kept by its listener.
  std::intptr_t text_range;        // "文本范围"
  const std::uint8_t* language;    // "内部使用语种"
  std::intptr_t chinese_allowed;   // -1 unless the internal language is English
  std::intptr_t language_changed;  // -1 after a change of the internal language
  std::uint8_t number_strategy;    // "TTS 数字处理策略": 0 automatic, 1 digits, 2 value
  std::uint8_t chinese_one;        // "TTS 汉语号码1读法": 0 reads 1 as 幺 in digit strings
  std::uint8_t prosody;            // "TTS 指定韵律"
  std::uint8_t word_mode;          // "TTS 英文单词发音方式"
  std::uint8_t l3_disabled;        // "TTS 禁用 L3"
  std::uint8_t taiwan;             // "TTS 台湾文本规则"
  std::uint8_t user_mode;          // "TTS 控制用户模式" (only modes the instance allows)
  std::uint8_t name_reading;       // "TTS 姓名读法"
};

// The phrase state, laid out in the dispatcher's buffer at every attach.
struct fe_cn_state {
  std::uint8_t prosody_mode;   // 10
  std::uint8_t digit_string;   // the last item was a digit string
  std::uint8_t w_length;       // the pending length when tag w came
  std::uint8_t run_breaks[fe_cn_max_syllables];  // a boundary after the syllable (4: 、)
  fe_cn_phrase phrase;
};

struct fe_cn_processor {
  fe_processor base;
  fe_cn_factory* factory;
  fe_cn_res converter;  // the phrase converter: the language resources and their modes
  std::uint8_t taiwan;  // copied at attach
  fe_cn_state* state;   // null while no buffer (or one too small) is attached
  std::uint8_t one_as_yao;
};

// The maker table's Chinese processor factory; null (status word 0) without room.
fe_factory* fe_cn_factory_create(fe_context* context, fe_stream_set* resources, fe_listener** listeners);

// Non-zero when the item was consumed.
int fe_cn_item(fe_context* context, fe_processor* processor, std::uint8_t kind, const std::uint8_t* text,
               std::uint32_t length);
int fe_cn_flush(fe_context* context, fe_processor* processor);

// Converts a pending phrase, writes it into the unit and resets it.
void fe_cn_flush_phrase(fe_context* context, fe_cn_processor* processor);
// Appends text of a run mode (0 none, 1 Chinese, 2 letters), writing the phrase out while the
// rest does not fit.
void fe_cn_add_text(fe_context* context, fe_cn_processor* processor, int length, int mode, const std::uint8_t* text);
// A pinyin annotation ("hang2", "ma") applied to the last hanzi of the current Chinese run; a
// syllable not in the table changes nothing (logged).
void fe_cn_pinyin_tag(fe_cn_processor* processor, const std::uint8_t* text, int length);
// Writes a converted phrase into the unit: nothing when a limit flag is already set; the output
// text past 512 bytes sets 0x01, the syllables past 128 0x08 (the phrase cut at its last whole
// word that fits), the boundary codes past 254 0x10. `break_style` 0, 1 or 2.
void fe_cn_write_unit(const fe_cn_phrase* phrase, const std::uint8_t* run_breaks, pexa::fe_unit* unit,
                      std::uint16_t* unit_flags, std::uint8_t break_style);

// Digit items into the pending phrase: digit by digit (telephone-like strings of 5 to 63 digits in
// reading groups, each its own phrase) and as a value (32 characters or more: digit by digit).
void fe_cn_digits(fe_context* context, fe_cn_processor* processor, const std::uint8_t* digits, int length,
                  bool one_as_yao);
void fe_cn_number(fe_context* context, fe_cn_processor* processor, const std::uint8_t* digits, int length);

// The unit flags the writer sets.
inline constexpr std::uint16_t fe_unit_syllables_full = 0x08;
inline constexpr std::uint16_t fe_unit_codes_full = 0x10;

}  // namespace txtfe
