#pragma once
// The float block-RNN form run window by window for the outside libraries: a handle of the neural
// library seqnet (the build the engine loads, from the folder this library was loaded from; float
// arithmetic, softmax off) started on a network holder. Each window's frames are pushed, flushed
// and waited for, so its outputs are final when run returns; each window starts on the handle's
// emptied queues (SeqnetReset), and its recurrent history carries on into the next window unless
// that window asks for a cleared one.
#include <cstdint>
#include <string>

#include "engine/nn/seqnet/seqnet_api.h"

namespace outside {

class float_window {
 public:
  float_window() = default;
  ~float_window();
  float_window(const float_window&) = delete;
  float_window& operator=(const float_window&) = delete;

  // Starts a handle on holder (a kind 12 network holder the caller keeps alive): 0, or 2 when
  // seqnet cannot be loaded or refuses the network.
  int start(void* holder);
  // Runs frames rows of input (fea_dim floats each) into out (output_size floats a row); reset
  // clears the history first. 0, or 2 when a frame's wait did not complete.
  int run(const float* input, int frames, float* out, bool reset);
  // Clears the history.
  void reset();
  int fea_dim() const { return fea_dim_; }
  int output_size() const { return output_size_; }
  int window_size() const { return window_size_; }
  bool started() const { return handle_ != nullptr; }

 private:
  SeqnetHandle handle_ = nullptr;
  int fea_dim_ = 0, output_size_ = 0, window_size_ = 0;
};

// The seqnet build this process runs, loaded (and initialised) once from this library's folder;
// false when it cannot be loaded. The library path, for messages.
bool seqnet_available();
const std::string& seqnet_path();

}  // namespace outside
