#pragma once
// The records of the Viterbi search and their two managers. `CSearchInst` keeps the search nodes
// (the token holders of active network nodes) in an active and a free list and gives each a run
// of tokens; `CSearchPath` keeps the path links (one per HMM exit) in an in-use and a free list.
// Records come from the engine's element pools, one pool per record type in each manager's own
// pool map, and are recycled through the free lists; only reset, clear or the destructor return
// memory.
#include <cstdint>
#include <map>
#include <string>

class elem_pool_base;
struct net_node;
struct TPathLinkList;

struct TToken {
  float score;           // log score of the best partial path; the search's log zero = empty
  TPathLinkList* link;   // last HMM exit on that path (null before the first)
  float penalty;         // entry and arc penalties subtracted since that exit
};

namespace sres {
struct hmm_def;
}

// What a frame's update reads of the network node is copied into its search node when it is
// attached (one cache line: the update never touches the network node).
struct TSearchNode {
  net_node* net;          // the network node served (null while free)
  float best;             // best token score in the current frame
  std::int32_t state_count;  // N for an HMM node, 2 otherwise
  TToken* tokens;         // the node's token run (tokens per node long; the first N are used)
  std::int32_t best_state;
  float entry_penalty;    // the network node's entry penalty (its label record's; 0 without one)
  const sres::hmm_def* hmm;  // the network node's HMM: null unless it is an HMM node with one
  TSearchNode* bucket_next;  // next node in the same pruning bucket
  TSearchNode* prev;
  TSearchNode* next;
};

#pragma pack(push, 1)
struct TPathLinkList {
  net_node* net;         // network node of the exit
  std::int32_t frame;
  float score;
  TPathLinkList* prev;   // previous link on the path
  std::uint8_t mark;     // the collection stamp it was last kept under (CSearchPath::kept)
  float penalty;         // carried penalty at the exit
  TPathLinkList* list_prev;
  TPathLinkList* list_next;
};
#pragma pack(pop)

// The back pointer of a network node to its search node.
TSearchNode* search_node_of(const net_node* n);
void set_search_node(net_node* n, TSearchNode* s);

class CSearchInst {
 public:
  CSearchInst();
  CSearchInst(const CSearchInst&) = delete;
  CSearchInst& operator=(const CSearchInst&) = delete;
  virtual ~CSearchInst();

  // A search node for the network node, appended to the active list; null (and 517 in *err when
  // the pools fail) otherwise. A node that already has one is refused with a log line.
  TSearchNode* attach(net_node* node, int* err);
  // Moves the node's search node to the free list; the cursor steps back when it points at it.
  void detach(net_node* node);
  void detach_all();
  // Frees the nodes [first, end) of the array (their back pointers cleared) onto the free list.
  void drop_nodes(TSearchNode** nodes, int first, int end);
  // The active list becomes the first count entries of the array, in order.
  void relink_nodes(TSearchNode** nodes, int count);
  // Forgets every node and deletes the pools.
  void reset();
  TSearchNode* alloc_node(int* err);
  TToken* alloc_tokens(int count, int* err);

  // Walking the active list: first(), then advance() while the cursor is not the end.
  TSearchNode* first() { return cursor_ = active_.next; }
  TSearchNode* advance() { return cursor_ = cursor_->next; }
  bool at_end() const { return cursor_ == &active_; }
  TSearchNode* cursor() const { return cursor_; }
  TSearchNode* head() { return &active_; }
  TSearchNode* free_head() { return &free_; }
  int count() const { return count_; }
  std::size_t pool_count() const { return pools_.size(); }

  std::int32_t tokens_per_node = 7;

 private:
  static void unlink(TSearchNode* n);
  static void append(TSearchNode* head, TSearchNode* n);

  TSearchNode active_;
  TSearchNode free_;
  TSearchNode* cursor_;
  std::map<std::string, elem_pool_base*> pools_;
  std::int32_t count_ = 0;
};

class CSearchPath {
 public:
  CSearchPath();
  CSearchPath(const CSearchPath&) = delete;
  CSearchPath& operator=(const CSearchPath&) = delete;
  virtual ~CSearchPath();

  // A new link from the pool; null (and 520 in *err) when the pool fails.
  TPathLinkList* alloc_link(int* err);
  // A link for a new exit: from the free list, else the pool; appended to the in-use list,
  // marked and filled.
  TPathLinkList* take_link(net_node* node, int frame, float score, TPathLinkList* prev, float penalty, int* err);
  // Moves every link in use to the free list, all of them unmarked: a collection starts. The
  // marks are stamps of the collection, so no link is visited (but every 255th time, when the
  // stamps start again and every link's is cleared).
  void free_all();
  // Whether the link was taken or kept since the last free_all.
  bool kept(const TPathLinkList* link) const { return link->mark == stamp_; }
  // Moves an unmarked link from the free list back to the in-use list and marks it.
  void keep(TPathLinkList* link);
  // free_all, then forgets the free links and deletes the pool.
  void clear();

  TPathLinkList* used_head() { return &used_; }
  TPathLinkList* free_head() { return &free_; }
  int pool_links() const { return pool_links_; }
  int used_count() const;
  int free_count() const;

 private:
  static void unlink(TPathLinkList* l);
  static void append(TPathLinkList* head, TPathLinkList* l);

  TPathLinkList used_;
  TPathLinkList free_;
  std::map<std::string, elem_pool_base*> pools_;
  std::int32_t pool_links_ = 0;
  std::uint8_t stamp_ = 1;  // the mark of a link taken or kept in this collection (never 0)
};
