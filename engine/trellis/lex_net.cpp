// LexNet: building the temporary tree from the dictionary's pronunciations, and appending.
#include "engine/trellis/lex_net.h"

#include <cstdio>

#include "engine/trellis/ac_view.h"
#include "engine/trellis/lex_net_internal.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/res_codes.h"

namespace trellisres {

// The constructor and destructor are defined here because unique_ptr needs the complete NodePool,
// which the header only declares.
LexNet::LexNet() : pool_(std::make_unique<NodePool>()) {}

LexNet::~LexNet() = default;  // the pool's blocks hold every temporary node

// Uses an explicit stack, so the depth of the tree, one level per HMM state, doesn't load the call
// stack. A null root_ afterwards means that no temporary tree exists, which appending() reports.
void LexNet::release_temp_tree() {
  release_chain();
  if (!root_) return;
  std::vector<TempNode*> stack{root_};
  while (!stack.empty()) {
    TempNode* n = stack.back();
    stack.pop_back();
    for (TempNode* c = n->first_child; c;) {
      TempNode* next = c->next_sibling;
      stack.push_back(c);
      c = next;
    }
    // Given back only after its child links have been read.
    pool_->give(n);
  }
  root_ = nullptr;
}

// An unattached chain is linked through first_child alone, one child per node.
void LexNet::release_chain() {
  for (TempNode* n = chain_first_; n;) {
    TempNode* next = n->first_child;
    pool_->give(n);
    n = next;
  }
  chain_first_ = chain_last_ = nullptr;
}

// Keeps the three pointers for later appends, so the model, phone table and dictionary must
// outlive their use here. Old arrays are dropped before the new build starts, so a failed build
// does not bring back the earlier network.
int32_t LexNet::Build(const trvd::AcModel* ac, const trvd::AcPhoneTable* phones, LmDict* dict) {
  if (!ac || !dict || !phones) {
    std::printf("LexNet::Build (!pAcRes || !pDictRes || !pAcPhRes) failed! ERR[0x%x]\n", kNullArg);
    return kNullArg;
  }
  ac_ = ac;
  phones_ = phones;
  dict_ = dict;
  release_temp_tree();
  final_valid_ = false;
  nodes_.clear();
  la_.clear();
  if (int32_t rc = build_temp_tree(); rc != kOk) {
    std::printf("BuildTempTree failed! ERR[0x%x]\n", static_cast<unsigned>(rc));
    release_temp_tree();
    return rc;
  }
  if (int32_t rc = build_final_tree(); rc != kOk) {
    std::printf("BuildFinalTree failed! ERR[0x%x]\n", static_cast<unsigned>(rc));
    release_temp_tree();
    return rc;
  }
  if (int32_t rc = build_silence(); rc != kOk) {
    std::printf("BuildSilRecNet failed! ERR[0x%x]\n", static_cast<unsigned>(rc));
    // Without silence networks the arrays are incomplete, and clearing the flag makes SaveToMemory
    // refuse them.
    final_valid_ = false;
    return rc;
  }
  return kOk;
}

int32_t LexNet::build_temp_tree() {
  if (!ac_ || !dict_) {
    std::printf("LexNet::BuildTempTree Cannot find ac and dict res!\n");
    return kNoInput;
  }
  // Must be known before the first chain: word-boundary phones are looked up with silence on both
  // sides and fail when the id is negative.
  sil_ = dict_->phone_id("sil");
  root_ = pool_->take();
  // A type outside the lexicon's own types marks the root, which stands for no state.
  root_->type = -1;
  root_->la = 0;
  root_->parent_la = -1;
  // The reserved first entries get no path in the tree; check_blob likewise refuses leaves that
  // name them.
  for (int32_t i = trvd::RESERVED_WORDS; i < dict_->prn_count(); ++i) {
    if (int32_t rc = build_one_prn(i); rc != kOk) {
      std::printf("LexNet::BuildTempTree BuildOnePrnToTree(%d) failed! ERR[0x%x]\n", i, static_cast<unsigned>(rc));
      return rc;
    }
  }
  return kOk;
}

// One state chain per phone: the first phone without left context, the last without right
// context, inner phones with both; the chains make one linear chain ending at the word end.
int32_t LexNet::build_one_prn(int32_t prn) {
  const std::vector<int16_t> p = dict_->prn_phone_ids(prn);
  if (prn < 0 || prn >= dict_->prn_count() || p.empty()) {
    std::printf("LexNet::BuildOnePrnToTree iPrnID is invalid\n");
    return kFormat;
  }
  const int32_t n = static_cast<int32_t>(p.size());
  int32_t rc = kOk;
  // Phones a b c give the chains (a, none, b), (b, a, c) and (c, b, none), written as centre,
  // left, right. A single phone has neither context.
  if (n == 1) {
    rc = create_state_chain(p[0], -1, -1);
  } else {
    rc = create_state_chain(p[0], -1, p[1]);
    for (int32_t k = 1; rc == kOk && k + 1 < n; ++k) rc = create_state_chain(p[k], p[k - 1], p[k + 1]);
    if (rc == kOk) rc = create_state_chain(p[n - 1], p[n - 2], -1);
  }
  if (rc != kOk) {
    // A partial chain must go, or the next pronunciation would be attached behind it.
    release_chain();
    return rc;
  }
  // Only the last state carries the pronunciation id; this node becomes the leaf.
  chain_last_->prn = prn;
  insert_chain();
  // insert_chain has given each node back to the pool or attached it to the tree, so release_chain
  // must not find them again.
  chain_first_ = chain_last_ = nullptr;
  return kOk;
}

// Appends the states of one phone to the current chain, with -1 for an open context. On failure,
// nodes already made stay in the chain for build_one_prn to release.
int32_t LexNet::create_state_chain(int32_t centre, int32_t left, int32_t right) {
  if (centre == -1) {
    std::printf("LexNet::CreateHMMStateChain sMid id is invalid!\n");
    return kFormat;
  }
  const int16_t type = left >= 0 ? (right >= 0 ? trvd::LEX_INNER : trvd::LEX_LAST)
                                 : (right >= 0 ? trvd::LEX_FIRST : trvd::LEX_SINGLE);
  auto failed = [] {
    std::printf("LexNet::CreateHMMStateChain failed!\n");
    return kFormat;
  };
  // Word-boundary phones take sil-centre+sil: their open contexts are resolved at decoding.
  AcView view(ac_, phones_);
  AcTriphoneModel model{};
  const bool found = type == trvd::LEX_INNER ? view.triphone(left, centre, right, &model)
                                             : sil_ >= 0 && view.triphone(sil_, centre, sil_, &model);
  // A model without states is refused, since it would add no node for the phone.
  if (!found || model.hmm.state_count == 0) return failed();
  for (int32_t j = 0; j < model.hmm.state_count; ++j) {
    uint16_t self = 0, exit = 0, state = 0;
    if (!view.self_cost(model.hmm, j, &self) || !view.exit_cost(model.hmm, j, &exit)) return failed();
    if (type == trvd::LEX_INNER && !view.state_id(model.tri, j, &state)) return failed();
    TempNode* n = pool_->take();
    n->type = type;
    n->left = static_cast<int16_t>(left);
    n->centre = static_cast<int16_t>(centre);
    n->right = static_cast<int16_t>(right);
    // Inner nodes hold a model state id. The others hold the position in the phone, which the
    // decoder passes to tri_state once the neighbouring words are known.
    n->state = type == trvd::LEX_INNER ? static_cast<int16_t>(state) : static_cast<int16_t>(j);
    n->state2 = type == trvd::LEX_INNER ? int16_t{-1} : static_cast<int16_t>(j);
    n->pos = static_cast<int16_t>(j);
    n->self_cost = static_cast<int16_t>(self);
    n->exit_cost = static_cast<int16_t>(exit);
    if (chain_last_) {
      chain_last_->attach(n);
    } else {
      chain_first_ = n;
    }
    chain_last_ = n;
  }
  return kOk;
}

namespace {

// Nodes that can be shared: same type and centre, and what the type leaves open.
template <class N>
bool same_state(const N* a, const N* b) {
  // The position in the phone is not compared: insert_chain descends one state per level, so both
  // nodes lie at the same depth.
  if (a->type != b->type || a->centre != b->centre) return false;
  switch (a->type) {
    case trvd::LEX_INNER:
      return a->state == b->state && a->state2 == b->state2;
    case trvd::LEX_FIRST:
      return a->right == b->right;
    case trvd::LEX_LAST:
      return a->left == b->left;
    default:
      return true;
  }
}

}  // namespace

// Walks the chain down from the root while it meets equal inner nodes; the rest of the chain
// becomes the last successor of the node reached. Word ends are never shared.
void LexNet::insert_chain() {
  TempNode* parent = root_;
  TempNode* node = chain_first_;
  while (parent->first_child) {
    // The last state is never merged, so words that sound alike share the path before it and still
    // get a leaf each.
    if (node == chain_last_) break;
    TempNode* found = nullptr;
    for (TempNode* c = parent->first_child; c; c = c->next_sibling) {
      // Existing leaves are passed over, because giving one a successor would lose its word end.
      // With states 1 2 3 in the tree, a chain 1 2 4 5 gives back its 1 and 2 and hangs 4 5 under
      // the existing 2.
      if (c->succ_count > 0 && same_state(c, node)) {
        found = c;
        break;
      }
    }
    if (!found) break;
    // The link is read before the node goes back to the pool.
    TempNode* next = node->first_child;
    pool_->give(node);
    parent = found;
    node = next;
  }
  // Only the top node is attached; the rest follows through its child links.
  parent->attach(node);
}

// Adds the word to the dictionary first and then its pronunciations to the temporary tree. The
// final arrays are not rewritten here; FinishAppending does that, so several words can share one
// rebuild.
int32_t LexNet::AppendWord(const char* word, const char* slots, int32_t count, bool* added) {
  if (!dict_) {
    std::printf("LexNet::AppendWord cannot find dict res!\n");
    return kNoDict;
  }
  // Only final arrays of a successful build or load can be grown.
  if (!root_ && !final_valid_) return kFormat;
  const int32_t p0 = dict_->prn_count();
  if (int32_t rc = dict_->Append(word, slots, count, added); rc != kOk) return rc;
  // The dictionary took nothing new, so the tree needs no change and isn't rebuilt.
  if (!*added) return kOk;
  // Only the first append after a finished network rebuilds the tree; later ones extend the one
  // already there.
  if (!root_) {
    if (int32_t rc = rebuild_temp_tree(); rc != kOk) return rc;
  }
  // The new pronunciations have the ids directly behind the old ones: with 500 before and a count
  // of 2, they are 500 and 501.
  for (int32_t i = p0; i < p0 + count; ++i) {
    if (int32_t rc = build_one_prn(i); rc != kOk) return rc;
  }
  return kOk;
}

int32_t LexNet::FinishAppending() {
  if (!root_) return kOk;
  const int32_t rc = build_final_tree();
  if (rc != kOk) {
    // The arrays may be partly rewritten by then, so neither they nor the temporary tree is kept.
    release_temp_tree();
    final_valid_ = false;
  }
  return rc;
}

int32_t LexNet::GetMemorySize(int32_t* size) const {
  if (!size) return kNullArg;
  // The head has one node count and one arc count for both silence networks. The forward sizes
  // stand for both, so the backward network must have the same sizes.
  const int64_t n = trvd::lex_blob_size(nodes_.size(), la_.size(), fwd_.nodes.size(), fwd_.targets.size());
  *size = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return kOk;
}

}  // namespace trellisres
