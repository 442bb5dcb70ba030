#pragma once
// A back-off n-gram language model of order 1 to 3 for the decoder ("trvd_lm", 24), held as the
// decoder's language-model blob. It is read from ARPA text (a file, or text in memory) through
// the Trellisres instance of a dictionary resource, loaded and saved as a binary file (1024-byte
// head, then the blob), handed to the decoder as views, asked for probabilities by word name,
// merged with another model by linear interpolation and written back as ARPA text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/decdict/decdictres_lib.h"
#include "engine/res/res_object.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace sres {

// One n-gram of a merge: w2 -1 for a unigram, w3 -1 below trigrams; log10 values.
struct trvd_ngram {
  std::int32_t w1, w2, w3;
  double prob, bow;
};

class trvd_lm_res : public sr_res_if<trvd_lm_res_i, trvd_lm_res_head> {
 public:
  explicit trvd_lm_res(decdictres_lib* lib = decdictres_lib::instance());
  ~trvd_lm_res() override;

  // ---- trvd_lm_res_i
  SRes_Resource* resource() override { return this; }
  int set_dict_res(trvd_dict_res_i* dict) override;
  int set_hmm_res(hmm_res_i* hmm) override;
  int load_from_memory(const char* arpa, int reserved) override;
  using sr_res::load_from_memory;  // the resource's own image load stays callable beside the text one
  std::int64_t image_size() override;
  int save_to_memory(char* buffer, std::int64_t* size, int with_head) override;
  int assign_to(trvd::LmBigramView* view) override;
  int assign_to(trvd::LmTrigramView* view) override;
  const char* language_name() override;
  const char* language_code() override;
  int load_form_txt(const char* path) override;
  int save_to_txt(const char* path) override;
  int lm_order() override { return info_.lm_type; }
  int merge(trvd_lm_res_i* left, trvd_lm_res_i* right, double lamada) override;
  double uni_bow(const char* w) override;
  double uni_prob(const char* w) override;
  double bi_prob(const char* w1, const char* w2) override;
  double tri_prob(const char* w1, const char* w2, const char* w3) override;
  int contains(const char* w1, const char* w2, const char* w3) override;

  // ---- framework forms
  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  // The blob is used in place (not copied): the data must outlive the model.
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;

  const trvd::LmInfo& info() const { return info_; }
  const std::uint8_t* blob() const { return blob_; }
  std::int64_t blob_size() const { return blob_size_; }
  const std::string& arpa_path() const { return arpa_path_; }

  // The record of a language-model blob pointing into it, every count, start and word id checked
  // against the blob (and the word count against dict_words when that is 0 or more): 0; 517 null
  // or empty; 1281 an unknown order or a size that does not match the counts; 1290 a start or a
  // word id outside its range.
  static int build_lm_info(const std::uint8_t* blob, std::int64_t size, trvd::LmInfo* out, std::int64_t dict_words);

  // Stored-score look-ups (x 256) by word id, backing off as the decoder does.
  std::int32_t score1(std::int32_t w) const;
  std::int32_t score2(std::int32_t w1, std::int32_t w2) const;
  std::int32_t score3(std::int32_t w1, std::int32_t w2, std::int32_t w3) const;
  // The position of bigram (w1, w2), or -1.
  std::int64_t bigram_at(std::int32_t w1, std::int32_t w2) const;
  std::int64_t trigram_at(std::int64_t bigram, std::int32_t w3) const;

  // Backoff weights of sorted n-gram lists as the merge computes them (exposed for tests).
  static void re_calc_bows(std::vector<trvd_ngram>& uni, std::vector<trvd_ngram>& bi, std::vector<trvd_ngram>& tri);
  // Writes sorted lists as a blob: 0, or 1290 / 36 (logged).
  static int serialize_ngram(const std::vector<trvd_ngram>& uni, const std::vector<trvd_ngram>& bi,
                             const std::vector<trvd_ngram>& tri, std::vector<std::uint8_t>* blob);

 private:
  void drop_model();
  int dict_words() const;
  // Takes an owned blob: the previous model goes when it checks, else nothing changes.
  int take_owned(std::vector<std::uint8_t> blob, int bad_code);
  // -1 for an unknown or null name (null only where allowed).
  std::int32_t id_of(const char* word) const;

  decdictres_lib* lib_;
  ResInst* handle_ = nullptr;
  hmm_res_i* hmm_ = nullptr;
  trvd_dict_res_i* dict_ = nullptr;
  trvd::LmInfo info_{};
  const std::uint8_t* blob_ = nullptr;
  std::int64_t blob_size_ = 0;
  std::vector<std::uint8_t> owned_;  // the blob when this resource owns it
  std::vector<std::uint8_t> file_;   // a binary file's image while the blob points into it
  std::string arpa_path_;
  vek::Mutex lock_;

  // The last merges made with this model as the left one (a package's general model, merged with
  // each item's paper model): the right model's blob, the weight and the merged blob. An item of a
  // paper merged before takes the blob instead of merging again; a new model here forgets them.
  struct merge_made {
    std::vector<std::uint8_t> right;
    double lamada;
    std::shared_ptr<const std::vector<std::uint8_t>> merged;
  };
  static constexpr std::size_t k_merges_kept = 4;
  std::vector<merge_made> merges_ GUARDED_BY(merges_lock_);  // most recent first
  vek::Mutex merges_lock_;
  std::shared_ptr<const std::vector<std::uint8_t>> merge_made_before(const trvd_lm_res& right, double lamada);
  void keep_merge(const trvd_lm_res& right, double lamada, std::shared_ptr<const std::vector<std::uint8_t>> merged);
};

}  // namespace sres
