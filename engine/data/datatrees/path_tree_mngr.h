#pragma once
// The path tree published as "path_tree_mngr": one new object per acquisition.
#include <string>
#include <vector>

#include "engine/data/datatrees/path_tree_mngr_i.h"

class path_tree_mngr : public path_tree_mngr_i {
 public:
  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
  int get_node_serial_size(DOMElement* node, std::int32_t* size) override;
  int serialize_node(DOMElement* node, char* buffer, std::int32_t* length) override;
  int load_into_node(DOMElement* node, const char* buffer, std::int32_t* length) override;

  DOMElement* create_by_path(const char* path, DOMElement* start, int serialize, int output, int heap) override;
  DOMElement* find_by_path(const char* path, DOMElement* start) override;
  int delete_by_path(const char* path, DOMElement* start) override;

  // The components of a path cut at any of seps, trimmed, cut at 2048 characters, empty ones
  // dropped.
  static std::vector<std::u16string> split_path(const char* path, const char16_t* seps);

 protected:
  // The first child of node named name, or null.
  static DOMElement* child_named(DOMElement* node, const std::u16string& name);
};
