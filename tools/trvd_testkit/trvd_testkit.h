#pragma once
// trvd_testkit: the stand-in that fills a decoder record's resource fields from the blobs of
// the decoder resource builder, the way the dictionary, lexicon-network and language-model
// resources and the decoding module fill them (until those resources exist), plus what tests
// and benchmarks of the decoder need around it: blobs built through libTrellisres.so, ARPA
// texts estimated from sentences, and sampled utterances over an acblob model.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/trellis/trvd_types.h"
#include "tools/acblob/acblob.h"

namespace trvd_testkit {

// ---- the resource fields ------------------------------------------------------------------

// Dictionary fields from a decoder-form dictionary blob (type 1). 517 for a null record or
// blob; 7 (nothing written) when the blob is shorter than its head's counts need.
int32_t assign_dict(trvd_inst* r, const void* blob, int32_t size);
// Lexicon fields from a lexicon blob (type 4). 517 for a null record or blob.
int32_t assign_lexnet(trvd_inst* r, const void* blob);
// The record of a language-model blob (type 2) pointing into it. 517 null or empty; 1281 an
// unknown order or a size that does not match the counts.
int32_t build_lm_info(const void* blob, int32_t size, trvd::LmInfo* out);
// Views of a model; -1 without a model (order below 1). Fields of a higher order than the
// model's are left as they were.
int32_t bigram_view(const trvd::LmInfo& info, trvd::LmBigramView* out);
int32_t trigram_view(const trvd::LmInfo& info, trvd::LmTrigramView* out);

// ---- blobs through libTrellisres.so -----------------------------------------------------------

// A decoder's resources: acoustic model (relocated), decoder dictionary, lexicon tree and the
// forward and backward language models with their views. Read-only once built: one object can
// fill any number of records, on any threads.
class Resources {
 public:
  // `bin_dir`: the folder holding libTrellisres.so. `ac_blob`: an acblob model blob.
  Resources(const std::string& bin_dir, std::vector<uint8_t> ac_blob, const std::string& dict_text,
            const std::string& forward_arpa, const std::string& backward_arpa);
  ~Resources();
  Resources(const Resources&) = delete;
  Resources& operator=(const Resources&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The acoustic, dictionary, lexicon and language-model fields of a record (after
  // TrellisInitialize): as the decoding module and the three resources would fill them.
  void assign(trvd_inst* r);

  int32_t word_id(std::string_view name) const;
  const trvd::AcModel& ac() const { return ac_; }
  const trvd::AcPhoneTable& phones() const { return phones_; }
  const std::vector<uint8_t>& dict_blob() const { return dict_; }
  const std::vector<uint8_t>& lex_blob() const { return lex_; }
  const std::vector<uint8_t>& forward_lm_blob() const { return fwd_; }
  const std::vector<uint8_t>& backward_lm_blob() const { return bwd_; }

 private:
  std::vector<uint8_t> ac_blob_;
  trvd::AcModel ac_{};
  trvd::AcPhoneTable phones_{};
  std::vector<uint8_t> dict_, lex_, fwd_, bwd_;
  trvd::LmInfo fwd_info_{}, bwd_info_{};
  trvd::LmBigramView fwd_view_{};
  trvd::LmTrigramView bwd_view_{};
  std::string error_;
};

// ---- language models ----------------------------------------------------------------------------

// A back-off trigram ARPA text estimated from token sequences (absolute discounting 0.5,
// back-off weights that normalise every history). The sequences are used as given: a forward
// model wants "<s> ... </s>", a backward one the tokens of each sentence reversed.
std::string arpa_from_sentences(const std::vector<std::vector<std::string>>& sentences);
// "<s> w1 ... wn </s>" and its reverse "</s> wn ... w1 <s>".
std::vector<std::string> wrap(const std::vector<std::string>& words, bool reversed);

// ---- models and utterances ------------------------------------------------------------------------

// A context-independent acblob desc: `phones` (byte-ordered names, "sil" last), `states` states
// each, `gaussians` Gaussians per state over `dims` dimensions with means drawn from `seed`
// (uniform in +-0.75) and `variance` in every dimension (0.005 keeps the states far apart).
std::string ci_model_desc(const std::vector<std::string>& phones, int states, int gaussians, int dims, uint32_t seed,
                          double variance = 0.005);

// Frames sampled along a phone sequence: `frames_per_state` frames from each state of each
// phone in turn (state ids as ci_model_desc numbers them: phone i, state j -> i * states + j).
struct Utterance {
  std::vector<acblob::Frame> frames;
  std::vector<int32_t> phone_end;  // last frame of each phone
};
bool sample_phones(const acblob::Model& m, const std::vector<int32_t>& phone_ids, int states,
                   const std::vector<int32_t>& frames_per_state, uint32_t seed, Utterance* out,
                   std::string* error = nullptr);

}  // namespace trvd_testkit
