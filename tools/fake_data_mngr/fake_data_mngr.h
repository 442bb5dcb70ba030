#pragma once
// A stand-in for the data-manager module "data_mngr" in tests: an evaluation data manager over a
// Xerces-C DOM tree and paper information objects with a binary form of their own. The classes
// can be used directly (static library fake_data_mngr_core) or through the module library
// libdata_mngr.so, which joins the module ring and publishes its foundry as "shmod_if_foundry".
//
// Tree of the data manager: the tree root "data_tree" holds the evaluation root "eval". A paper
// information object owns a document whose root element is "paper"; tests build the paper's
// nodes (for example "sentence", "word", "syll") below it.
#include <cstdint>
#include <map>
#include <string>

#include "engine/data/heap/data_mngr_if.h"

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

class data_mgr final : public eva_data_mgr {
 public:
  data_mgr();
  ~data_mgr() override;

  int init(heap_mgr* heap) override;
  DOMElement* eval_root() override { return eval_; }
  DOMElement* tree_root() override;
  const char* default_data_name() override { return "cont_data"; }
  DOMElement* find_node(const char* path, DOMElement* parent) override;
  DOMElement* create_node(const char* path, DOMElement* parent, int serialize, int output, int share_heap) override;
  paper_info_mgr_i* paper_info(DOMElement* node) override;
  int attach_paper_info(DOMElement* node, paper_info_mgr_i* info) override;

  // Marks of a created node: bit 1 serialise, bit 2 output; -1 for a node this manager did not
  // create.
  int node_marks(DOMElement* node) const;

 private:
  XERCES_CPP_NAMESPACE::DOMDocument* doc_;
  DOMElement* eval_ = nullptr;
  heap_mgr* heap_ = nullptr;
  std::map<DOMElement*, int> marks_;
};

// The module's foundry: "paper_info_mgr" and "eva_data_mgr", a new object on every create.
class foundry final : public scom::data_mngr_foundry_i {
 public:
  int create(const char* name, void** out) override;
  int release(const char* name, void* object) override;
};

}  // namespace fake_dm
