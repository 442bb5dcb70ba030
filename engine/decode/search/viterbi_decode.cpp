// The Viterbi search.
#include "engine/decode/search/viterbi_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/data/data_buffer.h"
#include "engine/data/feature_buffer.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/search_score.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/res/acoustic/hmm_set.h"
#include "platform/base/mutex.h"

namespace {
// Stands for "no path". Code here tests a score with "> LZ" before using it, so a token counts as
// live only when its score is strictly above this value.
constexpr float LZ = k_search_log_zero;
constexpr int k_max_depth = 10000;  // nested null-node propagation
// Records of a partial path held without growing.
constexpr std::size_t k_partial_reserve = 4096;
// The active-node array is reserved for this many nodes an active node, up to the cap.
constexpr std::size_t k_nodes_per_active = 10;
constexpr std::size_t k_node_reserve_cap = std::size_t{1} << 20;
// The mixture scorer (gauss_dist40) reads a frame as 40 floats in aligned 16-byte loads: the frame's
// room holds at least that many, zero beyond the frame's values, on that alignment.
constexpr std::size_t k_frame_room_min = 40;
constexpr std::size_t k_frame_alignment = 16;
// The frames one item may buffer: 12 minutes of 10 ms frames.
constexpr std::uint32_t k_buffered_frames = 72000;
// Bucket pruning has (int)beam + k_spare_buckets buckets; a beam from k_bucket_beam_cap on shares
// the top bucket.
constexpr int k_spare_buckets = 10;
constexpr float k_bucket_beam_cap = 1e6f;
// State ids the frame's list of states covers (a state beyond is left to the scorer's own way).
constexpr int k_listed_ids = 1 << 20;

}  // namespace

viterbi_decode::viterbi_decode() {
  // Room follows the default options; init() reserves again from the options then in force.
  // tokens_per_node has to equal options_.max_states, because update_node indexes a node's token
  // run by HMM state.
  state_.node_array.reserve(k_nodes_per_active * static_cast<std::size_t>(options_.max_active));
  state_.partial.reserve(k_partial_reserve);
  state_.inst.tokens_per_node = options_.max_states;
}

viterbi_decode::~viterbi_decode() { clear(); }

// The old state count is put back before set_max_states runs, or that call would see no change and
// keep token runs of the old length. Going from 5 to 7 states, options_ briefly holds 7, returns
// to 5, and set_max_states(7) then does the clearing. A count below 2 is refused, but the other
// options have been taken by then.
int viterbi_decode::set_options(const search_options& options) {
  const int states = options.max_states;
  options_ = options;
  options_.max_states = state_.inst.tokens_per_node;
  return set_max_states(states);
}

int viterbi_decode::set_max_states(int states) {
  // A token run needs at least an entry slot and an exit slot, tokens[0] and tokens[N - 1].
  if (states < 2) return scom::ret_code(scom::ec::invalid_arg);
  if (states == options_.max_states) return 0;
  // Every token run must hold the new count: the nodes and their runs start afresh.
  clear();
  options_.max_states = states;
  state_.inst.tokens_per_node = states;
  // An empty work array means init() has not run yet; start() will run it then with the new count.
  return state_.work.empty() ? 0 : init();
}

int viterbi_decode::init() {
  state_.work.assign(static_cast<std::size_t>(options_.max_states), TToken{LZ, nullptr, 0.0f});
  state_.node_array.clear();
  const std::size_t active = static_cast<std::size_t>(options_.max_active > 0 ? options_.max_active : 1);
  // With max_active 3000 this reserves 30000 entries; with 200000 the product of 2000000 is cut to
  // 1048576. It is only a reservation, so bucket_prune may still grow the array beyond it.
  state_.node_array.reserve(std::min(k_nodes_per_active * active, k_node_reserve_cap));
  source.dbn_offset = 0;
  state_.ending = false;
  state_.end_sent = false;
  state_.window_slack = -1;
  state_.error = 0;
  return 0;
}

// Codes 85 and 87 are accepted without effect, and an unknown code gives not_supported. Code 88
// takes hundredths (25 becomes 0.25) and code 89 a magnitude that is stored negated (30 becomes
// -30). A beam set by code 82 during a search moves the pruning threshold at once, while the
// number of buckets stays as start() computed it.
int viterbi_decode::set_param(int code, std::int32_t value) {
  switch (code) {
    case 81: options_.max_active = value; break;
    case 82: options_.beam_width = static_cast<float>(value); break;
    case 83: return set_max_states(value);
    case 84: options_.prune = value != 0; break;
    case 85: case 87: break;
    case 86: source.feature_dim = value; break;
    case 88: options_.short_ratio = static_cast<float>(value / 100.0); break;
    case 89: options_.min_avg_score = static_cast<float>(-value); break;
    case 96: source.is_dbn_skip = value != 0; break;
    case 100: modes.cut_exp_phone = value != 0; break;
    case 101: modes.bucket_prune = value != 0; break;
    case 102: source.is_update_dbn_ite = value != 0; break;
    case 103: source.skip_phase = value; break;
    case 104: source.row_shift = value; break;
    default: return scom::ret_code(scom::ec::not_supported);
  }
  return 0;
}

void viterbi_decode::set_hmm_set(sres::hmm_res_i* set, const std::int16_t* state_map, int map_size) {
  source.hmm_set = set;
  source.state_map = state_map;
  source.state_map_size = state_map ? map_size : 0;
}

// Picks the scorer by what has been supplied: score rows handed over directly win, then a ready
// hidden-layer source, then a reader of score rows, and the mixture scorer when there is none of
// these. The setters of these sources call it after their change, so scorer_ follows them even
// between two starts.
void viterbi_decode::choose_scorer() {
  frame_scorer* before = scorer_;
  if (rows_.rows()) scorer_ = &rows_;
  else if (hidden_.ready()) scorer_ = &hidden_;
  else if (rows_.reader()) scorer_ = &rows_;
  else scorer_ = &gmm_;
  if (scorer_ != before) scorer_->search_starts();  // it may keep what an earlier search made
}

void viterbi_decode::set_score_vector(const std::vector<const float*>* rows) {
  rows_.set_rows(rows);
  choose_scorer();
}

void viterbi_decode::set_dbn_iter(ring_reader<float>* reader) {
  rows_.set_reader(reader);
  choose_scorer();
}

void viterbi_decode::set_hid_weights(hid_output* weights) {
  hidden_.set_weights(weights);
  choose_scorer();
}

void viterbi_decode::set_hid_iter(ring_reader<float>* reader) {
  hidden_.set_reader(reader);
  choose_scorer();
}

int viterbi_decode::set_dbn_res(data_buffer<float>* scores) {
  // A reader already in place is kept and the argument is ignored; to replace it, call
  // set_dbn_iter directly.
  if (rows_.reader()) return 0;
  set_dbn_iter(scores ? scores->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_score") : nullptr);
  if (!rows_.reader()) {
    log_error("viterbi_decode::set_dbn_res : set dbn score iter failed");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int viterbi_decode::set_hidden_data_buf(data_buffer<float>* rows) {
  if (hidden_.reader()) return 0;
  set_hid_iter(rows ? rows->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_hidden_data") : nullptr);
  if (!hidden_.reader()) {
    log_error("viterbi_decode::set_hidden_data_buf : set dbn hidden_data_buf iter failed");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

// The callbacks share one user pointer, so the latest accepted registration sets it for them all.
// An unknown kind returns before touching it.
void viterbi_decode::set_callback(int kind, callback fn, void* user) {
  switch (kind) {
    case 0: sent_fn_ = fn; break;
    case 1: path_fn_ = fn; break;
    case 2: final_fn_ = fn; break;
    case 5: real_time_fn_ = fn; break;
    default: return;
  }
  user_data_ = user;
}

// Keeps the first failure: a later code neither replaces state_.error nor is logged. With code 0
// the search is cleared silently. start() sets the error back to 0.
void viterbi_decode::fail_clear(int code) {
  clear_search();
  if (code != 0 && state_.error == 0) {
    state_.error = code;
    log_error("viterbi_decode: search cleared after failure %d", code);
  }
}

// Nodes, path links and best_node go together, since the nodes' tokens point at links and
// best_node points at one of the nodes.
void viterbi_decode::clear_search() {
  state_.inst.reset();
  state_.paths.clear();
  state_.best_node = nullptr;
}

void viterbi_decode::clear() {
  clear_search();
  state_.sent_path.clear();
  state_.segment_scores.clear();
  state_.committed.clear();
  state_.partial.clear();
  state_.commit_base = 0;
  state_.commit_max = 0;
}

void viterbi_decode::fini() {
  clear();  // the nodes' back pointers live in the network copy
  // An empty work array is also the sign by which the next start() knows it must run init() again.
  state_.work = {};
  state_.node_array.clear();
  state_.node_array.shrink_to_fit();
  state_.network = nullptr;
  state_.network_block = {};
  state_.end_sent = false;
}

// Prepares one search. With slack 0 it only sets up a frame buffer, and scoring waits for one of
// the end calls; otherwise it seeds the start node and spreads its token to the first HMM nodes,
// so that process_frame can search frame by frame. A start node that cannot be attached, or a
// failed first pass, still returns 0: the search is cleared and the code stays in state_.error.
int viterbi_decode::start(int window_slack, const net_head* network, sres::hmm_res_i* resource) {
  make_frame_room();
  scorer_->search_starts();
  if (!state_.frame) return scom::ret_code(scom::ec::out_of_memory);
  // This has to come before window_slack is stored below, because init() sets it back to -1.
  if (state_.work.empty() && init() != 0) return scom::ret_code(scom::ec::out_of_memory);

  if (window_slack != -1) modes.realtime_decision = false;
  state_.window_slack = window_slack;
  if (resource) model_res_ = resource;

  // The search nodes go first, while the network copy they point back into still exists; the block
  // is replaced further down.
  clear_search();
  state_.ending = false;
  state_.error = 0;
  state_.network = nullptr;
  if (network) {
    // A new block first: the source stays whole while it is copied.
    constexpr std::size_t unit = sizeof(std::max_align_t);
    // The size is rounded up to whole units so the block is aligned for any node type. With a
    // 16-byte unit, 100 bytes take 7 units, or 112 bytes.
    std::vector<std::max_align_t> block((network->total_size + unit - 1) / unit);
    network_mngr::copy_network(reinterpret_cast<net_head*>(block.data()), network);
    state_.network_block.swap(block);
    state_.network = reinterpret_cast<net_head*>(state_.network_block.data());
    // The copy begins with no search node attached, whatever pointers the source block carried
    // over.
    for (int i = 0; i < state_.network->node_count; ++i) state_.network->nodes[i].search_node = nullptr;
  }
  state_.window.build(state_.network, options_.word_window);
  state_.window_reach = -1;
  // The bucket index in bucket_prune is the distance above the floor, which is at most the beam,
  // so the spare buckets leave headroom. A beam of 200 gives 210 buckets, one of 1e6 or more gives
  // 1000010, and one of -10 or less gives 1. Testing the cap before the cast keeps a huge beam
  // from overflowing the int.
  state_.bucket_count = options_.beam_width >= k_bucket_beam_cap ? static_cast<int>(k_bucket_beam_cap) + k_spare_buckets
                  : options_.beam_width > -k_spare_buckets ? static_cast<int>(options_.beam_width) + k_spare_buckets
                                                  : 1;
  state_.buckets.assign(state_.bucket_count > 0 ? state_.bucket_count : 1, nullptr);
  state_.frame_index = 0;
  state_.received = 0;
  state_.best_score = LZ;
  state_.best_node = nullptr;

  if (window_slack == 0) return make_features();  // buffering: nodes are scored at the end

  if (state_.network) {
    // update_node writes as many tokens as the HMM has states, into both the node's run and the
    // work array, so a larger HMM is refused before any frame is searched. The buffered mode has
    // returned by now; score_hmm_range sizes its own arrays.
    for (int i = 0; i < state_.network->node_count; ++i) {
      const net_node& n = state_.network->nodes[i];
      if (n.type == k_node_hmm && n.hmm && static_cast<int>(n.hmm->state_count) > options_.max_states) {
        log_error("viterbi_decode::start HMM \"%s\" has %u states, more than the %d tokens per node",
                  n.hmm->name, n.hmm->state_count, options_.max_states);
        return scom::ret_code(scom::ec::invalid_arg);
      }
    }
  }
  int err = 0;
  TSearchNode* s = state_.network && state_.network->start ? state_.inst.attach(state_.network->start, &err) : nullptr;
  if (!s) {
    fail_clear(err);
    return 0;
  }
  // The path starts with log score 0 in the entry slot. The pass below therefore prunes against 0
  // minus the beam, and carries the token through null nodes to the entry slots of HMM nodes,
  // where the first frame picks it up.
  s->best = 0.0f;
  s->tokens[0] = TToken{0.0f, nullptr, 0.0f};
  state_.best_score = 0.0f;
  err = propagate_pass(0.0f - options_.beam_width, options_.prune && !modes.bucket_prune);
  if (err != 0) {
    fail_clear(err);
    return 0;
  }
  // The start node has handed its token on and leaves the active list. The pass may already have
  // detached it, through the threshold or the word window, hence the test.
  if (search_node_of(state_.network->start)) state_.inst.detach(state_.network->start);
  state_.best_score = LZ;
  // Without a resource, the feature buffer, the filler state and the filler scores of an earlier
  // start are left as they are.
  if (resource) {
    const int rc = make_features();
    if (rc != 0) return rc;
    filler_ = nullptr;
    state_.filler_scores.clear();
    const sres::hmm_def* fil = resource->GetHMMByName("fil");
    // More than two states means at least one between entry and exit; the first of these serves as
    // the filler.
    if (fil && fil->state_count > 2 && fil->states && fil->states[0]) filler_ = fil->states[0];
  }
  return 0;
}

void viterbi_decode::make_frame_room() {
  const std::size_t room = std::max(static_cast<std::size_t>(std::max(frame_values(), 0)), k_frame_room_min);
  // aligned_alloc wants a size that is a multiple of the alignment. 39 values get the minimum room
  // of 40 floats, 160 bytes; 50 values need 200 bytes, rounded up to 208.
  const std::size_t bytes = (room * sizeof(float) + k_frame_alignment - 1) / k_frame_alignment * k_frame_alignment;
  state_.frame.reset(static_cast<float*>(std::aligned_alloc(k_frame_alignment, bytes)));
  state_.frame_room = state_.frame ? room : 0;
  if (state_.frame) std::fill(state_.frame.get(), state_.frame.get() + room, 0.0f);
}

int viterbi_decode::make_features() {
  state_.features = std::make_unique<feature_buffer<float>>();
  // Here 0 means failure, the reverse of the return codes used elsewhere in this class.
  if (state_.features->set_dims(source.feature_dim, 3, k_buffered_frames) == 0) {
    state_.features.reset();
    return scom::ret_code(scom::ec::out_of_memory);
  }
  return 0;
}

int viterbi_decode::buffered_frames() const {
  if (!state_.features || source.feature_dim <= 0) return 0;
  return static_cast<int>(state_.features->data_size() / (sizeof(float) * frame_values()));
}

std::vector<float> viterbi_decode::feature_copy() const {
  std::vector<float> out;
  if (!state_.features) return out;
  std::uint32_t size = state_.features->data_size() + 12;
  std::vector<char> bytes(size);
  if (!state_.features->copy_out(bytes.data(), &size, false, true)) return out;
  // size went in by pointer and is read again here: the length of the result comes from what
  // copy_out left in it, not from the room allocated above.
  out.resize(size / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

void viterbi_decode::free_network() {
  state_.inst.reset();
  state_.window.clear();
  state_.network = nullptr;  // the block's room is kept for the next network
  state_.buckets.clear();
  state_.bucket_count = 0;
}

TPathLabel viterbi_decode::make_label(const net_node& n, int first, int end, float score) const {
  TPathLabel r;
  r.set_label(n.name);
  r.set_triphone_name(n.label);
  r.mark[0] = n.left_phone;
  r.mark[1] = n.centre_phone;
  r.mark[2] = n.right_phone;
  r.start = first;
  r.end = end;
  r.total_likelihood = score;
  if (const node_label_info* a = n.label_info) {
    r.block_index[0] = a->start_word;
    r.block_index[1] = a->segment;
    r.block_index[2] = a->segments_left;
    r.block_value = a->kind;
    r.block_score = a->penalty;
    copy_field(r.block_text, a->name);
    r.block_flag = a->num_states;
    r.item_count = 0;
    // Stops at the smallest of three limits: the entries present, the source array's length and
    // the label's own room. item_count is updated inside the loop so that it matches what was
    // really copied.
    for (int i = 0; i < a->entry_count && i < k_level_entries && i < TPathLabel::k_items; ++i) {
      r.items[i].level = a->entries[i].level;
      r.items[i].v[0] = a->entries[i].index;
      r.items[i].v[1] = a->entries[i].id;
      r.items[i].v[2] = a->entries[i].remaining;
      r.item_count = i + 1;
    }
  }
  return r;
}

// Finishes a buffered search by scoring each HMM node over its own begin and end frames and filing
// the label under the node's unit. It drops the network afterwards, so a second call returns an
// empty list until start() supplies a network again. With another slack, out is just left empty.
int viterbi_decode::end_search_ex(std::vector<std::vector<TPathLabel>>* out, sres::hmm_res_i* set, int offset) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (set && !model_res_) model_res_ = set;
  int rc = 0;
  if (state_.window_slack == 0 && state_.network) {
    const std::vector<float> frames = feature_copy();
    const int stride = frame_values();
    const int count = stride > 0 ? static_cast<int>(frames.size()) / stride : 0;
    // Turns a frame number into its place in the flat copy: with a stride of 39, frame 2 starts at
    // value 78. A number outside the buffered frames yields null, which score_hmm_range passes on
    // to the scorer.
    auto frame = [&](int f) -> const float* {
      return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * stride : nullptr;
    };
    // The end node's value is the number of units, so valid unit numbers run from 0 to units - 1.
    // The loop below walks the node array up to the end node and does not visit nodes stored after
    // it.
    const int units = state_.network->end->value > 0 ? state_.network->end->value : 0;
    out->resize(units);
    for (const net_node* n = state_.network->nodes; n < state_.network->end; ++n) {
      if (n->type != k_node_hmm || !n->hmm) continue;
      const float score = score_hmm_range(n->begin_frame, n->hmm, n->end_frame, frame, offset);
      const int unit = n->value;
      if (score > LZ) {
        if (unit < 0 || unit >= units) continue;  // a node outside the end node's units
        auto& list = (*out)[unit];
        TPathLabel r = make_label(*n, offset + n->begin_frame, offset + n->end_frame, score);
        // Expected nodes go to the front of their unit's list and alternatives follow in node
        // order. If a unit has several expected nodes, the last one visited comes first.
        if (n->expected) list.insert(list.begin(), r);
        else list.push_back(r);
      } else if (n->expected) {
        log_error("viterbi_decode::end_search_ex first node end search failed!");
        rc = scom::ret_code(scom::ec::fail);
        break;
      }
    }
    // The buffered frames are used up; in buffered mode process_frame returns not_initialised
    // until start() makes a new buffer.
    state_.features.reset();
    state_.filler_scores.clear();
  }
  // Slack other than 0: the best path is traced by the end of the search (a later stage).
  free_network();
  return rc;
}

int viterbi_decode::end_search_segments(std::vector<std::vector<TPathLabel>>* out) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  int rc = 0;
  if (state_.window_slack == 0 && state_.network) {
    const std::vector<float> frames = feature_copy();
    const int stride = frame_values();
    const int count = stride > 0 ? static_cast<int>(frames.size()) / stride : 0;
    auto frame = [&](int f) -> const float* {
      return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * stride : nullptr;
    };
    std::vector<TPathLabel> list;
    for (const net_node* n = state_.network->nodes; n < state_.network->end; ++n) {
      if (n->type != k_node_hmm || !n->hmm) continue;
      const float score = score_hmm_range(0, n->hmm, n->end_frame - n->begin_frame, frame, 0);
      if (score > LZ) list.push_back(make_label(*n, n->begin_frame, n->end_frame, score));
    }
    // The labels go into one list in node order, not split by unit, and nodes without a score are
    // left out. When the slack is not 0 or there is no network, out keeps its former contents.
    out->assign(1, std::move(list));
  }
  free_network();
  return rc;
}

// Scores one named HMM over the buffered frames from first up to, but not including, end. The
// result is LZ if the name, the resource or the HMM is missing. The network is dropped at the end
// but the frames are kept, so further labels can be scored on them.
float viterbi_decode::score_label(const char* name, sres::hmm_res_i* set, int first, int end, int offset) {
  if (set && !model_res_) model_res_ = set;
  float score = LZ;
  sres::hmm_res_i* res = model_res_;
  if (name && res) {
    // "l-c+r" into left, centre and right; a missing side reads as no phone.
    std::string text(name), left, centre = text, right;
    // "n-i+h" splits into left "n", centre "i" and right "h"; plain "i" leaves both sides empty
    // and is looked up by name instead of by phone ids.
    const std::size_t minus = text.find('-');
    if (minus != std::string::npos) {
      left = text.substr(0, minus);
      centre = text.substr(minus + 1);
    }
    const std::size_t plus = centre.find('+');
    if (plus != std::string::npos) {
      right = centre.substr(plus + 1);
      centre = centre.substr(0, plus);
    }
    const sres::hmm_def* h = nullptr;
    if (left.empty() && right.empty()) {
      h = res->GetHMMByName(centre.c_str());
    } else {
      auto code = [&](const std::string& p) -> std::uint8_t {
        const std::int32_t id = p.empty() ? -1 : res->GetPhoneId(p.c_str());
        // Phone ids must fit in one byte, so an unknown phone or an id above 255 also becomes
        // k_no_phone.
        return id < 0 || id > 255 ? k_no_phone : static_cast<std::uint8_t>(id);
      };
      h = res->GetHMMByPhoneIds(code(left), code(centre), code(right));
    }
    const std::vector<float> frames = feature_copy();
    const int stride = frame_values();
    const int count = stride > 0 ? static_cast<int>(frames.size()) / stride : 0;
    auto frame = [&](int f) -> const float* {
      return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * stride : nullptr;
    };
    if (h) score = score_hmm_range(first, h, end, frame, offset);
  }
  free_network();
  return score;
}

// Takes one frame; values beyond frame_values() are ignored. In buffered mode the frame is only
// stored, otherwise it is copied to the aligned room and searched at once.
int viterbi_decode::process_frame(const float* values, int count) {
  if (!values || count < frame_values()) return scom::ret_code(scom::ec::invalid_arg);
  const int values_per_frame = frame_values();
  if (state_.window_slack == 0) {
    if (!state_.features) return scom::ret_code(scom::ec::not_initialised);
    const int rc = state_.features->write(values, static_cast<std::uint32_t>(values_per_frame * sizeof(float)));
    if (rc != 0) return rc;
    ++state_.received;
    return 0;
  }
  if (!state_.frame) return scom::ret_code(scom::ec::not_initialised);
  if (state_.features) {
    const int rc = state_.features->write(values, static_cast<std::uint32_t>(values_per_frame * sizeof(float)));
    if (rc != 0) return rc;
  }
  if (static_cast<std::size_t>(values_per_frame) > state_.frame_room) {
    // The dimension grew since start: a room that holds the frame.
    make_frame_room();
    if (!state_.frame) return scom::ret_code(scom::ec::out_of_memory);
  }
  std::copy(values, values + values_per_frame, state_.frame.get());
  // Cached state scores belong to the previous frame and must go before this one is scored.
  if (source.cache) score_cache_reset(source.cache);
  if (state_.received >= state_.frame_index) {
    const int err = frame_step();
    // Returning here leaves both counters unchanged, so the same frame number is tried again. Any
    // other failure is not returned: the frame counts as done and the counters move on together.
    if (err == scom::ec::data_not_found.code) return err;  // the frame can be fed again
    ++state_.frame_index;
  }
  ++state_.received;
  return 0;
}

void viterbi_decode::window_prune() {
  const int slack = state_.window_slack;
  for (TSearchNode* s = state_.inst.first(); !state_.inst.at_end(); s = state_.inst.advance()) {
    const net_node* n = s->net;
    const int e = n->begin_frame, l = n->end_frame;
    // A begin or end of 0 means no limit on that side. With slack 5, a node spanning frames 20 to
    // 40 is kept from frame 15 to frame 45 and detached outside that range.
    if ((e > 0 && state_.frame_index < e - slack) || (l > 0 && slack + l < state_.frame_index)) state_.inst.detach(s->net);
  }
}

// The order matters: scoring yields the frame's best score, both kinds of pruning measure from it,
// and propagation then fills the entry slots that the next frame's update reads. When bucket
// pruning is on it has already applied the beam, so the pass runs without a threshold.
int viterbi_decode::frame_step() {
  if (state_.window_slack >= 0) window_prune();
  int err = 0;
  const float best = calc_like(&err);
  if (err != 0) return err;
  state_.best_score = best;
  if (modes.bucket_prune) bucket_prune();
  err = propagate_pass(state_.best_score - options_.beam_width, options_.prune && !modes.bucket_prune);
  if (err != 0) {
    fail_clear(err);
    return err;
  }
  // With a period of 50 this runs at frames 49, 99 and so on, after propagation has brought the
  // tokens up to date.
  if (options_.check_period > 0 && state_.frame_index % options_.check_period == options_.check_period - 1) {
    if (modes.realtime_give_path) report_partial_path(false);
    if (modes.realtime_check) real_time_check_end();
    if (modes.path_by_sentence) commit_sentences(false);
  }
  if (modes.realtime_give_path && modes.garbage_rollback && !state_.end_sent && options_.rollback_period > 0 &&
      state_.frame_index % options_.rollback_period == options_.rollback_period - 1)
    check_garbage_rollback();
  return 0;
}

int viterbi_decode::score_vec_row(int frame, int offset) const { return rows_.list_row(frame, offset); }

float viterbi_decode::calc_like(int* err) {
  // The scorer is moved to the frame before any node is touched. If it fails, the tokens are still
  // those of the previous frame, which is what lets process_frame repeat the frame.
  if (const int rc = scorer_->search_frame(state_.frame_index, state_.frame.get()); rc != 0) {
    *err = rc;
    return LZ;
  }
  // The filler's scores of the frames, for the rollback check's free scores.
  float filler = 0.0f;
  if (filler_ && scorer_->filler_score(filler_, &filler)) state_.filler_scores.push_back(filler);
  if (scorer_->scores_together()) list_frame_states();
  state_.best_node = nullptr;
  float frame_best = LZ;
  bool link_failed = false;
  for (TSearchNode* s = state_.inst.first(); !state_.inst.at_end(); s = state_.inst.advance()) {
    // The nodes lie where their pools put them: the next one's tokens and the one after it are
    // asked for while this one is updated.
    if (TSearchNode* n = s->next; n != state_.inst.head()) {
      __builtin_prefetch(n->tokens);
      __builtin_prefetch(n->next);
    }
    update_node(s, &link_failed);
    if (link_failed) {
      frame_best = 0.0f;
      break;
    }
    if (s->best > frame_best) {
      frame_best = s->best;
      state_.best_node = s;
    }
  }
  state_.window.centre_on(state_.best_node ? state_.best_node->net : nullptr, state_.frame_index);
  // Each live exit takes a new path link, so unreachable ones are reclaimed every 50 frames. This
  // happens after the node loop, when the tokens already hold this frame's links.
  if (state_.frame_index % 50 == 0) collect_links();
  return frame_best;
}

// Lets a scorer that works on many states at once see them in one call. Several nodes can share a
// state, so listed[id] holds the stamp of the frame that last listed it: an equal stamp means it
// is already in the list, and no table has to be cleared per frame.
void viterbi_decode::list_frame_states() {
  // Every state the update may ask for (one whose token or the one before it holds a path).
  std::vector<const sres::hmm_state*>& list = state_.frame_states;
  list.clear();
  if (++state_.list_stamp == 0) {  // the stamps start again
    std::fill(state_.listed.begin(), state_.listed.end(), 0u);
    state_.list_stamp = 1;
  }
  const std::uint32_t stamp = state_.list_stamp;
  for (TSearchNode* s = state_.inst.head()->next; s != state_.inst.head(); s = s->next) {
    const sres::hmm_def* h = s->hmm;
    if (!h) continue;
    const TToken* t = s->tokens;
    for (int j = 1; j <= static_cast<int>(h->state_count) - 2; ++j) {
      // Mirrors update_node, where state j can only be reached from j - 1 or from itself. If both
      // tokens are dead its score will not be needed.
      if (!(t[j - 1].score > LZ || t[j].score > LZ)) continue;
      const sres::hmm_state* st = h->states[j - 1];
      if (!st || st->id < 0 || st->id >= k_listed_ids) continue;
      const std::size_t id = static_cast<std::size_t>(st->id);
      if (id >= state_.listed.size()) state_.listed.resize(id + 1, 0u);
      if (state_.listed[id] == stamp) continue;
      state_.listed[id] = stamp;
      list.push_back(st);
    }
  }
  scorer_->score_states(list.data(), static_cast<int>(list.size()));
}

// Moves the node's tokens forward by one frame. New tokens are built in the shared work array,
// because state j must read last frame's token of j - 1; they are copied back only at the end, so
// a failed link leaves the node's run unchanged.
void viterbi_decode::update_node(TSearchNode* node, bool* link_failed) {
  node->best = LZ;
  node->best_state = 0;
  // Charged to the first accepted transition and then set to 0, so it is paid once per frame. With
  // entry token -10, state 1 at -12, transitions -1 and -0.5 and a penalty of 2, entering gives
  // -13, and staying then gives -12.5 and wins.
  float pen = node->entry_penalty;
  TToken* t = node->tokens;
  const sres::hmm_def* h = node->hmm;
  if (!h) {
    // A node without an HMM holds a token only during propagation. Clearing it here keeps last
    // frame's token from being passed on a second time.
    for (int i = 0; i < node->state_count; ++i) t[i] = TToken{LZ, nullptr, 0.0f};
    return;
  }
  const int N = static_cast<int>(h->state_count);
  const float* a = h->transp;
  const float sc = source.score_scale;
  const bool nn_src = scorer_->network_scores();
  TToken* w = state_.work.data();
  for (int j = 1; j <= N - 2; ++j) {
    w[j] = TToken{LZ, nullptr, 0.0f};
    for (int i = j - 1; i <= j; ++i) {
      // The matrix is stored by rows: with N = 5, the step from state 1 to 2 is a[7]. For network
      // scores the transition must still exist, but its cost is not added, and on a tie the later
      // candidate, staying in the state, wins.
      const float x = a[i * N + j] * sc;
      const float y = t[i].score;
      if (!(x > LZ && y > LZ)) continue;
      bool accept = false;
      if (!nn_src) {
        if (y + x - pen > w[j].score) {
          w[j].score = y + x - pen;
          accept = true;
        }
      } else if (y - pen >= w[j].score) {
        w[j].score = y - pen;
        accept = true;
      }
      if (accept) {
        w[j].link = t[i].link;
        w[j].penalty = t[i].penalty + pen;
        pen = 0.0f;
      }
    }
    // Added after the better predecessor is chosen, since it is the same for both.
    if (w[j].score > LZ) w[j].score += scorer_->state_score(h->states[j - 1]);
    if (w[j].score > node->best) {
      node->best = w[j].score;
      node->best_state = j;
    }
  }
  TToken exit{LZ, nullptr, 0.0f};
  // Leaving the last emitting state uses up no frame, so the exit token belongs to the frame just
  // scored.
  const float x = a[(N - 2) * N + (N - 1)] * sc;
  const float y = w[N - 2].score;
  if (x > LZ && y > LZ) {
    if (!nn_src) {
      if (y + x > LZ) exit = TToken{y + x, w[N - 2].link, w[N - 2].penalty};
    } else {
      exit = TToken{y, w[N - 2].link, w[N - 2].penalty};
    }
  }
  if (exit.score != LZ) {
    int err = 0;
    // Records that this node can end at this frame. The exit token then points at the new link, so
    // paths that continue from here trace back through this node.
    TPathLinkList* l = state_.paths.take_link(node->net, state_.frame_index, exit.score, exit.link, exit.penalty, &err);
    if (!l) {
      // The node keeps its previous tokens; the frame ends here.
      *link_failed = true;
      if (state_.error == 0) {
        state_.error = err;
        log_error("viterbi_decode: no path link at frame %d (%d)", state_.frame_index, err);
      }
      return;
    }
    exit.link = l;
  }
  t[N - 1] = exit;
  // The entry slot is emptied; only propagation fills it again. Slot N - 1 was set just above.
  for (int k = 0; k <= N - 2; ++k) t[k] = k == 0 ? TToken{LZ, nullptr, 0.0f} : w[k];
}

int viterbi_decode::propagate_pass(float threshold, bool use_threshold) {
  // The walk uses the list's own cursor because propagate_node may detach the node being visited
  // and attach others.
  for (TSearchNode* s = state_.inst.first(); !state_.inst.at_end(); s = state_.inst.advance()) {
    if (TSearchNode* n = s->next; n != state_.inst.head()) {
      __builtin_prefetch(n->net);
      __builtin_prefetch(n->next);
    }
    const int err = propagate_node(s, threshold, use_threshold, 0);
    if (err != 0) return err;
  }
  return 0;
}

// Sends the node's exit token along its outgoing arcs, attaching target nodes on demand. A node
// under the threshold or outside the word window is detached instead, and its token goes no
// further.
int viterbi_decode::propagate_node(TSearchNode* s, float threshold, bool use_threshold, int depth) {
  if ((use_threshold && (!(s->best > LZ) || s->best < threshold)) || state_.window.outside(s->net)) {
    state_.inst.detach(s->net);
    return 0;
  }
  net_node* src = s->net;
  const int N = s->state_count;
  // A node with an HMM is an HMM node: only the others' type is read from the network node.
  if (!s->hmm && src->type != k_node_hmm) s->tokens[N - 1] = s->tokens[0];
  const TToken exit = s->tokens[N - 1];
  if (!(exit.score > LZ)) return 0;
  for (net_arc* arc = src->first_out; arc; arc = arc->next_out) {
    net_node* target = arc->to;
    if (!target || state_.window.outside(target)) continue;
    TSearchNode* ts = search_node_of(target);
    if (!ts) {
      int err = 0;
      ts = state_.inst.attach(target, &err);
      if (!ts) return err != 0 ? err : scom::ret_code(scom::ec::null_pointer);
    }
    const float pen = arc->score > 0.0f ? arc->score : 0.0f;
    // An HMM node's penalty is already stored in its path link, so counting starts afresh after
    // it. A null node makes no link and must hand its sum on: exit -50 over an arc of 2 gives -52
    // with penalty 2, and a further arc of 3 gives -55 with penalty 5. Negative arc scores count
    // as 0.
    const float carry = src->type == k_node_null ? exit.penalty : 0.0f;
    const float c = exit.score - pen;
    if (ts->tokens[0].score < c) ts->tokens[0] = TToken{c, exit.link, carry + pen};
    // best rises with the entry token, so the threshold test sees the improved score. Going on
    // only when best improves also ends loops of null nodes: arcs never add score, so a token
    // coming round again cannot beat itself.
    if (ts->best < c) {
      ts->best = c;
      ts->best_state = 0;
      // Null and end nodes are passed through at once, so an HMM node behind them has its token
      // before the next frame is scored.
      if ((target->type == k_node_end || target->type == k_node_null) && depth < k_max_depth) {
        // A failure inside the nested pass ends that pass only.
        TSearchNode* keep_cursor = state_.inst.cursor();
        (void)propagate_node(ts, threshold, use_threshold, depth + 1);
        (void)keep_cursor;
      }
    }
  }
  return 0;
}

// Keeps the best nodes without a full sort, by filing them under whole-number distances above the
// floor. With best -100 and beam 200 the floor is -300: a node at -150 goes to bucket 150, and one
// at -299.5 is dropped because its distance is below 1.
void viterbi_decode::bucket_prune() {
  const float floor = state_.best_score - options_.beam_width;
  std::fill(state_.buckets.begin(), state_.buckets.end(), nullptr);
  state_.node_array.clear();
  std::vector<TSearchNode*>& dropped = state_.dropped;
  dropped.clear();
  int total = 0;
  for (TSearchNode* s = state_.inst.head()->next; s != state_.inst.head(); s = s->next) {
    ++total;
    const float v = s->best - floor;
    if (!(s->best > LZ) || !(v >= 1.0f)) {  // bucket trunc(v) <= 0
      dropped.push_back(s);
      continue;
    }
    const float top = static_cast<float>(state_.buckets.size() - 1);
    // Limiting the value before the cast keeps the index inside the bucket array.
    const int b = v > top ? static_cast<int>(top) : static_cast<int>(v);
    s->bucket_next = state_.buckets[b];
    state_.buckets[b] = s;
  }
  for (int b = static_cast<int>(state_.buckets.size()) - 1; b > 0; --b) {
    // Decided once per bucket, so near-equal nodes are kept or dropped together and max_active may
    // be exceeded. With a limit of 100 and 90 kept, a bucket of 30 is still taken whole, making
    // 120; the lower buckets are then dropped.
    const bool keep = static_cast<int>(state_.node_array.size()) <= options_.max_active;
    for (TSearchNode* s = state_.buckets[b]; s; s = s->bucket_next) {
      if (keep) state_.node_array.push_back(s);
      else dropped.push_back(s);
    }
  }
  if (dropped.size() > static_cast<std::size_t>(total)) log_error("error cnt");
  const int kept = static_cast<int>(state_.node_array.size());
  // The array now holds the kept nodes first and the dropped ones from index kept on. drop_nodes
  // gets that second range, and relink_nodes rebuilds the list from the first, highest bucket
  // first.
  state_.node_array.insert(state_.node_array.end(), dropped.begin(), dropped.end());
  state_.inst.drop_nodes(state_.node_array.data(), kept, static_cast<int>(state_.node_array.size()));
  state_.inst.relink_nodes(state_.node_array.data(), kept);
}

// Releases all links, then takes back those reachable from a live node's tokens. The prev pointers
// are read after the release, so no new link may be taken in between. A chain is followed only to
// the first link already kept, as everything before it was kept along with it.
void viterbi_decode::collect_links() {
  state_.paths.free_all();
  for (TSearchNode* s = state_.inst.head()->next; s != state_.inst.head(); s = s->next) {
    for (int i = 0; i < s->state_count; ++i) {
      for (TPathLinkList* l = s->tokens[i].link; l && !state_.paths.kept(l); l = l->prev) state_.paths.keep(l);
    }
  }
}

float viterbi_decode::score_hmm_range(int first, const sres::hmm_def* hmm, int end,
                                      const std::function<const float*(int)>& frame, int offset) {
  if (!hmm || first >= end) return LZ;
  const int N = static_cast<int>(hmm->state_count);
  // Fewer than three states leaves none between entry and exit to score.
  if (N < 3) return LZ;
  const float* a = hmm->transp;
  frame_scorer& scorer = *scorer_;
  const bool nn_src = scorer.network_scores();
  // cur[j] is the best score of being in state j at the frame just scored; carried[j] is the best
  // score with which state j can begin the next one.
  std::vector<float> cur(N, LZ), carried(N, LZ);
  float entry = 0.0f, exit_slot = LZ;
  for (int f = first; f < end; ++f) {
    if (!scorer.range_frame(f, offset, frame ? frame(f) : nullptr)) return LZ;
    // Usable at the first frame only, which forces the path to begin in state 1 at first.
    if (entry > LZ) {
      if (entry > carried[1]) carried[1] = entry;
      entry = LZ;
    }
    for (int i = 1; i <= N - 3; ++i) {
      const float cand = cur[i] + (nn_src ? 0.0f : a[i * N + i + 1]);
      if (cand > carried[i + 1]) carried[i + 1] = cand;
    }
    // Reset per frame, so only an exit after the last frame counts. Each step forward takes a
    // frame: an HMM with three emitting states needs at least three frames, and a shorter range
    // gives LZ.
    exit_slot = LZ;
    for (int j = 1; j <= N - 2; ++j) {
      if (!(carried[j] > LZ)) continue;
      const float ss = scorer.range_state_score(hmm->states[j - 1], hmm);
      const float s = carried[j] + ss;
      cur[j] = s;
      carried[j] = s + (nn_src ? 0.0f : a[j * N + j]);
      if (j == N - 2 && s > LZ) {
        const float e = s + (nn_src ? 0.0f : a[(N - 2) * N + (N - 1)]);
        if (e > exit_slot) exit_slot = e;
      }
    }
  }
  return exit_slot;
}
