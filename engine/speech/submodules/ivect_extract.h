#pragma once
// The i-vector sub-module ("ivect_extract"): one i-vector per recording from the worked MFCC
// frames, published in NODE_IVECTOR_FTR (main data item: the sub-module's i-vector buffer of
// ATTR_IVECTOR_DIMSIZE floats; with flow_msg\is_output_str also the text "ivector_ftr", "%7.6f"
// values joined by tabs) for the sub-modules after it and the instance's "ivector_ftr" result.
//
// Frames by ivect_extract\ivct_border_type: 0, those inside the NODE_WORKED_VAD_BOUND bounds of the
// item (or, when the item has no NODE_WORKED_MFCC, of each child carrying ATTR_FLOW_FLAG, a sheet;
// every sheet then refers to the one i-vector); 1, those inside the phone borders ("beg_pos",
// "end_pos" of every "phone" node) of the paper node phone_border_rsp_paper, else
// phone_border_rec_paper, of the items 1, 2, ... up to the first without NODE_PAPER. A bound or
// border covers frames begin .. end - 1. Each row holds the matrix resource's raw feature
// dimension of values of one frame, zeros to its aligned dimension. Models: the UBM
// sub_module\res\ivect_ubm_res and the matrix ivect_mat_res of package res\package.
//
// Frames a bound names that the MFCC buffer does not hold are skipped, with one warning a
// selection, and the row count shrinks. The work is done in final_run; run does nothing.
#include <cstdint>
#include <memory>

#include "engine/data/feature_buffer.h"
#include "engine/speech/ivector/ivector.h"
#include "engine/speech/submodules/sub_module_base.h"

namespace sres {
class hmm_res_i;
class ivect_data_res_i;
}  // namespace sres

namespace speechproc {

class ivect_extract : public sub_module_base {
 public:
  ivect_extract();
  ~ivect_extract() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  int run(int) override;
  int first_run(int) override;
  int final_run(int) override;
  int clear() override;
  int output_to_tree() override;
  int update_worked_data() override;
  // Both resources and the two dimensions: 0, or 1294 "资源不存在" with a line.
  int load_res();

  int border_type() const { return border_type_; }
  std::int32_t frame_count() const { return frame_count_; }
  std::int32_t padded_dim() const { return padded_dim_; }
  std::int32_t ivect_dim() const { return ivect_dim_; }
  const float* frame_matrix() const { return frame_matrix_; }
  const float* ivector_buffer() const { return ivector_buf_; }
  ivect_ns::ivector* extractor() const { return extractor_.get(); }

 private:
  int select_mfcc_by_vad();
  int select_mfcc_from_item(DOMElement* item);
  int select_mfcc_from_sheet(DOMElement* item);
  int get_phone_border_mfcc();
  // Copies frames [begin, end) of the reader's buffer into the matrix from row frame_count_ on;
  // frames the buffer lacks are skipped (noted in skipped_).
  void copy_frames(data_buffer<float>::reader* reader, std::int32_t begin, std::int32_t end);
  int alloc_matrix(std::int64_t rows);
  void free_matrix();
  bool is_sheet(DOMElement* node);
  bool item_level(DOMElement* item);
  int attach_text(DOMElement* node, const char* text);

  std::unique_ptr<ivect_ns::ivector> extractor_;
  sres::hmm_res_i* ubm_res_ = nullptr;
  sres::ivect_data_res_i* mat_res_ = nullptr;
  int border_type_ = 3;
  float* frame_matrix_ = nullptr;
  std::int32_t frame_count_ = 0;
  std::int32_t padded_dim_ = 0;
  std::int32_t raw_dim_ = 0;
  float* ivector_buf_ = nullptr;
  std::int32_t ivect_dim_ = 0;
  std::int32_t buffer_dim_ = 0;  // floats the i-vector buffer holds
  std::int64_t matrix_rows_ = 0;
  bool skipped_ = false;
};

}  // namespace speechproc
