#pragma once
// Neural-network weight resources: the weights of a deep network ("dbn_res"), of an online
// recurrent network ("online_seqnet_res", handed out as a network holder with the network record
// built from its weight blob, in the text form and the binary form alike) and of a recurrent network for the GPU library ("seqnet_res_gpu",
// the raw blob). All three share one interface, one text form, one binary form and two side
// tables: the id map (int16 per trvd name, -1 where the dbn id file has no id) and the value
// array (float per network output).
//
// Text form: head keys name the dimensions and three files: "data_file" (read whole), and
// "trvd_id_file" and "dbn_id_file" (the id map). Relative file names are taken below the engine
// home, never the current folder.
// Binary form: the 1024-byte head (548 bytes read), the data ("data_size" bytes), then, when the
// id count is above 0, the id map and the value array. A binary file is mapped read-only (under a
// shared lock while it is mapped) and stays mapped while the resource lives; data, id map and
// values are then views of the mapping.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "engine/res/models/network_record.h"
#include "engine/res/res_object.h"

namespace sres {

// Head traits of the three types: the 548-byte head, "data_size" at 380.
struct dbn_res_head_t {
  static constexpr std::size_t bin_size = k_head_deep_net;
  static constexpr std::size_t data_size_offset = head_off::data_size;
};

// Where a type keeps its head areas and fields (byte offsets; -1: the type has no such field).
struct weight_head_layout {
  const char* prefix;  // the class name its messages start with
  std::size_t type_text_1, type_text_2;
  int use_type, id_count, fea_dim, hidden_size, output_size, window_size, mutil_frame, task_delay, task_step;
};
constexpr weight_head_layout k_dbn_res_head{"dbn_res", 396, 460, -1, 524, 528, 532, 536, 540, 544, -1, -1};
constexpr weight_head_layout k_seqnet_res_head{"rnn_res", 392, 456, 520, 524, 528, -1, 532, 536, -1, 540, 544};
constexpr weight_head_layout k_seqnet_res_gpu_head{"rnn_res", 392, 456, 536, 520, 524, -1, 528, 532, -1, 540, 544};

class dbn_res_i : public sr::if_base {
 public:
  virtual void* head_text_2() = 0;                 // 1
  virtual void* head_text_1() = 0;                 // 2
  virtual void* get_data() = 0;                    // 3: weights, or the network holder (online)
  virtual std::int32_t get_data_size() = 0;        // 4
  virtual const std::int16_t* get_id_map() = 0;    // 5
  virtual const float* get_values() = 0;           // 6
  virtual std::int32_t get_id_count() = 0;         // 7
  virtual std::int32_t get_fea_dim() = 0;          // 8
  virtual std::int32_t get_hidden_size() = 0;      // 9
  virtual std::int32_t get_output_size() = 0;      // 10
  virtual std::int32_t get_window_size() = 0;      // 11
  virtual std::int32_t get_mutil_frame() = 0;      // 12
  virtual std::int32_t get_task_delay() = 0;       // 13
  virtual std::int32_t get_task_step() = 0;        // 14
  virtual std::int32_t get_use_type() = 0;         // 15
};

// The value of key in the "[head]" section of an open text file, searched from the file's start
// (lines up to 999 bytes, "#", ";" and "//" lines skipped, later sections searched too). 0 with
// the value, -1 when the key is absent.
int read_head_key(std::FILE* file, const char* key, std::string* value);

struct weight_mapping;

// The shared implementation; the three types differ in their head layout and in what they hand
// out as data.
class weight_res : public sr_res<dbn_res_head_t>, public dbn_res_i {
 public:
  enum class kind { deep, online, gpu };
  explicit weight_res(kind k);
  ~weight_res() override;

  int query_if(const char* name, void** out, int = 0) override;

  void* head_text_2() override { return head_.record() + layout_.type_text_2; }
  void* head_text_1() override { return head_.record() + layout_.type_text_1; }
  void* get_data() override;
  std::int32_t get_data_size() override;
  const std::int16_t* get_id_map() override { return id_map_; }
  const float* get_values() override { return values_; }
  std::int32_t get_id_count() override { return id_count_; }
  std::int32_t get_fea_dim() override { return field(layout_.fea_dim); }
  std::int32_t get_hidden_size() override { return field(layout_.hidden_size); }
  std::int32_t get_output_size() override { return field(layout_.output_size); }
  std::int32_t get_window_size() override { return field(layout_.window_size); }
  std::int32_t get_mutil_frame() override;
  std::int32_t get_task_delay() override { return field(layout_.task_delay); }
  std::int32_t get_task_step() override { return field(layout_.task_step); }
  std::int32_t get_use_type() override { return kind_ == kind::deep ? 3 : field(layout_.use_type); }

  int LoadFromTextFile(const char* path, bool read_head) override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int FreeItems() override;
  int ClearItems() override;

  // Reads the id map and the value array from the two id files (relative names below the engine
  // home). 0 also when a file cannot be opened (no id map then); 770 for a malformed line.
  int read_id_map_file(const char* trvd_file, const char* dbn_file);

  bool mapped() const { return map_ != nullptr; }
  // The network holder of an online resource (null before a load and for the other types).
  const nnblob::network_holder* holder() const { return holder_; }

 private:
  std::int32_t field(int off) const;
  void set_field(int off, std::int32_t v);
  const char* p() const { return layout_.prefix; }
  int load_data_file(const std::string& file);
  int write_body(std::FILE* f, bool write_head);
  // Online type: a new holder with the network built from the data (logged; an unusable blob
  // leaves the holder empty and the load still succeeds).
  void build_network(const char* op, const char* path);
  void free_network();
  // Frees heap data, id map and values (views of a mapping are only dropped).
  void drop_buffers();
  void release_all();

  kind kind_;
  const weight_head_layout& layout_;
  unsigned char* data_ = nullptr;  // heap (16-aligned) after a text load, a view when mapped
  std::int32_t data_size_ = 0;
  std::int16_t* id_map_ = nullptr;
  std::int32_t id_count_ = 0;
  float* values_ = nullptr;
  std::int32_t value_count_ = 0;
  nnblob::network_holder* holder_ = nullptr;
  std::unique_ptr<weight_mapping> map_;
};

class dbn_res : public weight_res {
 public:
  dbn_res() : weight_res(kind::deep) {}
};

class online_seqnet_res : public weight_res {
 public:
  online_seqnet_res() : weight_res(kind::online) {}
};

class seqnet_res_gpu : public weight_res {
 public:
  seqnet_res_gpu() : weight_res(kind::gpu) {}
};

}  // namespace sres
