/*
 * Recognises a recording with the speech network and hands the answer on in the Trellis forms.
 * trvd_neural_recognise checks the dictionary and the sample rate, gets the letter posteriors from
 * the stream or from one whole pass, and searches them over the dictionary's words. trvd_beam_lm
 * scores words during that search when a language model is given. trvd_neural_forms then turns the
 * n-best and its alternatives into words, cells and bins.
 */
#include "engine/decode/submods/trvd_neural.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstring>
#include <memory>

#include "audio/format/audio_format.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/decode/submods/dict_vocabulary.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/decode/submods/network_stream.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace decinvoke {

namespace {

// The model's answer for a word it does not know (a name missing from its dictionary).
bool unknown(double v) { return !(v < 1e300) || v <= -98.0; }

const char* name_of(const ctc::beam_vocabulary& words, int w) {
  if (w == ctc::beam_lm::k_sentence_start) return "<s>";
  if (w == ctc::beam_lm::k_sentence_end) return "</s>";
  return words.word(w).c_str();
}


void put_text(char* to, std::size_t size, const std::string& text) {
  // The field is zeroed and at most size - 1 bytes are copied, so the text always ends in a zero.
  // Longer texts are cut.
  std::memset(to, 0, size);
  std::memcpy(to, text.data(), std::min(text.size(), size - 1));
}

}  // namespace

double trvd_beam_lm::log10_prob(int w1, int w2, int word) const {
  if (!lm_) return 0.0;
  const char* a = name_of(words_, w1);
  const char* b = name_of(words_, w2);
  const char* c = name_of(words_, word);
  // DBL_MAX counts as unknown, so a history that begins with the sentence start skips the trigram
  // and goes straight to the bigram.
  double v = DBL_MAX;
  if (w1 != k_sentence_start) v = lm_->tri_prob(a, b, c);
  if (unknown(v)) v = lm_->bi_prob(b, c);
  if (unknown(v)) v = lm_->uni_prob(c);
  return unknown(v) ? -99.0 : v;
}

void trvd_neural_forms(const ctc::beam_result& r, const ctc::beam_vocabulary& words, sres::trvd_dict_res_i* dict,
                       trvd_neural_result* out) {
  *out = trvd_neural_result{};
  if (r.nbest.empty()) return;
  const std::vector<ctc::beam_word>& best = r.nbest[0].words;
  for (std::size_t j = 0; j < best.size(); ++j) {
    const ctc::beam_word& w = best[j];
    trvd_word_result o{};
    put_text(o.text, sizeof o.text, words.word(w.word));
    o.start = 2 * w.first_frame;
    // The last frame is inclusive and the end exclusive: network frames 3 to 4 become decoder
    // frames 6 to 10.
    o.end = 2 * (w.last_frame + 1);
    o.confidence = static_cast<float>(w.posterior);
    out->words.push_back(o);
    trvd_cn_bin bin;
    // There may be fewer slots than words. An empty bin is still added then, so bins and words
    // keep the same index.
    if (j < r.slots.size())
      for (const ctc::beam_alternative& a : r.slots[j]) {
        trvd_cn_entry e{};
        if (a.word >= 0) {
          put_text(e.word, sizeof e.word, words.word(a.word));
          // A negative id from the dictionary becomes 0. An alternative without a word keeps an
          // empty text and number 0.
          e.word_number = dict ? std::max(0, dict->word_to_id(words.word(a.word).c_str())) : 0;
        }
        e.posterior = static_cast<float>(a.posterior);
        e.start_time = 2 * a.first_frame;
        e.end_time = 2 * (a.last_frame + 1);
        out->cells.push_back(e);
        // The pointer stays valid as cells grows, because adding at the end of a deque does not
        // move its elements. A vector would break the bins.
        bin.push_back(&out->cells.back());
      }
    out->bins.push_back(std::move(bin));
  }
}

int trvd_neural_recognise(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                          sres::trvd_dict_res_i* dict, sres::trvd_lm_res_i* lm, const ctc::beam_options& options,
                          trvd_neural_result* out, std::string* error, network_stream* stream) {
  *out = trvd_neural_result{};
  if (!dict || dict->word_count() <= 0) {
    *error = "the recognition has no dictionary";
    return ctc::beam_bad_input;
  }
  if (net.sample_rate() != audio::kSpeechRate) {
    *error = "the speech model reads " + std::to_string(net.sample_rate()) + " Hz audio, the engine's is " +
             std::to_string(audio::kSpeechRate) + " Hz";
    return ctc::beam_bad_input;
  }
  // Held for the whole call, since the language model and the search work on a reference into it.
  const std::shared_ptr<const ctc::beam_vocabulary> held = trvd_vocabulary(dict, net.letters());
  const ctc::beam_vocabulary& words = *held;
  if (words.spelt() == 0) {
    *error = "no word of the dictionary is spelt in the speech model's letters";
    return ctc::beam_bad_input;
  }
  w2v::letter_posteriors post;
  if (const int rc = stream ? stream->posteriors(net, samples, pass, &post, error)
                            : net.forward_with(samples.data(), samples.size(), pass, &post, error))
    return rc;
  const trvd_beam_lm model(lm, words);
  ctc::beam_result r;
  // Without a language model the search gets a null pointer, although the wrapper object exists.
  if (const int rc = ctc::beam_search(post, net.letters(), words, lm ? &model : nullptr, options, &r, error)) return rc;
  trvd_neural_forms(r, words, dict, out);
  return 0;
}

}  // namespace decinvoke
