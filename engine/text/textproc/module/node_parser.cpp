/*
 * Gives a parser its basic life: init adds the element's node to the tree, process checks that
 * init ran and then calls out_to_tree. That call is virtual, so a derived parser can replace the
 * writing step and keep the check.
 */
#include "engine/text/textproc/module/node_parser.h"

#include "engine/control/named/heap_forms.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/text/textproc/module/paper_tree.h"
#include "engine/text/textproc/module/parser_base.h"

namespace textproc {

int node_parser_base::init() {
  const tree::paper_tree t(tree_);
  // A second init adds another node, and later writes go to the newer one.
  node_ = t.insert_child(t.root(), tree::k_node);
  if (!node_) {
    log_error("node_parser_base::init Insert paper_info \"%s\" node in root failed!", name_.c_str());
    return scom::ret_code(scom::ec::invalid_handle);
  }
  put_heap_string(context_ ? context_->attr_pools() : nullptr, name_.c_str(), node_, tree::k_node_name,
                  tree::k_flag_value);
  // Set last, so process refuses to run after a failed insertion and out_to_tree has a node to
  // write to.
  inited_ = true;
  return scom::ret_code(scom::ec::ok);
}

int node_parser_base::process() {
  if (!inited_) {
    log_error("node_parser_base::process do init before process!");
    return scom::ret_code(scom::ec::not_initialised);
  }
  if (const int rc = out_to_tree()) {
    log_error("node_parser_base::out_to_tree failed!");
    return rc;
  }
  return scom::ret_code(scom::ec::ok);
}

int node_parser_base::out_to_tree() {
  put_heap_string(context_ ? context_->attr_pools() : nullptr, content_.c_str(), node_, tree::k_content,
                  tree::k_flag_value);
  return scom::ret_code(scom::ec::ok);
}

}  // namespace textproc
