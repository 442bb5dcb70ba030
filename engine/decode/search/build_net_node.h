#pragma once
// The base of every network builder: `CBuildNetNode` holds the graph of build nodes, reads the
// expected text of a paper tree into a text model of alternatives, sentences, words and
// pronunciations, fills build nodes (`SetNode`), adds the optional silence/filler pair and lists
// the jump arcs between words. `CNetworkManager::BuildNetworkNode` drives a builder through its
// four steps. The parameter sets every build takes derive from `CBuildNetNode::TNetNodeParam`.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/search/net_records.h"
#include "engine/framework/cfghelper.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

class paper_info_mgr_i;
namespace sres {
class dict_res_i;
}

// ---- text model ---------------------------------------------------------------------------------
using pron = std::vector<std::string>;   // one pronunciation: its phones
using pron_list = std::vector<pron>;
using string_set = std::set<std::string>;
using node_set = std::set<build_node*>;
using node_list = std::vector<build_node*>;  // a frontier: the nodes the next node may follow

struct linked_reading {
  pron_list prons;
  int first = 0, second = 0;
};
struct spanning_reading {
  pron_list prons;
  int start_word = 0;  // the earlier word of the sentence where the reading begins
  int extra = 0;
};
using segmented_reading = std::vector<pron_list>;  // segments in speaking order
struct phrase_match {
  pron_list prons;
  int first_word = 0, last_word = 0;
};

struct TWordEntry {
  pron_list prons;
  build_node** entry_list = nullptr;  // copy of the frontier entering the word
  int entry_count = 0;                // count pass: number of left contexts
  node_set first_nodes, last_nodes;
  build_node** exit_list = nullptr;   // frontier after the word's own pronunciations
  int exit_count = 0;                 // count pass: nodes counted for the last phones
  string_set first_phones, last_phones;
  string_set further_a, further_b;
  int pron_count = 0;
  int index = 0;
  std::vector<linked_reading> linked;
  std::vector<spanning_reading> spanning;
  std::vector<segmented_reading> segmented;
  int further = 0;
  std::vector<phrase_match> phrases_starting, phrases_ending;
  std::string content;
};

struct TSentenceEntry {
  std::vector<TWordEntry> words;
  string_set names;
  std::set<std::pair<int, int>> jumps;  // (from word, to word); from -1 = the sentence start
  build_node* entry_node = nullptr;
  int first = 0;
  int last_word = -1;
};

using TAlternative = std::vector<TSentenceEntry>;

struct jump_arc {
  build_node* from;
  build_node* to;
  float score;
};

// Predecessor lists live here for the life of the builder: a chunked bump allocator, so a stored
// list never moves while later lists are added.
class frontier_arena {
 public:
  // A stable copy of n pointers (null for n == 0).
  build_node** store(build_node* const* list, std::size_t n);
  build_node** store(const node_list& list) { return store(list.data(), list.size()); }
  void clear();
  std::size_t stored() const { return stored_; }

 private:
  std::vector<std::unique_ptr<build_node*[]>> chunks_;
  std::size_t used_ = 0, capacity_ = 0, stored_ = 0;
};

// Largest block malloc_data asks for; beyond it the request fails as an allocation failure.
inline constexpr std::size_t k_malloc_data_limit = std::size_t{1} << 34;

// n zeroed records: 0, or 520 "内存不足" with the log line "::malloc_data malloc failed." and
// *out null. Free with std::free.
int malloc_data_raw(void** out, std::size_t n, std::size_t size);
template <class T>
int malloc_data(T** out, std::size_t n) {
  void* p = nullptr;
  const int rc = malloc_data_raw(&p, n, sizeof(T));
  *out = static_cast<T*>(p);
  return rc;
}

class CBuildNetNode {
 public:
  // The base of every parameter set: the optional region of the paper tree. The six operations
  // come first, in this order; the getters look the key up in the primary list, then in the
  // fallback list.
  // A network's settings are one record of keys (register_keys, cfg_keys.h): every key may be
  // left out and then keeps the record's value. load reads each registered key from the primary
  // list, else the fallback list; load_net_section (below) also reports the keys a unit holds
  // that the record does not register, and checks the values (validate).
  struct TNetNodeParam {
    virtual int assign(const TNetNodeParam* source);
    virtual void load(const cfg_item_list* primary, const cfg_item_list* fallback);
    virtual int get_bool(const cfg_item_list* primary, const cfg_item_list* fallback, const char* key, bool* out);
    virtual int get_float(const cfg_item_list* primary, const cfg_item_list* fallback, const char* key, float* out);
    virtual int get_int(const cfg_item_list* primary, const cfg_item_list* fallback, const char* key,
                        std::int32_t* out);
    virtual int get_string(const cfg_item_list* primary, const cfg_item_list* fallback, const char* key,
                           std::string* out);
    virtual ~TNetNodeParam() = default;
    // Names every key the record reads, in reading order (the base reads none).
    virtual void register_keys(cfg_keys k);
    // "" when every value can be built with, else the first bad one as "<key> = <value>: <why>".
    virtual std::string validate() const;

    DOMElement* region_start = nullptr;
    DOMElement* region_end = nullptr;

   protected:
    TNetNodeParam() = default;
    TNetNodeParam(const TNetNodeParam&) = default;
    TNetNodeParam& operator=(const TNetNodeParam&) = default;
  };

  explicit CBuildNetNode(TNetNodeParam* own_param);
  CBuildNetNode(const CBuildNetNode&) = delete;
  CBuildNetNode& operator=(const CBuildNetNode&) = delete;

  virtual ~CBuildNetNode();                                                       // 0
  virtual void SetPaper(paper_info_mgr_i* paper);                                 // 1
  virtual int SetParam(const TNetNodeParam* param);                               // 2
  virtual TNetNodeParam* GetParam();                                              // 3
  virtual void ReleaseGraph();                                                    // 4
  virtual void Init();                                                            // 5
  virtual int AddSilFilPair(node_list& frontier);                                 // 6
  virtual int AddSilFilLoop(node_list& frontier);                                 // 7
  virtual int AddSilFil(node_list& frontier);                                     // 8
  virtual void ReserveSilFil();                                                   // 9
  virtual void ReserveSilFilPair();                                               // 10
  virtual int CalcNodeCnt() = 0;                                                  // 11
  virtual int CalcArcCnt();                                                       // 12
  virtual int SetNodeInfo() = 0;                                                  // 13
  virtual int AllocNodeInfo();                                                    // 14
  virtual int MallocNodeSpecialDetail();                                          // 15
  virtual void NoteRange(int first, int count);                                   // 16
  virtual bool IsFlagSet(int value);                                              // 17
  virtual void OnWordList(std::vector<std::string>& words);                       // 18
  virtual void SplitAtSpaces(const char* text, std::vector<std::string>* list);   // 19
  virtual int ReadParagraphs(DOMElement* node, TAlternative* paper);              // 20
  virtual int ReadSentenceWords(DOMElement* node, TSentenceEntry* sentence);      // 21
  virtual int GetPhoneArrFromWord(DOMElement* node, TWordEntry* word);            // 22
  virtual int GetPhoneArrFromPhones(DOMElement* node, pron* phones);              // 23
  virtual int FindPhrases(DOMElement* node, TSentenceEntry* sentence);            // 24
  virtual int GetNextPhonesSize(const char* text, pron_list* prons);              // 25
  virtual void CollectEdgePhones(TSentenceEntry* sentence);                       // 26

  // Fills one build node: type 3 the start node, type 4 the end node, else inner node [index].
  // The predecessor list must outlive the builder's graph (the arena's lists do). 0; 28682 for a
  // name or base label over 31 bytes; 0x80000000 for an index outside the counted nodes.
  int SetNode(const char* name, int type, int index, build_node** preds, int count, const float* scores,
              build_node* link, int link_flag, const char* base_label);
  // The jump arcs between words of every sentence's jump list.
  std::vector<jump_arc> GetJumpArcs();

  // For the manager, derived builders and tests.
  paper_info_mgr_i* paper() const { return paper_; }
  build_node* start_node() const { return start_; }
  build_node* end_node() const { return end_; }
  build_node* nodes() const { return nodes_; }
  int node_count() const { return node_count_; }
  int cursor() const { return cursor_; }
  int arc_count() const { return arc_count_; }
  node_label_info* label_infos() const { return label_infos_; }
  std::vector<TAlternative>& alternatives() { return alternatives_; }
  float default_arc_score() const { return default_arc_score_; }
  void set_default_arc_score(float s) { default_arc_score_ = s; }
  void set_phrase_dict(sres::dict_res_i* dict, bool flag) {
    dict_ = dict;
    phrase_flag_ = flag;
  }
  frontier_arena& arena() { return arena_; }
  // The first error a fill step met (0 none).
  int fill_error() const { return fill_error_; }

 protected:
  // Fills node k "sil" (kind 1) after the frontier and node k + 1 "fil" (kind 1) looping on
  // itself and k; the frontier becomes node k alone.
  int AddSilFilAt(int k, node_list& frontier);
  // Reads the word node's "content" into the entry: 28682 over 31 bytes.
  int ReadWordContent(DOMElement* node, TWordEntry* word);
  void NoteFillError(int code) {
    if (code != 0 && fill_error_ == 0) fill_error_ = code;
  }

  std::vector<TAlternative> alternatives_;
  paper_info_mgr_i* paper_ = nullptr;
  build_node* start_ = nullptr;
  build_node* end_ = nullptr;
  frontier_arena arena_;
  build_node* nodes_ = nullptr;
  int node_count_ = 0;
  int cursor_ = 0;
  std::vector<int> further_list_;
  int arc_count_ = 0;
  int further_int_ = 0;
  std::uint8_t flag_ = 0;
  node_label_info* label_infos_ = nullptr;
  float default_arc_score_ = 0.0f;
  std::uint8_t further_byte_ = 0;
  bool phrase_flag_ = false;
  sres::dict_res_i* dict_ = nullptr;
  TNetNodeParam* param_ = nullptr;
  int fill_error_ = 0;

 private:
  void FreeNodes();
  int allocated_ = 0;  // inner nodes of the current array (the count may change before a rebuild)
};

class CNetworkManager {
 public:
  // Count, arc count, allocation, fill: the first failure is logged and returned.
  static int BuildNetworkNode(CBuildNetNode* builder);
};

// Reads the network section `section` of the primary unit, else of the fallback unit, into params
// (TNetNodeParam::load). Every key a unit holds there that params does not register is an error
// line naming the unit's section and the key ("... unknown cfg \"<unit>\\<section>\" - \"<key>\""),
// and the load goes on; a value validate refuses is an error line naming the section, the key
// and the value, and answers 23 "无效配置" (params keeps what was read). 0 otherwise.
int load_net_section(cfgunit* primary, cfgunit* fallback, const char* section, CBuildNetNode::TNetNodeParam* params);
