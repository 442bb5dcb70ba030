// The Viterbi search.
#include "engine/decode/search/viterbi_decode.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <cstdlib>
#include <cstring>
#include <new>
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

namespace {
constexpr float LZ = k_search_log_zero;
constexpr int k_max_depth = 10000;  // nested null-node propagation

float entry_penalty(const net_node* n) { return n && n->label_info ? n->label_info->penalty : 0.0f; }
}  // namespace

viterbi_decode::viterbi_decode() {
  m_ppNodeArray.reserve(10 * static_cast<std::size_t>(m_nMaxActive));
  m_vPartial.reserve(4096);
  set_defaults();
}

viterbi_decode::~viterbi_decode() {
  clear();
  delete m_pFeatures;
  std::free(m_pFrameBuf);
  std::free(m_pNetwork);
  delete[] m_pWork;
}

void viterbi_decode::set_defaults() {
  m_fBeam = 250.0f;
  m_nDim = 13;
  m_nMaxStates = 7;
  m_SearchInst.tokens_per_node = 7;
  m_nWindowSlack = -1;
  m_bPrune = true;
  is_buncket_prune = false;
  is_realtime_decision = is_realtime_give_path = is_realtime_check = is_garbage_rollback = false;
  is_get_path_by_sent = false;
  m_bFillerSent = m_bPhoneSent = m_bEndSent = false;
  m_nFillerFrames = 50;
  m_nSentDone = 2;
  m_nMinSentence = 2;
  cm_threshold = 3.0f;
}

int viterbi_decode::init() {
  delete[] m_pWork;
  m_pWork = new (std::nothrow) TToken[static_cast<std::size_t>(m_nMaxStates)];
  if (!m_pWork) return scom::ret_code(scom::ec::out_of_memory);
  for (int i = 0; i < m_nMaxStates; ++i) m_pWork[i] = TToken{LZ, nullptr, 0.0f};
  m_ppNodeArray.clear();
  m_ppNodeArray.reserve(std::min<std::size_t>(10 * static_cast<std::size_t>(m_nMaxActive > 0 ? m_nMaxActive : 1),
                                              std::size_t{1} << 20));
  m_uDbnOffset = 0;
  m_bEnding = false;
  m_bEndSent = false;
  m_nWindowSlack = -1;
  m_nError = 0;
  return 0;
}

int viterbi_decode::set_param(int code, std::int32_t value) {
  switch (code) {
    case 81: m_nMaxActive = value; break;
    case 82: m_fBeam = static_cast<float>(value); break;
    case 83:
      if (value < 2) return scom::ret_code(scom::ec::invalid_arg);
      if (value != m_nMaxStates) {
        // Every token run must hold the new count: the nodes and their runs start afresh.
        clear();
        m_nMaxStates = value;
        m_SearchInst.tokens_per_node = value;
        if (m_pWork) return init();
      }
      break;
    case 84: m_bPrune = value != 0; break;
    case 85: case 87: break;
    case 86: m_nDim = value; break;
    case 88: m_fShortRatio = static_cast<float>(value / 100.0); break;
    case 89: m_fMinAvgScore = static_cast<float>(-value); break;
    case 96: is_dbn_skip = value != 0; break;
    case 100: is_cut_exp_phone = value != 0; break;
    case 101: is_buncket_prune = value != 0; break;
    case 102: is_update_dbn_ite = value != 0; break;
    case 103: m_nSkipPhase = value; break;
    case 104: m_nRowShift = value; break;
    default: return scom::ret_code(scom::ec::not_supported);
  }
  return 0;
}

void viterbi_decode::set_hmm_set(sres::hmm_res_i* set, const std::int16_t* state_map, int map_size) {
  m_pHmmSet = set;
  m_pStateMap = state_map;
  m_nStateMapSize = state_map ? map_size : 0;
}

int viterbi_decode::set_dbn_res(data_buffer<float>* source) {
  if (m_pDbnIter) return 0;
  m_pDbnIter = source ? source->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_score") : nullptr;
  if (!m_pDbnIter) {
    log_error("viterbi_decode::set_dbn_res : set dbn score iter failed");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

int viterbi_decode::dbn_row_of(int frame) const {
  const unsigned u = static_cast<unsigned>(m_uDbnOffset + frame);
  return static_cast<int>(is_dbn_skip ? u >> 1 : u);
}

namespace {
// Copies row `row` of a frame reader (counted from its first held row) into out; false when the
// reader does not hold it.
bool fetch_reader_row(ring_reader<float>* it, int row, void* out_vec_bytes, std::size_t* out_size,
                      std::vector<char>* scratch) {
  if (!it || row < 0) return false;
  data_buffer<float>* buf = it->buffer();
  std::lock_guard<std::recursive_mutex> g(buf->mutex());
  const long long first = it->frames_advanced();
  const std::uint32_t step = it->step(), bytes = it->frame_bytes();
  if (row < first || step == 0 || bytes == 0) return false;
  const unsigned long long off = static_cast<unsigned long long>(row - first) * step;
  if (off + bytes > it->held_bytes()) return false;
  const char* begin = buf->buffer_begin();
  const char* end = buf->buffer_end();
  const std::size_t span = static_cast<std::size_t>(end - begin);
  if (span == 0) return false;
  std::size_t at = static_cast<std::size_t>(it->position() - begin) + static_cast<std::size_t>(off % span);
  if (at >= span) at -= span;
  scratch->resize(bytes);
  const std::size_t first_part = std::min<std::size_t>(bytes, span - at);
  std::memcpy(scratch->data(), begin + at, first_part);
  if (first_part < bytes) std::memcpy(scratch->data() + first_part, begin, bytes - first_part);
  (void)out_vec_bytes;
  *out_size = bytes;
  return true;
}

thread_local std::vector<char> t_row_bytes;
}  // namespace

bool viterbi_decode::fetch_dbn_row(int row) {
  std::size_t size = 0;
  if (!fetch_reader_row(m_pDbnIter, row, nullptr, &size, &t_row_bytes)) return false;
  m_vRow.resize(size / sizeof(float));
  std::memcpy(m_vRow.data(), t_row_bytes.data(), m_vRow.size() * sizeof(float));
  m_nRowWidth = static_cast<int>(m_vRow.size());
  return true;
}

bool viterbi_decode::fetch_hidden_row(int row) {
  std::size_t size = 0;
  if (!fetch_reader_row(m_pHidIter, row, nullptr, &size, &t_row_bytes)) return false;
  m_vHidden.resize(size / sizeof(std::int16_t));
  std::memcpy(m_vHidden.data(), t_row_bytes.data(), m_vHidden.size() * sizeof(std::int16_t));
  return true;
}

int viterbi_decode::set_hidden_data_buf(data_buffer<float>* source) {
  if (m_pHidIter) return 0;
  m_pHidIter = source ? source->reader_by_kind(feature_buffer<float>::k_frame_reader, "dbn_hidden_data") : nullptr;
  if (!m_pHidIter) {
    log_error("viterbi_decode::set_hidden_data_buf : set dbn hidden_data_buf iter failed");
    return scom::ret_code(scom::ec::fail);
  }
  return 0;
}

float viterbi_decode::hidden_state_score(const sres::hmm_state* state, const std::int16_t* hidden, int count) {
  const hid_output* out = m_pHidWeights;
  if (!state || !out || !out->params || !out->layer || !hidden) return LZ;
  const hid_layer_record& L = *out->layer;
  const hid_param_record& P = *out->params;
  const int c = column_of(state);
  if (c < 0) return LZ;
  const unsigned uu = static_cast<unsigned>(m_nVecIndex + m_uDbnOffset);
  const int r = static_cast<int>(is_dbn_skip ? uu >> 1 : uu);
  if (m_pHidAux) {
    auto it = m_pHidAux->find(r);
    if (it != m_pHidAux->end()) {
      auto jt = it->second.find(c);
      if (jt != it->second.end()) return jt->second;
    }
  }
  const long long t = static_cast<long long>(m_nVecIndex) + m_uDbnOffset;
  const long long h = L.ring_length / 2;
  long long block = 0;
  if (t >= h && L.block_count > 0) {
    const long long p = is_dbn_skip ? (t - h) % 2 : 0;
    block = ((t - h - p) % L.block_count + L.block_count) % L.block_count;
  }
  const long long u = L.block_count > 0 ? block * L.units_per_block / L.block_count + c : c;
  // The unit must be one the layer holds, and the row as long as the hidden dimension.
  if (u < 0 || u >= L.unit_count || L.hidden_dim <= 0 || count < L.hidden_dim || !L.weights || !L.bias) return LZ;
  const float raw = output_unit_score(hidden, L.hidden_dim, L.weights + u * L.hidden_dim, L.bias[u], L.multiplier,
                                      L.scale);
  const float prior = c < static_cast<int>(P.priors.size()) ? P.priors[c] : 0.0f;
  float score = (raw - P.prior_weight * prior + P.offset) * P.out_scale;
  const bool silence = std::find(P.silence.begin(), P.silence.end(), c) != P.silence.end();
  if (silence || c == P.special_b) score -= P.penalty_a * P.out_scale;
  else if (c == P.special_a) score -= P.penalty_b * P.out_scale;
  if (m_pHidAux) (*m_pHidAux)[r][c] = score;
  return score;
}

void viterbi_decode::set_callback(int kind, callback fn, void* user) {
  switch (kind) {
    case 0: m_fnSent = fn; break;
    case 1: m_fnPath = fn; break;
    case 2: m_fnFinal = fn; break;
    case 5: m_fnRealTime = fn; break;
    default: return;
  }
  m_pUserData = user;
}

void viterbi_decode::fail_clear(int code) {
  clear_search();
  if (code != 0 && m_nError == 0) {
    m_nError = code;
    log_error("viterbi_decode: search cleared after failure %d", code);
  }
}

void viterbi_decode::clear_search() {
  m_SearchInst.reset();
  m_SearchPath.clear();
  m_pBestNode = nullptr;
}

void viterbi_decode::clear() {
  clear_search();
  m_vSentPath.clear();
  m_mapSegScore.clear();
  m_vCommitted.clear();
  m_vPartial.clear();
  m_nCommitBase = 0;
  m_nCommitMax = 0;
}

void viterbi_decode::fini() {
  clear();  // the nodes' back pointers live in the network copy
  delete[] m_pWork;
  m_pWork = nullptr;
  m_ppNodeArray.clear();
  m_ppNodeArray.shrink_to_fit();
  std::free(m_pNetwork);
  m_pNetwork = nullptr;
  m_bEndSent = false;
}

int viterbi_decode::start(int window_slack, const net_head* network, sres::hmm_res_i* resource) {
  std::free(m_pFrameBuf);
  const int room = m_nDim == 1 ? 3 : (3 * m_nDim > 40 ? 3 * m_nDim : 40);
  m_pFrameBuf = static_cast<float*>(std::aligned_alloc(16, 16 * ((room * sizeof(float) + 15) / 16)));
  if (!m_pFrameBuf) return scom::ret_code(scom::ec::out_of_memory);
  std::memset(m_pFrameBuf, 0, room * sizeof(float));
  m_pStatic = m_pFrameBuf;
  m_pDelta = m_pFrameBuf + (m_nDim == 1 ? 1 : m_nDim);
  m_pAccel = m_pFrameBuf + (m_nDim == 1 ? 2 : 2 * m_nDim);
  if (!m_pWork && init() != 0) return scom::ret_code(scom::ec::out_of_memory);

  if (window_slack != -1) is_realtime_decision = false;
  m_nWindowSlack = window_slack;
  if (resource) m_pModelRes = resource;

  clear_search();
  m_bEnding = false;
  m_nError = 0;
  std::free(m_pNetwork);
  m_pNetwork = nullptr;
  if (network) {
    const std::size_t size = (network->total_size + 15) / 16 * 16;
    m_pNetwork = static_cast<net_head*>(std::aligned_alloc(16, size));
    if (!m_pNetwork) return scom::ret_code(scom::ec::out_of_memory);
    network_mngr::copy_network(m_pNetwork, network);
    for (int i = 0; i < m_pNetwork->node_count; ++i) m_pNetwork->nodes[i].search_node = nullptr;
  }
  // (int)beam + 10 buckets; a beam past a million shares the top bucket.
  m_nBuckets = m_fBeam >= 1e6f ? 1000010 : (m_fBeam > -10.0f ? static_cast<int>(m_fBeam) + 10 : 1);
  m_pBuckets.assign(m_nBuckets > 0 ? m_nBuckets : 1, nullptr);
  m_nVecIndex = 0;
  m_nRecvFrames = 0;
  m_fBestScore = LZ;
  m_pBestNode = nullptr;

  if (window_slack == 0) return make_features();  // buffering: nodes are scored at the end

  if (m_pNetwork) {
    for (int i = 0; i < m_pNetwork->node_count; ++i) {
      const net_node& n = m_pNetwork->nodes[i];
      if (n.type == k_node_hmm && n.hmm && static_cast<int>(n.hmm->state_count) > m_nMaxStates) {
        log_error("viterbi_decode::start HMM \"%s\" has %u states, more than the %d tokens per node",
                  n.hmm->name, n.hmm->state_count, m_nMaxStates);
        return scom::ret_code(scom::ec::invalid_arg);
      }
    }
  }
  int err = 0;
  TSearchNode* s = m_pNetwork && m_pNetwork->start ? m_SearchInst.attach(m_pNetwork->start, &err) : nullptr;
  if (!s) {
    fail_clear(err);
    return 0;
  }
  s->best = 0.0f;
  s->tokens[0] = TToken{0.0f, nullptr, 0.0f};
  m_fBestScore = 0.0f;
  err = propagate_pass(0.0f - m_fBeam, m_bPrune && !is_buncket_prune);
  if (err != 0) {
    fail_clear(err);
    return 0;
  }
  if (search_node_of(m_pNetwork->start)) m_SearchInst.detach(m_pNetwork->start);
  m_fBestScore = LZ;
  if (resource) {
    const int rc = make_features();
    if (rc != 0) return rc;
    m_nFilState = -1;
    m_vFilScores.clear();
    const sres::hmm_def* fil = resource->GetHMMByName("fil");
    if (fil && fil->state_count > 2 && fil->states && fil->states[0]) m_nFilState = fil->states[0]->id;
  }
  return 0;
}

int viterbi_decode::make_features() {
  delete m_pFeatures;
  m_pFeatures = new (std::nothrow) feature_buffer<float>();
  if (!m_pFeatures || m_pFeatures->set_dims(m_nDim, 3, 72000) == 0) {
    delete m_pFeatures;
    m_pFeatures = nullptr;
    return scom::ret_code(scom::ec::out_of_memory);
  }
  return 0;
}

int viterbi_decode::buffered_frames() const {
  if (!m_pFeatures || m_nDim <= 0) return 0;
  return static_cast<int>(m_pFeatures->data_size() / (sizeof(float) * 3 * m_nDim));
}

std::vector<float> viterbi_decode::feature_copy() const {
  std::vector<float> out;
  if (!m_pFeatures) return out;
  std::uint32_t size = m_pFeatures->data_size() + 12;
  std::vector<char> bytes(size);
  if (!m_pFeatures->copy_out(bytes.data(), &size, false, true)) return out;
  out.resize(size / sizeof(float));
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
  return out;
}

void viterbi_decode::free_network() {
  m_SearchInst.reset();
  std::free(m_pNetwork);
  m_pNetwork = nullptr;
  m_pBuckets.clear();
  m_nBuckets = 0;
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

int viterbi_decode::end_search_ex(std::vector<std::vector<TPathLabel>>* out, sres::hmm_res_i* set, int offset) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  out->clear();
  if (set && !m_pModelRes) m_pModelRes = set;
  int rc = 0;
  if (m_nWindowSlack == 0 && m_pNetwork) {
    const std::vector<float> frames = feature_copy();
    const int stride = 3 * (m_nDim == 1 ? 1 : m_nDim);
    const int count = stride > 0 ? static_cast<int>(frames.size()) / stride : 0;
    auto frame = [&](int f) -> const float* {
      return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * stride : nullptr;
    };
    const int units = m_pNetwork->end->value > 0 ? m_pNetwork->end->value : 0;
    out->resize(units);
    for (const net_node* n = m_pNetwork->nodes; n < m_pNetwork->end; ++n) {
      if (n->type != k_node_hmm || !n->hmm) continue;
      const float score = score_hmm_range(n->begin_frame, n->hmm, n->end_frame, frame, offset);
      const int unit = n->value;
      if (score > LZ) {
        if (unit < 0 || unit >= units) continue;  // a node outside the end node's units
        auto& list = (*out)[unit];
        TPathLabel r = make_label(*n, offset + n->begin_frame, offset + n->end_frame, score);
        if (n->expected) list.insert(list.begin(), r);
        else list.push_back(r);
      } else if (n->expected) {
        log_error("viterbi_decode::end_search_ex first node end search failed!");
        rc = scom::ret_code(scom::ec::fail);
        break;
      }
    }
    delete m_pFeatures;
    m_pFeatures = nullptr;
    m_vFilScores.clear();
  }
  // Slack other than 0: the best path is traced by the end of the search (a later stage).
  free_network();
  return rc;
}

int viterbi_decode::end_search_segments(std::vector<std::vector<TPathLabel>>* out) {
  if (!out) return scom::ret_code(scom::ec::null_pointer);
  int rc = 0;
  if (m_nWindowSlack == 0 && m_pNetwork) {
    const std::vector<float> frames = feature_copy();
    const int stride = 3 * (m_nDim == 1 ? 1 : m_nDim);
    const int count = stride > 0 ? static_cast<int>(frames.size()) / stride : 0;
    auto frame = [&](int f) -> const float* {
      return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * stride : nullptr;
    };
    std::vector<TPathLabel> list;
    for (const net_node* n = m_pNetwork->nodes; n < m_pNetwork->end; ++n) {
      if (n->type != k_node_hmm || !n->hmm) continue;
      const float score = score_hmm_range(0, n->hmm, n->end_frame - n->begin_frame, frame, 0);
      if (score > LZ) list.push_back(make_label(*n, n->begin_frame, n->end_frame, score));
    }
    out->assign(1, std::move(list));
  }
  free_network();
  return rc;
}

float viterbi_decode::score_label(const char* name, sres::hmm_res_i* set, int first, int end, int offset) {
  if (set && !m_pModelRes) m_pModelRes = set;
  float score = LZ;
  sres::hmm_res_i* res = m_pModelRes;
  if (name && res) {
    // "l-c+r" into left, centre and right; a missing side reads as no phone.
    std::string text(name), left, centre = text, right;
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
        return id < 0 || id > 255 ? k_no_phone : static_cast<std::uint8_t>(id);
      };
      h = res->GetHMMByPhoneIds(code(left), code(centre), code(right));
    }
    const std::vector<float> frames = feature_copy();
    const int stride = 3 * (m_nDim == 1 ? 1 : m_nDim);
    const int count = stride > 0 ? static_cast<int>(frames.size()) / stride : 0;
    auto frame = [&](int f) -> const float* {
      return f >= 0 && f < count ? frames.data() + static_cast<std::size_t>(f) * stride : nullptr;
    };
    if (h) score = score_hmm_range(first, h, end, frame, offset);
  }
  free_network();
  return score;
}

int viterbi_decode::process_frame(const float* values, int count) {
  if (!values || count < 3 * m_nDim) return scom::ret_code(scom::ec::invalid_arg);
  const int values_per_frame = 3 * (m_nDim == 1 ? 1 : m_nDim);
  if (m_nWindowSlack == 0) {
    if (!m_pFeatures) return scom::ret_code(scom::ec::not_initialised);
    const int rc = m_pFeatures->write(values, static_cast<std::uint32_t>(values_per_frame * sizeof(float)));
    if (rc != 0) return rc;
    ++m_nRecvFrames;
    return 0;
  }
  if (!m_pFrameBuf) return scom::ret_code(scom::ec::not_initialised);
  if (m_pFeatures) {
    const int rc = m_pFeatures->write(values, static_cast<std::uint32_t>(values_per_frame * sizeof(float)));
    if (rc != 0) return rc;
  }
  std::memcpy(m_pFrameBuf, values, sizeof(float) * 3 * (m_nDim == 1 ? 1 : m_nDim));
  if (m_pScoreCache) score_cache_reset(m_pScoreCache);
  if (m_nRecvFrames >= m_nVecIndex) {
    const int err = frame_step();
    if (err == scom::ec::data_not_found.code) return err;  // the frame can be fed again
    ++m_nVecIndex;
  }
  ++m_nRecvFrames;
  return 0;
}

void viterbi_decode::window_prune() {
  const int slack = m_nWindowSlack;
  for (TSearchNode* s = m_SearchInst.first(); !m_SearchInst.at_end(); s = m_SearchInst.advance()) {
    const net_node* n = s->net;
    const int e = n->begin_frame, l = n->end_frame;
    if ((e > 0 && m_nVecIndex < e - slack) || (l > 0 && slack + l < m_nVecIndex)) m_SearchInst.detach(s->net);
  }
}

int viterbi_decode::frame_step() {
  if (m_nWindowSlack >= 0) window_prune();
  int err = 0;
  const float best = calc_like(&err);
  if (err != 0) return err;
  m_fBestScore = best;
  if (is_buncket_prune) bucket_prune();
  err = propagate_pass(m_fBestScore - m_fBeam, m_bPrune && !is_buncket_prune);
  if (err != 0) {
    fail_clear(err);
    return err;
  }
  if (m_nCheckPeriod > 0 && m_nVecIndex % m_nCheckPeriod == m_nCheckPeriod - 1) {
    if (is_realtime_give_path) report_partial_path(false);
    if (is_realtime_check) real_time_check_end();
    if (is_get_path_by_sent) commit_sentences(false);
  }
  if (is_realtime_give_path && is_garbage_rollback && !m_bEndSent && m_nRollbackPeriod > 0 &&
      m_nVecIndex % m_nRollbackPeriod == m_nRollbackPeriod - 1)
    check_garbage_rollback();
  return 0;
}

int viterbi_decode::score_vec_row(int frame, int offset) const {
  if (!m_pScoreVec) return -1;
  const int size = static_cast<int>(m_pScoreVec->size());
  if (!is_dbn_skip) return m_nRowShift + offset + frame;
  const int u = offset + frame;
  int row;
  if (m_nSkipPhase == 0) {
    row = u & ~1;
    if (!(row >= 0 && row < size) && row != 0) row -= 2;
  } else {
    row = (u & 1) ? u : u + 1;
    if (!(row >= 0 && row < size)) row -= 1;
  }
  return row;
}

// The list form of the scores releases the rows of silence gaps (all but one frame beside each
// speech segment) and of frames a recogniser has consumed, while the search still passes those
// frames: such a frame tells nothing about the states, so every state scores 0 in it (the same
// for every path, so the choice between paths is the other frames'). The row covers every column
// the search reads (the state ids, or the state map's columns).
const float* viterbi_decode::released_row() {
  std::size_t width = m_pHmmSet ? m_pHmmSet->GetStateNum() : 0;
  for (int i = 0; m_pStateMap && i < m_nStateMapSize; ++i)
    width = std::max(width, static_cast<std::size_t>(std::max<int>(m_pStateMap[i], 0)) + 1);
  width = std::max<std::size_t>(width, 6559);  // the column of an unknown Chinese state
  if (m_vReleasedRow.size() < width) m_vReleasedRow.assign(width, 0.0f);
  return m_vReleasedRow.data();
}

int viterbi_decode::column_of(const sres::hmm_state* state) const {
  if (!m_pStateMap) return state->id;
  if (state->id < 0 || state->id >= m_nStateMapSize) return -1;
  return m_pStateMap[state->id];
}

float viterbi_decode::calc_like(int* err) {
  const float* row = nullptr;
  if (m_pScoreVec) {
    const int r = score_vec_row(m_nVecIndex, m_uDbnOffset);
    if (r < 0 || r >= static_cast<int>(m_pScoreVec->size())) {
      log_error("viterbi_decode::CalcLike no score row %d for frame %d", r, m_nVecIndex);
      *err = scom::ret_code(scom::ec::data_not_found);
      return LZ;
    }
    row = (*m_pScoreVec)[r] ? (*m_pScoreVec)[r] : released_row();
    m_nRowWidth = -1;
    log_debug("viterbi_decode::CalcLike m_nVecIndex=%d, m_uDbnOffset=%d, score_id=%d, score_temp_ptr=%ld, "
              "score_temp_ptr[0]=%f",
              m_nVecIndex, m_uDbnOffset, r, reinterpret_cast<long>(row), static_cast<double>(row[0]));
    if (m_nFilState >= 0) {
      const int c = m_pStateMap && m_nFilState < m_nStateMapSize ? m_pStateMap[m_nFilState] : m_nFilState;
      m_vFilScores.push_back(row[c]);
    }
  } else if (hidden_mode()) {
    const int r = dbn_row_of(m_nVecIndex);
    if (!fetch_hidden_row(r)) {
      log_error("viterbi_decode::CalcLike no hidden row %d for frame %d", r, m_nVecIndex);
      *err = scom::ret_code(scom::ec::data_not_found);
      return LZ;
    }
    log_debug("viterbi_decode::CalcLike m_nVecIndex=%d, m_uDbnOffset=%d, score_id=%d, score_temp_ptr=%ld, "
              "(*score_temp_ptr)[0][0]=%f",
              m_nVecIndex, m_uDbnOffset, r, reinterpret_cast<long>(m_vHidden.data()),
              m_vHidden.empty() ? 0.0 : static_cast<double>(m_vHidden[0]));
    if (m_nFilState >= 0 && m_pModelRes) {
      const sres::hmm_def* fil = m_pModelRes->GetHMMByName("fil");
      if (fil && fil->state_count > 2 && fil->states && fil->states[0])
        m_vFilScores.push_back(
            hidden_state_score(fil->states[0], m_vHidden.data(), static_cast<int>(m_vHidden.size())));
    }
    if (is_update_dbn_ite) {
      const long long first = m_pHidIter->frames_advanced();
      for (long long k = first; k < r; ++k)
        if (m_pHidIter->advance() != 0) break;
    }
  } else if (m_pDbnIter) {
    const int r = dbn_row_of(m_nVecIndex);
    if (!fetch_dbn_row(r)) {
      log_error("viterbi_decode::CalcLike no score row %d for frame %d", r, m_nVecIndex);
      *err = scom::ret_code(scom::ec::data_not_found);
      return LZ;
    }
    row = m_vRow.data();
    log_debug("viterbi_decode::CalcLike m_nVecIndex=%d, m_uDbnOffset=%d, score_id=%d, score_temp_ptr=%ld, "
              "(*score_temp_ptr)[0][0]=%f",
              m_nVecIndex, m_uDbnOffset, r, reinterpret_cast<long>(row), static_cast<double>(row[0]));
    if (m_nFilState >= 0) {
      const int c = m_pStateMap && m_nFilState < m_nStateMapSize ? m_pStateMap[m_nFilState] : m_nFilState;
      m_vFilScores.push_back(c >= 0 && c < m_nRowWidth ? row[c] : LZ);
    }
    if (is_update_dbn_ite) {
      // Rows before the current one are released.
      const long long first = m_pDbnIter->frames_advanced();
      for (long long k = first; k < r; ++k)
        if (m_pDbnIter->advance() != 0) break;
    }
  }
  m_pBestNode = nullptr;
  float frame_best = LZ;
  bool link_failed = false;
  for (TSearchNode* s = m_SearchInst.first(); !m_SearchInst.at_end(); s = m_SearchInst.advance()) {
    update_node(s, row, &link_failed);
    if (link_failed) {
      frame_best = 0.0f;
      break;
    }
    if (s->best > frame_best) {
      frame_best = s->best;
      m_pBestNode = s;
    }
  }
  if (m_nVecIndex % 50 == 0) collect_links();
  return frame_best;
}

void viterbi_decode::update_node(TSearchNode* node, const float* row, bool* link_failed) {
  node->best = LZ;
  node->best_state = 0;
  float pen = entry_penalty(node->net);
  TToken* t = node->tokens;
  const net_node* nn = node->net;
  if (nn->type != k_node_hmm || !nn->hmm) {
    for (int i = 0; i < node->state_count; ++i) t[i] = TToken{LZ, nullptr, 0.0f};
    return;
  }
  const sres::hmm_def* h = nn->hmm;
  const int N = static_cast<int>(h->state_count);
  const float* a = h->transp;
  const float sc = m_fScale;
  const bool nn_src = neural();
  TToken* w = m_pWork;
  for (int j = 1; j <= N - 2; ++j) {
    w[j] = TToken{LZ, nullptr, 0.0f};
    for (int i = j - 1; i <= j; ++i) {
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
    if (w[j].score > LZ) w[j].score += state_score(h->states[j - 1], row);
    if (w[j].score > node->best) {
      node->best = w[j].score;
      node->best_state = j;
    }
  }
  TToken exit{LZ, nullptr, 0.0f};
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
    TPathLinkList* l = m_SearchPath.take_link(node->net, m_nVecIndex, exit.score, exit.link, exit.penalty, &err);
    if (!l) {
      // The node keeps its previous tokens; the frame ends here.
      *link_failed = true;
      if (m_nError == 0) {
        m_nError = err;
        log_error("viterbi_decode: no path link at frame %d (%d)", m_nVecIndex, err);
      }
      return;
    }
    exit.link = l;
  }
  t[N - 1] = exit;
  for (int k = 0; k <= N - 2; ++k) t[k] = k == 0 ? TToken{LZ, nullptr, 0.0f} : w[k];
}

float viterbi_decode::mixture_score(const sres::hmm_state* state, const float* x0, const float* x1,
                                    const float* x2) const {
  if (!state || state->mix_count == 0) return LZ;
  float total = LZ;
  const int dim = m_nDim;
  for (std::uint32_t c = 0; c < state->mix_count; ++c) {
    const sres::hmm_mix* m = state->mixes[c];
    float d = 0.0f;
    if (dim == 1 || dim == 15) {
      const float* xs[3] = {x0, x1, x2};
      for (int i = 0; i < dim; ++i)
        for (int st = 0; st < 3; ++st) {
          const float diff = xs[st][i] - m->mean[st * dim + i];
          d += diff * diff * m->ivar[st * dim + i];
        }
    } else {
      gauss_dist40(m->mean, x0, &d, m->ivar);
    }
    const float score = static_cast<float>((m->gconst + d) * -0.5f + m->term);
    total = log_add(total, score);
  }
  return total;
}

float viterbi_decode::state_score(const sres::hmm_state* state, const float* row) {
  if (row) {
    const int c = column_of(state);
    return c >= 0 && (m_nRowWidth < 0 || c < m_nRowWidth) ? row[c] : LZ;
  }
  float v = 0.0f;
  if (m_pScoreCache && score_cache_lookup(m_pScoreCache, 0, state->id, &v) == 0) return v;
  v = hidden_mode() ? hidden_state_score(state, m_vHidden.data(), static_cast<int>(m_vHidden.size()))
                    : mixture_score(state, m_pStatic, m_pDelta, m_pAccel) * m_fScale;
  if (m_pScoreCache) score_cache_store(m_pScoreCache, 0, state->id, v);
  return v;
}

int viterbi_decode::propagate_pass(float threshold, bool use_threshold) {
  for (TSearchNode* s = m_SearchInst.first(); !m_SearchInst.at_end(); s = m_SearchInst.advance()) {
    const int err = propagate_node(s, threshold, use_threshold, 0);
    if (err != 0) return err;
  }
  return 0;
}

int viterbi_decode::propagate_node(TSearchNode* s, float threshold, bool use_threshold, int depth) {
  if (use_threshold && (!(s->best > LZ) || s->best < threshold)) {
    m_SearchInst.detach(s->net);
    return 0;
  }
  net_node* src = s->net;
  const int N = s->state_count;
  if (src->type != k_node_hmm) s->tokens[N - 1] = s->tokens[0];
  const TToken exit = s->tokens[N - 1];
  if (!(exit.score > LZ)) return 0;
  for (net_arc* arc = src->first_out; arc; arc = arc->next_out) {
    net_node* target = arc->to;
    if (!target) continue;
    TSearchNode* ts = search_node_of(target);
    if (!ts) {
      int err = 0;
      ts = m_SearchInst.attach(target, &err);
      if (!ts) return err != 0 ? err : scom::ret_code(scom::ec::null_pointer);
    }
    const float pen = arc->score > 0.0f ? arc->score : 0.0f;
    const float carry = src->type == k_node_null ? exit.penalty : 0.0f;
    const float c = exit.score - pen;
    if (ts->tokens[0].score < c) ts->tokens[0] = TToken{c, exit.link, carry + pen};
    if (ts->best < c) {
      ts->best = c;
      ts->best_state = 0;
      if ((target->type == k_node_end || target->type == k_node_null) && depth < k_max_depth) {
        // A failure inside the nested pass ends that pass only.
        TSearchNode* keep_cursor = m_SearchInst.cursor();
        (void)propagate_node(ts, threshold, use_threshold, depth + 1);
        (void)keep_cursor;
      }
    }
  }
  return 0;
}

void viterbi_decode::bucket_prune() {
  const float floor = m_fBestScore - m_fBeam;
  std::fill(m_pBuckets.begin(), m_pBuckets.end(), nullptr);
  m_ppNodeArray.clear();
  std::vector<TSearchNode*>& dropped = m_vDropped;
  dropped.clear();
  int total = 0;
  for (TSearchNode* s = m_SearchInst.head()->next; s != m_SearchInst.head(); s = s->next) {
    ++total;
    const float v = s->best - floor;
    if (!(s->best > LZ) || !(v >= 1.0f)) {  // bucket trunc(v) <= 0
      dropped.push_back(s);
      continue;
    }
    const float top = static_cast<float>(m_pBuckets.size() - 1);
    const int b = v > top ? static_cast<int>(top) : static_cast<int>(v);
    s->bucket_next = m_pBuckets[b];
    m_pBuckets[b] = s;
  }
  for (int b = static_cast<int>(m_pBuckets.size()) - 1; b > 0; --b) {
    const bool keep = static_cast<int>(m_ppNodeArray.size()) <= m_nMaxActive;
    for (TSearchNode* s = m_pBuckets[b]; s; s = s->bucket_next) {
      if (keep) m_ppNodeArray.push_back(s);
      else dropped.push_back(s);
    }
  }
  if (dropped.size() > static_cast<std::size_t>(total)) log_error("error cnt");
  const int kept = static_cast<int>(m_ppNodeArray.size());
  m_ppNodeArray.insert(m_ppNodeArray.end(), dropped.begin(), dropped.end());
  m_SearchInst.drop_nodes(m_ppNodeArray.data(), kept, static_cast<int>(m_ppNodeArray.size()));
  m_SearchInst.relink_nodes(m_ppNodeArray.data(), kept);
}

void viterbi_decode::collect_links() {
  m_SearchPath.free_all();
  for (TSearchNode* s = m_SearchInst.head()->next; s != m_SearchInst.head(); s = s->next) {
    for (int i = 0; i < s->state_count; ++i) {
      for (TPathLinkList* l = s->tokens[i].link; l && !l->mark; l = l->prev) m_SearchPath.keep(l);
    }
  }
}

float viterbi_decode::score_hmm_range(int first, const sres::hmm_def* hmm, int end,
                                      const std::function<const float*(int)>& frame, int offset) {
  if (!hmm || first >= end) return LZ;
  const int N = static_cast<int>(hmm->state_count);
  if (N < 3) return LZ;
  const float* a = hmm->transp;
  const bool nn_src = neural();
  std::vector<float> cur(N, LZ), carried(N, LZ);
  float entry = 0.0f, exit_slot = LZ;
  alignas(16) float buf[40];
  for (int f = first; f < end; ++f) {
    const float* row = nullptr;
    const float *x0 = nullptr, *x1 = nullptr, *x2 = nullptr;
    if (m_pScoreVec) {
      const int r = score_vec_row(f, offset);
      if (r < 0 || r >= static_cast<int>(m_pScoreVec->size())) return LZ;
      row = (*m_pScoreVec)[r] ? (*m_pScoreVec)[r] : released_row();
      m_nRowWidth = -1;
    } else if (hidden_mode()) {
      if (!fetch_hidden_row(dbn_row_of(f))) return LZ;
    } else if (m_pDbnIter) {
      if (!fetch_dbn_row(dbn_row_of(f))) return LZ;
      row = m_vRow.data();
    } else {
      const float* v = frame ? frame(f) : nullptr;
      if (!v) return LZ;
      std::memset(buf, 0, sizeof buf);
      const int d = m_nDim == 1 ? 1 : m_nDim;
      std::memcpy(buf, v, sizeof(float) * static_cast<std::size_t>(3 * d > 40 ? 40 : 3 * d));
      x0 = buf;
      x1 = buf + d;
      x2 = buf + 2 * d;
    }
    if (entry > LZ) {
      if (entry > carried[1]) carried[1] = entry;
      entry = LZ;
    }
    for (int i = 1; i <= N - 3; ++i) {
      const float cand = cur[i] + (nn_src ? 0.0f : a[i * N + i + 1]);
      if (cand > carried[i + 1]) carried[i + 1] = cand;
    }
    exit_slot = LZ;
    for (int j = 1; j <= N - 2; ++j) {
      if (!(carried[j] > LZ)) continue;
      const sres::hmm_state* st = hmm->states[j - 1];
      float ss;
      if (hidden_mode()) {
        // The single-HMM scorer reads the hidden row of frame f.
        const int saved = m_nVecIndex;
        m_nVecIndex = f;
        ss = hidden_state_score(st, m_vHidden.data(), static_cast<int>(m_vHidden.size()));
        m_nVecIndex = saved;
      } else if (row) {
        int c = column_of(st);
        if (std::strstr(hmm->name, "cn+") && !is_known_cn_state(st->id)) c = 6558;
        ss = c >= 0 && (m_nRowWidth < 0 || c < m_nRowWidth) ? row[c] : LZ;
      } else {
        ss = mixture_score(st, x0, x1, x2) * m_fScale;
      }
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
