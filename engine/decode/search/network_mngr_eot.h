#pragma once
// `network_mngr_eot`: the network manager made for the configured name "eot_manager". It writes
// the same network block as `network_mngr` but builds it another way: the expected text is first
// condensed into a label table (`LabelHead`, the eotnet `label_head` with its sentence, unit,
// phone and phone-pair tables), a network generator of engine/decode/eotnet writes a monophone
// network into an 8 MiB work buffer, and the manager converts that network into the block. It
// also builds, without a generator's type code, the parallel network of one phone and its
// error-list alternatives, a linear phone chain, the Mandarin syllable loop (with and without
// optional silences) and the complex phone network of a phone sequence.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/decode/eotnet/mono_net.h"
#include "engine/decode/search/build_error_list_net.h"
#include "engine/decode/search/network_mngr.h"
#include "engine/decode/search/viterbi_decode.h"

namespace sres {
class err_list_res_i;
}

// One entry of the phone-pair list `build_network` may be given (its `extra` argument).
struct eot_phone_pair {
  std::string first, second;
};

class network_mngr_eot_impl : public network_mngr {
 public:
  // A visitor of paper nodes.
  class proc_node_ctx_i {
   public:
    virtual ~proc_node_ctx_i() = default;
    virtual int visit(DOMElement* node) = 0;
  };
  // Counts the nodes of each level: "paragraph", "sentence", "word", "syll", "phone".
  class node_cnt_ctx final : public proc_node_ctx_i {
   public:
    explicit node_cnt_ctx(paper_info_mgr_i* paper) : paper_(paper) {}
    int visit(DOMElement* node) override;
    paper_info_mgr_i* paper_;
    int all = 0, paragraphs = 0, sentences = 0, words = 0, sylls = 0, phones = 0;
  };

  static constexpr std::size_t k_work_bytes = 8u << 20;
  static constexpr int k_null_phone = 131;
  static constexpr int k_no_phone = 132;
  static constexpr int k_unknown_phone = 255;
  static constexpr float k_edge_penalty = 60.0f;

  network_mngr_eot_impl() = default;
  ~network_mngr_eot_impl() override = default;

  // type 4 (lattice; a TLatticeParam), 10 (complex; a TComplexParam), 11 and 12 (the
  // alternatives loop; a TComplexParam), 8 (the phone chain, then the alternatives loop); `extra`
  // is a const std::vector<eot_phone_pair>* or null. Another type: 0x80000000, no network.
  int build_network(int type, paper_info_mgr_i* paper, const CBuildNetNode::TNetNodeParam* params,
                    void* extra) override;
  // (const TPathLabel* unit, sres::err_list_res_i* list): the unit's phone and its alternatives in
  // parallel between start and end, all with the unit's frames.
  int BuildParalPhoneNetwork(void* unit, void* list) override;
  // start, "sil", the label table's phones, "sil", end.
  int build_phone_chain() override;
  // The free Mandarin syllable loop: start, end, the initials, the finals.
  int build_syllable_loop() override;
  // (const CBuildErrorListNet::TErrorParam*, const std::vector<TPathLabel>* units,
  // sres::err_list_res_i* list).
  int build_complex_phone_net(void* params, void* units, void* list) override;
  // (unused, const std::vector<TPathLabel>* units): arcs from the start whose target's centre
  // phone is not the first unit's, and arcs into the end whose source's is not the second unit's,
  // get 60.0; every other arc 0.0. The inner form works on the arcs leaving node 2 and entering
  // node 3 (the loop with silences).
  int penalise_edge_phones(void* unused, void* units) override;
  int penalise_inner_edge_phones(void* unused, void* units) override;

  int build_syllable_loop_with_silence();
  int get_tnetwork(const eotnet::mono_net_head* net);
  int get_cpx_phone_tnetwork(const eotnet::cplx_head* net);
  // The unit followed by one unit per error-list alternative of its label (frames copied). 0, or
  // -1 when the list has no entry for the label (the unit alone, logged).
  int wrap_label_frm_errlst(std::vector<TPathLabel>* out, const TPathLabel& unit, sres::err_list_res_i* list);
  int build_label_head(paper_info_mgr_i* paper, const std::vector<eot_phone_pair>* pairs);
  int build_label_head_from_units(const std::vector<TPathLabel>& units);
  void fill_label_info(net_node* node, const eotnet::phone_rec* phone);

  // The model set's phone id of a text (255 when unknown).
  int phone_id(const char* text);
  eotnet::label_head* label_head() { return reinterpret_cast<eotnet::label_head*>(labels_mem_.data()); }
  int unit_count() const { return unit_count_; }
  int build_type() const { return type_; }
  float phone_penalty() const { return phone_penalty_; }

 private:
  template <class T>
  T* table(std::int32_t off) {
    return reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(labels_mem_.data()) + off);
  }
  int table_count(std::int32_t size, int record) const { return size / record; }
  void alloc_label_head(int sentences, int units, int phones, int pairs);
  int run_generator(int type, const CBuildNetNode::TNetNodeParam* params);
  // A block of nodes and arcs with the label array; nodes start as empty nodes indexed by position.
  int new_block(int nodes, int arcs);
  void append_arc(net_node* from, net_node* to, float score);
  void set_hmm_node(net_node* n, const char* text);
  int build_syllable_net(bool with_silence);
  void penalise(net_node* from_node, net_node* to_node, const std::vector<TPathLabel>& units);

  paper_info_mgr_i* paper_ = nullptr;
  std::vector<std::uint64_t> labels_mem_;
  std::int32_t type_ = 4;
  std::int32_t unit_count_ = 0;
  float phone_penalty_ = 0.0f;
  float late_phone_penalty_ = 0.0f;
  std::int32_t late_phone_window_ = 0;
  std::vector<std::uint64_t> work_;
  // The unit names of the phone-parallel network being converted (one per phone record).
  std::vector<std::string> unit_names_;
};

class network_mngr_eot : public network_mngr {
 public:
  network_mngr_eot();
  ~network_mngr_eot() override;

  void set_resources(sres::hmm_res_i* hmms, sres::dict_res_i* dict) override;
  int build_network(int type, paper_info_mgr_i* paper, const CBuildNetNode::TNetNodeParam* params,
                    void* extra) override;
  int BuildParalPhoneNetwork(void* unit, void* list) override;
  int build_phone_chain() override;
  int build_syllable_loop() override;
  int build_complex_phone_net(void* params, void* units, void* list) override;
  int penalise_edge_phones(void* unused, void* units) override;
  int penalise_inner_edge_phones(void* unused, void* units) override;
  net_head* get_network() override;
  void Test_Out(const char* path, int unused) override;
  void write_graph(const char* path) override;
  bool free_network() override;
  virtual int build_syllable_loop_with_silence();  // 13

  network_mngr_eot_impl& impl() { return *impl_; }

 private:
  std::unique_ptr<network_mngr_eot_impl> impl_;
};
