// acblob: writes a decoder acoustic model from a desc, or dumps a model back as a raw desc.
//   acblob DESC OUT            the model file (1024-byte head, then the blob)
//   acblob --blob DESC OUT     the bare blob
//   acblob --dump MODEL [OUT]  the raw desc (to the standard output without OUT)
//   acblob --res [--name N] [--packed P] [--fil-penalty X] DESC OUT
//                              an HMM-set resource of form 3: the resource head (vector size =
//                              the desc's dims, packed size P or dims rounded up to 4), then the
//                              model file
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res_head.h"
#include "tools/acblob/acblob.h"

namespace {

bool read_file(const std::string& path, std::string* out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out->assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

bool write_file(const std::string& path, const void* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

int usage() {
  std::fprintf(stderr,
               "usage: acblob [--blob] DESC OUT | acblob --dump MODEL [OUT] |\n"
               "       acblob --res [--name N] [--packed P] [--fil-penalty X] DESC OUT\n");
  return 2;
}

// The head options of --res, taken from the front of args.
bool res_options(std::vector<std::string>& args, sres::hmm_head_desc* head) {
  head->res_type_ex = 4;  // model form 3
  while (args.size() > 2 && args[0].rfind("--", 0) == 0) {
    const std::string opt = args[0], value = args[1];
    char* end = nullptr;
    if (opt == "--name") head->name = value;
    else if (opt == "--packed") head->values.packed_vector_size = static_cast<int32_t>(std::strtol(value.c_str(), &end, 10));
    else if (opt == "--fil-penalty") head->values.fil_penalty = std::strtof(value.c_str(), &end);
    else return false;
    if (end && *end) return false;
    args.erase(args.begin(), args.begin() + 2);
  }
  return args.size() == 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  std::string error;
  if (args[0] == "--dump") {
    if (args.size() < 2 || args.size() > 3) return usage();
    std::string data, desc;
    if (!read_file(args[1], &data)) {
      std::fprintf(stderr, "acblob: cannot read %s\n", args[1].c_str());
      return 1;
    }
    if (!acblob::dump_desc(data.data(), data.size(), &desc, &error)) {
      std::fprintf(stderr, "acblob: %s: %s\n", args[1].c_str(), error.c_str());
      return 1;
    }
    if (args.size() == 2) {
      std::fwrite(desc.data(), 1, desc.size(), stdout);
      return 0;
    }
    if (!write_file(args[2], desc.data(), desc.size())) {
      std::fprintf(stderr, "acblob: cannot write %s\n", args[2].c_str());
      return 1;
    }
    return 0;
  }
  const bool bare = args[0] == "--blob";
  const bool res = args[0] == "--res";
  sres::hmm_head_desc head;
  if (bare || res) args.erase(args.begin());
  if (res && !res_options(args, &head)) return usage();
  if (args.size() != 2) return usage();
  std::string text;
  if (!read_file(args[0], &text)) {
    std::fprintf(stderr, "acblob: cannot read %s\n", args[0].c_str());
    return 1;
  }
  acblob::Model model;
  if (!acblob::parse_desc(text, &model, &error)) {
    std::fprintf(stderr, "acblob: %s: %s\n", args[0].c_str(), error.c_str());
    return 1;
  }
  std::vector<uint8_t> out = bare ? acblob::write_blob(model) : acblob::write_model_file(model, text);
  if (res) {
    head.values.vector_size = model.dims;
    if (head.values.packed_vector_size == 0) head.values.packed_vector_size = (model.dims + 3) / 4 * 4;
    head.data_size = static_cast<int32_t>(out.size());
    out = sres::make_hmm_res_file(head, out);
  }
  if (!write_file(args[1], out.data(), out.size())) {
    std::fprintf(stderr, "acblob: cannot write %s\n", args[1].c_str());
    return 1;
  }
  return 0;
}
