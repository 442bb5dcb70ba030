#include "engine/res/acoustic/hmm_res_head.h"

#include <cstring>

namespace sres {

namespace {
template <class T>
T get(const SRes_head& head, std::size_t off) {
  T v;
  std::memcpy(&v, head.record() + off, sizeof v);
  return v;
}
template <class T>
void put(SRes_head& head, std::size_t off, T v) {
  std::memcpy(head.record() + off, &v, sizeof v);
}
}  // namespace

hmm_head_values read_hmm_head_values(const SRes_head& head) {
  hmm_head_values v;
  v.packed_vector_size = get<std::int32_t>(head, hmm_head_off::packed_vector_size);
  v.vector_size = get<std::int32_t>(head, hmm_head_off::vector_size);
  v.fil_penalty = get<float>(head, hmm_head_off::fil_penalty);
  v.fil_index = get<std::int32_t>(head, hmm_head_off::fil_index);
  return v;
}

void write_hmm_head_values(SRes_head& head, const hmm_head_values& v) {
  put(head, hmm_head_off::packed_vector_size, v.packed_vector_size);
  put(head, hmm_head_off::vector_size, v.vector_size);
  put(head, hmm_head_off::fil_penalty, v.fil_penalty);
  put(head, hmm_head_off::fil_index, v.fil_index);
}

std::vector<unsigned char> make_hmm_res_head(const hmm_head_desc& desc) {
  sr_res_head<hmm_res_head> head;
  head.set_name(desc.name.c_str());
  head.set_res_type(k_hmm_res_type);
  head.set_res_type_id(k_hmm_res_type);
  head.set_res_type_ex(desc.res_type_ex);
  head.set_data_size(desc.data_size);
  head.set_reserved_size(desc.reserved_size);
  write_hmm_head_values(head, desc.values);
  const unsigned char* rec = head.record();
  return std::vector<unsigned char>(rec, rec + head.head_length());
}

std::vector<unsigned char> make_hmm_res_file(hmm_head_desc desc, const std::vector<unsigned char>& body) {
  desc.reserved_size = static_cast<std::int32_t>(k_head_buffer + body.size() + 4);
  std::vector<unsigned char> out = make_hmm_res_head(desc);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace sres
