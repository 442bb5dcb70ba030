// A plug-in that uses the engine messages, as every engine library does: it builds a bundle,
// writes it and reads it back. Built twice (two libraries of one process).
#include <string>

#include "engine/data/com_data_fmt/inner_data.pb.h"

extern "C" __attribute__((visibility("default"))) int fmt_user_round_trip(const char* name) {
  data_format::inner_data bundle;
  data_format::result_node* r = bundle.add_elem_result_node();
  r->set_name(name);
  r->set_total_score(87.5f);
  std::string wire;
  if (!bundle.SerializePartialToString(&wire)) return -1;
  data_format::inner_data back;
  if (!back.ParseFromString(wire) || back.elem_result_node_size() != 1) return -2;
  return back.elem_result_node(0).name() == name && back.elem_result_node(0).total_score() == 87.5f ? 0 : -3;
}
