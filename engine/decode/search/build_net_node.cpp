#include "engine/decode/search/build_net_node.h"

#include <algorithm>
#include <cstring>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/lexical/dict_res.h"
#include "engine/text/textproc/seri_arrays.h"

namespace {

constexpr std::size_t k_chunk = 64 * 1024;  // pointers per arena chunk
constexpr std::size_t k_name_max = 31;

int paper_wrong() { return scom::ret_code(scom::ec::ex_paper_content); }

// The string list stored under name (a loaded tree keeps it as serialised bytes).
bool read_str_arr(paper_info_mgr_i* paper, DOMElement* node, const char* name, std::vector<std::string>* out) {
  data_mgr_impl::private_attr* rec = find_private_attr(name, node);
  if (!rec || !rec->data) return false;
  if (paper && paper->is_dormant(rec->data)) {
    seri::str_arr a;
    if (rec->size > 0) a.unserialize(static_cast<const char*>(rec->data), rec->size);
    *out = a.items;
    return true;
  }
  *out = static_cast<const seri::str_arr*>(rec->data)->items;
  return true;
}

// Splits a reading at any of the separators (empty pieces dropped).
pron split_reading(const std::string& text, const char* separators) {
  pron out;
  std::string piece;
  for (char c : text) {
    if (std::strchr(separators, c)) {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

void init_end_node(build_node* n) {
  std::memset(n, 0, sizeof *n);
  n->aux[0] = -1;
  n->aux[1] = 110;
  n->link = n;
  n->link_flag = 1;
}

bool has_prefix(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

}  // namespace

// ---- arena and allocation -----------------------------------------------------------------------

build_node** frontier_arena::store(build_node* const* list, std::size_t n) {
  if (n == 0) return nullptr;
  if (chunks_.empty() || used_ + n > capacity_) {
    const std::size_t size = std::max(n, k_chunk);
    chunks_.push_back(std::make_unique<build_node*[]>(size));
    used_ = 0;
    capacity_ = size;
  }
  build_node** at = chunks_.back().get() + used_;
  std::copy(list, list + n, at);
  used_ += n;
  stored_ += n;
  return at;
}

void frontier_arena::clear() {
  chunks_.clear();
  used_ = capacity_ = stored_ = 0;
}

int malloc_data_raw(void** out, std::size_t n, std::size_t size) {
  *out = nullptr;
  if (n == 0) return 0;
  if (size != 0 && n <= k_malloc_data_limit / size) *out = std::calloc(n, size);
  if (*out) return 0;
  log_error("::malloc_data malloc failed.");
  return scom::ret_code(scom::ec::out_of_memory);
}

// ---- CBuildNetNode ------------------------------------------------------------------------------

CBuildNetNode::CBuildNetNode(TNetNodeParam* own_param) : param_(own_param) { CBuildNetNode::Init(); }

CBuildNetNode::~CBuildNetNode() {
  CBuildNetNode::ReleaseGraph();
  delete param_;
}

void CBuildNetNode::SetPaper(paper_info_mgr_i* paper) { paper_ = paper; }

int CBuildNetNode::SetParam(const TNetNodeParam* param) {
  if (!param_) return scom::ret_code(scom::ec::fail);
  return param_->assign(param);
}

CBuildNetNode::TNetNodeParam* CBuildNetNode::GetParam() { return param_; }

void CBuildNetNode::FreeNodes() {
  if (nodes_) {
    for (int i = 0; i < allocated_; ++i) delete[] nodes_[i].weights;
    std::free(nodes_);
    nodes_ = nullptr;
  }
  allocated_ = 0;
  std::free(label_infos_);
  label_infos_ = nullptr;
}

void CBuildNetNode::ReleaseGraph() {
  for (build_node** n : {&start_, &end_}) {
    if (*n) delete[] (*n)->weights;
    delete *n;
    *n = nullptr;
  }
  FreeNodes();
  arena_.clear();
  arc_count_ = 0;
  cursor_ = 0;
  node_count_ = 0;
  fill_error_ = 0;
  alternatives_.clear();
}

void CBuildNetNode::Init() {
  default_arc_score_ = 0.0f;
  arc_count_ = 0;
  start_ = end_ = nullptr;
  nodes_ = nullptr;
  node_count_ = cursor_ = 0;
  label_infos_ = nullptr;
  dict_ = nullptr;
  phrase_flag_ = false;
}

int CBuildNetNode::AddSilFilPair(node_list& frontier) { return AddSilFil(frontier); }
int CBuildNetNode::AddSilFilLoop(node_list& frontier) { return AddSilFil(frontier); }

int CBuildNetNode::AddSilFil(node_list& frontier) {
  const int rc = AddSilFilAt(cursor_, frontier);
  cursor_ += 2;
  return rc;
}

int CBuildNetNode::AddSilFilAt(int k, node_list& frontier) {
  if (k < 0 || k + 1 >= node_count_ || !nodes_) {
    log_error("CBuildTriphoneNet::SetNodeInfo node index %d beyond the %d counted.", k + 1, node_count_);
    NoteFillError(scom::ret_code(scom::ec::fail));
    return fill_error_;
  }
  build_node* sil = &nodes_[k];
  build_node* fil = &nodes_[k + 1];
  node_list sil_preds = frontier;
  sil_preds.push_back(fil);
  build_node** sp = arena_.store(sil_preds);
  build_node* fil_list[2] = {fil, sil};
  build_node** fp = arena_.store(fil_list, 2);
  int rc = SetNode("sil", k_node_hmm, k, sp, static_cast<int>(sil_preds.size()), nullptr, nullptr, 0, "sil");
  if (rc == 0) rc = SetNode("fil", k_node_hmm, k + 1, fp, 2, nullptr, nullptr, 0, "fil");
  if (rc != 0) return rc;
  for (build_node* n : {sil, fil})
    if (n->label_info) n->label_info->kind = 1;
  frontier.assign(1, sil);
  return 0;
}

void CBuildNetNode::ReserveSilFil() { node_count_ += 2; }
void CBuildNetNode::ReserveSilFilPair() { node_count_ += 2; }

int CBuildNetNode::CalcArcCnt() { return 0; }

int CBuildNetNode::AllocNodeInfo() {
  if (start_) delete[] start_->weights;
  delete start_;
  start_ = new build_node;
  init_end_node(start_);
  if (node_count_ > 0) {
    FreeNodes();
    if (int rc = malloc_data(&nodes_, static_cast<std::size_t>(node_count_))) return rc;
    allocated_ = node_count_;
    if (int rc = malloc_data(&label_infos_, static_cast<std::size_t>(node_count_))) return rc;
    for (int i = 0; i < node_count_; ++i) {
      init_label_info(&label_infos_[i]);
      nodes_[i].label_info = &label_infos_[i];
    }
  }
  arena_.clear();
  if (end_) delete[] end_->weights;
  delete end_;
  end_ = new build_node;
  init_end_node(end_);
  return MallocNodeSpecialDetail();
}

int CBuildNetNode::MallocNodeSpecialDetail() { return 0; }

void CBuildNetNode::NoteRange(int, int) {}

bool CBuildNetNode::IsFlagSet(int value) { return (value & 0xff) != 0 && flag_ != 0; }

void CBuildNetNode::OnWordList(std::vector<std::string>&) {}

void CBuildNetNode::SplitAtSpaces(const char* text, std::vector<std::string>* list) {
  if (!list) return;
  for (std::string& piece : split_reading(text ? text : "", " ")) list->push_back(piece);
  OnWordList(*list);
}

int CBuildNetNode::SetNode(const char* name, int type, int index, build_node** preds, int count, const float* scores,
                           build_node* link, int link_flag, const char* base_label) {
  if (!name) name = "";
  if (!base_label) base_label = name;
  build_node* n = nullptr;
  if (type == k_node_start) {
    n = start_;
  } else if (type == k_node_end) {
    n = end_;
  } else if (nodes_ && index >= 0 && index < node_count_) {
    n = &nodes_[index];
  }
  if (!n) {
    log_error("CBuildTriphoneNet::SetNodeInfo node index %d beyond the %d counted.", index, node_count_);
    const int rc = scom::ret_code(scom::ec::fail);
    NoteFillError(rc);
    return rc;
  }
  if (std::strlen(name) > k_name_max || std::strlen(base_label) > k_name_max) {
    log_error("CBuildNetNode::SetNode name \"%s\" (label \"%s\") is longer than 31 bytes!", name, base_label);
    const int rc = paper_wrong();
    NoteFillError(rc);
    return rc;
  }
  if (count < 0) count = 0;
  n->net_node = nullptr;
  n->type = type;
  copy_field(n->name, name);
  n->index = (type == k_node_start || type == k_node_end) ? 0 : index;
  n->reserved0 = 0;
  arc_count_ += count - n->pred_count;
  n->pred_count = count;
  n->preds = count > 0 ? preds : nullptr;
  delete[] n->weights;
  n->weights = nullptr;
  if (count > 0) {
    n->weights = new float[static_cast<std::size_t>(count)];
    for (int i = 0; i < count; ++i) n->weights[i] = default_arc_score_ + (scores ? scores[i] : 0.0f);
  }
  if (link) {
    n->link = link;
    n->link_flag = link_flag;
  } else {
    n->link = n;
    n->link_flag = 1;
  }
  copy_field(n->label, base_label);
  return 0;
}

// ---- reading the expected text ------------------------------------------------------------------

int CBuildNetNode::ReadParagraphs(DOMElement* node, TAlternative* paper) {
  if (!paper_ || !node || !paper) return 0;
  for (DOMElement* part = paper_->first_child(node); part; part = paper_->next_sibling(part)) {
    for (DOMElement* s = paper_->first_child(part); s; s = paper_->next_sibling(s)) {
      TSentenceEntry sentence;
      if (int rc = ReadSentenceWords(s, &sentence)) return rc;
      paper->push_back(std::move(sentence));
    }
  }
  return 0;
}

int CBuildNetNode::ReadWordContent(DOMElement* node, TWordEntry* word) {
  std::string content;
  get_private_attr_text("content", node, &content);
  if (content.size() > k_name_max) {
    log_error("CBuildNetNode::GetPhoneArrFromWord word \"%s\" is longer than 31 bytes!", content.c_str());
    return paper_wrong();
  }
  word->content = content;
  return 0;
}

int CBuildNetNode::ReadSentenceWords(DOMElement* node, TSentenceEntry* sentence) {
  if (!paper_ || !node || !sentence) return 0;
  for (DOMElement* w = paper_->first_child(node); w; w = paper_->next_sibling(w)) {
    TWordEntry word;
    if (int rc = ReadWordContent(w, &word)) return rc;
    if (int rc = GetPhoneArrFromWord(w, &word)) return rc;
    sentence->words.push_back(std::move(word));
  }
  CollectEdgePhones(sentence);
  sentence->last_word = static_cast<int>(sentence->words.size()) - 1;
  return FindPhrases(node, sentence);
}

int CBuildNetNode::GetPhoneArrFromWord(DOMElement* node, TWordEntry* word) {
  if (!node || !word) return 0;
  if (paper_ && paper_->has_children(node)) {
    pron phones;
    for (DOMElement* c = paper_->first_child(node); c; c = paper_->next_sibling(c))
      if (int rc = GetPhoneArrFromPhones(c, &phones)) return rc;
    if (!phones.empty()) word->prons.push_back(std::move(phones));
  }
  if (word->prons.empty()) {
    std::vector<std::string> values;
    if (read_str_arr(paper_, node, "symbol", &values))
      for (const std::string& v : values) {
        pron p = split_reading(v, " -',");
        if (!p.empty()) word->prons.push_back(std::move(p));
      }
    values.clear();
    if (read_str_arr(paper_, node, "replace_symbol", &values))
      for (const std::string& v : values) {
        pron p = split_reading(v, " -',");
        if (p.empty()) continue;
        p[0] += "0";
        word->prons.push_back(std::move(p));
      }
  }
  if (word->prons.empty()) {
    std::string content;
    get_private_attr_text("content", node, &content);
    log_error("CBuildNetNode::GetPhoneArrFromWord word \"%s\" has no symbol", content.c_str());
    return paper_wrong();
  }
  return 0;
}

int CBuildNetNode::GetPhoneArrFromPhones(DOMElement*, pron*) { return 0; }

int CBuildNetNode::FindPhrases(DOMElement*, TSentenceEntry* sentence) {
  if (!dict_ || !phrase_flag_ || !sentence) return 0;
  const int n = static_cast<int>(sentence->words.size());
  for (int d = 0; d < n; ++d) {
    std::string text = sentence->words[d].content;
    for (int k = d + 1; k < n; ++k) {
      text += " " + sentence->words[k].content;
      pron_list prons;
      // A phrase the dictionary lacks is no phrase: it is skipped.
      if (GetNextPhonesSize(text.c_str(), &prons) != 0 || prons.empty()) continue;
      sentence->words[d].phrases_starting.push_back({prons, d, k});
      sentence->words[k].phrases_ending.push_back({prons, d, k});
    }
  }
  return 0;
}

int CBuildNetNode::GetNextPhonesSize(const char* text, pron_list* prons) {
  std::string answer;
  if (!dict_ || !text || !dict_->Lookup(text, &answer)) {
    log_error("CBuildTriphoneNet::GetNextPhonesSize find word \"%s\" failed.", text ? text : "");
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  if (answer.size() > 127) answer.resize(127);
  std::size_t from = 0;
  while (from <= answer.size()) {
    const std::size_t bar = answer.find('|', from);
    const std::string alt = answer.substr(from, bar == std::string::npos ? std::string::npos : bar - from);
    pron p = split_reading(alt, " ");
    if (!p.empty() && prons) prons->push_back(std::move(p));
    if (bar == std::string::npos) break;
    from = bar + 1;
  }
  return 0;
}

void CBuildNetNode::CollectEdgePhones(TSentenceEntry*) {}

// ---- jump arcs ----------------------------------------------------------------------------------

std::vector<jump_arc> CBuildNetNode::GetJumpArcs() {
  std::vector<jump_arc> out;
  float skip = 0.0f, repeat = 0.0f;
  if (const auto* lp = dynamic_cast<const CBuildLatticeNet::TLatticeParam*>(param_)) {
    skip = lp->word_lost_penalty;
    repeat = lp->word_repeat_penalty;
  }
  for (TAlternative& alt : alternatives_)
    for (TSentenceEntry& s : alt) {
      const int n = static_cast<int>(s.words.size());
      for (const auto& [a, b] : s.jumps) {
        if (b < 0 || b >= n || a < -1 || a >= n) continue;
        const TWordEntry& to = s.words[b];
        if (a == -1) {
          if (!s.entry_node) continue;
          for (build_node* x : to.first_nodes)
            if (std::strchr(x->name, '-') && has_prefix(x->name, "sil"))
              out.push_back({s.entry_node, x, skip * static_cast<float>(b)});
          continue;
        }
        const float score = a < b ? skip * static_cast<float>(b - a - 1) : repeat * static_cast<float>(a - b + 1);
        for (build_node* e : s.words[a].last_nodes) {
          const bool filler = std::strcmp(e->name, "sil") == 0 || std::strcmp(e->name, "fil") == 0;
          const char* minus = std::strchr(e->name, '-');
          const char* plus = minus ? std::strchr(minus, '+') : nullptr;
          if (!filler && !(minus && plus)) continue;
          for (build_node* x : to.first_nodes) {
            const char* xm = std::strchr(x->name, '-');
            const char* xp = xm ? std::strchr(xm, '+') : nullptr;
            if (!xm || !xp) continue;
            bool connect;
            if (filler) {
              connect = has_prefix(x->name, "sil");
            } else {
              // X's left context equals E's centre, X's centre equals E's right context.
              const std::string e_centre(minus + 1, plus), e_right(plus + 1);
              const std::string x_left(static_cast<const char*>(x->name), xm), x_centre(xm + 1, xp);
              connect = x_left == e_centre && x_centre == e_right;
            }
            if (connect) out.push_back({e, x, score});
          }
        }
      }
    }
  return out;
}

// ---- the build sequence -------------------------------------------------------------------------

int CNetworkManager::BuildNetworkNode(CBuildNetNode* builder) {
  if (!builder) return scom::ret_code(scom::ec::fail);
  if (int rc = builder->CalcNodeCnt()) {
    log_error("CNetworkManager::BuildNetworkNode calc node failed.");
    return rc;
  }
  if (int rc = builder->CalcArcCnt()) {
    log_error("CNetworkManager::BuildNetworkNode calc arc failed.");
    return rc;
  }
  if (int rc = builder->AllocNodeInfo()) {
    log_error("CNetworkManager::BuildNetworkNode allocate node info failed.");
    return rc;
  }
  if (int rc = builder->SetNodeInfo()) {
    log_error("CNetworkManager::BuildNetworkNode set node info failed.");
    return rc;
  }
  return 0;
}
