/*
 * Reads the entry directory of a paper held in memory and loads the word list and the two language
 * models it points at. One walk checks the bounds of the directory and its entries, and the
 * lookups differ in what they collect from it. find_blocks adds the stricter checks;
 * load_bin_paper runs it first, then loads the forward model, the backward model and the new words
 * in that order. A block is a pointer into the caller's bytes, so it lasts no longer than the
 * paper.
 */
#include "engine/decode/submods/trvd_paper.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/log.h"
#include "engine/res/trvd_res_if.h"
#include "engine/text/paper/binary_paper_layout.h"
#include "engine/text/textproc/seri_arrays.h"

namespace trvd_paper {

namespace {

constexpr std::int32_t k_size_at = 200;

std::int32_t i32_at(const char* p) {
  std::int32_t v = 0;
  // Copied rather than read through a cast pointer, since an offset in the paper need not be
  // aligned for a 32-bit integer.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// Walks the directory, handing every entry's name and block to take: false when the directory
// or an entry leaves the paper or a name is not terminated (the paper's own bytes).
template <class Take>
bool walk(const char* paper, std::int32_t size, Take take) {
  if (!paper || size < paper_bin::k_head_size) return false;
  const std::int64_t count = i32_at(paper + paper_bin::k_entry_count_offset);
  // count is 64-bit, so a huge count cannot wrap the product past the test. With 208 bytes of head
  // and 72 per entry, a paper of 352 bytes holds two entries at most; a count of 3 needs 424 and
  // is refused.
  if (count < 0 || paper_bin::k_head_size + count * paper_bin::k_entry_size > size) return false;
  for (std::int64_t i = 0; i < count; ++i) {
    const char* e = paper + paper_bin::k_head_size + i * paper_bin::k_entry_size;
    const void* nul = std::memchr(e, '\0', paper_bin::k_entry_name_size);
    const std::int64_t at = i32_at(e + paper_bin::k_entry_offset_at), bytes = i32_at(e + paper_bin::k_entry_data_size_at);
    // The NUL test comes before the name is made into a string, which would otherwise read on past
    // the field. The sum is 64-bit, so two large fields cannot wrap to a small one.
    if (!nul || at < 0 || bytes < 0 || at + bytes > size) return false;
    // Entries ahead of a bad one have been handed over by the time walk returns false, so callers
    // collect into locals and look at the result first.
    take(std::string(e), block{paper + at, static_cast<std::int32_t>(bytes), true});
  }
  return true;
}

}  // namespace

bool find_entry(const char* paper, std::int32_t size, const char* name, block* out) {
  block found;
  const bool whole = walk(paper, size, [&](const std::string& n, const block& b) {
    if (n == name) found = b;
  });
  // out is written on success alone; on false the caller's block keeps what it had.
  if (!whole || !found.found) return false;
  *out = found;
  return true;
}

int find_blocks(const char* paper, std::int32_t size, bool sentence_models, blocks* out) {
  // The length test must precede the read of the size field below, which lies inside the head.
  if (!paper || !out || size < paper_bin::k_head_size) {
    log_error("trvd_rec::load_bin_paper the paper binary data is some wrong.");
    return scom::ret_code(scom::ec::data_size);
  }
  if (i32_at(paper + k_size_at) != size) {
    log_error("trvd_rec::load_bin_paper the paper binary data is some wrong.");
    return scom::ret_code(scom::ec::data_size);
  }
  const char* forward_name = sentence_models ? "SENT_FORWARD_LM" : "FORWARD_LM";
  const char* backward_name = sentence_models ? "SENT_BACKWARD_LM" : "BACKWARD_LM";
  blocks found;
  const bool whole = walk(paper, size, [&](const std::string& name, const block& b) {
    if (name == "NEW_WORDS") found.new_words = b;
    else if (name == forward_name) found.forward = b;
    else if (name == backward_name) found.backward = b;
  });
  if (!whole) {
    log_error("trvd_rec::load_bin_paper the paper directory leaves the paper's %d bytes.", size);
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  if (!found.new_words.found || !found.forward.found || !found.backward.found) {
    log_error("trvd_rec::load_bin_paper new_words_head or foward_lm_head or backward_lm_head isn't in paper head !");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  // An empty new-words entry is accepted, unlike an empty model.
  if (found.forward.size == 0 || found.backward.size == 0) {
    log_error("trvd_rec::trvd_rec::load_bin_paper you want to use lm in cfg, but lm is empty!");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  *out = found;
  return 0;
}

// Neither the size field nor empty model entries are looked at, so find_blocks can still refuse a
// paper that gets true here.
bool has_sentence_models(const char* paper, std::int32_t size) {
  bool words = false, forward = false, backward = false;
  const bool whole = walk(paper, size, [&](const std::string& name, const block&) {
    words = words || name == "NEW_WORDS";
    forward = forward || name == "SENT_FORWARD_LM";
    backward = backward || name == "SENT_BACKWARD_LM";
  });
  return whole && words && forward && backward;
}

int load_bin_paper(const char* paper, std::int32_t size, bool sentence_models, sres::trvd_lm_res_i* forward,
                   sres::trvd_lm_res_i* backward, sres::trvd_lexnet_res_i* lexnet) {
  blocks b;
  if (const int rc = find_blocks(paper, size, sentence_models, &b)) return rc;
  if (!forward || !backward || !lexnet || !forward->resource() || !backward->resource())
    return scom::ret_code(scom::ec::null_pointer);
  // A later failure does not undo this load: if the backward model is refused, the forward one
  // stays loaded.
  if (const int rc = forward->resource()->load_from_memory(b.forward.data, b.forward.size)) {
    log_error("trvd_rec::load_bin_paper::load_form_memory --> user_forward_lm_ load failed! 0x%x",
              static_cast<unsigned>(rc));
    return rc;
  }
  if (const int rc = backward->resource()->load_from_memory(b.backward.data, b.backward.size)) {
    log_error("trvd_rec::load_bin_paper::load_form_memory --> user_backward_lm_ load failed! 0x%x",
              static_cast<unsigned>(rc));
    return rc;
  }
  // An empty entry holds no words.
  seri::str_pair_arr words;
  int rc = b.new_words.size > 0 ? words.unserialize(b.new_words.data, b.new_words.size) : 0;
  // Called even with an empty list, so the lexicon's own return code decides in that case too.
  if (rc == 0) rc = lexnet->add_new_words(words.items);
  if (rc != 0) {
    log_error("trvd_rec::load_bin_paper::add_new_words --> trvd_lexnet adding new words failed! 0x%x",
              static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

}  // namespace trvd_paper
