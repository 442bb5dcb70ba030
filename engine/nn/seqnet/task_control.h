#pragma once
// The task controllers: they sort pushed frames into queues per model, arithmetic and handle and
// hand the scheduler batches of the shape the decoders need. A DNN batch is a run of frames of one
// model and use type, grown in groups of four (block models: 4 x blocks, one handle each); a
// recurrent batch is a grid of (width) streams x one window of W consecutive frames of one handle.
// The dispatcher owns one controller per network kind made from the network mask (bit 0: DNN,
// bits 0 and 3: low-rank DNN, bit 1: recurrent). No locks of their own: the task manager calls the
// tree with its mutex held.
#include <array>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/seqnet_handle.h"

namespace seqnet {

// What a decoder reports with its callback: the use type and window of a recurrent batch.
struct rnn_batch_info {
  std::int32_t use_type;
  std::int32_t window;
};

class CMlpTaskControlBase {
 public:
  virtual ~CMlpTaskControlBase() = default;                                    // 1
  virtual bool isIdle() = 0;                                                   // 2
  virtual void init(int limit, bool single_batch_mode) = 0;                    // 3
  virtual void getAlignTask(MlpTask** out, int* count) = 0;                    // 4
  virtual bool add_task(MlpTask* task) = 0;                                    // 5
  virtual int start(SeqnetHandleRec* handle) = 0;                              // 6
  virtual bool flush(SeqnetHandleRec* handle) = 0;                             // 7
  virtual bool isBusy() = 0;                                                   // 8
  virtual void TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) = 0;  // 9
  // Every task still queued (the controllers lose them): the manager fails them at shutdown.
  virtual void drain(std::vector<MlpTask*>* out) = 0;
};

// Keys are their raw bytes (pointers and use type, no padding), ordered byte-wise: the order the
// maps are walked in.
using dnn_key = std::array<unsigned char, sizeof(void*) * 2 + 4>;
using stream_key = std::array<unsigned char, sizeof(void*) + 4>;

class CMlpDNNTaskControl final : public CMlpTaskControlBase {
 public:
  static constexpr int k_staging = 16;
  bool isIdle() override;
  void init(int limit, bool single_batch_mode) override;
  void getAlignTask(MlpTask** out, int* count) override;
  bool add_task(MlpTask* task) override;
  int start(SeqnetHandleRec* handle) override;
  bool flush(SeqnetHandleRec* handle) override;
  bool isBusy() override { return single_ == 1 && pending_ != 0; }
  void TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) override;
  void drain(std::vector<MlpTask*>* out) override;

  // Tests look at the queues. The key: (model, use type, handle only for block models).
  struct group {
    std::deque<MlpTask*> ready;
    MlpTask* staging[k_staging] = {};
    int staged = 0;
  };
  static dnn_key key_of(const SeqnetHandleRec* h);
  const group* find(const SeqnetHandleRec* h) const;
  int limit() const { return limit_; }

 private:
  std::map<dnn_key, group> groups_;
  int limit_ = 4;
  int single_ = 2;
  int pending_ = 0;
};

class CMlpRNNTaskControlComposite final : public CMlpTaskControlBase {
 public:
  bool isIdle() override;
  void init(int limit, bool single_batch_mode) override;
  void getAlignTask(MlpTask** out, int* count) override;
  bool add_task(MlpTask* task) override;
  int start(SeqnetHandleRec* handle) override;
  bool flush(SeqnetHandleRec* handle) override;
  bool isBusy() override { return single_ == 1 && pending_ != 0; }
  void TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) override;
  void drain(std::vector<MlpTask*>* out) override;
  ~CMlpRNNTaskControlComposite() override;

  // The key: (use type, handle).
  struct stream {
    std::deque<MlpTask*> waited;
    std::deque<MlpTask*> ready;
  };
  const stream* find(const SeqnetHandleRec* h) const;
  int doing() const { return doing_; }

 private:
  static stream_key key_of(std::int32_t use_type, const SeqnetHandleRec* h);
  void refill(stream* s, int window, bool clear);
  std::map<stream_key, stream> streams_;
  int doing_ = 0;
  int width_ = 4;
  int single_ = 2;
  int pending_ = 0;
};

class CMlpRNNTaskControl final : public CMlpTaskControlBase {
 public:
  bool isIdle() override;
  void init(int limit, bool single_batch_mode) override;
  void getAlignTask(MlpTask** out, int* count) override;
  bool add_task(MlpTask* task) override;
  int start(SeqnetHandleRec* handle) override;
  bool flush(SeqnetHandleRec* handle) override;
  bool isBusy() override;
  void TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) override;
  void drain(std::vector<MlpTask*>* out) override;
  CMlpRNNTaskControlComposite* composite(const void* model);

 private:
  CMlpRNNTaskControlComposite& of(const void* model);
  std::map<const void*, CMlpRNNTaskControlComposite> models_;
  int limit_ = 4;
  int single_ = 2;
};

// The controller kind of a resource kind: 0 DNN, 1 recurrent, 2 low-rank DNN, 3 none.
int control_kind(std::int32_t res_type);

class CMlpTaskControler final : public CMlpTaskControlBase {
 public:
  // The controllers of the mask (bit 0 DNN, bits 0 and 3 low-rank DNN, bit 1 recurrent).
  void build(int net_mask);
  bool isIdle() override;
  void init(int limit, bool single_batch_mode) override;
  void getAlignTask(MlpTask** out, int* count) override;
  // False also when no controller takes the handle's kind (the manager fails such a task).
  bool add_task(MlpTask* task) override;
  int start(SeqnetHandleRec* handle) override;
  bool flush(SeqnetHandleRec* handle) override;
  bool isBusy() override;
  void TaskCallBack(MlpTask** tasks, int count, int* doing, const void* info) override;
  void drain(std::vector<MlpTask*>* out) override;
  // Whether a controller takes tasks of this resource kind.
  bool routes(std::int32_t res_type) const;
  CMlpTaskControlBase* controller(int kind);

 private:
  std::map<int, std::unique_ptr<CMlpTaskControlBase>> controls_;
  int position_ = -1;  // the round-robin kind
};

}  // namespace seqnet
