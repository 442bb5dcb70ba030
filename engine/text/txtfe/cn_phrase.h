#pragma once
// The Chinese phrase buffer of the paper-text front end: items of one phrase are appended as runs
// of one kind (Chinese or English), each finished run is analysed at once (Chinese runs by the
// lexicon and the prosodic grammar), and the finished phrase is tagged, its polyphones decided
// and its tones changed by the sandhi rules. The language resources these steps read are opened
// and given back here.
#include <cstdint>

#include "engine/text/txtfe/lexicon.h"
#include "engine/text/txtfe/lts.h"
#include "engine/text/txtfe/resource.h"

namespace txtfe {

extern const fe_id fe_cn_lexicon_id;      // {1dae236a-…}
extern const fe_id fe_cn_grammar_id;      // {41005f49-…}
extern const fe_id fe_cn_pos_id;          // {26508d1f-…}
extern const fe_id fe_cn_poly_id;         // {c7e90eec-…}

struct fe_cn_phrase;
struct fe_cn_res;
// The analysis of an English run of the phrase (words of mixed text, cn_english.h), called in
// pieces of at most 15 bytes; the Chinese processor sets it.
using fe_en_run_fn = void (*)(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase);

// The Chinese language resources, in this order.
struct fe_cn_res {
  std::uint8_t mode;          // 1 once loaded; 4: lexicon readings and polyphone choices are not written
  std::uint8_t taiwan;        // "TTS 台湾规则": the fixed Taiwan readings apply
  std::uint8_t user_mode;     // "TTS 控制用户模式" (kept, not read here)
  std::uint8_t en_word_mode;  // "TTS 英文单词发音方式": 0 automatic, 1 spell, 2 read as word
  fe_stream* lexicon;
  std::uint32_t pos_table;     // header word 0: the part-of-speech string table
  std::uint32_t second_table;  // header word 1: the second (grammar letter) string table
  fe_stream* grammar;
  std::uint16_t grammar_roots;
  fe_stream* pos;
  fe_stream* poly;
  std::uint8_t poly_keys1;
  std::uint16_t poly_key_table1;
  std::uint16_t poly_index_table1;
  std::uint8_t poly_keys2;
  std::uint16_t poly_key_table2;
  std::uint16_t poly_index_table2;
  std::uint8_t poly_pos_count;
  std::uint16_t poly_pos_list;
  fe_lexicon english;
  bool english_open;
  fe_lts_res lts;
  bool lts_open;
  fe_en_run_fn english_run;  // null: English runs make no syllables
};

inline constexpr int fe_cn_max_text = 126;
inline constexpr int fe_cn_max_syllables = 255;
// Phone codes of a phrase's English syllables (by their output position; a Chinese syllable's two
// are its initial and final).
inline constexpr int fe_cn_max_phones = 2 * fe_cn_max_syllables;

struct fe_cn_syll {
  std::uint16_t out_pos;
  std::uint8_t text_offset;
  std::uint8_t edge;  // 2 at the first syllable of an English word and at the syllable after it
  std::uint8_t kind;  // 1 hanzi, 2 letter or other
  std::uint8_t tone;  // 5-9 tones 1-4 and neutral, 10-14 the same marked, 0 none
  std::uint8_t pos;   // part-of-speech tag
  std::uint8_t writer;
};

// Syllable flags.
enum : std::uint8_t {
  fe_cn_verb_complement = 0x01,
  fe_cn_fixed = 0x02,
  fe_cn_mark_asterisk = 0x10,
  fe_cn_no_edge = 0x20,
  fe_cn_mark_number = 0x40,
  fe_cn_own_pinyin = 0x80,
};

struct fe_cn_text {
  std::uint8_t text[fe_cn_max_text + 2];  // internal GBK
  std::uint8_t length;
  std::uint8_t run_kind;   // 0 none, 1 Chinese, 2 English
  std::uint8_t run_start;  // text offset where the pending run starts
  std::uint8_t start_marks[2];
};

struct fe_cn_analysis {
  fe_cn_text* text;
  std::uint8_t count;
  std::uint16_t out_length;
  fe_cn_syll syll[fe_cn_max_syllables];
  std::uint8_t boundary[fe_cn_max_syllables];
  std::uint8_t flags[fe_cn_max_syllables];
  std::int8_t word[fe_cn_max_syllables];   // at a word's first syllable its length, then -1, -2, ...
  std::int8_t pword[fe_cn_max_syllables];  // the same for prosodic words
  std::uint32_t entry[fe_cn_max_syllables];  // the lexicon entry of the word starting there
  std::uint8_t word_kind[fe_cn_max_syllables];  // the lookup's kind byte of that word
  std::uint8_t word_cost[fe_cn_max_syllables];  // and its cost byte
  std::uint8_t initial[fe_cn_max_syllables];
  std::uint8_t final_[fe_cn_max_syllables];
  std::uint8_t byte_syllable[fe_cn_max_text + 2];  // per text byte, its syllable
  std::uint8_t phones[fe_cn_max_phones];  // shared phone codes of English syllables, from out_pos
};

inline constexpr std::uint16_t fe_cn_phrase_cut = 0x01;

struct fe_cn_phrase {
  std::uint8_t prev_boundary;  // kept by the Chinese processor
  std::uint16_t flags;  // fe_cn_phrase_cut: an English run was cut at its last whole word
  fe_cn_text t;
  fe_cn_analysis a;
};

// The first section of an id with its first n bytes read into `head`; null when it is absent, or
// (status word dropped, nothing kept) when the head cannot be read or the section is unbounded.
fe_stream* fe_cn_open_section(fe_context* context, fe_stream_set* streams, const fe_id* id, void* head, std::uint32_t n);

// Opens the Chinese lexicon, the prosodic grammar, the part-of-speech transitions, the polyphone
// rules, the English lexicon and the letter-to-sound resources, in this order; a missing section
// leaves its step out. Stops at the first failure of the status word.
void fe_cn_res_load(fe_context* context, fe_cn_res* res, fe_stream_set* streams, std::uint8_t user_mode);
void fe_cn_res_free(fe_context* context, fe_cn_res* res);

void fe_cn_phrase_reset(fe_cn_phrase* phrase);
// Appends text of one kind (0 ends the pending run); answers the bytes taken (0 when nothing fits).
// With an output copy and the output code page 950, the bytes taken are also appended to the copy
// (as far as its capacity allows) and converted there to traditional characters.
int fe_cn_append(int length, fe_cn_phrase* phrase, fe_context* context, fe_cn_res* res, int kind,
                 const std::uint8_t* text, std::uint8_t* out_copy = nullptr, std::uint16_t* out_copy_length = nullptr,
                 std::uint16_t out_copy_capacity = 0);
void fe_cn_flush_run(fe_cn_phrase* phrase, fe_context* context, fe_cn_res* res);
void fe_cn_close_run(fe_cn_res* res, fe_context* context, fe_cn_phrase* phrase);
// Flushes the pending run, then tags, decides polyphones (with the surname flag) and applies tone
// sandhi, each only while the status word holds.
void fe_cn_finish(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase, bool surname);
// Simplified characters to traditional ones in place through the instance's conversion table (75
// rows of 94 Big5 pairs, GB2312 leads 0xA1-0xA3 and 0xB0-0xF7); without the instance, its table or
// a whole table, and for an entry of 0, the text stays.
inline constexpr std::uint32_t fe_trad_table_size = 75 * 94 * 2;
void fe_trad_convert(fe_context* context, std::uint8_t* text, int length);

}  // namespace txtfe
