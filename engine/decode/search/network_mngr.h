#pragma once
// `network_mngr`: builds a decoding network by type code. It creates the builder of the type,
// lets it make its graph of build nodes and turns the graph into one block (head, nodes, arcs)
// with every HMM node bound to its HMM of the model set. Writers for HTK lattices and for a graph
// description show a built network.
#include <cstdint>

#include "engine/decode/search/build_net_node.h"
#include "engine/decode/search/net_records.h"

class paper_info_mgr_i;
namespace sres {
class hmm_res_i;
class dict_res_i;
}

class network_mngr {
 public:
  network_mngr();
  network_mngr(const network_mngr&) = delete;
  network_mngr& operator=(const network_mngr&) = delete;

  virtual ~network_mngr();                                                           // 0
  virtual void set_resources(sres::hmm_res_i* hmms, sres::dict_res_i* dict);        // 1
  // Creates the builder of the type (3, 4, 5, 7, 8, 9, 10, 11), gives it the paper and the
  // parameters and builds. Another type reuses a builder still held from a failed build, else
  // 0x80000000.
  virtual int build_network(int type, paper_info_mgr_i* paper, const CBuildNetNode::TNetNodeParam* params,
                            void* extra);  // 2
  // Slots 3-8 answer 3 "不支持" with a log line here and build nothing; the expected-text
  // manager (network_mngr_eot.h) builds them.
  virtual int BuildParalPhoneNetwork(void* a, void* b);                             // 3
  virtual int build_phone_chain();                                                   // 4
  virtual int build_syllable_loop();                                                 // 5
  virtual int build_complex_phone_net(void* a, void* b, void* c);                    // 6
  virtual int penalise_edge_phones(void* a, void* b);                                // 7
  virtual int penalise_inner_edge_phones(void* a, void* b);                          // 8
  virtual net_head* get_network();                                                   // 9
  virtual void Test_Out(const char* path, int unused);                               // 10
  virtual void write_graph(const char* path);                                        // 11
  virtual bool free_network();                                                       // 12

  // Runs the held builder and converts its graph into the block.
  int BuildNetworkNode();
  // Converts one build node into its network node (node_count: nodes of the block).
  int BuildNode(build_node* node, int node_count);
  // The fixed filler network: start, "fil", end.
  bool build_filler_network(sres::hmm_res_i* hmms);
  // Copies a block into dest (at least the source's total size) and rebases its pointers.
  static bool copy_network(net_head* dest, const net_head* source);

  // The builder held (after a failed build, or set by a caller before BuildNetworkNode); the
  // manager owns it.
  CBuildNetNode* builder() const { return builder_; }
  void set_builder(CBuildNetNode* builder);
  node_label_info* label_array() const { return labels_; }
  int end_index() const { return end_index_; }

 protected:
  // The block for nodes and arcs with its head filled; 520 on failure.
  int AllocBlock(int nodes, int arcs);
  net_node* NodeAt(int i) const;

  // Managers that fill a block of their own (the expected-text manager) use these.
  net_head* block_ = nullptr;
  sres::hmm_res_i* hmms_ = nullptr;
  node_label_info* labels_ = nullptr;

 private:
  void ReleaseBuilder();
  void AppendArc(net_node* from, net_node* to, float score);

  sres::dict_res_i* dict_ = nullptr;
  CBuildNetNode* builder_ = nullptr;
  std::int32_t end_index_ = 0;
  // While a block is filled: arcs written and each node's last in- and out-arc.
  std::int32_t arcs_written_ = 0;
  net_arc** last_in_ = nullptr;
  net_arc** last_out_ = nullptr;
};
