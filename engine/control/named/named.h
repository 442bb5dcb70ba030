#pragma once
// Small named pieces of the control module: a high-resolution stopwatch, the names and cached
// interface foundries through which it reaches the data-manager and procedure-manager modules,
// and the context record with which an instance hands a paper to the paper parser.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/data/heap/data_mngr_lookup.h"

class heap_mgr;
class cfghelper_isu;
class paper_info_mgr_i;
namespace sres {
class SRes_Pack;
}

// Names of the named-interface lookup (the data manager's: data_mngr_lookup.h).
namespace pexa {
inline constexpr const char* k_pcd_mngr_module = "pcd_mngr";
inline constexpr const char* k_cfg_mngr_if = "orvo_cfg_mngr";
inline constexpr const char* k_eva_data_mgr_if = "eva_data_mgr";
}  // namespace pexa

// Nanoseconds since construction or the last restart.
class stopwatch {
 public:
  stopwatch();
  void restart();
  // Measures (now - start) in nanoseconds, stores and returns it.
  double elapsed();
  // The value the last elapsed() stored.
  double last() const { return elapsed_; }

 private:
  std::int64_t frequency_;
  std::int64_t start_;
  double elapsed_ = 0;
};

namespace scom {
// The interface foundry ("shmod_if_foundry") of the module "pcd_mngr", kept as the data
// manager's is (data_mngr_foundry).
void** pcd_mngr_foundry();
}  // namespace scom

// What the paper parser gets besides the paper: the instance's pools, data manager,
// text-processing instance, configuration variables and resource package.
struct paper_parse_context {
  heap_mgr* heap = nullptr;
  void* data_mgr = nullptr;      // the instance's evaluation data manager ("eva_data_mgr")
  void* textproc = nullptr;      // the text-processing module instance the caller obtained
  cfghelper_isu* vars = nullptr;
  sres::SRes_Pack* package = nullptr;
  std::int32_t value = 0;
  paper_info_mgr_i* paper_info = nullptr;  // the paper tree of the paper being parsed
  // Sentence papers: the paper's text as one sentence, its tokens and each token's one-element
  // pronunciation list.
  std::string text;
  std::vector<std::string> texts;
  std::map<std::string, std::vector<std::string>> table;
};

// The instance parts a context is built from.
struct paper_parse_parts {
  heap_mgr* heap = nullptr;
  void* data_mgr = nullptr;
  void* textproc = nullptr;
  cfghelper_isu* vars = nullptr;
  sres::SRes_Pack* package = nullptr;
};

namespace pxe_utility {
// The paper parser: parses the paper text into the evaluation data of the context and writes the
// parsed paper and its derived outputs into the two buffers (sizes in/out).
using paper_parser = int (*)(paper_parse_context* context, const char* text, int length, const char* category,
                             char* out1, int* out1_size, char* out2, int* out2_size);
// Binds the parser the control module runs papers through (null unbinds).
void set_paper_parser(paper_parser parser);
// Runs the bound parser; 3 when none is bound.
int run_paper_parser(paper_parse_context* context, const char* text, int length, const char* category, char* out1,
                int* out1_size, char* out2, int* out2_size);
}  // namespace pxe_utility

// Builds a context from the instance parts, runs the paper parser with the caller's arguments and
// the category, drops the context and returns the parser's code.
int parse_paper_with_context(const char* text, int length, char* out1, int* out1_size, char* out2, int* out2_size,
                             const char* category, const paper_parse_parts& parts);
