#pragma once
// A stand-in for the data-manager module "data_mngr" in tests: an evaluation data manager over a
// Xerces-C DOM tree and paper information objects with a binary form of their own; the path tree
// on which the parameter store builds its configuration is the module's real one
// (engine/data/datatrees). The classes can be used directly
// (static library fake_data_mngr_core), joined into a test program's module ring
// (in_process_module), or through the module library libdata_mngr.so, which joins the module ring
// and publishes its foundry as "shmod_if_foundry".
//
// Trees of the data manager: a new manager holds the node tree "data_tree" with the evaluation
// root "eval" below it, for modules that work on nodes directly. Building a category's tree
// (create_root_by_ec, build_tree, unserialize) replaces it by a tree whose root is the category's
// item 0 and whose root children are its further items; the root is then also the evaluation and
// tree root and carries the pool registry (the one given to init, else the manager's own).
// Clearing or releasing the data leaves no tree until the next one is built.
//
// A paper information object owns a document whose root element is "paper"; tests build the
// paper's nodes (for example "sentence", "word", "syll") below it.
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/control/ifaces/eva_data_if.h"
#include "engine/data/datatrees/path_tree_mngr_i.h"
#include "engine/data/heap/data_mngr_if.h"
#include "engine/framework/module.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMDocument;
XERCES_CPP_NAMESPACE_END

// Where the tests find the module library.
#ifdef VEK_TEST_BIN_DIR
#define FAKE_DATA_MNGR_PATH VEK_TEST_BIN_DIR "/libdata_mngr.so"
#endif

namespace fake_dm {

// Initialises the XML library once per process (it stays initialised).
void xml_init();

// A new element named name (wide text from the engine code page) in node's document, appended
// to node; null when the name is not a valid element name.
DOMElement* add_child(DOMElement* node, const char* name);
// The element's tag as narrow text.
std::string tag_of(const DOMElement* node);

class paper_info final : public paper_info_mgr_i {
 public:
  paper_info();
  ~paper_info() override;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(void* buffer, std::int32_t* size) override;
  // Replaces the tree with the one of data; a malformed form leaves an empty tree and gives
  // 0x28 "非法数据".
  int unserialize(const void* data, std::int32_t size) override;
  DOMElement* root() override;
  void clear() override;
  int count_nodes(DOMElement* node, const char* level, int deep) override;
  DOMElement* first_node(DOMElement* node, const char* level, int deep) override;
  DOMElement* next_node(DOMElement* node, int deep, int reserved) override;

  static int live_count();

 private:
  XERCES_CPP_NAMESPACE::DOMDocument* doc_;
};

class data_mgr final : public pexa::eva_data_i {
 public:
  data_mgr();
  ~data_mgr() override;

  // Keeps heap on the tree's root (and the evaluation root) as "heap_mgr"; nodes and attached
  // records take their pools from it.
  int init(heap_mgr* heap) override;
  DOMElement* eval_root() override { return eval_; }
  DOMElement* tree_root() override;
  const char* default_data_name() override { return "cont_data"; }
  // Paths are names separated by '\' below parent (the evaluation root when null); null without
  // a tree.
  DOMElement* find_node(const char* path, DOMElement* parent) override;
  DOMElement* create_node(const char* path, DOMElement* parent, int serialize, int output, int share_heap) override;
  paper_info_mgr_i* paper_info(DOMElement* node) override;
  // Hangs info (not owned) on the node as its private attribute "paper_info".
  int attach_paper_info(DOMElement* node, paper_info_mgr_i* info) override;

  void clear_data() override;
  void release_data() override;
  DOMElement* root() override { return root_; }
  int node_name(DOMElement* node, char* out, int capacity) override;
  int remove_content(DOMElement* node) override;
  // Result XML: each element with its declared attributes (empty values) and its child elements.
  int xml_size(int reserved, DOMElement* node) override;
  int write_xml(char* buffer, int length, int reserved, DOMElement* node) override;
  DOMElement* parent_node(DOMElement* node) override;
  // One item node per further item atom of the category in the store, named like the atom; a
  // category the store does not know gives 0x17 and no tree.
  int create_root_by_ec(orvo_cfg_mngr* store, const char* category, int heap) override;
  int set_cur_eval_item(int index) override;
  int reset_eval_item(int index) override;
  int cur_item_index() override { return current_; }
  int item_count() override { return static_cast<int>(items_.size()); }
  DOMElement* cur_item_node() override { return item_node(current_); }
  DOMElement* item_node(int index) override;
  // The category, and for an item above 0 "\" and the item's name.
  const char* cur_item_category() override;
  // Binary form: the item count (u16), then each element as its name length (u16), name,
  // attribute-name count (u16) with each name (u16 length and bytes), child count (u16) and the
  // children. Items are the root and its first children.
  int serialize_size(std::int32_t* size) override;
  int serialize(void* buffer, std::int32_t* size) override;
  int unserialize(const void* data, std::int32_t size) override;

  // The tree of category with items 1.. named as given below its root (what create_root_by_ec
  // builds from a store); 0x17 and no tree when a name is no element name.
  int build_tree(const char* category, const std::vector<std::string>& items);
  // Marks of a created node: bit 1 serialise, bit 2 output; -1 for a node this manager did not
  // create.
  int node_marks(DOMElement* node) const;

 private:
  heap_mgr* registry() { return heap_ ? heap_ : &own_heap_; }
  void drop();
  bool new_tree(const std::string& category);
  std::string binary();
  bool read_element(const char** p, const char* end, DOMElement* parent, int depth);

  XERCES_CPP_NAMESPACE::DOMDocument* doc_ = nullptr;
  DOMElement* eval_ = nullptr;
  DOMElement* root_ = nullptr;
  std::vector<DOMElement*> items_;
  int current_ = 0;
  std::string category_path_;
  heap_mgr* heap_ = nullptr;
  heap_mgr own_heap_;
  std::map<DOMElement*, int> marks_;
};

// The module's foundry: "paper_info_mgr", "eva_data_mgr" and "path_tree_mngr" (the data-manager
// module's real path tree), a new object on every create; release takes back only what it handed
// out. With refuse it hands out nothing.
class foundry final : public scom::data_mngr_foundry_i {
 public:
  int create(const char* name, void** out) override;
  int release(const char* name, void* object) override;

  bool refuse = false;
  // Objects handed out and not yet taken back.
  std::set<void*> live;
  // How many of them have the interface name.
  int live_count(const char* name);

 private:
  std::mutex lock_;
  std::map<void*, std::string> names_;
};

// The module "data_mngr" inside a test program: a module object joined into the ring right after
// host (the main module when null) that publishes its own foundry; it leaves the ring when it
// goes.
class in_process_module {
 public:
  explicit in_process_module(scom::i_shdll_mod* host = nullptr);
  ~in_process_module();
  in_process_module(const in_process_module&) = delete;
  in_process_module& operator=(const in_process_module&) = delete;

  foundry& objects() { return foundry_; }

 private:
  foundry foundry_;
  scom::shdll_mod<scom::module_of_unknown> module_;
};

}  // namespace fake_dm
