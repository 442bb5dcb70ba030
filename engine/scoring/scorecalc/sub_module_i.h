#pragma once
// A score-computation sub-module: one step of the scorecalc module (flow decision, score mapping,
// score sum, score fusion). The module's proxy calls the operations of every configured
// sub-module in list order and stops at the first that answers non-zero. Every operation but name
// answers an engine result code (0 success); the pass argument is the module's, handed on.
namespace scorecalc {

struct submod_data;

class sub_module_i {
 public:
  virtual ~sub_module_i() = default;                   // 0
  virtual const char* name() = 0;                      // 1
  virtual int set_submod_data(submod_data* data) = 0;  // 2
  virtual int init() = 0;                              // 3
  virtual int fini() = 0;                              // 4
  virtual int reset() = 0;                             // 5
  virtual int clear() = 0;                             // 6
  virtual int ready() = 0;                             // 7
  virtual int run(int pass) = 0;                       // 8
  virtual int first_run(int pass) = 0;                 // 9
  virtual int final_run(int pass) = 0;                 // 10
};

}  // namespace scorecalc
