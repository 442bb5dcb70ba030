/*
 * Drives one of several loadable decoder libraries through a single zeroed instance record. The
 * caller sets the resources, then calls open(), start(), process_frame() for each frame and
 * stop(), and reads the words, lattice or confusion network; close() undoes open(). For type 4,
 * update_dbn_score() must come before each frame, because the wrapper itself fills the decoder's
 * score cache. The writers turn results into text, files or protobuf messages, and the untyped
 * methods at the end check or cast their pointers and forward to the typed ones.
 */
#include "engine/decode/trellis_dec/trellis_wrapper.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/data/com_data_fmt/cn_mesh.pb.h"
#include "engine/data/com_data_fmt/onebest_mlf.pb.h"
#include "engine/decode/trellis_dec/trvd_factory.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/models/dbn_res.h"
#include "engine/res/trvd_res_if.h"

namespace decinvoke_family {

namespace {

// Used as a print precision, so a word text that fills its field without a terminator is not read
// past its end.
constexpr int k_trvd_word_bytes = static_cast<int>(sizeof(trvd_word_result::text));

std::int32_t trvd_fail() { return scom::ret_code(scom::ec::fail); }

// A word text of a decoder record: at most its field's bytes (it may lack a terminator).
std::string trvd_text(const char* text, std::size_t field) { return std::string(text, strnlen(text, field)); }

// The bins the text and message forms write: not empty, and not a lone sentence marker or empty
// word.
bool trvd_skipped_word(const char* w) { return !*w || !std::strcmp(w, "<s>") || !std::strcmp(w, "</s>"); }
// Only a bin with a single entry can be left out for its word; a bin of several entries is written
// even if some of them are skipped.
bool trvd_bin_written(const trvd_cn_bin& bin) { return !bin.empty() && !(bin.size() == 1 && trvd_skipped_word(bin[0]->word)); }
const char* trvd_shown_word(const char* w) { return std::strcmp(w, "-") == 0 ? "*DELETE*" : w; }

// One line per word with the frame numbers times 100000, so frame 12 prints as 1200000, and a
// closing line with a dot.
std::string trvd_one_best_text(const std::vector<trvd_word_result>& words) {
  std::string out;
  char line[128];
  for (const trvd_word_result& w : words) {
    std::snprintf(line, sizeof line, "%d %d %.*s %f\n", w.start * 100000, w.end * 100000, k_trvd_word_bytes, w.text,
                  static_cast<double>(w.confidence));
    out += line;
  }
  out += ".\n";
  return out;
}

// One line per written bin, such as "align 0 yes 0.700000 *DELETE* 0.300000". Bins left out use up
// no number, so the numbering has no gaps.
std::string trvd_cn_text(const std::vector<trvd_cn_bin>& bins) {
  std::string out;
  char line[96];
  int number = 0;
  for (const trvd_cn_bin& bin : bins) {
    if (!trvd_bin_written(bin)) continue;
    std::snprintf(line, sizeof line, "align %d ", number++);
    out += line;
    for (const trvd_cn_entry* e : bin) {
      if (trvd_skipped_word(e->word)) continue;
      std::snprintf(line, sizeof line, "%s %f ", trvd_shown_word(e->word), static_cast<double>(e->posterior));
      out += line;
    }
    out += "\n";
  }
  out += ".\n";
  return out;
}

// False for a null path or a file that can't be opened.
bool trvd_write_text(const char* path, const char* mode, const std::string& text) {
  if (!path) return false;
  std::FILE* f = std::fopen(path, mode);
  if (!f) return false;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
  return true;
}

}  // namespace

// The record needs its type's own alignment, hence aligned_alloc, and std::free in the destructor
// to match. Zeroed memory is the state of a record not yet initialised, to which close() returns
// it.
decinvoke_trellis_dec::decinvoke_trellis_dec(int type) : type_(type), cn_(std::make_unique<trvd_cn_builder>()) {
  void* p = std::aligned_alloc(alignof(trvd_inst), sizeof(trvd_inst));
  std::memset(p, 0, sizeof(trvd_inst));
  record_ = static_cast<trvd_inst*>(p);
}

decinvoke_trellis_dec::~decinvoke_trellis_dec() {
  // A wrapper destroyed with an initialised record (open, or an open that failed after
  // TrellisInitialize) gives the decoder's memory back first.
  if (initialised_) close();
  free_buffers();
  std::free(record_);
}

// Looked up afresh at each call. Null covers a type outside the table, a missing table and a row
// whose library is not loaded.
const sres::trvd_lib* decinvoke_trellis_dec::lib() const {
  if (type_ < 0 || type_ >= trvd_factory::k_row_count) return nullptr;
  const trvd_rt_row* rows = trvd_factory::rows();
  return rows && rows[type_].loaded ? rows[type_].library : nullptr;
}

const char* decinvoke_trellis_dec::file_name() const {
  if (type_ < 0 || type_ >= trvd_factory::k_row_count) return "";
  return trvd_factory::k_rows[type_].file_name;
}

bool decinvoke_trellis_dec::row_loaded() const { return lib() != nullptr; }

// The record holds plain copies of the pointers to scores_ and state_map_, so both sides are
// cleared together; otherwise the decoder would keep pointers to freed memory. The language model
// views belong to the record and are deleted here. Calling it twice does no harm, since everything
// is null after the first time.
void decinvoke_trellis_dec::free_buffers() {
  delete[] scores_;
  scores_ = nullptr;
  score_count_ = 0;
  delete[] state_map_;
  state_map_ = nullptr;
  state_map_len_ = 0;
  delete record_->m_pForwardLm;
  delete record_->m_pBackwardLm;
  record_->m_pForwardLm = nullptr;
  record_->m_pBackwardLm = nullptr;
  record_->m_pDbnScore = nullptr;
  record_->m_nDbnScoreNum = 0;
  record_->m_pStateMap = nullptr;
  record_->m_nStateMapLen = 0;
}

// Builds the table from model state to score index and the score buffer it points into, from
// either the state map resource or the network resource. The members are set only once the map has
// passed its test, so after a refusal scores_ is still null and the next open() tries again.
int decinvoke_trellis_dec::open_state_map() {
  std::vector<std::int16_t> map;
  std::int32_t n = 0;
  if (use_state_map_) {
    // Entries that the resource lacks stay 0, which means score 0. For the others the first float
    // is cut to a whole number.
    map.assign(k_map_states, 0);
    for (int i = 0; i < k_map_states && state_map_res_; ++i) {
      if (const float* v = state_map_res_->entry(i)) map[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(*v);
    }
    n = k_map_scores;
  } else {
    if (!dnn_) {
      log_error("trvd::open dbn res is NULL, set dbn res first!");
      return scom::ret_code(scom::ec::res_not_exist);
    }
    n = dnn_->get_output_size();
    const std::int32_t len = dnn_->get_id_count();
    const std::int16_t* ids = dnn_->get_id_map();
    if (len > 0 && ids) map.assign(ids, ids + len);
  }
  // The frame preparation reads map[j] for every model state j and scores[k] for every k >= 0.
  const std::int32_t states = record_->m_pAcModel->state_count;
  // The map must cover each model state, and each entry must lie below n: with n = 3000, 2999
  // passes and 3000 fails. Negative entries pass, because prepare_frame() skips them.
  bool fits = n > 0 && static_cast<std::int64_t>(map.size()) >= states;
  for (std::size_t j = 0; fits && j < map.size(); ++j) fits = map[j] < n;
  if (!fits) {
    log_error("trvd::open state map of %d entries does not fit %d states and %d scores!", static_cast<int>(map.size()),
              states, n);
    return scom::ret_code(scom::ec::res_not_exist);
  }
  scores_ = new std::int32_t[static_cast<std::size_t>(n)]();
  score_count_ = n;
  state_map_len_ = static_cast<std::int32_t>(map.size());
  state_map_ = new std::int16_t[map.size()];
  std::memcpy(state_map_, map.data(), map.size() * sizeof(std::int16_t));
  // The decoder sees the same arrays that the wrapper fills and later frees; it is lent them, not
  // given them.
  record_->m_pDbnScore = scores_;
  record_->m_nDbnScoreNum = score_count_;
  record_->m_pStateMap = state_map_;
  record_->m_nStateMapLen = state_map_len_;
  return 0;
}

// The order matters: the library initialises the record, the resources are put into it, and Alloc
// comes last, when the record is complete. An error on the way leaves opened_ false, so the
// methods that need an open decoder refuse to run.
int decinvoke_trellis_dec::open() {
  scom::ret_code(scom::ec::ok);
  const sres::trvd_lib* l = lib();
  if (!l) {
    log_error("trvd::open loading \"%s\" is failed!", file_name());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  // Opening again (after a failed open) first releases what the earlier open left.
  if (initialised_ && close()) return trvd_fail();
  if (int rc = l->Initialize()(record_)) {
    log_error("trvd::open trellis initialize failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::init_failed);
  }
  // Set as soon as the library has initialised the record, so that a failure further down is still
  // cleaned up by the next open() or the destructor.
  initialised_ = true;
  // The views must exist before the language model resources are assigned, since those fill them
  // in place.
  if (!record_->m_pForwardLm) record_->m_pForwardLm = new trvd::LmBigramView{};
  if (!record_->m_pBackwardLm) record_->m_pBackwardLm = new trvd::LmTrigramView{};
  record_->m_pAcModel = hmm_ ? hmm_->GetACHMMSet() : nullptr;
  if (!record_->m_pAcModel) {
    log_error("trvd::open::TrellisInitialize-->trvd_inst_->m_pAcModel is NULL!");
    return scom::ret_code(scom::ec::resource_missing);
  }
  record_->m_pAcModelPhone = hmm_->GetACHMMPhone();
  if (!record_->m_pAcModelPhone) {
    log_error("trvd::open::TrellisInitialize-->trvd_inst_->m_pAcModelPhone is NULL!");
    return scom::ret_code(scom::ec::resource_missing);
  }
  // A resource not set answers as a missing resource rather than being called through null.
  const auto missing = [] { return static_cast<int>(scom::ret_code(scom::ec::resource_missing)); };
  if (int rc = dict_ ? dict_->assign_to(record_) : missing()) {
    log_error("trvd_dict_->assign_to --> \"trvd::open trvd_dict load failed!\"");
    return rc;
  }
  if (int rc = lexnet_ ? lexnet_->assign_to(record_) : missing()) {
    log_error("trvd_lexnet_->assign_to --> \"trvd::open trvd_lexnet_ load failed!\"");
    return rc;
  }
  if (int rc = forward_lm_ ? forward_lm_->assign_to(record_->m_pForwardLm) : missing()) {
    log_error("trvd_forward_lm_->assign_to --> \"trvd::open trvd_forward_lm_ load failed!\"");
    return rc;
  }
  if (int rc = backward_lm_ ? backward_lm_->assign_to(record_->m_pBackwardLm) : missing()) {
    log_error("trvd_backward_lm_->assign_to --> \"trvd::open trvd_backward_lm_ load failed!\"");
    return rc;
  }
  // Only type 4 takes its state scores from the wrapper, so only it needs the map and the buffer.
  if (type_ == 4 && !scores_) {
    if (int rc = open_state_map()) return rc;
  }
  if (int rc = l->Alloc()(record_)) {
    log_error("trvd::open trellis alloc failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  opened_ = true;
  return 0;
}

// Releases in the reverse order of open(): the wrapper's buffers, the decoder's memory, then the
// initialisation. If a library call fails, the flags stay set and the record is not zeroed.
int decinvoke_trellis_dec::close() {
  const sres::trvd_lib* l = lib();
  if (!l) {
    log_error("trvd::close loading \"%s\" is failed!", file_name());
    return scom::ret_code(scom::ec::load_module_failed);
  }
  scom::ret_code(scom::ec::ok);
  // Comes before the library's own release, which therefore finds null in the pointers that the
  // wrapper owns.
  free_buffers();
  if (int rc = l->Free()(record_)) {
    log_error("trvd::close trellis free failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  if (int rc = l->Uninitialize()(record_)) {
    log_error("trvd::close trellis uninitialize failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  // Brings the record back to its state after construction, with no pointer from the closed
  // session left in it.
  std::memset(record_, 0, sizeof(trvd_inst));
  opened_ = false;
  initialised_ = false;
  return 0;
}

// A full close and open. The resource pointers live in the wrapper, not in the record, so they
// survive and are assigned again.
int decinvoke_trellis_dec::reset() {
  if (int rc = close()) {
    log_error("trvd::reset::close --> \"can not close trvd model.\"");
    return rc;
  }
  if (int rc = open()) {
    log_error("trvd::reset::open --> \"can not open trvd model.\"");
    return rc;
  }
  return 0;
}

// Begins an utterance: old scores are zeroed and the frame count restarts, which also renews the
// k_max_frames allowance checked in run_frame().
int decinvoke_trellis_dec::start() {
  if (!opened_) {
    log_error("trvd::start please open first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (scores_) std::memset(scores_, 0, sizeof(std::int32_t) * static_cast<std::size_t>(score_count_));
  scom::ret_code(scom::ec::ok);
  if (int rc = lib()->Start()(record_)) {
    log_error("trvd::start trellis start failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  // Scores from before the start don't count, so type 4 needs a new update_dbn_score() before its
  // first frame.
  scores_updated_ = false;
  frame_count_ = 0;
  return 0;
}

// Leaves opened_ and the frame count alone, so results can still be asked for, and start() can
// begin the next utterance without another open().
int decinvoke_trellis_dec::stop() {
  if (!opened_) {
    log_error("trvd::stop please open first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (int rc = lib()->Stop()(record_)) {
    log_error("trvd::stop trellis stop failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  return 0;
}

int decinvoke_trellis_dec::set_param(int type, int value) {
  if (!opened_) {
    log_error("trvd::set_param please open first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (int rc = lib()->SetParam()(record_, type, value)) {
    log_error("trvd::set_param trellis set param failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  return 0;
}

// Turns the network's float scores into whole numbers in steps of 1/256, rounding halves away from
// zero: -1.5 becomes -384, and -0.01, which is -2.56 steps, becomes -3. The caller must supply
// score_count_ values. Without a score buffer, as with types other than 4, or with null scores it
// does nothing and still returns 0.
int decinvoke_trellis_dec::update_dbn_score(const float* scores) {
  if (!scores_ || !scores) return 0;
  for (std::int32_t i = 0; i < score_count_; ++i) {
    const float x = scores[i] * 256.0f;
    const float r = x >= 0.0f ? x + 0.5f : x - 0.5f;
    // Outside the int32 range (or NaN) the value only needs to land beyond the int16 clamp.
    scores_[i] = !(std::fabs(r) < 2147483520.0f) ? (r > 0.0f ? INT32_MAX : INT32_MIN) : static_cast<std::int32_t>(r);
  }
  scores_updated_ = true;
  return 0;
}

// Row 4: the frame and this frame's state scores go into the decoder's stores.
int decinvoke_trellis_dec::prepare_frame(const std::int16_t* frame) {
  // Each frame needs its own scores; run_frame() clears this flag after a frame, so the old ones
  // can't be used twice by mistake.
  if (!scores_updated_) {
    log_error("trvd::process_frame please update dbn_score first!");
    return trvd_fail();
  }
  const std::int32_t states = record_->m_pAcModel ? record_->m_pAcModel->state_count : 0;
  const std::int32_t cur = record_->m_nCurFrame;
  // The decoder's current frame picks the cache row below, so it must be within range before it is
  // used as an index.
  if (!record_->m_pFeatStore || !record_->m_psScoreCache || cur < 0 || cur >= k_max_frames) {
    log_error("trvd::process_frame the decoder's stores are not ready (frame %d)!", cur);
    return trvd_fail();
  }
  std::memcpy(record_->m_pFeatStore[frame_count_].feat, frame, sizeof(std::int16_t) * k_frame_values);
  // The cache is one flat array with a row of states values per frame: with 3000 states, frame 2
  // begins at value 6000.
  std::int16_t* row = record_->m_psScoreCache + static_cast<std::ptrdiff_t>(cur) * states;
  for (std::int32_t j = 0; j < states; ++j) {
    // open_state_map() has made sure that the map covers each state and that k is below
    // score_count_. A negative k means the state has no score, and its cache cell keeps its old
    // value.
    const std::int16_t k = state_map_[j];
    if (k < 0) continue;
    std::int32_t s = scores_[k];
    // The cache holds 16-bit values, so 40000 becomes 32767. The clamped value is also written
    // back to scores_, which the decoder can read through its own pointer.
    if (s <= -32768) s = scores_[k] = -32768;
    if (s > 32767) s = scores_[k] = 32767;
    row[j] = static_cast<std::int16_t>(s);
  }
  return 0;
}

// The common path of the process_frame() forms. It returns the decoder's own code, which is 2
// after the last frame and 0 otherwise, so callers must not take a nonzero result for a failure
// without looking at it.
int decinvoke_trellis_dec::run_frame(const std::int16_t* frame, bool last) {
  if (!opened_) {
    log_error("trvd::process_frame please open first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  // Tested before anything is stored, because frame_count_ is the index into the feature store.
  if (frame_count_ >= k_max_frames) {
    log_error("trvd::process_frame frame %d is beyond the %d frames of an utterance!", frame_count_ + 1, k_max_frames);
    return trvd_fail();
  }
  if (type_ == 4) {
    if (int rc = prepare_frame(frame)) return rc;
  }
  const int rc = lib()->ProcessFrame()(record_, frame, last ? 1 : 0);
  // The decoder has to answer 2 to the last frame and 0 to the others; a 0 on the last frame is a
  // failure as well.
  if (rc != (last ? 2 : 0)) {
    log_error("trvd::process_frame trellis TrellisProcessFrame failed! trellis error code[0x%x]",
              static_cast<unsigned>(rc));
    return trvd_fail();
  }
  if (type_ == 4) scores_updated_ = false;
  // Counts accepted frames only; a frame that failed leaves the count and, for type 4, the score
  // flag as they were.
  ++frame_count_;
  return rc;
}

// The pointer must lead to at least k_frame_values values, since type 4 copies that many and has
// no length to test.
int decinvoke_trellis_dec::process_frame(const std::int16_t* frame, bool last) {
  if (!frame) return scom::ret_code(scom::ec::invalid_arg);
  return run_frame(frame, last);
}

// Longer frames are accepted, but only their first k_frame_values values are used.
int decinvoke_trellis_dec::process_frame(const std::vector<std::int16_t>& frame, bool last) {
  if (frame.size() < static_cast<std::size_t>(k_frame_values)) {
    log_error("trvd::process_frame a frame of %d values, %d needed!", static_cast<int>(frame.size()), k_frame_values);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::memcpy(frame_buf_, frame.data(), sizeof frame_buf_);
  return run_frame(frame_buf_, last);
}

// Adds the words to the end of out, so a caller that reuses a vector must empty it first.
int decinvoke_trellis_dec::get_one_best(std::vector<trvd_word_result>& out) {
  if (!opened_) {
    log_error("trvd::get_one_best please open first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  std::vector<trvd_word_result> buffer(k_result_capacity);
  // Tells the library how many records fit and comes back as the number written; it is held
  // between 0 and the capacity before it serves as a range.
  std::int32_t count = k_result_capacity;
  if (int rc = lib()->GetResult()(record_, buffer.data(), &count)) {
    log_error("trvd::get_one_best trellis get result failed! trellis error code[0x%x]", static_cast<unsigned>(rc));
    return trvd_fail();
  }
  if (count < 0) count = 0;
  if (count > k_result_capacity) count = k_result_capacity;
  out.insert(out.end(), buffer.begin(), buffer.begin() + count);
  return 0;
}

// Appends to both vectors and keeps a copy of the latest lattice in the wrapper. The copies are
// shallow: a node's list of incoming links still lies in the decoder's memory.
int decinvoke_trellis_dec::get_lattice(std::vector<trvd_lat_node>& nodes, std::vector<trvd_lat_arc>& arcs) {
  if (!opened_) {
    log_error("trvd::get_lattice please open first!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  const trvd_lattice l = lib()->GetLattice()(record_);
  if (!l.nodes || !l.arcs) {
    log_error("trvd::get_lattice trellis get lattice failed!");
    return trvd_fail();
  }
  // The counts come from the record, not from the returned pair, so they are read after
  // GetLattice; a negative one counts as none.
  lat_nodes_.assign(l.nodes, l.nodes + std::max(0, record_->m_nLatNodeNum));
  lat_arcs_.assign(l.arcs, l.arcs + std::max(0, record_->m_nLatArcNum));
  nodes.insert(nodes.end(), lat_nodes_.begin(), lat_nodes_.end());
  arcs.insert(arcs.end(), lat_arcs_.begin(), lat_arcs_.end());
  return 0;
}

// Builds from the lattice arrays that the record points to at this moment and writes bin numbers
// into the decoder's nodes. A record without a lattice has no nodes, so the builder refuses it and
// out is left unchanged.
int decinvoke_trellis_dec::get_cn_net(std::vector<trvd_cn_bin>& out) {
  perf_timer timer("trvd::get_cn_net");
  scom::ret_code(scom::ec::ok);
  // Ends the life of entries from an earlier call, even if the build that follows fails.
  cn_->clear();
  const auto* bins = cn_->build(record_->m_nLatNodeNum, record_->m_nLatStartIndex, record_->m_pLatNodeOut,
                                record_->m_nLatArcNum, record_->m_pLatArcOut);
  if (!bins) return trvd_fail();
  // Copies the bins but not the entries, which still belong to cn_; they hold until the next call
  // or the end of the wrapper.
  out = *bins;
  return 0;
}

// Like the other resource setters, this only stores a pointer that the wrapper does not own. It
// takes effect at the next open(), so the resource must still exist then, and again at each
// reset().
int decinvoke_trellis_dec::set_hmm_res(sres::hmm_res_i* hmm) {
  hmm_ = hmm;
  return 0;
}
int decinvoke_trellis_dec::set_dict_res(sres::trvd_dict_res_i* dict, sres::trvd_lexnet_res_i* lexnet) {
  dict_ = dict;
  lexnet_ = lexnet;
  return 0;
}
int decinvoke_trellis_dec::set_lm_res(sres::trvd_lm_res_i* forward, sres::trvd_lm_res_i* backward) {
  forward_lm_ = forward;
  backward_lm_ = backward;
  return 0;
}
int decinvoke_trellis_dec::set_dnn_res(sres::dbn_res_i* dnn) {
  dnn_ = dnn;
  return 0;
}
int decinvoke_trellis_dec::set_state_map_res(trvd_state_map_i* map) {
  state_map_res_ = map;
  return 0;
}
// Chooses the source of the type 4 state map: the state map resource when nonzero, the network
// resource otherwise.
int decinvoke_trellis_dec::set_use_state_map(int flag) {
  use_state_map_ = flag != 0;
  return 0;
}

// ---- writers ----

int decinvoke_trellis_dec::write_one_best(const std::vector<trvd_word_result>& words, const char* path) {
  // An empty result counts as success and makes no file; an existing one at that path stays as it
  // is.
  if (words.empty()) return 0;
  if (!trvd_write_text(path, "wb", trvd_one_best_text(words))) return scom::ret_code(scom::ec::write_file);
  return 0;
}

// Appends to out and leaves the last argument unused.
int decinvoke_trellis_dec::one_best_to_text(const std::vector<trvd_word_result>& words, std::string& out, char*) {
  if (!words.empty()) out += trvd_one_best_text(words);
  return 0;
}

// Writes a line of counts, one line per node and one per arc. Unlike the other writers it also
// writes a file for an empty result, holding only the counts.
int decinvoke_trellis_dec::write_lattice(const std::vector<trvd_lat_node>& nodes, const std::vector<trvd_lat_arc>& arcs,
                                         const char* path) {
  std::string text;
  char line[160];
  std::snprintf(line, sizeof line, "N=%d\tL=%d\n", static_cast<int>(nodes.size()), static_cast<int>(arcs.size()));
  text += line;
  for (const trvd_lat_node& n : nodes) {
    std::snprintf(line, sizeof line, "I=%d\tt=%d\n", n.id, n.frame);
    text += line;
  }
  for (const trvd_lat_arc& a : arcs) {
    const std::string word = trvd_text(a.text, sizeof a.text);
    // Scores are stored in steps of 1/256, so -512 prints as -2.0. An arc without text gets a name
    // of its own, so that the W field is not left blank.
    std::snprintf(line, sizeof line, "J=%d\tS=%d\tE=%d\tW=%s\ta=%f\tl=%f\tcm=%f\n", a.index, a.from, a.to,
                  word.empty() ? "!NULL" : word.c_str(), a.ac_score / 256.0, a.lm_score / 256.0,
                  static_cast<double>(a.posterior));
    text += line;
  }
  if (!trvd_write_text(path, "wb", text)) return scom::ret_code(scom::ec::write_file);
  return 0;
}

int decinvoke_trellis_dec::write_cn(const std::vector<trvd_cn_bin>& bins, const char* path) {
  if (bins.empty()) return 0;
  trvd_write_text(path, "w+", trvd_cn_text(bins));  // a file that cannot be made is not reported
  return 0;
}

int decinvoke_trellis_dec::cn_to_text(const std::vector<trvd_cn_bin>& bins, std::string& out, char*) {
  if (!bins.empty()) out += trvd_cn_text(bins);
  return 0;
}

// Here the times are plain frame numbers, not multiplied as in the text form. Lines are added to
// whatever the message already holds.
int decinvoke_trellis_dec::one_best_to_proto(const std::vector<trvd_word_result>& words, data_format::onebest_file* file) {
  if (words.empty() || !file) return 0;
  for (const trvd_word_result& w : words) {
    data_format::onebest_line* line = file->add_line();
    line->set_beg(w.start);
    line->set_end(w.end);
    line->set_name(trvd_text(w.text, sizeof w.text));
    line->set_wpp(w.confidence);
  }
  file->set_terminator(".");
  return 0;
}

// Follows the same rules as trvd_cn_text() on which bins and words to leave out, so both forms
// give a bin the same number.
int decinvoke_trellis_dec::cn_to_proto(const std::vector<trvd_cn_bin>& bins, data_format::cn_file* file) {
  if (bins.empty() || !file) return 0;
  int number = 0;
  for (const trvd_cn_bin& bin : bins) {
    if (!trvd_bin_written(bin)) continue;
    data_format::cn_line* line = file->add_line();
    line->set_keyword("align");
    line->set_index(number++);
    for (const trvd_cn_entry* e : bin) {
      if (trvd_skipped_word(e->word)) continue;
      data_format::cn_line_word_attr* w = line->add_word();
      w->set_name(trvd_shown_word(e->word));
      w->set_wpp(e->posterior);
    }
  }
  file->set_terminator(".");
  return 0;
}

// ---- the operation table ----

int decinvoke_trellis_dec::set_param(int type, void* value) {
  // value points to an int; the number is not carried in the pointer itself.
  return value ? set_param(type, *static_cast<const int*>(value)) : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::get_one_best(void* out) {
  return out ? get_one_best(*static_cast<std::vector<trvd_word_result>*>(out)) : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::get_cn_net(void* out) {
  return out ? get_cn_net(*static_cast<std::vector<trvd_cn_bin>*>(out)) : scom::ret_code(scom::ec::invalid_arg);
}
// Null is not refused here: update_dbn_score() ignores it and returns 0, and type 4 then fails at
// its next frame if no scores were set.
int decinvoke_trellis_dec::set_dbn_score(void* scores) { return update_dbn_score(static_cast<const float*>(scores)); }
int decinvoke_trellis_dec::process_frame(void* frame, bool last) {
  // The cast selects the typed overload; passing the void pointer on as it is would call this same
  // method again.
  return process_frame(static_cast<const std::int16_t*>(frame), last);
}
// The frame here is a vector, not a bare array, so its length gets tested.
int decinvoke_trellis_dec::process_frame_2(void* frame, bool last) {
  return frame ? process_frame(*static_cast<const std::vector<std::int16_t>*>(frame), last)
               : scom::ret_code(scom::ec::invalid_arg);
}
// This and the next four accept null: it is stored, and open() answers it as a missing resource
// where it needs one.
int decinvoke_trellis_dec::trellis_set_25(void* hmm, void*) { return set_hmm_res(static_cast<sres::hmm_res_i*>(hmm)); }
int decinvoke_trellis_dec::trellis_set_26(void* dict, void* lexnet) {
  return set_dict_res(static_cast<sres::trvd_dict_res_i*>(dict), static_cast<sres::trvd_lexnet_res_i*>(lexnet));
}
int decinvoke_trellis_dec::trellis_set_27(void* forward, void* backward) {
  return set_lm_res(static_cast<sres::trvd_lm_res_i*>(forward), static_cast<sres::trvd_lm_res_i*>(backward));
}
int decinvoke_trellis_dec::trellis_set_28(void* dnn, void*) { return set_dnn_res(static_cast<sres::dbn_res_i*>(dnn)); }
int decinvoke_trellis_dec::trellis_set_29(void* map, void*) {
  return set_state_map_res(static_cast<trvd_state_map_i*>(map));
}
int decinvoke_trellis_dec::trellis_set_30(void* flag, void*) {
  // The flag is the pointer's own value and is not read through it, unlike the value in
  // set_param().
  return set_use_state_map(static_cast<int>(reinterpret_cast<std::intptr_t>(flag)));
}
int decinvoke_trellis_dec::get_lattice(void* out) {
  auto* o = static_cast<trvd_lattice_out*>(out);
  // The two vectors travel in one struct, and both must be there.
  return o && o->nodes && o->arcs ? get_lattice(*o->nodes, *o->arcs) : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_34(void* words, void* path, void*) {
  // A null path gets through here, and write_one_best() reports it as a write error if there are
  // words.
  return words ? write_one_best(*static_cast<const std::vector<trvd_word_result>*>(words), static_cast<const char*>(path))
               : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_35(void* nodes, void* arcs, void* path) {
  return nodes && arcs ? write_lattice(*static_cast<const std::vector<trvd_lat_node>*>(nodes),
                                       *static_cast<const std::vector<trvd_lat_arc>*>(arcs), static_cast<const char*>(path))
                       : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_36(void* bins, void* path, void*) {
  // A null path gives 0, since write_cn() does not report a file it can't make.
  return bins ? write_cn(*static_cast<const std::vector<trvd_cn_bin>*>(bins), static_cast<const char*>(path))
              : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_37(void* words, void* out, void* scratch) {
  return words && out ? one_best_to_text(*static_cast<const std::vector<trvd_word_result>*>(words),
                                         *static_cast<std::string*>(out), static_cast<char*>(scratch))
                      : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_38(void* bins, void* out, void* scratch) {
  return bins && out ? cn_to_text(*static_cast<const std::vector<trvd_cn_bin>*>(bins), *static_cast<std::string*>(out),
                                  static_cast<char*>(scratch))
                     : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_39(void* words, void* file, void*) {
  // A null file is not an invalid argument here: one_best_to_proto() does nothing and returns 0,
  // as cn_to_proto() does below.
  return words ? one_best_to_proto(*static_cast<const std::vector<trvd_word_result>*>(words),
                                   static_cast<data_format::onebest_file*>(file))
               : scom::ret_code(scom::ec::invalid_arg);
}
int decinvoke_trellis_dec::trellis_out_40(void* bins, void* file, void*) {
  return bins ? cn_to_proto(*static_cast<const std::vector<trvd_cn_bin>*>(bins), static_cast<data_format::cn_file*>(file))
              : scom::ret_code(scom::ec::invalid_arg);
}

}  // namespace decinvoke_family
