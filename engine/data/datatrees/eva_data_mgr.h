#pragma once
// The evaluation data tree published as "eva_data_mgr": one new object per acquisition.
#include <memory>
#include <string>
#include <vector>

#include "engine/data/datatrees/eva_data_mgr_i.h"

class paper_info_mgr;

class eva_data_mgr : public eva_data_mgr_i {
 public:
  eva_data_mgr();
  ~eva_data_mgr() override;

  // The binary form of the data-tree model again (a plain path tree has none).
  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  // Reads a block; without an items table afterwards the root becomes the one item.
  int unserialize(const char* buffer, std::int32_t length) override;
  int reset() override;
  int clear() override;
  int get_node_serial_size(DOMElement* node, std::int32_t* size) override;
  int serialize_node(DOMElement* node, char* buffer, std::int32_t* length) override;
  int load_tree_ex(const char* buffer, std::int32_t* length) override;
  int load_into_node(DOMElement* node, const char* buffer, std::int32_t* length) override;  // does nothing
  bool keep_value_out(const char* name, void* data, DOMElement* copy) override;
  std::int32_t write_element_ext(DOMElement* element) override;
  DOMElement* make_loaded_node(DOMElement* parent, const char* name, const element_record* record) override;

  int clear_eval() override;
  paper_info_mgr_i* get_paper_info(DOMElement* node) override;
  int set_paper_info(DOMElement* node, paper_info_mgr_i* info) override;
  int create_from_category(orvo_cfg_mngr* store, const char* path, void* heap) override;
  int set_items(const char* const* paths, int count) override;
  int select_item(int index) override;
  int clear_item(int index) override;
  int current_index() override { return current_; }
  int item_count() override { return static_cast<int>(items_.size()); }
  DOMElement* current_item() override { return current_item_; }
  DOMElement* item_at(int index) override;
  const char* current_category_path() override;
  int load_into_node(DOMElement* node, const char* buffer, std::int32_t length) override;

  // Paper trees this tree rebuilt and owns.
  std::size_t owned_paper_trees() const { return owned_.size(); }

 private:
  int guarded_load(DOMElement* node, bool into_node, const char* buffer, std::int32_t* length);

  std::vector<DOMElement*> items_;
  bool has_table_ = false;
  std::vector<std::string> category_paths_;
  int current_ = 0;
  DOMElement* current_item_ = nullptr;
  std::vector<std::unique_ptr<paper_info_mgr>> owned_;
};
