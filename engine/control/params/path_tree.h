#pragma once
// The path-addressed node tree on which the parameter store builds its configuration: the
// interface "path_tree_mngr" of the data-manager module "data_mngr", reduced to the operations the
// store calls. Nodes are elements of the tree's DOM document; values hang on them as private
// attributes (engine/control/heap).
#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

namespace pexa {

class path_tree_mngr {
 public:
  static const char* if_name() { return "path_tree_mngr"; }
  virtual ~path_tree_mngr() = default;
  // Releases the current document and its attribute pool (reset before a new document, release
  // when the user is done).
  virtual void reset() = 0;
  virtual void release() = 0;
  // A new document whose root is named root_name; heap (when not 0) becomes the root's
  // "heap_mgr". 8 when a document exists, 520 when it cannot be made.
  virtual int create_document(const char* root_name, DOMElement** root, void* heap) = 0;
  virtual DOMElement* root() = 0;
  // Copies the node's name (narrow); 6 for a null node or buffer.
  virtual int node_name(DOMElement* node, char* out) = 0;
  virtual bool has_children(DOMElement* node) = 0;
  virtual DOMElement* child_at(DOMElement* node, int index) = 0;
  virtual int child_count(DOMElement* node) = 0;
  virtual DOMElement* parent(DOMElement* node) = 0;
  // Walks the path (components at '\' and '/') from parent through children of the same name,
  // creating the missing ones; the last node, or null.
  virtual DOMElement* create_path(const char* path, DOMElement* parent, int serialize, int output, int heap) = 0;
  // Walks the path (components at '\') from parent; null when a component is missing.
  virtual DOMElement* find_path(const char* path, DOMElement* parent) = 0;
};

}  // namespace pexa
