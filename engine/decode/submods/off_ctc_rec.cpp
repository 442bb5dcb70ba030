#include "engine/decode/submods/off_ctc_rec.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <map>
#include <mutex>

#include <sched.h>
#include <unistd.h>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "audio/format/audio_format.h"
#include "engine/control/named/heap_forms.h"
#include "engine/data/audio_buffer.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/ctc/spelling.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/decode/submods/ctc_single_word.h"
#include "engine/decode/submods/ctc_word_verdict.h"
#include "engine/decode/submods/ear_single_word.h"
#include "engine/decode/submods/fa_decoder_base.h"
#include "engine/decode/submods/item_samples.h"
#include "engine/decode/submods/network_pass.h"
#include "engine/decode/submods/paper_phone_ear.h"
#include "engine/decode/submods/w2v_shared_model.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/w2v_model_res.h"
#include "engine/res/trvd_res_if.h"
#include "platform/base/mutex.h"

namespace decinvoke {

namespace {

constexpr std::int32_t k_ctc_out = 0x101;
constexpr std::int32_t k_ctc_right = 0, k_ctc_deleted = 16, k_ctc_inserted = 32, k_ctc_repeated = 64, k_ctc_replaced = 128;
constexpr double k_ctc_decoder_frame_seconds = 0.01;
constexpr int k_ctc_paper = paper_info_mgr_i::kind_paper;

// The evaluation's end when the network cannot hear an item that needs it.
int network_unavailable() { return scom::ret_code(scom::ec::resource_missing); }
int network_busy() { return scom::ret_code(scom::ec::inst_busy); }

struct ctc_scope {
  explicit ctc_scope(const char* name) : timer(name), trace(name) {}
  perf_timer timer;
  func_trace trace;
};

std::string ctc_lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::int32_t ctc_read_code(DOMElement* node, std::int32_t missing) {
  std::int32_t v = missing;
  return get_heap_value("dp_message", node, &v) == 0 ? v : missing;
}

// The tree the flow hangs as the result: the last with a sentence, else the last.
paper_info_mgr_i* ctc_result_tree(const submod_data& d) {
  for (auto it = d.rec_trees.rbegin(); it != d.rec_trees.rend(); ++it) {
    DOMElement* root = it->tree ? it->tree->get_root() : nullptr;
    if (root && it->tree->get_descendant(root, 0, "sentence", paper_info_mgr_i::kind_node)) return it->tree;
  }
  return d.rec_trees.empty() ? nullptr : d.rec_trees.back().tree;
}

// A paper word of the recognition paper and the code the alignment gave it.
struct ctc_paper_word {
  DOMElement* node = nullptr;
  std::int32_t code = 0;
};

std::uint32_t ctc_read_u32(DOMElement* node, const char* name) {
  std::int32_t v = 0;
  return get_heap_value(name, node, &v) == 0 ? static_cast<std::uint32_t>(v) : 0u;
}

DOMElement* ctc_parent_of(DOMElement* node) {
  auto* p = node ? node->getParentNode() : nullptr;
  return p && p->getNodeType() == XERCES_CPP_NAMESPACE::DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(p) : nullptr;
}

// Every node below word (syllables and phones) takes code.
void ctc_recode_below(paper_info_mgr_i* tree, heap_mgr* heap, DOMElement* word, std::int32_t code) {
  for (const char* level : {"syll", "phone"}) {
    const int n = tree->count_descendants(word, level, paper_info_mgr_i::kind_node);
    for (int i = 0; i < n; ++i)
      if (DOMElement* x = tree->get_descendant(word, i, level, paper_info_mgr_i::kind_node))
        put_heap_value(heap, "dp_message", x, code, k_ctc_out);
  }
}

// Whether the phone ear judged word and every phone of it lies within mark_gop of the best other
// phone in its place (no native variant excused).
bool ear_fits_word(DOMElement* word, double mark_gop) {
  float min_gop = 0.0f;
  return get_private_value("ear_gop_min", word, &min_gop) == 0 && min_gop > -mark_gop;
}

// Whether the phone ear judged word said with a learner's phone change (paper_phone_ear.h "ear_call").
bool ear_calls_accent(DOMElement* word) {
  std::string call;
  return read_node_text("ear_call", &call, word) == 0 && call == phone::call_name(phone::word_call::accent);
}

// The processors this process may run on.
int allowed_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return static_cast<int>(std::max(1L, sysconf(_SC_NPROCESSORS_ONLN)));
  return std::max(1, CPU_COUNT(&allowed));
}

// Whether the item's recording came in one piece so far (a file given whole).
bool given_whole(eva_data_mgr_i* item) {
  audio_buffer* buffer = item_audio(item);
  if (!buffer) return false;
  vek::RecursiveMutexLock hold(buffer->mutex());
  return buffer->writes() == 1;
}

// The samples of the item's recording when it came in one piece so far, else 0.
std::size_t recording_samples_if_whole(eva_data_mgr_i* item) {
  audio_buffer* buffer = item_audio(item);
  if (!buffer) return 0;
  vek::RecursiveMutexLock hold(buffer->mutex());
  return buffer->writes() == 1 ? buffer->data_size() / sizeof(short) : 0;
}

bool same_pass(const w2v::pass_options& a, const w2v::pass_options& b) {
  return a.threads == b.threads && a.eight_bit == b.eight_bit && a.seconds_per_minute == b.seconds_per_minute &&
         a.keep_layer == b.keep_layer && a.windows_at_once == b.windows_at_once;
}

// A worker with no job this long leaves (the next long recording starts one again).
constexpr long k_worker_idle_ms = 2000;

// Whether the phone ear judged word said over the frames between its neighbours, as written or
// in a learner's accent, leading the neighbours' phones alone by skip_margin nats or more.
bool ear_hears_word(DOMElement* word, double skip_margin) {
  std::string call;
  float skip_lead = 0.0f;
  return read_node_text("ear_call", &call, word) == 0 && call != phone::call_name(phone::word_call::other) &&
         get_private_value("ear_skip_lead", word, &skip_lead) == 0 && skip_lead >= skip_margin;
}

}  // namespace

// The pass begun ahead over a recording given whole: what it was given and what it gave.
struct off_ctc_rec::ahead_pass {
  const w2v::model* net = nullptr;
  w2v::pass_options pass;
  std::vector<float> samples;
  network_stream stream;  // noted as the module's own would be at the final run
  int rc = 0;
  std::string error;
  w2v::letter_posteriors post;
  bool done = false;          // the job ran to its end
  std::exception_ptr thrown;  // what it threw, thrown again on the chain's thread
};

struct off_ctc_rec::inserted_place {
  std::size_t at = 0;  // the paper word it follows (or, when !after, the first one it stands before)
  bool after = true;
  std::string text;
  int first = 0, last = 0;  // its frames in the network's frames
};

void off_ctc_rec::add_inserted_word(paper_info_mgr_i* tree, DOMElement* anchor, bool after, const std::string& text,
                                    std::uint32_t beg, std::uint32_t end) {
  DOMElement* sentence = ctc_parent_of(anchor);
  if (!sentence || text.empty()) return;
  // Its place among the sentence's words: right after the paper word it follows and after the
  // words already heard there (they come in the order heard), else right before the first one.
  // Not where the alignment already shows an inserted word over the same frames.
  const int n = tree->count_descendants(sentence, "word", k_ctc_paper);
  int position = -1;
  for (int k = 0; k < n; ++k) {
    DOMElement* w = tree->get_descendant(sentence, k, "word", k_ctc_paper);
    const std::int32_t code = ctc_read_code(w, k_ctc_right);
    const bool alignments = code == k_ctc_inserted || code == k_ctc_repeated;
    if (alignments && ctc_read_u32(w, "beg_pos") < end && ctc_read_u32(w, "end_pos") > beg) return;
    if (w == anchor) position = k;
  }
  if (position < 0) return;
  if (after) {
    for (int k = position + 1; k < n; ++k) {
      DOMElement* w = tree->get_descendant(sentence, k, "word", k_ctc_paper);
      std::string outcome;
      if (!w || read_node_text("ctc_outcome", &outcome, w) != 0 || outcome != "inserted") break;
      position = k;
    }
  }
  heap_mgr* heap = content_heap();
  DOMElement* node = tree->insert_sibling(sentence, position, k_ctc_paper, k_ctc_paper, after ? 0 : 1, 1, 1);
  if (!node) return;
  put_heap_string(heap, text.c_str(), node, "content", k_ctc_out);
  put_heap_value(heap, "beg_pos", node, beg, k_ctc_out);
  put_heap_value(heap, "end_pos", node, end, k_ctc_out);
  put_heap_value(heap, "dp_message", node, k_ctc_inserted, k_ctc_out);
  put_heap_string(heap, "inserted", node, "ctc_outcome", k_ctc_out);
  put_heap_string(heap, text.c_str(), node, "ctc_heard", k_ctc_out);
  // The word attributes the checks read of every word (a missing one fails the check and with it
  // the answer's scores): no paper word, so no sense-group or linking marks, no phones.
  for (const char* name : {"property", "phone_count", "fuzzy_phone_count"})
    put_heap_value(heap, name, node, std::int32_t{0}, k_ctc_out);
  // No units, so nothing for the features of a word's units to read.
  put_private_value(heap_or_node(heap, node), node, "is_calc_ftr", false, 0x001);
}

void off_ctc_rec::restore_heard_word(paper_info_mgr_i* tree, DOMElement* word) {
  heap_mgr* heap = content_heap();
  put_heap_value(heap, netev::k_align_code_attr, word, k_ctc_deleted, 0x001);
  put_heap_value(heap, "dp_message", word, k_ctc_right, k_ctc_out);
  // Its phones are the alignment's deleted units: the checks that walk a read word's phones read
  // their unit code.
  const int n = tree->count_descendants(word, "phone", paper_info_mgr_i::kind_node);
  for (int i = 0; i < n; ++i) {
    DOMElement* p = tree->get_descendant(word, i, "phone", paper_info_mgr_i::kind_node);
    std::int32_t code = 0;
    if (p && get_heap_value("phone_dp_message", p, &code) != 0)
      put_heap_value(heap, "phone_dp_message", p, k_ctc_deleted, k_ctc_out);
  }
}

off_ctc_rec::off_ctc_rec(const char* name) : sub_module_base(name) {}
off_ctc_rec::~off_ctc_rec() {
  take_ahead();
  fini();
}

int off_ctc_rec::init() {
  ctc_scope s("decinvoke::off_ctc_rec::init");
  const cfghelper_decinvoke* cfg = data() ? data()->params : nullptr;
  package_ = cfg ? cfg->res.package : std::string();
  static const decinvoke_ctc_options k_unset;  // the record's values before a load
  const decinvoke_ctc_options& ctc = cfg ? cfg->ctc : k_unset;
  model_res_ = ctc.model_res;
  load_ = ctc.load;
  pass_ = network_pass(ctc);
  phone_ = ctc.phone;
  evidence_ = ctc.evidence;
  insert_min_confidence_ = ctc.insert_min_confidence;
  rules_.mark_max_gop = ctc.mark_max_gop;
  rules_.delete_max_gop = ctc.delete_max_gop;
  rules_.mark_letter_gop = ctc.mark_letter_gop;
  rules_.mark_letter_max_gop = ctc.mark_letter_max_gop;
  mark_words_ = ctc.mark_words;
  judge_ = ctc.judge;
  stream_on_ = ctc.stream;
  cut_ = ctc.stream_cut();
  stream_.reset();
  // The network's weights are read and checked from now on, while the answer is being given.
  if (sres::w2v_model_res_i* res = model_resource()) w2v_shared_model::begin(res->source(), load_);
  return 0;
}

int off_ctc_rec::fini() {
  take_ahead();
  stream_.reset();
  return sub_module_base::fini();
}

int off_ctc_rec::reset() {
  take_ahead();
  stream_.reset();
  return 0;
}

int off_ctc_rec::clear() {
  take_ahead();
  stream_.reset();
  return 0;
}

int off_ctc_rec::run(int) {
  if (!stream_on_) return 0;
  submod_data* d = data();
  eva_data_mgr_i* item = d ? d->this_eva_data : nullptr;
  stream_.note_input(item, cut_);
  if (ahead_) {
    // The pass begun ahead stands while the recording stays one piece; once more audio came it is
    // a stream after all, fed from here on.
    if (given_whole(item)) return 0;
    take_ahead();
  }
  // While the weights load, the audio waits in the item: a later run feeds all that came.
  if (sres::w2v_model_res_i* res = model_resource())
    if (w2v_shared_model::loading(res->source(), load_)) return 0;
  if (const w2v::model* net = network()) {
    stream_.feed(*net, pass_, cut_, item);
    begin_ahead(*net, item);
  }
  return 0;
}

void off_ctc_rec::begin_ahead(const w2v::model& net, eva_data_mgr_i* item) {
  if (ahead_ || net.sample_rate() != audio::kSpeechRate) return;
  // Only a recording given whole that holds more than the stream's first window: a stream's first
  // piece (the stream route's pieces are a tenth of a second) is never taken for a file.
  if (recording_samples_if_whole(item) < stream_.next_window_samples()) return;
  const w2v::pass_options pass = item_network_pass(pass_, item);
  // Only on processors the pass's threads leave idle: where they fill every processor, a pass
  // beside the chain only takes turns with it.
  if (allowed_processors() <= w2v::pass_threads(pass.threads)) return;
  auto job = std::make_shared<ahead_pass>();
  if (!item_samples(&job->samples)) return;
  job->net = &net;
  job->pass = pass;
  job->stream.note_input(item, cut_);
  if (!worker_.Running() && !worker_.StartGrowing(1, k_worker_idle_ms)) return;
  // The job reads only what it holds and the model; the final run waits for it (take_ahead).
  ahead_ = job;
  if (!worker_.Post([job] {
        try {
          perf_timer timer("decinvoke::off_ctc_rec::network_ahead");
          job->rc = job->stream.posteriors(*job->net, job->samples, job->pass, &job->post, &job->error);
        } catch (...) {
          job->thrown = std::current_exception();
        }
        job->done = true;
      }))
    ahead_.reset();
}

std::shared_ptr<off_ctc_rec::ahead_pass> off_ctc_rec::take_ahead() {
  if (!ahead_) return nullptr;
  worker_.WaitIdle(win::WorkerPool::kForever);
  return std::move(ahead_);
}

int off_ctc_rec::pass_posteriors(const w2v::model& net, const std::vector<float>& samples, const w2v::pass_options& pass,
                                 eva_data_mgr_i* item, w2v::letter_posteriors* post, std::string* error) {
  const std::shared_ptr<ahead_pass> ahead = take_ahead();
  if (ahead && ahead->thrown) std::rethrow_exception(ahead->thrown);
  if (ahead && ahead->done && ahead->net == &net && same_pass(ahead->pass, pass) && given_whole(item) &&
      ahead->samples == samples) {
    stream_.reset();
    *post = std::move(ahead->post);
    *error = std::move(ahead->error);
    return ahead->rc;
  }
  if (ahead && ahead->done)
    log_warning("decinvoke::off_ctc_rec the item's recording or pass changed after its pass was begun: the speech "
                "network's pass is made again.");
  return stream_.posteriors(net, samples, pass, post, error);
}

sres::w2v_model_res_i* off_ctc_rec::model_resource() {
  return dynamic_cast<sres::w2v_model_res_i*>(find_package_if(package_, model_res_));
}

const w2v::model* off_ctc_rec::network() {
  sres::w2v_model_res_i* res = model_resource();
  if (!res) {
    if (!told_no_resource_)
      log_warning("decinvoke::off_ctc_rec package \"%s\" has no speech model resource \"%s\": answers are scored "
                  "without the network's evidence.",
                  package_.c_str(), model_res_.c_str());
    told_no_resource_ = true;
    return nullptr;
  }
  return w2v_shared_model::get(res->source(), load_, nullptr);
}

bool off_ctc_rec::item_samples(std::vector<float>* out) {
  submod_data* d = data();
  return decinvoke::item_samples(d ? d->this_eva_data : nullptr, out);
}

int off_ctc_rec::final_run(int) {
  ctc_scope s("decinvoke::off_ctc_rec::final_run");
  submod_data* d = data();
  paper_info_mgr_i* tree = d ? ctc_result_tree(*d) : nullptr;
  if (!tree || !tree->get_root()) return 0;
  // A package without the network's resource scores on its own chain (network() says so once).
  if (!model_resource()) {
    network();
    return 0;
  }
  const w2v::model* net = network();
  if (!net) {
    log_error("decinvoke::off_ctc_rec the speech model of \"%s\" cannot be used: the item is not scored without "
              "it (0x%x).",
              model_res_.c_str(), static_cast<unsigned>(network_unavailable()));
    return network_unavailable();
  }
  return write_evidence(tree, *net);
}

ctc::word_judgement off_ctc_rec::judge_one_word(const w2v::letter_posteriors& post, const w2v::model& net,
                                               const std::vector<std::string>& texts, const ctc::evidence& ev) {
  if (!judge_.single_words || texts.size() != 1 || ev.words.size() != 1 || !ev.words.front().spelt) return {};
  auto* dict = dynamic_cast<sres::trvd_dict_res_i*>(find_package_if(package_, judge_.dict_res));
  auto* table = dynamic_cast<sres::cost_weight_res_i*>(find_package_if(package_, judge_.rules_res));
  return judge_single_word(post, net.letters(), texts.front(), ev.heard, dict, accent_rules_of(table), judge_);
}

double off_ctc_rec::judge_on_ear(paper_info_mgr_i* tree, heap_mgr* heap, DOMElement* node,
                                 const w2v::letter_posteriors& post, ctc::word_judgement* j) {
  constexpr double k_not_judged = std::numeric_limits<double>::quiet_NaN();
  if (!judge_.phone_ear) return k_not_judged;
  const phone::ear* ear = pass_ear_of(phone_, judge_, true);
  auto* table = dynamic_cast<sres::cost_weight_res_i*>(find_package_if(package_, judge_.transfer_res));
  // The letters' margin where both the word and a rival fit the letters; else the ear alone (a
  // letter said by its name, which the letters do not judge, or no rival heard).
  const bool letters = j->judged && std::isfinite(j->rival) && std::isfinite(std::max(j->paper, j->accent));
  const double letter_margin = letters ? j->margin : std::numeric_limits<double>::quiet_NaN();
  ear_word_call call;
  std::string error;
  const bool ran = ear && post.row_layer == ear->keep_layer() &&
                   judge_word_on_ear(*ear, post, ear_readings_of(tree, node), transfer_rules_of(table), letter_margin,
                                     judge_.ear_margin, &call, &error);
  if (!ran && !error.empty()) log_warning("decinvoke::off_ctc_rec the phone ear failed on the word: %s.", error.c_str());
  if (!ran || !call.judged) {
    // The letters alone do not part a right word from another (docs/models.md): not judged.
    j->judged = false;
    return k_not_judged;
  }
  j->judged = true;
  put_heap_string(heap, phone::call_name(call.call), node, "ear_judge", k_ctc_out);
  put_private_value(heap_or_node(heap, node), node, "ear_judge_lead", static_cast<float>(call.lead), k_ctc_out);
  switch (call.call) {
    case phone::word_call::other:
      j->verdict = ctc::word_verdict::other;
      break;
    case phone::word_call::accent: {
      j->verdict = ctc::word_verdict::accent;
      std::string said;
      for (const std::string& p : call.accent_phones) said += (said.empty() ? "" : " ") + ctc_lower(p);
      j->accent_text = said;
      j->accent_rules = call.accent_rules;
      break;
    }
    case phone::word_call::as_read:
      j->verdict = ctc::word_verdict::as_read;
      break;
  }
  return call.lead;
}

void off_ctc_rec::write_judgement(heap_mgr* heap, DOMElement* node, const ctc::word_judgement& j, double ear_lead,
                                  ctc::paper_word_evidence* e) {
  put_heap_string(heap, ctc::verdict_name(j.verdict), node, "ctc_judge", k_ctc_out);
  if (std::isfinite(j.margin))
    put_private_value(heap_or_node(heap, node), node, "ctc_judge_margin", static_cast<float>(j.margin), k_ctc_out);
  if (!j.rival_text.empty()) put_heap_string(heap, j.rival_text.c_str(), node, "ctc_rival", k_ctc_out);
  if (j.verdict == ctc::word_verdict::accent) {
    // The learner's change: what the word sounded like and by which rules.
    put_heap_string(heap, j.accent_text.c_str(), node, "ctc_accent", k_ctc_out);
    put_heap_string(heap, j.accent_rules.c_str(), node, "ctc_accent_rules", k_ctc_out);
  }
  // Another word: the evidence the features read has it heard in the word's place. A word judged
  // read keeps its evidence (the read-word total was fitted on it) and its code 0, but for one no
  // rival leads by more than read_margin: that one is heard as itself. On the phone ear the lead
  // is the ear's (over the free phone reading, which no rival beats, with half the letters'
  // margin) and only a word read as written counts: a letter said by its name, which the letters
  // write as another word ("SEE" for "c") and do not judge, is heard as itself when its phones
  // are as good as any.
  const bool itself = std::isfinite(ear_lead)
                          ? j.verdict == ctc::word_verdict::as_read && -ear_lead <= judge_.read_margin
                          : !j.rival_text.empty() && std::isfinite(j.margin) && -j.margin <= judge_.read_margin;
  if (j.verdict == ctc::word_verdict::other) {
    e->outcome = ctc::word_outcome::substituted;
    e->heard = j.rival_text;
  } else if (itself && e->outcome != ctc::word_outcome::matched) {
    // The word explains the answer as well as any other word does (within read_margin): heard as
    // itself, whatever the free decoding wrote.
    e->outcome = ctc::word_outcome::matched;
    e->near_sound = true;
  }
}

int off_ctc_rec::write_evidence(paper_info_mgr_i* tree, const w2v::model& net) {
  std::vector<float> samples;
  if (!item_samples(&samples)) {
    log_warning("decinvoke::off_ctc_rec the item has no recording: no network evidence.");
    return 0;
  }
  if (net.sample_rate() != audio::kSpeechRate) {
    log_error("decinvoke::off_ctc_rec the speech model reads %d Hz audio, the engine's is " AUDIO_SPEECH_RATE_TEXT
              " Hz: the item is not scored without it.",
              net.sample_rate());
    return network_unavailable();
  }
  w2v::letter_posteriors post;
  std::string error;
  submod_data* d = data();
  const w2v::pass_options pass = item_network_pass(pass_, d ? d->this_eva_data : nullptr);
  if (const int rc = pass_posteriors(net, samples, pass, d ? d->this_eva_data : nullptr, &post, &error)) {
    const bool busy = rc == w2v::forward_timed_out || rc == w2v::forward_no_memory;
    const int code = busy ? network_busy() : network_unavailable();
    log_error("decinvoke::off_ctc_rec the speech model failed on the item: %s; the item is not scored without it (0x%x).",
              error.c_str(), static_cast<unsigned>(code));
    return code;
  }

  DOMElement* root = tree->get_root();
  std::vector<ctc_paper_word> words;
  std::vector<std::string> texts;
  for (DOMElement* w = tree->first_at_level(root, "word", k_ctc_paper); w; w = tree->next_of_kind(w, k_ctc_paper, root)) {
    const std::int32_t code = ctc_read_code(w, k_ctc_right);
    if (code == k_ctc_inserted || code == k_ctc_repeated) continue;
    std::string content, reading;
    read_node_text("content", &content, w);
    read_node_text("num_replace", &reading, w);  // a number's reading in the paper, where it has one
    words.push_back({w, code});
    texts.push_back(ctc::spoken_form(ctc::label_text(content), reading));
  }
  ctc::evidence ev;
  if (ctc::word_evidence(post, net.letters(), texts, evidence_, &ev, &error) != 0 ||
      ev.words.size() != words.size()) {
    log_error("decinvoke::off_ctc_rec the evidence failed: %s", error.c_str());
    return 0;
  }

  heap_mgr* heap = content_heap();
  // The paper's phones judged by the phone ear on the same pass: the syllables' phone marks.
  const phone::ear* ear = phone_ear_of(phone_, true);
  if (ear && post.row_layer == ear->keep_layer()) {
    std::vector<DOMElement*> nodes;
    for (const ctc_paper_word& w : words) nodes.push_back(w.node);
    paper_ear_summary heard;
    paper_ear_accent accent;
    if (phone_.accent_variants) {
      auto* table = dynamic_cast<sres::cost_weight_res_i*>(find_package_if(package_, phone_.transfer_res));
      accent.rules = transfer_rules_of(table);
      accent.options.accent_margin = phone_.accent_margin;
      accent.options.rival_margin = phone_.rival_margin;
      accent.options.free_margin = phone_.free_margin;
      accent.options.max_rules = phone_.max_rules;
    }
    if (!write_paper_phone_ear(tree, heap, nodes, *ear, post, phone_.mark_gop, &heard, &error,
                               phone_.accent_variants ? &accent : nullptr))
      log_warning("decinvoke::off_ctc_rec the phone ear failed: %s; the phone marks come from the aligner.", error.c_str());
    else if (heard.judged)
      log_info("decinvoke::off_ctc_rec the phone ear judged %d words (%d phones): %d words with a marked phone (%d phones).",
               heard.words, heard.phones, heard.marked_words, heard.marked_phones);
  }
  // A paper of one word: judged three ways over the whole answer, the verdict its code below.
  ctc::word_judgement judged = judge_one_word(post, net, texts, ev);
  double ear_lead = std::numeric_limits<double>::quiet_NaN();
  if (judge_.single_words && judge_.phone_ear && words.size() == 1 && ev.words.size() == 1)
    ear_lead = judge_on_ear(tree, heap, words.front().node, post, &judged);
  if (judged.judged) write_judgement(heap, words.front().node, judged, ear_lead, &ev.words.front());
  // The answer as a whole: the network ran on it, and how many words it heard anywhere in it.
  put_heap_value(heap, netev::k_heard_words_attr, root, static_cast<std::int32_t>(ev.heard.size()), k_ctc_out);
  const double scale = post.frame_seconds / k_ctc_decoder_frame_seconds;
  const auto frame = [scale](int f) { return static_cast<std::uint32_t>(std::max(0.0, f * scale + 0.5)); };
  int marked = 0, restored = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const ctc::paper_word_evidence& e = ev.words[i];
    DOMElement* node = words[i].node;
    put_heap_string(heap, ctc::outcome_name(e.outcome), node, "ctc_outcome", k_ctc_out);
    if (!e.heard.empty()) put_heap_string(heap, ctc_lower(e.heard).c_str(), node, "ctc_heard", k_ctc_out);
    if (e.spelt && e.heard_longer) put_heap_value(heap, "ctc_heard_longer", node, std::int32_t{1}, k_ctc_out);
    if (e.aligned) {
      put_heap_value(heap, "ctc_beg_pos", node, frame(e.first_frame), k_ctc_out);
      put_heap_value(heap, "ctc_end_pos", node, frame(e.last_frame + 1), k_ctc_out);
    }
    if (e.spelt) {
      put_private_value(heap_or_node(heap, node), node, "ctc_gop", static_cast<float>(e.gop), k_ctc_out);
      put_private_value(heap_or_node(heap, node), node, "ctc_letter_gop_min", static_cast<float>(e.letter_gop_min), k_ctc_out);
      put_private_value(heap_or_node(heap, node), node, "ctc_letter_gop_mean", static_cast<float>(e.letter_gop_mean), k_ctc_out);
    }
    if (i == 0 && judged.judged && mark_words_) {
      // The judged single word's code is the judgement's: another word said (128), or read, as
      // written or in an accent (0; a word the alignment lost is restored as one heard).
      if (judged.verdict == ctc::word_verdict::other) {
        if (!judged.rival_text.empty()) put_heap_string(heap, judged.rival_text.c_str(), node, "replace", k_ctc_out);
        put_heap_value(heap, "dp_message", node, k_ctc_replaced, k_ctc_out);
        ctc_recode_below(tree, heap, node, k_ctc_replaced);
        ++marked;
      } else if (words[i].code == k_ctc_deleted) {
        restore_heard_word(tree, node);
        ++restored;
      }
      continue;
    }
    // The alignment found no frames for the word, and the network heard it as itself where the
    // paper's letters fit well: the word was read. The result says so (0); its units stay as the
    // alignment left them (no frames: phones deleted), and the features read the alignment's code.
    if (mark_words_ && e.spelt && words[i].code == k_ctc_deleted && e.outcome == ctc::word_outcome::matched &&
        e.aligned && e.gop > rules_.mark_max_gop) {
      restore_heard_word(tree, node);
      ++restored;
      continue;
    }
    // The alignment found no frames for the word, but the phone ear hears it between its
    // neighbours, as written or in a learner's accent, well above the word left out: read, the
    // same way.
    if (mark_words_ && words[i].code == k_ctc_deleted && phone_.accent_variants && phone_.deleted_words &&
        ear_hears_word(node, phone_.skip_margin)) {
      put_heap_value(heap, "ctc_ear_heard_word", node, std::int32_t{1}, 0x001);
      restore_heard_word(tree, node);
      ++restored;
      continue;
    }
    if (!mark_words_ || !e.spelt || words[i].code != k_ctc_right) continue;
    const std::int32_t code = ctc_word_code(e, rules_);
    if (code == k_ctc_right) continue;
    // What the letters made of the word, whatever the ear makes of it below.
    put_heap_value(heap, "ctc_letters_code", node, code, 0x001);
    // Heard as another word (or as none), but the phone ear finds every one of the paper's phones
    // close to the best path, or the word said with a learner's phone change: the paper word in a
    // learner's accent, not misread or skipped.
    if ((code == k_ctc_replaced && phone_.accent_words && ear_fits_word(node, phone_.mark_gop)) ||
        (phone_.accent_variants && ear_calls_accent(node))) {
      put_heap_value(heap, "ctc_accent_word", node, std::int32_t{1}, 0x001);
      continue;
    }
    if (code == k_ctc_replaced) put_heap_string(heap, ctc_lower(e.heard).c_str(), node, "replace", k_ctc_out);
    put_heap_value(heap, "dp_message", node, code, k_ctc_out);
    ctc_recode_below(tree, heap, node, code);
    ++marked;
  }

  // Heard words the paper lacks: on the paper word they follow (the first one for those before
  // it), their texts joined by " " as "ctc_inserted" and their count as "ctc_inserted_cnt".
  int inserted = 0;
  std::map<std::size_t, std::pair<std::string, std::int32_t>> after;
  std::vector<inserted_place> places;  // in the order heard
  for (const ctc::inserted_word& in : ev.inserted) {
    if (in.text.empty() || in.confidence < insert_min_confidence_ || words.empty()) continue;
    // Half of it or more inside the span of a paper word that fits: that word misheard.
    bool misheard = false;
    for (const ctc::paper_word_evidence& e : ev.words) {
      if (!e.aligned || !e.spelt || e.gop <= rules_.mark_max_gop) continue;
      const int inside = std::min(e.last_frame, in.last_frame) - std::max(e.first_frame, in.first_frame) + 1;
      misheard = misheard || 2 * inside >= in.last_frame - in.first_frame + 1;
    }
    if (misheard) continue;
    const std::size_t at = in.after_word >= 0 && static_cast<std::size_t>(in.after_word) < words.size()
                               ? static_cast<std::size_t>(in.after_word)
                               : 0;
    auto& [text, count] = after[at];
    text += (text.empty() ? "" : " ") + ctc_lower(in.text);
    ++count;
    ++inserted;
    const bool follows = in.after_word >= 0 && static_cast<std::size_t>(in.after_word) < words.size();
    places.push_back({at, follows, ctc_lower(in.text), in.first_frame, in.last_frame});
  }
  for (const auto& [at, entry] : after) {
    put_heap_string(heap, entry.first.c_str(), words[at].node, "ctc_inserted", k_ctc_out);
    put_heap_value(heap, "ctc_inserted_cnt", words[at].node, entry.second, k_ctc_out);
  }
  if (mark_words_)
    for (const inserted_place& in : places)
      add_inserted_word(tree, words[in.at].node, in.after, in.text, frame(in.first), frame(in.last + 1));
  log_info("decinvoke::off_ctc_rec %zu paper words over %d frames: %d marked, %d heard where the alignment lost them, %d "
           "inserted.",
           words.size(), post.frames, marked, restored, inserted);
  return 0;
}

}  // namespace decinvoke
