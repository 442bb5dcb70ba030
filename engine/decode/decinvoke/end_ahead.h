#pragma once
// A decoding sub-module that begins part of its final run's work as soon as the item's input has
// ended, while the sub-modules listed before it run their final runs: the flow (decinvoke_business)
// calls begin_end on every such sub-module at the start of the module's last run (the chain's
// final call, after the input's end) and again at the start of its final_run (a sub-module that
// has begun keeps what it began), then walks the runs and final runs in list order as before. What begin_end starts must give the sub-module's final_run
// exactly what it would have computed itself (it reads only what no final run before it changes,
// such as the item's recording, and final_run checks that), and the sub-module joins it in its
// final_run, reset, clear and fini, so that nothing of it outlives the item.
namespace decinvoke {

class end_ahead {
 public:
  virtual void begin_end(int pass) = 0;

 protected:
  ~end_ahead() = default;
};

}  // namespace decinvoke
