#pragma once
// The speech network's evidence on the aligned reading ("off_ctc_rec"): after the alignment and
// the recognition of the item (it runs last in the chain), the whole answer goes through the
// pretrained speech network of the package's "w2v_model" resource (w2v_shared_model: loaded once
// per process, shared by every evaluation), and its letter posteriors through the CTC evidence of
// the paper words the recognition paper holds (ctc::word_evidence: the forced span of every
// word, its goodness of pronunciation, and the free decoding aligned word by word with the paper).
//
// Written on the recognition paper that the flow hangs as the result (the last one with a
// sentence, else the last one), on every paper word (the words of kind paper whose dp_message is
// 0, 16 or 128; the alignment's inserted words 32 and 64 are left alone):
//   ctc_outcome      text, "matched", "substituted", "deleted" or "unspelt"
//   ctc_heard        text, the word(s) heard in its place (lower case), when any
//   ctc_beg_pos, ctc_end_pos   uint32, its forced span in the decoder's 10 ms frames
//   ctc_gop, ctc_letter_gop_min, ctc_letter_gop_mean   float, <= 0 (0: heard exactly its letters)
//   ctc_inserted, ctc_inserted_cnt   the heard words the paper lacks that follow it (below)
//
// With mark_words set, the network's verdicts change the words' codes; without it only the
// evidence above is written (the score models fitted on the alignment's codes read what they were
// fitted on; the shipped unit leaves it off until the models are refitted on the new codes).
// Which source decides a word's dp_message when both have an opinion:
//   - the alignment said 0 (right) and the network heard another word there: 128, with "replace"
//     the heard word; the network heard nothing there: 16. The network wins here: the alignment
//     forces the paper's phones onto whatever was said, so its "right" is no evidence that the
//     word was said, while the free decoding knows nothing of the paper. The word keeps its
//     phones and times (the features read them); its syllables and phones take the new code.
//   - the alignment said 16 and the network heard the word as itself where the paper's letters
//     fit (gop above mark_max_gop): the word was read, and the result says 0. The alignment gave
//     it no frames, so its syllables and phones stay deleted (16, the phones' unit code 16), and
//     the fixed-text features read the alignment's code, kept as "align_dp_message"
//     (netev::k_align_code_attr): the score models and the off-topic check were fitted on it.
//   - the alignment said 16 and the phone ear hears the word over the frames between its
//     neighbours (as written or in a learner's accent, [off_ctc_rec\phone] deleted_words, above
//     the word left out by skip_margin): read the same way ("ctc_ear_heard_word" 1 on it).
//   - the alignment said 16 otherwise: it stays 16 whatever the network heard (turning such words
//     into 128 let off-topic answers through the off-topic check); the evidence is written.
//   - a word the network's letters cannot spell (a digit, another script): the alignment's code.
//   - the network matched the word: the alignment's code stands.
// The free decoding alone is not enough to mark a word: it mishears words that were said (on the
// real-speech set "enter" heard as "and your", "followed by" as "follow but"), and the forced
// alignment of the paper's letters then still fits the word's span well (gop -0.2 to -0.7),
// while words that were not said fit it badly (-3 and below). A word is marked 128 or 16 only
// when its gop is at most mark_max_gop (-1.5), and 16 only at delete_max_gop (-3.0) or worse: a
// word said with another vowel that the free decoding lost in its neighbour fits at about -1.6
// (an espeak-ng "shore" read with another vowel), a paper word that was not said at -3.5 and
// below; a word heard as another that fits better is still marked 128 when one of its letters
// was clearly heard as another (ctc_word_verdict.h: mark_letter_gop, mark_letter_max_gop).
// A heard word the paper lacks, with a mean letter posterior of at least insert_min_confidence,
// is noted on the paper word it follows (on the first paper word when it stands before all):
// "ctc_inserted" (text, the heard words joined by " ", lower case) and "ctc_inserted_cnt"
// (int32); not when half of its frames or more lie in the forced span of a paper word that fits
// it (gop above mark_max_gop): that is the paper word misheard. With mark_words set it is also a
// word node of the sentence at its place, as the result reports an inserted word: dp_message 32,
// "content" and "ctc_heard" the heard word (lower case), "ctc_outcome" "inserted", beg_pos and
// end_pos its frames; none where the alignment already shows an inserted word over those frames.
// It has no syllables or phones (the network hears letters, not the paper's phones), is left out
// of the features and scores that read the words' units ("is_calc_ftr" false; its total_score 0),
// and counts as an insertion, not a paper word, wherever words are counted.
//
// A paper of one word is judged three ways with [off_ctc_rec\judge] single_words (ctc_single_word.h:
// as read, in a learner's accent, another word): its code is then the judgement's, 128 for another
// word (the rival as "replace"), else 0 (a word the alignment lost restored as above), with
// "ctc_judge", "ctc_judge_margin", "ctc_rival", "ctc_accent" and "ctc_accent_rules" on it. With
// phone_ear the verdict is the phone ear's (ear_single_word.h: the word's lead over the free phone
// reading with half the letters' margin, or alone where the letters do not judge the word: a
// letter said by its name; an accent is then the variant's phones and rules), and
// "ear_judge" (text) and "ear_judge_lead" (float, nats) are on it too; a word the ear cannot judge
// (no head, a pass without its layer, a unit the ear does not know) keeps the alignment's code.
// A word judged read whose lead (the letters' best rival's, or the ear's where it judged) is
// within read_margin is heard as itself: its evidence matched, whatever the free decoding wrote
// (a letter said by its name, "SEE" for "c"); on the ear only a word read as written.
//
// With [off_ctc_rec\phone] marks set, the phone ear judges the paper words' phones on the same
// pass (which then keeps the head's layer) and writes its judgement on the phones and words for
// the error detection's syllable marks (paper_phone_ear.h); the words' codes stay as above, but
// with accent_words set a read word heard as another whose paper phones all fit the ear's best
// path within mark_gop stays 0 ("ctc_accent_word" 1 on it): the paper word in a learner's accent.
// With accent_variants set too, every judged word is also judged three ways in its place (as
// written, with a learner's phone change of the package's transfer_res table, as another word:
// paper_phone_ear.h), and a read word the letters heard as another word or as none that the ear
// calls a learner's accent stays 0 the same way, its changed phone marked as what was said. A read
// word the letters recoded has the code they gave it as "ctc_letters_code" (int32, 128 or 16),
// whatever the ear made of it.
//
// A package without the speech model resource scores its items on the path without the network
// (its chain's own models). A package that has it needs the network's verdicts (its off-topic
// check and word marks are fitted on them): an item is then never scored without them. A model
// that is not there, does not load or was refused ends the evaluation with 1282 (the model
// unavailable: the client keeps the recording for a retry once the model is fetched again); a
// pass past its time bound or out of memory ends it with 8207 (the engine busy: the same answer
// is scored when tried again on a machine that keeps up). The reason is logged either way.
//
// While the audio comes (run, one a piece the caller appended), the network's windows of a long
// answer run on it (network_stream.h: [off_ctc_rec] stream), so that the final run is left with
// the last window; the pass is bounded in time by the audio's length (seconds_per_minute): one
// that runs past it is a failed pass. A recording given whole (a file: the item's audio written
// once) that already holds more than the stream's first window, on a process that may run on more
// processors than the pass's threads, has its pass begun at the run that first sees it, on a worker
// of the sub-module's own (begin_ahead), while the aligners and recognisers before the final run
// work through the recording on the chain's thread; the final run takes those posteriors when the
// recording is still the one given whole and the model and pass are the same (else it makes the
// pass itself, as it would have): the pass's own computation on the same input, so the results
// are the same as without it.
//
// Settings ([off_ctc_rec], shipped in decinvoke.cfu): model_res, mark_words, threads (of the
// matrix products; below 1 counts as 1), products (float, or int8 for the projections' 8-bit form;
// float when left out), insert_min_confidence, mark_max_gop, delete_max_gop, mark_letter_gop,
// mark_letter_max_gop, stream (true when left out), stream_window_frames (1000 when left out),
// seconds_per_minute (20 when left out); [off_ctc_rec\phone] marks, accent_words (false when left
// out), head, mark_gop, accent_variants (false when left out), transfer_res, accent_margin,
// rival_margin, free_margin, max_rules, deleted_words (false when left out), skip_margin.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "engine/decode/ctc/word_judge.h"
#include "engine/decode/submods/ctc_word_verdict.h"
#include "engine/decode/submods/network_stream.h"
#include "engine/nn/w2v/w2v_model.h"
#include "platform/win/worker_pool.h"

namespace sres {
class w2v_model_res_i;
}

class paper_info_mgr_i;
class heap_mgr;
namespace w2v {
class model;
}

namespace decinvoke {

class off_ctc_rec : public sub_module_base {
 public:
  explicit off_ctc_rec(const char* name = "off_ctc_rec");
  ~off_ctc_rec() override;

  int init() override;
  int fini() override;
  int reset() override;
  int clear() override;
  int run(int pass) override;
  int final_run(int pass) override;

 private:
  // The network of the configured resource, or null (its reason logged once by the holder).
  const w2v::model* network();
  // The package's speech model resource, or null.
  sres::w2v_model_res_i* model_resource();
  // The item's samples scaled to [-1, 1] (the unprocessed recording, else the worked one).
  bool item_samples(std::vector<float>* out);
  // The evidence of the item onto tree: 0, or the evaluation's code when the network could not
  // hear the item (above); a failure leaves the tree as it is.
  int write_evidence(paper_info_mgr_i* tree, const w2v::model& net);
  // A word the alignment deleted that the network heard: dp_message 0, the alignment's 16 kept
  // as netev::k_align_code_attr, its phones' unit codes 16 where they have none.
  void restore_heard_word(paper_info_mgr_i* tree, DOMElement* word);
  // A paper of one word judged three ways ([off_ctc_rec\judge]); not judged otherwise.
  ctc::word_judgement judge_one_word(const w2v::letter_posteriors& post, const w2v::model& net,
                                     const std::vector<std::string>& texts, const ctc::evidence& ev);
  // With [off_ctc_rec\judge] phone_ear, the phone ear's call on the same answer replaces the
  // letters' verdict in *j (ear_single_word.h; "ear_judge" and "ear_judge_lead" on the word), the
  // ear alone where the letters did not judge the word (a letter said by its name); a word the ear
  // cannot judge is not judged at all (j->judged false). The ear's lead, NaN where it did not
  // judge the word.
  double judge_on_ear(paper_info_mgr_i* tree, heap_mgr* heap, DOMElement* node, const w2v::letter_posteriors& post,
                      ctc::word_judgement* j);
  // The judgement's attributes on the word ("ctc_judge", "ctc_judge_margin", "ctc_rival", "ctc_accent",
  // "ctc_accent_rules"); another word's evidence has the rival heard in its place, and a word read
  // within read_margin (of the ear's lead where the ear judged it, else of the letters' best
  // rival) is heard as itself.
  void write_judgement(heap_mgr* heap, DOMElement* node, const ctc::word_judgement& j, double ear_lead,
                       ctc::paper_word_evidence* e);
  struct ahead_pass;
  // Begins the pass over the item's recording on the worker when it came whole and holds more
  // than the stream's first window, and the process may run on more processors than the pass's
  // threads.
  void begin_ahead(const w2v::model& net, eva_data_mgr_i* item);
  // The pass begun ahead, waited for (null when none was begun); the worker is idle after.
  std::shared_ptr<ahead_pass> take_ahead();
  // The posteriors of samples: the pass begun ahead's when it was of them, this model and pass
  // and the recording is still one piece, else the stream's (network_stream::posteriors). 0 or the
  // pass's code and *error.
  int pass_posteriors(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                      eva_data_mgr_i* item, w2v::letter_posteriors* post, std::string* error);
  struct inserted_place;
  // A word node coded 32 for a heard word the paper lacks, beside anchor (after it, or before it
  // when !after), with its times in the decoder's frames.
  void add_inserted_word(paper_info_mgr_i* tree, DOMElement* anchor, bool after, const std::string& text, std::uint32_t beg,
                         std::uint32_t end);

  std::string package_;
  std::string model_res_;
  decinvoke_ctc_load_options load_;  // how the network is loaded ([off_ctc_rec\load])
  w2v::pass_options pass_;  // the network pass's threads, products and time bound (and the ear's layer)
  decinvoke_ctc_phone_options phone_;  // the phone ear ([off_ctc_rec\phone])
  ctc::evidence_options evidence_;  // how the heard words are held against the paper's
  bool stream_on_ = false;
  w2v::stream_options cut_;  // how the stream cuts the audio
  network_stream stream_;
  float insert_min_confidence_ = decinvoke_ctc_options{}.insert_min_confidence;
  ctc_mark_rules rules_;
  bool mark_words_ = false;
  decinvoke_ctc_judge_options judge_;
  bool told_no_resource_ = false;
  std::shared_ptr<ahead_pass> ahead_;  // the pass begun ahead, until the final run takes it
  // The worker of the pass begun ahead; last, so that it is joined before the other members go.
  win::WorkerPool worker_;
};

}  // namespace decinvoke
