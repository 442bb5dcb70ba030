// The search node and path link managers.
#include "engine/decode/search/search_records.h"

#include "engine/decode/search/net_records.h"
#include "engine/decode/search/search_score.h"
#include "engine/res/acoustic/hmm_set.h"
#include "engine/framework/codes.h"
#include "engine/framework/elem_pool.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace {
// Hands out search nodes with their token runs, and path links, and recycles both through circular
// lists whose heads are members of the managers. New records come from named pools made on first
// use, k_block being their block size. attach and detach keep the pointers between a network node
// and its search node in step. For links, free_all followed by keep on those still needed is a
// collection. reset and clear delete the pools, so pointers handed out earlier die with them.
constexpr std::size_t k_block = 400;
const char k_node_pool[] = "TSearchNode";
const char k_token_pool[] = "TToken";
const char k_link_pool[] = "TPathLinkList";

template <class P, class... A>
P* pool_of(std::map<std::string, elem_pool_base*>& pools, const char* name, A... args) {
  // The cast holds only while a name is asked for with one pool type; the arguments matter only on
  // the call that creates the pool.
  auto it = pools.find(name);
  if (it != pools.end()) return static_cast<P*>(it->second);
  P* p = new (std::nothrow) P(args...);
  if (!p) return nullptr;
  pools.emplace(name, p);
  return p;
}

void delete_pools(std::map<std::string, elem_pool_base*>& pools) {
  for (auto& [name, pool] : pools) delete pool;
  pools.clear();
}
}  // namespace

TSearchNode* search_node_of(const net_node* n) { return n ? static_cast<TSearchNode*>(n->search_node) : nullptr; }
void set_search_node(net_node* n, TSearchNode* s) {
  if (n) n->search_node = s;
}

// ---- CSearchInst -----------------------------------------------------------------------------

CSearchInst::CSearchInst() {
  active_ = TSearchNode{};
  free_ = TSearchNode{};
  // An empty list is a head linked to itself, which spares unlink and append any null test.
  active_.prev = active_.next = &active_;
  free_.prev = free_.next = &free_;
  cursor_ = &active_;
}

CSearchInst::~CSearchInst() { reset(); }

void CSearchInst::unlink(TSearchNode* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
  n->prev = n->next = nullptr;
}

// The node's old links are overwritten, not undone, so a node on a list that stays in use must be
// unlinked first.
void CSearchInst::append(TSearchNode* head, TSearchNode* n) {
  n->prev = head->prev;
  n->next = head;
  head->prev->next = n;
  head->prev = n;
}

TSearchNode* CSearchInst::alloc_node(int* err) {
  auto* pool = pool_of<pool_no_reset<TSearchNode>>(pools_, k_node_pool, k_node_pool, k_block, k_block);
  TSearchNode* n = pool ? pool->alloc() : nullptr;
  if (!n) {
    if (err) *err = scom::ret_code(scom::ec::out_of_memory);
    return nullptr;
  }
  *n = TSearchNode{};
  return n;
}

TToken* CSearchInst::alloc_tokens(int count, int* err) {
  auto* pool = pool_of<elem_pool_no_reuserable<TToken>>(pools_, k_token_pool, k_block, k_block, k_token_pool);
  TToken* t = pool && count > 0 ? pool->alloc(static_cast<std::size_t>(count)) : nullptr;
  if (!t) {
    if (err) *err = scom::ret_code(scom::ec::out_of_memory);
    return nullptr;
  }
  return t;
}

TSearchNode* CSearchInst::attach(net_node* node, int* err) {
  if (!node) {
    if (err) *err = scom::ret_code(scom::ec::null_pointer);
    return nullptr;
  }
  // This refusal leaves *err untouched, so only the null result tells the caller of it.
  if (search_node_of(node)) {
    log_error("Attach a Node whose instptr isnot NULL.");
    return nullptr;
  }
  TSearchNode* s = nullptr;
  if (free_.next != &free_) {
    s = free_.next;
    unlink(s);
  } else {
    int pool_err = 0;
    s = alloc_node(&pool_err);
    TToken* run = s ? alloc_tokens(tokens_per_node, &pool_err) : nullptr;
    if (!s || !run) {
      if (s) append(&free_, s);  // keeps the record for later; it has no run yet
      if (err) *err = scom::ret_code(scom::ec::null_pointer);
      return nullptr;
    }
    // The run stays with the record through every reuse and keeps its length, so tokens_per_node
    // may grow only after a reset; otherwise the loop that empties the tokens could write past a
    // shorter run.
    s->tokens = run;
    s->state_count = tokens_per_node;  // the run's length until the node is set up
  }
  if (!s->tokens) {  // a record left without run by an earlier failure
    int pool_err = 0;
    s->tokens = alloc_tokens(tokens_per_node, &pool_err);
    if (!s->tokens) {
      append(&free_, s);
      if (err) *err = scom::ret_code(scom::ec::null_pointer);
      return nullptr;
    }
  }
  append(&active_, s);
  s->best = k_search_log_zero;
  s->best_state = 0;
  s->bucket_next = nullptr;
  const bool hmm = node->type == k_node_hmm && node->hmm;
  s->state_count = hmm ? static_cast<std::int32_t>(node->hmm->state_count) : 2;
  s->hmm = hmm ? node->hmm : nullptr;
  s->entry_penalty = node->label_info ? node->label_info->penalty : 0.0f;
  // A recycled run still holds the scores and links of the node it served before; log zero marks
  // each token as empty.
  for (int i = 0; i < s->state_count && i < tokens_per_node; ++i) s->tokens[i] = TToken{k_search_log_zero, nullptr, 0.0f};
  s->net = node;
  set_search_node(node, s);
  ++count_;
  if (s == &free_ || s->next == &free_) log_error("err attach!");
  return s;
}

void CSearchInst::detach(net_node* node) {
  TSearchNode* s = search_node_of(node);
  if (!s) {
    log_error("Detaching a Node whose inst ptr is NULL.");
    return;
  }
  // With nodes A, B, C and the cursor on B, it moves to A, so the caller's next advance reaches C.
  // This must come before unlink, which clears s->prev.
  if (cursor_ == s) cursor_ = s->prev;
  unlink(s);
  append(&free_, s);
  s->net = nullptr;
  set_search_node(node, nullptr);
  --count_;
}

void CSearchInst::detach_all() {
  // With an empty list, first and last would be the head itself, and the splice would hang it into
  // the free list.
  if (active_.next == &active_) return;
  for (TSearchNode* s = active_.next; s != &active_; s = s->next) {
    set_search_node(s->net, nullptr);
    s->net = nullptr;
  }
  // One splice: the whole active list goes to the tail of the free list.
  TSearchNode* first = active_.next;
  TSearchNode* last = active_.prev;
  first->prev = free_.prev;
  free_.prev->next = first;
  last->next = &free_;
  free_.prev = last;
  active_.next = active_.prev = &active_;
  cursor_ = &active_;
  count_ = 0;
}

// The nodes are not unlinked from the active list and count_ is not lowered, so that list is
// broken until relink_nodes rebuilds it from the survivors. The array must therefore already hold
// the active nodes, since the list can't be walked in between.
void CSearchInst::drop_nodes(TSearchNode** nodes, int first, int end) {
  for (int i = first; i < end; ++i) {
    TSearchNode* s = nodes[i];
    if (!s) continue;
    set_search_node(s->net, nullptr);
    s->net = nullptr;
    append(&free_, s);
  }
}

// Old links are ignored and the array's order becomes the walking order. Entries must not be null,
// and an active node left out must have gone through drop_nodes, or it would stay tied to its
// network node while on no list.
void CSearchInst::relink_nodes(TSearchNode** nodes, int count) {
  active_.next = active_.prev = &active_;
  for (int i = 0; i < count; ++i) append(&active_, nodes[i]);
  count_ = count;
  cursor_ = count > 0 ? active_.next : &active_;
}

void CSearchInst::reset() {
  // The back pointers are cleared while the records still exist, or the network would point into
  // deleted pools. This writes to the network nodes, so the network must outlive the reset, and
  // the destructor too.
  for (TSearchNode* s = active_.next; s != &active_; s = s->next) set_search_node(s->net, nullptr);
  active_.next = active_.prev = &active_;
  free_.next = free_.prev = &free_;
  cursor_ = &active_;
  count_ = 0;
  delete_pools(pools_);
}

// ---- CSearchPath -----------------------------------------------------------------------------

CSearchPath::CSearchPath() {
  used_ = TPathLinkList{};
  free_ = TPathLinkList{};
  used_.list_prev = used_.list_next = &used_;
  free_.list_prev = free_.list_next = &free_;
}

CSearchPath::~CSearchPath() { clear(); }

void CSearchPath::unlink(TPathLinkList* l) {
  TPathLinkList* p = l->list_prev;
  TPathLinkList* n = l->list_next;
  p->list_next = n;
  n->list_prev = p;
  l->list_prev = l->list_next = nullptr;
}

void CSearchPath::append(TPathLinkList* head, TPathLinkList* l) {
  TPathLinkList* tail = head->list_prev;
  l->list_prev = tail;
  l->list_next = head;
  tail->list_next = l;
  head->list_prev = l;
}

TPathLinkList* CSearchPath::alloc_link(int* err) {
  auto* pool = pool_of<pool_no_reset<TPathLinkList>>(pools_, k_link_pool, k_link_pool, k_block, k_block);
  TPathLinkList* l = pool ? pool->alloc() : nullptr;
  if (!l) {
    if (err) *err = scom::ret_code(scom::ec::out_of_memory);
    return nullptr;
  }
  return l;
}

TPathLinkList* CSearchPath::take_link(net_node* node, int frame, float score, TPathLinkList* prev, float penalty,
                                      int* err) {
  TPathLinkList* l = nullptr;
  if (free_.list_next != &free_) {
    l = free_.list_next;
    unlink(l);
  } else {
    l = alloc_link(err);
    if (!l) return nullptr;
    // Counts links drawn from the pool, not links in use; a recycled link adds nothing.
    ++pool_links_;
  }
  append(&used_, l);
  l->mark = stamp_;
  l->net = node;
  l->frame = frame;
  l->score = score;
  l->prev = prev;
  l->penalty = penalty;
  return l;
}

void CSearchPath::free_all() {
  // Going from stamp 7 to 8 unmarks every link that carries 7 at once. After 255 the byte wraps to
  // 0, and a link last marked 1 long ago would look kept under the new 1.
  if (++stamp_ == 0) {
    // The stamps start again: no link may carry one that a later collection gives.
    for (TPathLinkList* l = used_.list_next; l != &used_; l = l->list_next) l->mark = 0;
    for (TPathLinkList* l = free_.list_next; l != &free_; l = l->list_next) l->mark = 0;
    stamp_ = 1;
  }
  if (used_.list_next == &used_) return;
  // The freed links keep their contents and go to the tail, while take_link reuses from the front.
  // Links still needed must be kept before the next take_link, which may overwrite them.
  TPathLinkList* first = used_.list_next;
  TPathLinkList* last = used_.list_prev;
  TPathLinkList* tail = free_.list_prev;
  first->list_prev = tail;
  tail->list_next = first;
  last->list_next = &free_;
  free_.list_prev = last;
  used_.list_next = used_.list_prev = &used_;
}

// Only this link is rescued: prev is not followed, so the caller must keep each earlier link of
// the path as well.
void CSearchPath::keep(TPathLinkList* link) {
  unlink(link);
  append(&used_, link);
  link->mark = stamp_;
}

void CSearchPath::clear() {
  // Every link, used or free, lives in the pools, which go at once: the lists are only emptied
  // (unlinking a long free list one link at a time was most of an evaluation's end).
  used_.list_prev = used_.list_next = &used_;
  free_.list_prev = free_.list_next = &free_;
  delete_pools(pools_);
  pool_links_ = 0;
}

int CSearchPath::used_count() const {
  int n = 0;
  for (const TPathLinkList* l = used_.list_next; l != &used_; l = l->list_next) ++n;
  return n;
}

int CSearchPath::free_count() const {
  int n = 0;
  for (const TPathLinkList* l = free_.list_next; l != &free_; l = l->list_next) ++n;
  return n;
}
