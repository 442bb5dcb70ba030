#pragma once
// The decoder's pronunciation dictionary ("trvd_dict", 22). The text form names a dictionary text
// file ("dict_name" in its head); saving it as binary runs the text through Trellisres and writes
// the static dictionary blob behind a 1024-byte head. The binary form keeps the blob and its word
// tables. A working copy (clone) puts the blob into a Trellisres instance of its own, to which a
// paper's new words are appended; assign_to hands the decoder the instance's decoder dictionary.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/res/decdict/decdictres_lib.h"
#include "engine/res/res_object.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace sres {

// The words of a dictionary blob: names by id, ids by name, the first readings' phone counts.
// Made once a load and shared by the working copies, so it is built without an allocation a
// word: the names in one pool (each ended by a NUL), their offsets by id, and an open-addressed
// table of ids by name.
struct trvd_dict_words {
  // Appends a word with the next id; false (nothing added) when the name is taken.
  bool add(std::string_view name, int phone_count);
  // Appends a word no look-up finds (before the first add).
  void add_unnamed(std::string_view name, int phone_count);
  // Sizes the tables for count words (before the first add).
  void reserve(std::size_t count, std::size_t pool_bytes);
  // The id of name, -1 when it is none of these words.
  int find(std::string_view name) const;
  const char* word(std::size_t id) const { return pool.data() + at[id]; }
  std::size_t size() const { return at.size(); }

  std::string pool;
  std::vector<std::uint32_t> at;
  std::vector<std::int32_t> slots;  // ids, -1 for a free slot; a power of two, at least twice the words
  std::vector<int> phones;

 private:
  void grow();
  std::size_t unnamed_ = 0;  // the first ids, which are in no slot
};

class trvd_dict_res : public sr_res_if<trvd_dict_res_i, trvd_dict_res_head> {
 public:
  explicit trvd_dict_res(decdictres_lib* lib = decdictres_lib::instance());
  ~trvd_dict_res() override;

  // ---- trvd_dict_res_i
  SRes_Resource* resource() override { return this; }
  int set_hmm_res(hmm_res_i* hmm) override;
  // Appends word with up to 20 pronunciations (each at most 767 bytes, else 28682 before anything
  // is appended); with finish the lexicon tree is completed. *is_new tells whether Trellisres took
  // the word; a new word gets the next id.
  int add_new_words(const char* word, const std::vector<std::string>& prons, bool* is_new, bool finish) override;
  // Makes this resource a working copy of source (a trvd_dict_res; 517 otherwise): its blob in a
  // fresh Trellisres instance owned by this copy.
  int clone_from(trvd_dict_res_i* source) override;
  int assign_to(trvd_inst* record) override;
  int word_count() override;
  const char* word_at(int index) override;
  int unit_count(const char* word) override;
  const char* language_name() override;
  const char* language_code() override;
  const void* dynamic_data() override { return dyn_.empty() ? nullptr : dyn_.data(); }
  std::int32_t dynamic_data_size() override { return static_cast<std::int32_t>(dyn_.size()); }
  int reload_instance() override;
  int word_to_id(const char* word) override;
  const char* id_to_word(int id) override;
  int word_phone_count(const char* word) override;
  ResInst* handle() override { return handle_; }
  int update() override;

  // ---- framework forms
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;

  const std::string& text_path() const { return text_path_; }
  const std::vector<std::uint8_t>& static_data() const { return static_; }
  decdictres_lib* lib() const { return lib_; }
  hmm_res_i* hmm() const { return hmm_; }

  // The static blob's words, checked against the blob: 0, or 1290 when a count, offset or index
  // leaves the blob (the tables are then left as they were). Used by the binary load.
  static int check_blob(const std::uint8_t* blob, std::int64_t size);
  // The dictionary fields of a decoder record from a decoder dictionary blob: 0, 517 for a null
  // record or blob, 7 (nothing written) when the blob is shorter than its head's counts need.
  static int assign_dec_dict(trvd_inst* record, const std::uint8_t* blob, std::int64_t size);

 private:
  int load_from_txt(const char* path);
  // The blob into a fresh Trellisres instance; the word tables are built from it, or taken from
  // shared ones already built from the same blob.
  int load_2_trvd(const std::uint8_t* blob, std::int64_t size,
                  std::shared_ptr<const trvd_dict_words> same_words = nullptr);
  int build_word2id_map();
  // Keeps a binary form's blob (the whole image with its head when read_head): 0, or 1290 when
  // it does not check (nothing kept).
  int take_blob(std::vector<std::uint8_t> image, bool read_head);
  // Makes an instance over the HMM set's decoder model (an instance already held is released
  // first): 0, 48, or 1281 without an HMM set or when Trellisres fails.
  int new_instance(const char* who);
  void release_instance();

  decdictres_lib* lib_;
  ResInst* handle_ = nullptr;
  hmm_res_i* hmm_ = nullptr;
  std::vector<std::uint8_t> static_;
  std::vector<std::uint8_t> dyn_;
  std::string text_path_;
  // The blob's words, shared by the working copies made from this dictionary (they only read
  // them); the words appended to this copy are kept beside them.
  std::shared_ptr<const trvd_dict_words> blob_words_;
  bool words_match_blob_ = false;  // blob_words_ were built from (or shared for) static_
  std::unordered_map<std::string, int> added_ids_;
  std::vector<std::string> added_words_;
  std::unordered_map<std::string, int> word2units_;  // the syllables of words added later
  vek::Mutex lock_;
};

}  // namespace sres
