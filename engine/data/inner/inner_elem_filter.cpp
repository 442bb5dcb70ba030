/*
 * Ties element names to wrappers and to two functions that copy between a wrapper's message and a
 * repeated field of inner_data. One table drives the registration done in the constructor.
 * Building goes from the tree through the wrapper into a new element; parsing takes the element
 * with the matching name through the wrapper into the tree. The name map serves lookups and owns
 * the wrappers, while the registration list points to the same objects and fixes the order of the
 * calls that handle the whole set.
 */
#include "engine/data/inner/inner_elem_filter.h"

#include <memory>

#include "engine/data/inner/inner_elems.h"
#include "engine/framework/log.h"
#include "engine/framework/text.h"

namespace com_data_fmt {

namespace {

using data_format::inner_data;
using data_format::inner_elem_i;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// Gives every wrapper class a creator of the same function type, so the table can hold it; the
// caller owns the new object.
template <class W>
inner_elem_i* make() {
  return new W;
}

// The field is looked up by name in the inner_data descriptor, and its message type has to be the
// one the wrapper holds, since the bindings merge one into the other.
struct row {
  const char* name;
  inner_elem_i* (*create)();
  const char* field;
};

// The order matters to parse_all: the eftr rows read the paper information of a tree node, so the
// rows that restore paper trees have to come before them.
const row k_rows[] = {
    {"ATTR_PARAMETERS", make<data_format::inner_elem_parameters>, "elem_parameters"},
    {"NODE_PAPER", make<data_format::inner_elem_paper_tree>, "elem_paper_tree"},
    {"NODE_ORI_WAV", make<data_format::inner_elem_audio>, "elem_audio"},
    {"NODE_WORKED_WAV", make<data_format::inner_elem_audio>, "elem_audio"},
    {"NODE_WAV_AMPLITUDE", make<data_format::inner_elem_audio_amplitude>, "elem_waveform_ftr"},
    {"NODE_ORI_MFCC", make<data_format::inner_elem_order_ac_ftr>, "elem_order_ac_ftr"},
    {"NODE_WORKED_MFCC", make<data_format::inner_elem_order_ac_ftr>, "elem_order_ac_ftr"},
    {"NODE_BOTTLENECK", make<data_format::inner_elem_order_ac_ftr>, "elem_order_ac_ftr"},
    {"NODE_DNN_STATESCORE", make<data_format::inner_elem_order_ac_ftr>, "elem_order_ac_ftr"},
    {"NODE_REC_PAPER_BN", make<data_format::inner_elem_rec_paper_tree>, "elem_paper_tree"},
    {"NODE_SPLIT_TREE_BN", make<data_format::inner_elem_paper_tree>, "elem_paper_tree"},
    {"NODE_REC_PAPER_MFC", make<data_format::inner_elem_rec_paper_tree>, "elem_paper_tree"},
    {"NODE_SPLIT_TREE_MFC", make<data_format::inner_elem_paper_tree>, "elem_paper_tree"},
    {"NODE_REC_PAPER_DBN", make<data_format::inner_elem_rec_paper_tree>, "elem_paper_tree"},
    {"NODE_SPLIT_TREE_DBN", make<data_format::inner_elem_paper_tree>, "elem_paper_tree"},
    {"rec_paper", make<data_format::inner_elem_paper_tree>, "elem_paper_tree"},
    {"score_eftr_NODE_REC_PAPER_BN", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"score_eftr_NODE_REC_PAPER_MFC", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"score_eftr_NODE_REC_PAPER_DBN", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"score_eftr_NODE_REC_PAPER", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"rej_eftr_NODE_REC_PAPER_BN", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"rej_eftr_NODE_REC_PAPER_MFC", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"rej_eftr_NODE_REC_PAPER_DBN", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"rej_eftr_NODE_REC_PAPER", make<data_format::inner_elem_total_eva_ftr>, "elem_eva_ftr_list"},
    {"NODE_USER_MODEL", make<data_format::inner_elem_user_model>, "elem_user_model"},
    {"NODE_RESULT", make<data_format::inner_elem_result_node>, "elem_result_node"},
    {"NODE_AUDIO_INFO", make<data_format::inner_elem_tonal_result>, "elem_tonal_result"},
};

// The name field of an element message.
const FieldDescriptor* name_field(const Message& m) { return m.GetDescriptor()->FindFieldByName("name"); }

}  // namespace

inner_elem_filter::inner_elem_filter() { register_all(); }

inner_elem_filter::~inner_elem_filter() { destroy_all(); }

void inner_elem_filter::register_all() {
  const auto* fields = inner_data::descriptor();
  for (const row& r : k_rows) {
    std::unique_ptr<inner_elem_i> elem(r.create());
    elem->set_name(r.name);
    const std::string name = r.name;
    const FieldDescriptor* field = fields->FindFieldByName(r.field);
    inner_elem_i* raw = elem.release();
    elements_[name] = raw;
    registered_.emplace_back(name, raw);
    // The name and field are captured by value and the wrapper is looked up at call time, so the
    // binding keeps no reference to the loop's variables.
    construct_bindings_[name] = [name, field](inner_elem_filter& filter, inner_data& message) {
      inner_elem_i* w = filter.find_elem(name.c_str());
      if (!w) return;
      // This appends, so a name listed twice in one build gives two elements, of which parsing
      // later uses the first.
      Message* added = message.GetReflection()->AddMessage(&message, field);
      added->Clear();
      added->MergeFrom(*w->message());
    };
    parse_bindings_[name] = [name, field](inner_elem_filter& filter, inner_data& message) {
      inner_elem_i* w = filter.find_elem(name.c_str());
      const auto* refl = message.GetReflection();
      // With no element to copy, the wrapper keeps the empty message left by parse_one's reset.
      // Its parse_pb then finds no name and returns 0, so an absent element is not an error.
      if (!w || refl->FieldSize(message, field) == 0) return;
      for (int i = 0; i < refl->FieldSize(message, field); ++i) {
        const Message& m = refl->GetRepeatedMessage(message, field, i);
        const FieldDescriptor* nf = name_field(m);
        // Several names share a field, for example NODE_ORI_WAV and NODE_WORKED_WAV in elem_audio,
        // so only the stored name tells the elements apart.
        if (!nf || !m.GetReflection()->HasField(m, nf) || m.GetReflection()->GetString(m, nf) != name) continue;
        w->message()->Clear();
        w->message()->MergeFrom(m);
        return;
      }
    };
  }
}

void inner_elem_filter::destroy_all() {
  // Deleting through the map is enough, as the registration list holds the same pointers; deleting
  // from both would free each wrapper twice.
  for (auto& kv : elements_) delete kv.second;
  elements_.clear();
  registered_.clear();
  construct_bindings_.clear();
  parse_bindings_.clear();
}

inner_elem_i* inner_elem_filter::find_elem(const char* name) {
  if (!name) return nullptr;
  auto it = elements_.find(name);
  return it == elements_.end() ? nullptr : it->second;
}

void inner_elem_filter::reset_all() {
  for (auto& kv : elements_) kv.second->reset();
}

std::vector<std::string> inner_elem_filter::split_names(const char* names) {
  std::vector<std::string> pieces, out;
  if (!names) return out;
  scom::split_str("|", names, &pieces, true, true);
  // Pieces that are empty after trimming are dropped, so the leading bar in "| rec_paper|
  // NODE_RESULT" adds no name and the result is rec_paper, NODE_RESULT.
  for (std::string& p : pieces) {
    scom::trim_gbk(p, ' ', true);
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

std::vector<std::string> inner_elem_filter::names() const {
  std::vector<std::string> out;
  for (const auto& r : registered_) out.push_back(r.first);
  return out;
}

void inner_elem_filter::construct_one(const std::string& name, inner_elem_i* elem, inner_data* message) {
  elem->set_context(context_);
  // Wrappers append to repeated fields while constructing, so without this reset a second build
  // would add to the values of the first.
  elem->reset();
  if (elem->construct_pb() == 0) construct_bindings_[name](*this, *message);
}

int inner_elem_filter::parse_one(const std::string& name, inner_elem_i* elem, inner_data* message) {
  // The reset comes before the new context, so objects from an earlier parse go back to the heap
  // they were taken from.
  elem->reset();
  elem->set_context(context_);
  parse_bindings_[name](*this, *message);
  const int rc = elem->parse_pb();
  if (rc != 0)
    log_error("com_data_fmt::inner_elem_filter::execute_parsing \"%s\" pb parse inner elem failed.", name.c_str());
  return rc;
}

int inner_elem_filter::execute_construct(const char* names, inner_data* message) {
  if (!names || !*names || !message) return -1;
  for (const std::string& name : split_names(names)) {
    inner_elem_i* elem = find_elem(name.c_str());
    if (!elem) {
      log_error("com_data_fmt::inner_elem_filter::execute_construct cannot find \"%s\" pb inner elem.", name.c_str());
      return -1;
    }
    construct_one(name, elem, message);
  }
  return 0;
}

int inner_elem_filter::construct_all(inner_data* message) {
  if (!message) return -1;
  for (const auto& r : registered_) construct_one(r.first, r.second, message);
  return 0;
}

int inner_elem_filter::execute_parsing(const char* names, inner_data* message) {
  if (!names || !*names || !message) return -1;
  // Names are resolved one at a time, so an unknown name ends the call after the elements before
  // it have already been written to the tree.
  for (const std::string& name : split_names(names)) {
    inner_elem_i* elem = find_elem(name.c_str());
    if (!elem) {
      log_error("com_data_fmt::inner_elem_filter::execute_parsing cannot find \"%s\" pb inner elem.", name.c_str());
      return -1;
    }
    const int rc = parse_one(name, elem, message);
    if (rc != 0) return rc;
  }
  return 0;
}

int inner_elem_filter::parse_all(inner_data* message) {
  if (!message) return -1;
  // The first failure ends the loop; wrappers parsed before it keep their objects on the tree
  // until they are reset.
  for (const auto& r : registered_) {
    const int rc = parse_one(r.first, r.second, message);
    if (rc != 0) return rc;
  }
  return 0;
}

}  // namespace com_data_fmt
