/*
 * Turns a builder's graph of separate nodes into one contiguous block of head, nodes and arcs
 * joined by raw pointers. A build picks a builder, lets it make its graph, sizes the block from
 * the arcs found, converts the nodes, and only then chains arcs and links through the net_node
 * pointer left in each build node. The block and the label array are freed together when the next
 * build begins, and the builder is dropped once a build succeeds. The filler network takes a
 * shorter path that fills the block directly without a builder. The writers and the copy routine
 * work on a block that is already filled.
 */
#include "engine/decode/search/network_mngr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <string>
#include <vector>

#include "engine/decode/search/build_complex_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/build_lattice_net.h"
#include "engine/decode/search/build_test_net.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/acoustic/hmm_res_i.h"

namespace {

int fail_code() { return scom::ret_code(scom::ec::fail); }
int out_of_memory() { return scom::ret_code(scom::ec::out_of_memory); }
int res_missing() { return scom::ret_code(scom::ec::res_not_exist); }

// Removes one trailing zero at most: "a0" becomes "a", while "a00" becomes "a0".
std::string strip_zero(std::string s) {
  if (!s.empty() && s.back() == '0') s.pop_back();
  return s;
}

// Pieces of a model name split at "+" and "-", empty pieces dropped.
std::vector<std::string> name_pieces(const char* name) {
  // "a-b+c" gives a, b, c, which BuildNode reads by position as left, centre and right phone. A
  // dropped empty piece moves the later ones forward, so "-b+c" gives just two pieces.
  std::vector<std::string> out;
  std::string piece;
  for (const char* c = name; *c; ++c) {
    if (*c == '+' || *c == '-') {
      if (!piece.empty()) out.push_back(piece);
      piece.clear();
    } else {
      piece += *c;
    }
  }
  if (!piece.empty()) out.push_back(piece);
  return out;
}

// The id is kept in one byte, so a result outside 0 to 255 wraps modulo 256.
std::uint8_t phone_id(sres::hmm_res_i* hmms, const std::string& phone) {
  return static_cast<std::uint8_t>(hmms->GetPhoneId(phone.c_str()));
}

// The caller owns the new builder. Null for another type tells build_network to go on with the
// builder it already holds.
CBuildNetNode* make_builder(int type) {
  switch (type) {
    case 3: return new CBuildErrorListNet;
    case 4: return new CBuildLatticeNet;
    case 5: return new CBuildPhoneLoopNet;
    case 7: return new CBuildKeywordsNet;
    case 8: return new CBuildTestNet;
    case 9: return new CBuildWordLoopNet;
    case 10: return new CBuildComplexNet;
    case 11: return new CBuildComplexPhoneNet;
    default: return nullptr;
  }
}

constexpr std::size_t k_block_align = 16;

// Must match the layout AllocBlock sets up, where the arcs start directly after the last node.
std::size_t block_bytes(std::size_t nodes, std::size_t arcs) {
  return sizeof(net_head) + nodes * sizeof(net_node) + arcs * sizeof(net_arc);
}

}  // namespace

network_mngr::network_mngr() = default;

// A virtual call made in a destructor reaches this class's own free_network, not an override in a
// derived manager, whose part is already destroyed.
network_mngr::~network_mngr() {
  free_network();
  ReleaseBuilder();
}

// Neither pointer is released here, so the resources must outlive their use by the manager. The
// model set has to be given before a build whose nodes name models, or BuildNode fails with the
// missing-resource code.
void network_mngr::set_resources(sres::hmm_res_i* hmms, sres::dict_res_i* dict) {
  hmms_ = hmms;
  dict_ = dict;
}

// The graph goes before its builder, and the build nodes go with it, so nothing in the finished
// block may point at them.
void network_mngr::ReleaseBuilder() {
  if (!builder_) return;
  builder_->ReleaseGraph();
  delete builder_;
  builder_ = nullptr;
}

void network_mngr::set_builder(CBuildNetNode* builder) {
  // Setting the held builder again must do nothing, since releasing first would delete the very
  // object being handed in.
  if (builder == builder_) return;
  ReleaseBuilder();
  builder_ = builder;
}

int network_mngr::build_network(int type, paper_info_mgr_i* paper, const CBuildNetNode::TNetNodeParam* params,
                                void*) {
  if (CBuildNetNode* made = make_builder(type)) set_builder(made);
  if (!builder_) return fail_code();
  builder_->SetPaper(paper);
  // A builder that refuses its parameters stays held, and the previous network is still in place
  // because it is freed only inside BuildNetworkNode.
  if (params)
    if (int rc = builder_->SetParam(params)) return rc;
  return BuildNetworkNode();
}

// The common manager builds none of these: 3 "不支持" with a line, and its network stays as it was
// (a caller that searched on would search a stale network). The expected-text manager builds them.
namespace {
int not_built(const char* what) {
  log_error("network_mngr::%s is not supported by the common network manager.", what);
  return scom::ret_code(scom::ec::not_supported);
}
}  // namespace
int network_mngr::BuildParalPhoneNetwork(void*, void*) { return not_built("BuildParalPhoneNetwork"); }
int network_mngr::build_phone_chain() { return not_built("build_phone_chain"); }
int network_mngr::build_syllable_loop() { return not_built("build_syllable_loop"); }
int network_mngr::build_complex_phone_net(void*, void*, void*) { return not_built("build_complex_phone_net"); }
int network_mngr::penalise_edge_phones(void*, void*) { return not_built("penalise_edge_phones"); }
int network_mngr::penalise_inner_edge_phones(void*, void*) { return not_built("penalise_inner_edge_phones"); }

// The manager keeps ownership. The pointer is null before the first build and becomes invalid at
// the next build or free_network.
net_head* network_mngr::get_network() { return block_; }

// Node label_info pointers lead into labels_, so both allocations end together. Clearing the
// pointers makes a repeated call harmless.
bool network_mngr::free_network() {
  std::free(block_);
  block_ = nullptr;
  std::free(labels_);
  labels_ = nullptr;
  return true;
}

// Overwrites block_ without freeing it, so callers run free_network first. The node count includes
// start and end and must be at least 2.
int network_mngr::AllocBlock(int nodes, int arcs) {
  const std::size_t raw = block_bytes(static_cast<std::size_t>(nodes), static_cast<std::size_t>(arcs));
  // aligned_alloc takes a size that is a multiple of the alignment, so 100 raw bytes become 112.
  const std::size_t size = (raw + k_block_align - 1) / k_block_align * k_block_align;
  // The head stores the size in 32 bits, so a larger block is refused rather than recorded with a
  // cut-off size.
  void* p = size <= 0xffffffffu ? std::aligned_alloc(k_block_align, size) : nullptr;
  if (!p) {
    log_error("::malloc_data malloc failed.");
    return out_of_memory();
  }
  // Zeroed memory gives null list heads and null next pointers, which the code that chains arcs
  // relies on.
  std::memset(p, 0, size);
  block_ = static_cast<net_head*>(p);
  block_->total_size = static_cast<std::uint32_t>(size);
  block_->version = k_net_version;
  block_->node_count = nodes;
  block_->arc_count = arcs;
  block_->inner_count = nodes - 2;
  // Nodes follow the head and arcs follow the nodes. With 5 nodes, start is nodes[0], end is
  // nodes[4] and the first arc lies where nodes[5] would be.
  block_->nodes = reinterpret_cast<net_node*>(block_ + 1);
  block_->start = block_->nodes;
  block_->end = block_->nodes + (nodes - 1);
  block_->arcs = reinterpret_cast<net_arc*>(block_->nodes + nodes);
  return 0;
}

net_node* network_mngr::NodeAt(int i) const {
  if (!block_ || i < 0 || i >= block_->node_count) return nullptr;
  return &block_->nodes[i];
}

// Adds the arc at the tail of both lists, so a node's arcs keep the order in which they were
// appended. It needs last_in_ and last_out_ set up with one slot for each node, and node indices
// already assigned. An arc with a null end, or one beyond the allocated count, is silently left
// out.
void network_mngr::AppendArc(net_node* from, net_node* to, float score) {
  if (!block_ || !from || !to || arcs_written_ >= block_->arc_count) return;
  net_arc* a = &block_->arcs[arcs_written_++];
  a->to = to;
  a->from = from;
  a->score = score;
  // The tail is a reference into the array, so assigning to it below records the new last arc for
  // the next call.
  net_arc*& in_tail = last_in_[to->index];
  if (in_tail) in_tail->next_in = a; else to->first_in = a;
  in_tail = a;
  net_arc*& out_tail = last_out_[from->index];
  if (out_tail) out_tail->next_out = a; else from->first_out = a;
  out_tail = a;
}

// The old network is freed before anything else, so a failed build does not bring it back. The
// builder stays held on failure and can be tried again.
int network_mngr::BuildNetworkNode() {
  free_network();
  if (!builder_) return fail_code();
  if (int rc = CNetworkManager::BuildNetworkNode(builder_)) {
    log_error("network_mngr::BuildNetwork build node failed.");
    return rc;
  }
  const int inner = builder_->node_count();
  const int node_count = inner + 2;
  // Build nodes in block order: start, the inner nodes, end.
  std::vector<build_node*> order;
  order.reserve(static_cast<std::size_t>(node_count));
  order.push_back(builder_->start_node());
  // Inner node i lands at position i + 1, the same shift BuildNode applies to b->index.
  for (int i = 0; i < inner; ++i) order.push_back(&builder_->nodes()[i]);
  order.push_back(builder_->end_node());
  // The arcs the graph actually has: the predecessor lists and the jump arcs.
  const std::vector<jump_arc> jumps = builder_->GetJumpArcs();
  // Summed in 64 bits so that a huge graph is caught by the limit check below instead of
  // overflowing an int.
  long long arcs = static_cast<long long>(jumps.size());
  for (build_node* b : order)
    if (b && b->pred_count > 0) arcs += b->pred_count;
  // A differing builder count is only logged, because the block is sized from the arcs found in
  // the graph.
  if (arcs != builder_->arc_count())
    log_debug("network_mngr::BuildNetworkNode %lld arcs made, %d counted.", arcs, builder_->arc_count());
  // The range test comes first, so the cast to int is reached only with a count that fits. If the
  // labels fail after the block succeeded, free_network below releases the block too.
  if (arcs > 0x7fffffff || AllocBlock(node_count, static_cast<int>(arcs)) != 0 ||
      malloc_data(&labels_, static_cast<std::size_t>(node_count)) != 0) {
    if (arcs > 0x7fffffff) log_error("::malloc_data malloc failed.");
    log_error("network_mngr::BuildNetworkNode allocate node and arc failed.");
    free_network();
    return out_of_memory();
  }
  end_index_ = node_count - 1;
  // Null entries were tolerated while counting, but the loops below dereference each entry, so a
  // gap ends the build here.
  for (int i = 0; i < node_count; ++i) {
    if (order[i]) continue;
    log_error("network_mngr::BuildNetworkNode Build Network failed.");
    return fail_code();
  }
  // A reserved node that no hook filled is left as an unreachable null node.
  for (int i = 0; i < inner; ++i) {
    build_node* b = order[i + 1];
    if (b->type != 0) continue;
    b->type = k_node_null;
    copy_field(b->name, "null");
    copy_field(b->label, "null");
    b->index = i;
  }
  // All nodes are converted before the first arc, since an arc needs the network node of both its
  // ends and a predecessor may come later in the order.
  for (build_node* b : order) {
    if (int rc = BuildNode(b, node_count)) {
      log_error("network_mngr::BuildNetworkNode Build Network failed.");
      return rc;
    }
  }
  // These vectors own the tail slots, and the members merely borrow them while arcs are appended.
  // The members are cleared afterwards so that they do not dangle once the function returns.
  std::vector<net_arc*> last_in(static_cast<std::size_t>(node_count), nullptr),
      last_out(static_cast<std::size_t>(node_count), nullptr);
  last_in_ = last_in.data();
  last_out_ = last_out.data();
  arcs_written_ = 0;
  for (build_node* b : order)
    for (int j = 0; j < b->pred_count; ++j) {
      build_node* p = b->preds[j];
      if (!p) continue;
      AppendArc(static_cast<net_node*>(p->net_node), static_cast<net_node*>(b->net_node),
                b->weights ? b->weights[j] : 0.0f);
    }
  // Jump arcs come after all predecessor arcs, so they stand last in the arc lists of their nodes.
  for (const jump_arc& j : jumps)
    if (j.from && j.to)
      AppendArc(static_cast<net_node*>(j.from->net_node), static_cast<net_node*>(j.to->net_node), j.score);
  last_in_ = last_out_ = nullptr;
  // Arcs skipped (a predecessor without a network node) leave no record behind.
  block_->arc_count = arcs_written_;
  // Links need a second pass because a link may lead to a node converted later than the one
  // holding it.
  for (build_node* b : order) {
    auto* n = static_cast<net_node*>(b->net_node);
    if (!n) continue;
    n->link = b->link ? static_cast<net_node*>(b->link->net_node) : nullptr;
    n->link_flag = b->link_flag;
  }
  // By now names are copied into the nodes and label records into labels_, so the build graph is
  // no longer needed.
  ReleaseBuilder();
  return 0;
}

// Places a node by type and index. In a block of 5, start takes 0, end takes 4, and inner build
// indices 0 to 2 take 1 to 3. An inner index of 3 would fall on the end node and is rejected, as
// is -1, which would fall on start.
int network_mngr::BuildNode(build_node* b, int node_count) {
  if (!b || !block_ || node_count != block_->node_count) return fail_code();
  int index;
  if (b->type == k_node_start)
    index = 0;
  else if (b->type == k_node_end)
    index = node_count - 1;
  else
    index = b->index + 1;
  net_node* n = NodeAt(index);
  if (!n || (b->type != k_node_start && b->type != k_node_end && (index == 0 || index == node_count - 1))) {
    log_error("network_mngr::BuildNode %s is outside the network", b->name);
    return fail_code();
  }
  init_empty_net_node(n);
  n->index = index;
  // -1 stands until a detail record supplies frames, which happens only for model nodes.
  n->begin_frame = n->end_frame = -1;
  const node_detail* d = b->detail;
  if (b->type == k_node_start || b->type == k_node_end || b->type == k_node_null) {
    const char* special = b->type == k_node_start ? "start" : b->type == k_node_end ? "end" : "null";
    copy_field(n->name, special);
    copy_field(n->label, special);
    if (d) n->value = d->value;
  } else {
    if (!hmms_) {
      log_error("network_mngr::BuildNode %s is not a hmm name", b->name);
      return res_missing();
    }
    const std::vector<std::string> pieces = name_pieces(b->name);
    sres::hmm_def* hmm = nullptr;
    // A single piece is looked up by the node's whole name and three or more by phone ids. A name
    // of exactly two pieces matches neither case, leaves hmm null and fails below.
    if (pieces.size() == 1) {
      n->centre_phone = phone_id(hmms_, pieces[0]);
      hmm = hmms_->GetHMMByName(b->name);
      // A filler under another model name ("filler1") takes the filler's own model.
      if (!hmm && std::strcmp(b->label, "fil") == 0) hmm = hmms_->GetHMMByName("fil");
    } else if (pieces.size() >= 3) {
      // Phones are looked up without their trailing zero, so "a0-b+c0" uses the ids of a, b and c.
      // Pieces after the third are ignored.
      n->left_phone = phone_id(hmms_, strip_zero(pieces[0]));
      n->centre_phone = phone_id(hmms_, strip_zero(pieces[1]));
      n->right_phone = phone_id(hmms_, strip_zero(pieces[2]));
      hmm = hmms_->GetHMMByPhoneIds(n->left_phone, n->centre_phone, n->right_phone);
    }
    if (!hmm) {
      log_error("network_mngr::BuildNode %s is not a hmm name", b->name);
      return res_missing();
    }
    n->hmm = hmm;
    // Written to the build node's record before that record is copied into labels_ further down,
    // so the copy carries the state count as well.
    if (b->label_info) b->label_info->num_states = static_cast<std::int32_t>(hmm->state_count);
    if (d) {
      // With a detail record, name shows the detail's own label while label keeps the model name.
      // Without one, both hold the model name.
      copy_field(n->name, strip_zero(d->label).c_str());
      n->begin_frame = d->begin_frame;
      n->end_frame = d->end_frame;
      n->expected = d->expected;
      n->value = d->value;
    } else {
      copy_field(n->name, b->name);
    }
    copy_field(n->label, b->name);
  }
  // Uses the build index, not the block index: in a block of 5, the inner node with build index 1
  // sits at slot 2 and gets 0.2.
  n->position = static_cast<float>(static_cast<unsigned>(b->index)) / static_cast<float>(node_count);
  n->type = b->type;
  n->reserved1 = 0;
  if (b->label_info && labels_) {
    // Copied because the builder's record goes away with its graph. The slot shares the node's
    // block index, so label_array can be read by that index.
    labels_[index] = *b->label_info;
    n->label_info = &labels_[index];
  }
  // This is the handle through which BuildNetworkNode finds the node again for arcs and links.
  b->net_node = n;
  copy_field(n->base_label, b->label);
  return 0;
}

// Parses the text into lines of alternatives, counts nodes and arcs exactly, then fills the block.
// The result is true in every case, and a failed allocation shows as a null get_network.
bool network_mngr::build_filler_network(sres::hmm_res_i* hmms) {
  free_network();
  // The fixed text: lines of alternatives separated by "|".
  static const char* const k_filler_text = "fil";
  std::vector<std::vector<std::string>> lines;
  std::string text = k_filler_text, line;
  std::size_t pos = 0;
  // The position is set one past the text after the last line, which ends the loop. For "fil" that
  // is 4, after a single pass.
  while (pos <= text.size()) {
    const std::size_t nl = text.find('\n', pos);
    line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    std::vector<std::string> alts;
    std::string piece;
    // The added "|" flushes the last alternative, which has no separator of its own.
    for (char c : line + "|") {
      if (c == '|') {
        if (!piece.empty()) alts.push_back(piece);
        piece.clear();
      } else if (c != '\r') {
        piece += c;
      }
    }
    if (!alts.empty()) lines.push_back(alts);
  }
  // Each alternative is joined to every one of the line before, and previous starts at 1 for the
  // start node. Lines of 2 and 3 alternatives need 5 inner nodes and 2 + 6 + 3 = 11 arcs, the last
  // 3 leading to end. "fil" alone needs 1 node and 2 arcs.
  int inner = 0, arcs = 0, previous = 1;
  for (const auto& l : lines) {
    inner += static_cast<int>(l.size());
    arcs += static_cast<int>(l.size()) * previous;
    previous = static_cast<int>(l.size());
  }
  if (!lines.empty()) arcs += previous;
  if (AllocBlock(inner + 2, arcs) != 0) {
    log_error("network_mngr::BuildNetworkNode allocate node and arc failed.");
    return true;
  }
  net_node* start = block_->start;
  net_node* end = block_->end;
  start->type = k_node_start;
  copy_field(start->name, "start");
  start->begin_frame = start->end_frame = -1;
  end->type = k_node_end;
  copy_field(end->name, "end");
  end->begin_frame = end->end_frame = -1;
  std::vector<net_arc*> last_in(static_cast<std::size_t>(inner + 2), nullptr),
      last_out(static_cast<std::size_t>(inner + 2), nullptr);
  // Arcs are chained through the array positions of their nodes; the indices stay zero.
  auto append = [&](int from, int to) {
    // No bounds test is made here, so the loops below must append exactly the number of arcs
    // counted above.
    net_arc* a = &block_->arcs[arcs_written_++];
    a->from = &block_->nodes[from];
    a->to = &block_->nodes[to];
    if (last_in[to]) last_in[to]->next_in = a; else a->to->first_in = a;
    last_in[to] = a;
    if (last_out[from]) last_out[from]->next_out = a; else a->from->first_out = a;
    last_out[from] = a;
  };
  arcs_written_ = 0;
  // Holds the positions the next line connects from, beginning with the start node at 0.
  std::vector<int> prev{0};
  int next = 1;
  for (const auto& l : lines) {
    std::vector<int> cur;
    for (const std::string& alt : l) {
      net_node* n = &block_->nodes[next];
      n->type = k_node_hmm;
      copy_field(n->name, alt.c_str());
      // Without a model set, the node is still made, with a null model.
      n->hmm = hmms ? hmms->GetHMMByName(alt.c_str()) : nullptr;
      for (int p : prev) append(p, next);
      cur.push_back(next++);
    }
    prev = cur;
  }
  if (!lines.empty())
    for (int p : prev) append(p, inner + 1);
  end_index_ = inner + 1;
  return true;
}

// If either pointer is null, nothing is copied and the result is still true. The size comes from
// the source's head, so dest must have room for total_size bytes.
bool network_mngr::copy_network(net_head* dest, const net_head* source) {
  if (!dest || !source) return true;
  const std::size_t size = source->total_size;
  // memmove allows the two blocks to overlap. The size is read beforehand, as the move may
  // overwrite the source's head.
  std::memmove(dest, source, size);
  const auto* lo = reinterpret_cast<const char*>(source);
  const char* hi = lo + size;
  const std::ptrdiff_t delta = reinterpret_cast<char*>(dest) - lo;
  // Shifts a pointer only if it lies inside the source block. With the source at 1000 and dest at
  // 5000, a pointer to 1080 becomes 5080. Pointers that lead elsewhere, such as a node's model,
  // keep their value.
  auto rebase = [&](auto*& p) {
    const auto* c = reinterpret_cast<const char*>(p);
    if (p && c >= lo && c < hi) p = reinterpret_cast<std::remove_reference_t<decltype(p)>>(const_cast<char*>(c) + delta);
  };
  // The head's pointers come first because the loops below reach nodes and arcs through them, and
  // before this step they still lead into the source.
  rebase(dest->nodes);
  rebase(dest->start);
  rebase(dest->end);
  rebase(dest->arcs);
  for (int i = 0; i < dest->node_count; ++i) {
    net_node& n = dest->nodes[i];
    rebase(n.first_in);
    rebase(n.first_out);
    // Link nodes are rebased too: a copy stays valid once the source is gone.
    rebase(n.link);
  }
  for (int i = 0; i < dest->arc_count; ++i) {
    net_arc& a = dest->arcs[i];
    rebase(a.to);
    rebase(a.from);
    rebase(a.next_in);
    rebase(a.next_out);
  }
  return true;
}

// ---- writers ------------------------------------------------------------------------------------

namespace {

// All three values are set to 0 first, so a missing node, record or level entry reads as 0.
void level_values(const net_node* n, int* sentence, int* word, int* remaining) {
  *sentence = *word = *remaining = 0;
  const node_label_info* info = n ? n->label_info : nullptr;
  if (!info) return;
  if (const level_entry* e = find_level_entry(info, "sentence")) *sentence = e->index;
  if (const level_entry* e = find_level_entry(info, "word")) {
    *word = e->index;
    *remaining = e->remaining;
  }
}

// Gives the penalty as a whole number with "m" for minus, since an unquoted name in the graph
// language cannot contain a minus sign: -12.7 becomes "m12".
std::string penalty_text(const net_node* n) {
  const float raw = n && n->label_info ? n->label_info->penalty : 0.0f;
  // Values are clamped before the cast because converting a float outside the int range is
  // undefined. NaN fails raw == raw and becomes 0.
  const int p = raw >= 2147483647.0f ? 2147483647 : raw <= -2147483647.0f ? -2147483647 : raw == raw ? static_cast<int>(raw) : 0;
  return p < 0 ? "m" + std::to_string(-static_cast<long long>(p)) : std::to_string(p);
}

}  // namespace

// Writes one small lattice for each network node, showing the node with its direct neighbours
// between a begin and an end node. A node with one predecessor and one successor gives N=5 and
// L=4. Without a network, the file holds just the version line.
void network_mngr::Test_Out(const char* path, int) {
  if (!path) return;
  FILE* f = std::fopen(path, "w+");
  if (!f) return;
  std::fputs("VERSION=1.0\n", f);
  if (!block_) {
    std::fclose(f);
    return;
  }
  struct link {
    int from, to;
    float score;
  };
  for (int v = 0; v < block_->node_count; ++v) {
    net_node* node = &block_->nodes[v];
    std::vector<const net_node*> local;
    std::vector<link> links;
    net_node dummy[2];
    // An allocation failure is caught here so that the file is closed before returning. What was
    // already written stays.
    try {
      init_empty_net_node(&dummy[0]);
      init_empty_net_node(&dummy[1]);
      copy_field(dummy[0].label, "begin");
      copy_field(dummy[1].label, "end");
      local = {&dummy[0], &dummy[1], node};
      // Returns a node's number in this lattice, adding it if new. Nodes are compared by address,
      // so one that is both predecessor and successor gets a single number. Numbers 0, 1 and 2 are
      // begin, end and the node itself.
      auto number = [&](const net_node* x) {
        for (std::size_t i = 0; i < local.size(); ++i)
          if (local[i] == x) return static_cast<int>(i);
        local.push_back(x);
        return static_cast<int>(local.size()) - 1;
      };
      // Numbering the neighbours before making links puts successors ahead of predecessors. An arc
      // back to the node itself keeps number 2.
      for (net_arc* a = node->first_out; a; a = a->next_out)
        if (a->to != node) number(a->to);
      for (net_arc* a = node->first_in; a; a = a->next_in)
        if (a->from != node) number(a->from);
      // A node without out-arcs is linked straight to end, so that every path through the lattice
      // is complete. The same is done from begin for a node without in-arcs.
      if (!node->first_out) links.push_back({2, 1, 0.0f});
      for (net_arc* a = node->first_out; a; a = a->next_out) {
        const int to = number(a->to);
        links.push_back({2, to, a->score});
        links.push_back({to, 1, 0.0f});
      }
      if (!node->first_in) links.push_back({0, 2, 0.0f});
      for (net_arc* a = node->first_in; a; a = a->next_in) {
        const int from = number(a->from);
        links.push_back({from, 2, a->score});
        links.push_back({0, from, 0.0f});
      }
    } catch (const std::bad_alloc&) {
      std::fclose(f);
      log_error("network_mngr::Test_Out malloc data fail!");
      return;
    }
    // The header states both counts, which is why nodes and links are collected before anything is
    // written for this node.
    std::fprintf(f, "N=%d\tL=%d\n", static_cast<int>(local.size()), static_cast<int>(links.size()));
    for (std::size_t i = 0; i < local.size(); ++i) {
      int s, w, r;
      level_values(local[i], &s, &w, &r);
      // The word field joins the label with the sentence index, the word index and the word's
      // remaining count.
      std::fprintf(f, "I=%zd\tW=%s_%d_%d_%d\n", static_cast<std::ptrdiff_t>(i), local[i]->label, s, w, r);
    }
    for (std::size_t j = 0; j < links.size(); ++j)
      std::fprintf(f, "J=%d\tS=%d\tE=%d\ta=0.000\tl=%f\n", static_cast<int>(j), links[j].from, links[j].to,
                   static_cast<double>(links[j].score));
    std::fputs("\n", f);
  }
  std::fclose(f);
}

// Collects the whole description in memory and writes it at once. Without a network, the result is
// an empty graph.
void network_mngr::write_graph(const char* path) {
  if (!path) return;
  FILE* f = std::fopen(path, "w+");
  if (!f) return;
  std::string text = "digraph G {\n";
  if (block_) {
    char line[512];
    for (int j = 0; j < block_->arc_count; ++j) {
      const net_arc& a = block_->arcs[j];
      if (!a.from || !a.to) continue;
      // Ends are looked up again by index, and an arc whose index lies outside the block is left
      // out.
      const net_node* from = NodeAt(a.from->index);
      const net_node* to = NodeAt(a.to->index);
      if (!from || !to) continue;
      // The arc's position in the block serves as its id, so ids have gaps where arcs were
      // skipped. snprintf cuts a line that would exceed the buffer.
      std::snprintf(line, sizeof line, "%s_%s_%d -> %s_%s_%d[label=\"id_%d_pel_%.1f\"];\n", from->base_label,
                    penalty_text(from).c_str(), from->index, to->base_label, penalty_text(to).c_str(), to->index, j,
                    static_cast<double>(a.score));
      text += line;
    }
  }
  text += "}\n";
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}
