#pragma once
// The list elements of a paper: "vocabulary" (expected pronunciations, after the voicing and
// joining rules, into symbol_map), "repword_vocabulary" (replacement pronunciations as written,
// into replace_symbol_map), "number_replace" (readings of numbers, into num_replace_map),
// "videotime" (timed subtitle lines whose words go into video_time_list) and "word" (one English
// word per item, each its own sentence).
#include <string>
#include <vector>

#include "engine/text/textproc/module/en_components.h"
#include "engine/text/textproc/module/node_parser_content.h"

namespace textproc {

// The longest pronunciation variant a vocabulary line may give (bytes).
inline constexpr std::size_t k_max_variant_bytes = 768;

class node_parser_vocabulary : public node_parser_base {
 public:
  node_parser_vocabulary() : node_parser_base(1) {}
  // Reads "is_need_syll", then the element node.
  int init() override;
  // 17 before init; 1281 when the package lacks a phone-rule exception list (nothing stored);
  // 28682 at a variant over 768 bytes; else 0 with the listing of every stored word as "content".
  int process() override;
  // The listing as "content" (flag 1); always 0.
  int out_to_tree() override;

  // Voices t, k, p, tr after s when a vowel follows later in the variant; always 0.
  static int envoice_phones(std::vector<std::string>& variants);
  // Joins d r, t r, t s, d z into dr, tr, ts, dz; always 0.
  static int combine_phones(std::vector<std::string>& variants);
  // The readings of a word read aloud that the paper's vocabulary lacks (lower case, letters,
  // apostrophes and hyphens): the package's dictionary "embed_dict" (a word without a vowel
  // letter, an abbreviation, by its letters' names, a syllable each), else the letter-to-sound
  // library the engine interface publishes ("LTS_helper", American readings, its syllables and
  // stress marks written as a vocabulary writes them: "'" primary, "," secondary, " - " between
  // syllables), through the vocabulary's phone rules and its syllable setting. Each reading found
  // is logged; empty (with a warning) when neither gives one.
  static std::vector<std::string> readings_of_unknown(parser_base* context, const std::string& word);

  const std::string& listing() const { return listing_; }

 private:
  bool is_need_syll_ = false;
  std::string listing_;
};

class node_parser_word_repvocabulary : public node_parser_base {
 public:
  node_parser_word_repvocabulary() : node_parser_base(1) {}
  // 17 before init; 28682 at a variant over 768 bytes; else the element text as "content".
  int process() override;
};

class node_parser_number_replace : public node_parser_base {
 public:
  node_parser_number_replace() : node_parser_base(1) {}
  // 17 before init; malformed lines are skipped with a warning; else the element text as "content".
  int process() override;
};

// One timed subtitle line: times in milliseconds and its words.
struct video_time_entry {
  int begin = 0;
  int end = 0;
  std::string text;
};

class node_parser_videotime : public node_parser_content {
 public:
  node_parser_videotime() { set_level(1); }
  // 17 before init; split_part's code (with the error record {3, 4, parsed count, 0}); the
  // sentence splitter's code; the word splitter's code with its record; else the element text as
  // "content".
  int process() override;
  // The timed lines of the element text: 0; 28693 for a line without two tags; 40 for times that
  // do not rise (or a tag too short to hold a time). Fills parsed_count and error_text.
  int split_part(std::vector<video_time_entry>& entries);

  int parsed_count() const { return parsed_count_; }
  const std::string& error_text() const { return error_text_; }

 private:
  int parsed_count_ = 0;
  std::string error_text_;
};

class node_parser_word : public node_parser_en {
 public:
  node_parser_word() : node_parser_en(0) { read_aloud_ = true; }
  // The styma setting, the checker and word splitter, then the element node.
  int init() override;
  // 17 before init; the checker's and splitter's codes (no error record); 0x80000000 when the
  // tree refuses a node; 28682 for an item without letter, digit or hanzi or without words;
  // 28693 for an item of more than one word.
  int process() override;
};

// True when text holds no ASCII letter, no digit and no GB2312 hanzi.
bool is_blank_text(const std::string& text);

}  // namespace textproc
