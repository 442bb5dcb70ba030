// LexNet: the lexicon blob (type 4), written and loaded back.
#include <cstdio>
#include <cstring>

#include "engine/trellis/blob_io.h"
#include "engine/trellis/lex_net.h"
#include "engine/trellis/lm_dict.h"
#include "engine/trellis/res_codes.h"

namespace trellisres {

namespace {

using trvd::rd;

// The head offsets as the layout computes them from N, L, S and A.
void layout(int32_t* h) {
  // Elements take 32 bytes per lexicon node, 8 per look-ahead node, 4 per arc target and 2 per arc
  // cost. With 10 nodes, 3 look-ahead nodes, 5 silence nodes and 7 arcs, and H the head's size,
  // look-ahead starts at H + 320, the forward silence nodes at H + 344, its targets at H + 504,
  // its costs at H + 532 and the backward nodes at H + 546. The order must match the writes in
  // SaveToMemory.
  h[trvd::LH_NODE_OFF] = 4 * trvd::LH_COUNT;
  h[trvd::LH_LA_OFF] = h[trvd::LH_NODE_OFF] + 32 * h[trvd::LH_NODE_COUNT];
  h[trvd::LH_FSIL_NODE_OFF] = h[trvd::LH_LA_OFF] + 8 * h[trvd::LH_LA_COUNT];
  h[trvd::LH_FSIL_TARGET_OFF] = h[trvd::LH_FSIL_NODE_OFF] + 32 * h[trvd::LH_SIL_NODES];
  h[trvd::LH_FSIL_COST_OFF] = h[trvd::LH_FSIL_TARGET_OFF] + 4 * h[trvd::LH_SIL_ARCS];
  h[trvd::LH_BSIL_NODE_OFF] = h[trvd::LH_FSIL_COST_OFF] + 2 * h[trvd::LH_SIL_ARCS];
  h[trvd::LH_BSIL_TARGET_OFF] = h[trvd::LH_BSIL_NODE_OFF] + 32 * h[trvd::LH_SIL_NODES];
  h[trvd::LH_BSIL_COST_OFF] = h[trvd::LH_BSIL_TARGET_OFF] + 4 * h[trvd::LH_SIL_ARCS];
}

}  // namespace

int32_t LexNet::SaveToMemory(void* buf, int32_t* size) const {
  if (!final_valid_) {
    std::printf("LexNet::SaveToMemory final tree is read? failed!\n");
    return kFormat;
  }
  if (!buf || !size) {
    std::printf("LexNet::SaveToMemory pBuf is NULL!\n");
    return kNullArg;
  }
  int32_t need = 0;
  GetMemorySize(&need);
  // When the buffer is too small the caller's size stays unchanged and nothing is written.
  if (*size < need) {
    std::printf("LexNet::SaveToMemory pBuf size is no enough! require %d byte!\n", need);
    return kTreeSize;
  }
  *size = need;
  int32_t h[trvd::LH_COUNT];
  h[trvd::LH_NODE_COUNT] = static_cast<int32_t>(nodes_.size());
  h[trvd::LH_LA_COUNT] = static_cast<int32_t>(la_.size());
  h[trvd::LH_SIL_NODES] = static_cast<int32_t>(fwd_.nodes.size());
  h[trvd::LH_SIL_ARCS] = static_cast<int32_t>(fwd_.targets.size());
  // The counts must be in place first, as the offsets are derived from them.
  layout(h);
  auto* out = static_cast<unsigned char*>(buf);
  std::memcpy(out, h, sizeof h);
  // The arrays follow the head without gaps, in the order that layout assumes; swapping two writes
  // would make the offsets point at the wrong array.
  std::size_t at = sizeof h;
  put_array(out, at, nodes_);
  put_array(out, at, la_);
  for (const SilNet* net : {&fwd_, &bwd_}) {
    put_array(out, at, net->nodes);
    put_array(out, at, net->targets);
    put_array(out, at, net->costs);
  }
  return kOk;
}

// Head: counts not negative, at least the root and its LaNode, offsets as the layout computes
// them, arrays inside the size (517). Body (-1): nodes numbered in order, each parent before
// its children, successor ranges behind the node and inside the tree, leaves naming a
// pronunciation of the dictionary, look-ahead indices below L with lower-numbered parents,
// phone ids of the phone table, model state ids below the state count, arcs inside the
// silence networks.
int32_t LexNet::check_blob(const unsigned char* b, int32_t size) const {
  // Copied rather than read in place, because the blob need not be aligned for int32_t.
  int32_t h[trvd::LH_COUNT];
  std::memcpy(h, b, sizeof h);
  const int64_t N = h[trvd::LH_NODE_COUNT], L = h[trvd::LH_LA_COUNT];
  const int64_t S = h[trvd::LH_SIL_NODES], A = h[trvd::LH_SIL_ARCS];
  // Comes before the offsets are computed: layout works in 32 bits, and counts too large for the
  // blob could overflow it.
  if (N < 1 || L < 1 || S < 0 || A < 0 || trvd::lex_blob_size(N, L, S, A) > size) return kTreeSize;
  int32_t want[trvd::LH_COUNT];
  // The counts are the same in both copies, so a difference can only lie in an offset.
  std::memcpy(want, h, sizeof h);
  layout(want);
  if (std::memcmp(want, h, sizeof h) != 0) return kTreeSize;

  const int32_t P = dict_->prn_count();
  const int32_t phones = phones_->phone_count;
  const int32_t states = ac_->state_count;
  const unsigned char* nodes = b + h[trvd::LH_NODE_OFF];
  for (int64_t i = 0; i < N; ++i) {
    const auto n = rd<trvd::LexNode>(nodes, i);
    if (n.index != i || n.succ_count < 0 || n.look_ahead < -1 || n.look_ahead >= L) return kFormat;
    // A parent with a lower number rules out cycles, so a walk towards the root ends.
    if (i == 0 ? n.parent != -1 : (n.parent < 0 || n.parent >= i)) return kFormat;
    // first_succ has two meanings: the index of the first child, or a leaf's pronunciation id.
    // Node 4 with 3 successors from 9 needs at least 12 nodes. The sum is taken in 64 bits so that
    // a huge count can't wrap past the test.
    if (n.succ_count > 0 ? (n.first_succ <= i || n.first_succ + int64_t{n.succ_count} > N)
                         : (n.first_succ < trvd::RESERVED_WORDS || n.first_succ >= P)) {
      return kFormat;
    }
    // The root stands for no phone, so its type, centre and context are not checked.
    if (i == 0) continue;
    if (n.type < trvd::LEX_INNER || n.type > trvd::LEX_SINGLE || n.centre < 0 || n.centre >= phones ||
        n.context < 0 || n.context >= phones) {
      return kFormat;
    }
    // Only inner nodes hold a model state id; for the other types the field is a position within
    // the phone.
    if (n.type == trvd::LEX_INNER && (n.state < 0 || n.state >= states)) return kFormat;
  }
  const unsigned char* la = b + h[trvd::LH_LA_OFF];
  for (int64_t i = 0; i < L; ++i) {
    const auto l = rd<trvd::LaNode>(la, i);
    if (i == 0 ? l.parent != -1 : (l.parent < 0 || l.parent >= i)) return kFormat;
  }
  // The entry behind each node offset is the target offset of the same network, so net + 1 depends
  // on the order of the head's entries.
  for (int32_t net : {trvd::LH_FSIL_NODE_OFF, trvd::LH_BSIL_NODE_OFF}) {
    const unsigned char* sn = b + h[net];
    const unsigned char* targets = b + h[net + 1];
    for (int64_t i = 0; i < S; ++i) {
      const auto n = rd<trvd::LexNode>(sn, i);
      // Silence nodes may have state -1, which inner nodes of the tree may not.
      if (n.index != i || n.succ_count < 0 || n.state < -1 || n.state >= states) return kFormat;
      if (n.succ_count > 0 && (n.first_succ < 0 || n.first_succ + int64_t{n.succ_count} > A)) return kFormat;
    }
    for (int64_t k = 0; k < A; ++k) {
      const int32_t t = rd<int32_t>(targets, k);
      if (t < 0 || t >= S) return kFormat;
    }
  }
  return kOk;
}

// Replaces the network only after the whole blob has passed check_blob; until then the current
// arrays and temporary tree stay as they are.
int32_t LexNet::LoadFromMemory(const void* blob, int32_t size, const trvd::AcPhoneTable* phones,
                               const trvd::AcModel* ac, LmDict* dict) {
  if (!blob || !phones || !ac || !dict) return kNullArg;
  // The head must be complete before check_blob copies it.
  if (size <= 4 * trvd::LH_COUNT - 1) return kTreeSize;
  const auto* b = static_cast<const unsigned char*>(blob);
  const trvd::AcPhoneTable* old_phones = phones_;
  const trvd::AcModel* old_ac = ac_;
  LmDict* old_dict = dict_;
  // check_blob reads the dictionary, phone table and model through the members, so the new ones
  // are set first and the old ones put back when it refuses the blob.
  phones_ = phones;
  ac_ = ac;
  dict_ = dict;
  if (int32_t rc = check_blob(b, size); rc != kOk) {
    phones_ = old_phones;
    ac_ = old_ac;
    dict_ = old_dict;
    return rc;
  }
  // A temporary tree belongs to the network being replaced; left in place, later appends would
  // extend that one.
  release_temp_tree();
  int32_t h[trvd::LH_COUNT];
  std::memcpy(h, b, sizeof h);
  const int32_t S = h[trvd::LH_SIL_NODES], A = h[trvd::LH_SIL_ARCS];
  // The arrays become vectors owned by this object, so they don't depend on the blob's memory
  // afterwards.
  nodes_ = take_array<trvd::LexNode>(b, h[trvd::LH_NODE_OFF], h[trvd::LH_NODE_COUNT]);
  la_ = take_array<trvd::LaNode>(b, h[trvd::LH_LA_OFF], h[trvd::LH_LA_COUNT]);
  fwd_.nodes = take_array<trvd::LexNode>(b, h[trvd::LH_FSIL_NODE_OFF], S);
  fwd_.targets = take_array<int32_t>(b, h[trvd::LH_FSIL_TARGET_OFF], A);
  fwd_.costs = take_array<int16_t>(b, h[trvd::LH_FSIL_COST_OFF], A);
  bwd_.nodes = take_array<trvd::LexNode>(b, h[trvd::LH_BSIL_NODE_OFF], S);
  bwd_.targets = take_array<int32_t>(b, h[trvd::LH_BSIL_TARGET_OFF], A);
  bwd_.costs = take_array<int16_t>(b, h[trvd::LH_BSIL_COST_OFF], A);
  // Looked up again in the new dictionary, because chains of words appended later need it.
  sil_ = dict->phone_id("sil");
  final_valid_ = true;
  return kOk;
}

}  // namespace trellisres
