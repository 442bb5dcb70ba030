#pragma once
// Small routines shared by the decoding sub-modules, the recognition-paper tree makers, the
// network builders and the search: unit label tests, adaptation data collection, look-ups in the
// shared record's recognition trees and in the user-model table, the dynamic beam's two error
// checks over a recognition paper, and row access to a float matrix. None keeps state.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/decode/decinvoke/decoded_unit.h"

class paper_info_mgr_i;

namespace decinvoke {

struct submod_data;

// Label tests: special labels are "sil" and "silv" (silence), "sp" (short pause), "null" (empty
// joining unit); a label containing "fil" is a filler; every other label, the empty one
// included, names a phone. Exact and case-sensitive; a null label answers false.
bool is_sil_label(const char* label);     // "sil" or "silv"
bool is_silv_label(const char* label);    // "silv"
bool is_filler_label(const char* label);  // contains "fil"
bool is_sp_label(const char* label);      // "sp"
bool is_null_label(const char* label);    // "null"
bool is_phone_label(const char* label);   // none of the above

// A view of one feature frame as the frame reader gives it.
struct frame_view {
  const float* data = nullptr;
  std::uint32_t size = 0;
  std::int32_t extra = 0;
};

// A unit with its frames, one view per frame (filled by the adaptation sub-module).
struct adapt_source {
  decoded_unit unit;
  std::vector<frame_view> frames;
};

// The adaptation data of one estimation step.
struct adapt_batch {
  std::vector<std::string> labels;
  std::int32_t state = 0;
  std::int32_t unit_count = 0;
  std::vector<frame_view> frames;

  adapt_batch() = default;
  // Adds the source's label, all its frame views in order, and counts the unit.
  void append(const adapt_source& source);
};

// The tree of the first recognition-tree entry made by the sub-module called name; null for
// "NULL", the empty name, a null record or no such entry.
paper_info_mgr_i* find_rec_tree(const submod_data* data, const char* name);

// An adapted user model bound to an instance.
struct user_model_entry {
  char key[64] = {};
  std::string res_name;
  std::uint32_t handle = 0;
};
using user_model_table = std::vector<user_model_entry*>;

// The first entry whose key equals key exactly, or end().
user_model_table::iterator find_user_model_entry(user_model_table& table, const char* key);
// Fills the entry with the key, else the first entry with an empty key: 0. Without either, or
// for a null or empty key or an over-long one, 0x80000000 "FAIL" with a log line; nothing is
// written.
int set_user_model_entry(user_model_table& table, const char* key, const char* res_name, std::uint32_t handle);

// Empties counts, then for each "word" of the recognition paper in order stores
// counts[content] = fuzzy_phone_count (a later word of the same text overwrites) and returns the
// sum. A word without the count counts 0.
int count_fuzzy_phones(paper_info_mgr_i* paper, std::map<std::string, int>* counts);

namespace dy_beam {

// Sets *flag when the share of speech time in sentences whose badly timed or replaced words
// exceed wcer is above ster of all fuzzy phones (dtm: the end tolerance in milliseconds).
// Strict comparisons; a word without a dp_message counts as neither aligned nor replaced.
// Always 0.
int check_sent_error_ratio(paper_info_mgr_i* paper, bool* flag, int dtm, float wcer, float ster);
// Sets *flag when the missing phones (the fuzzy_phone_count of every word coded 16) make more
// than dwr of all fuzzy phones. Always 0.
int check_phone_error_ratio(paper_info_mgr_i* paper, bool* flag, float dwr);

}  // namespace dy_beam

// A borrowed row-major table of floats.
struct float_matrix {
  float* values = nullptr;
  std::uint32_t rows = 0;
  std::uint32_t row_len = 0;

  // The first value of row index, or null without values or for an index not below rows.
  static float* row(const float_matrix& m, std::uint32_t index);
};

}  // namespace decinvoke
