#pragma once
// The HMM-set resource ("hmm_res", type 1): one set of continuous-density HMMs in one of five
// model forms, chosen by the head's "res_type_ex" (1-5 for forms 0-4):
//   0  plain HMM set; binary file: the set image in file form and its pair table
//   1  no data (a load of this form fails)
//   2  HMM set with shared macros; binary file as form 0, plus the decoder acoustic model in a
//      companion file named after the resource with the extension ".ac"
//   3  decoder acoustic model; the float HMM set is derived from it
//   4  extended decoder acoustic model, held only as a model
// Forms 3 and 4 (the AC forms) look phones up in the model's phone table; the other forms use the
// built-in phone ids. Binary files are refused with 1290 when a size word, count, offset or table
// leaves the bytes; nothing of such a file is kept.
//
// Only CloneHMMSet takes the resource's lock; loading and the setters must not run while other
// threads read the resource.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/res/acoustic/hmm_res_head.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "platform/base/mutex.h"

namespace sres {

class matrix_res_i;
struct matrix_transform;

class hmm_res : public sr_res_if<hmm_res_i, hmm_res_head> {
 public:
  hmm_res();
  ~hmm_res() override;

  // ---- framework hooks ----
  int load(sr_res_cfg* cfg) override;
  int unload() override;
  int LoadFromBinaryFile(const char* path, bool read_head) override;
  int LoadFromTextFile(const char* path, bool read_head) override;
  // Data in file form (image, then its pairs) of forms 0 and 2, size bytes; with read_head the
  // data starts with a binary head. 517 without data.
  int LoadFromMemory(const void* data, std::int64_t size, bool read_head) override;
  int LoadExternPropertyFromTextFile(std::FILE* file) override;
  int SaveExternPropertyToTextFile(std::FILE* file) override;
  int SaveToBinaryFile(const char* path, bool write_head, bool append) override;
  int SaveToTextFile(const char* path, bool write_head) override;

  // Heads: read and apply (form, sizes, vector sizes).
  int read_head_bin(const char* path);
  int read_head_txt(const char* path);
  // The body of a binary resource (everything behind the head) by form; path names the resource
  // for form 2's companion (none: 775).
  int load_body(const unsigned char* body, std::size_t size, const char* path);
  // A whole binary resource in memory: head, then body.
  int LoadFromBinaryImage(const void* data, std::size_t size);
  int LoadTriPhoneFromTxtFile_ACModel(const char* path);
  // The HTK text set of form 0 (plain) or 2 (macros) behind the head; the set is replaced only
  // when the whole text matched.
  int load_htk_text(const char* path);
  int MapACModel(const void* blob);
  int MapACModelEx(const void* blob);
  int LoadHMMSetFromImage(const unsigned char* image, std::size_t size);
  static int FindPairById(std::int32_t id, std::uint32_t count, const hmm_dict_pair* pairs);
  static int FindPhoneName(std::uint32_t count, const char (*names)[k_phone_name_bytes], const char* name);

  // ---- hmm_res_i ----
  hmm_def* GetHMMById(std::int32_t id) override;
  hmm_def* GetHMMByPhoneNames(const char* left, const char* centre, const char* right) override;
  hmm_def* GetHMMByPhoneIds(std::uint8_t left, std::uint8_t centre, std::uint8_t right) override;
  hmm_def* GetHMMByName(const char* name) override;
  hmm_def* GetSilHMM() override;
  std::int32_t GetPhoneId(const char* name) override;
  const char* GetPhoneName(std::int32_t id) override;
  const char* GetFinalName(std::int32_t id) override;
  const char* GetToneName(std::int32_t id) override;
  void MakeTriPhoneName(std::string* out, std::int32_t left, std::int32_t centre, std::int32_t right) override;
  hmm_state* GetState(std::int32_t index) override;
  bool query_17() override { return false; }
  bool query_18() override { return false; }
  bool query_19() override { return false; }
  trvd::AcModel* GetACHMMSet() override { return m_pACHMMSet; }
  trvd::AcPhoneTable* GetACHMMPhone() override { return m_pACHMMPhone; }
  ac_model_ex* GetACModelEx() override { return m_pACModelEx; }
  float* GetDimVectorA() override { return m_pDimVectorA; }
  float* GetDimVectorB() override { return m_pDimVectorB; }
  void SetDimVectorB(const float* v) override;
  void SetDimVectorA(const float* v) override;
  int GetEncryptData(void* data, int* size) override;
  int SetEncryptData(const void* data, int size) override;
  int GetEncryptData2(void* data, int* size) override { return GetEncryptData(data, size); }
  int SetEncryptData2(const void* data, int size) override { return SetEncryptData(data, size); }
  const char* GetEncryptKey() override { return m_szKey; }
  hmm_set_head* GetHMMSet() override { return m_pHMMSet; }
  hmm_def* FindHMMByName(const char* name) override;
  std::int32_t GetHMMSetSize() override { return m_nHMMSetSize; }
  std::uint32_t GetStateNum() override { return m_nStateNum; }
  hmm_set_head* CloneHMMSet() override;
  std::int32_t GetPackVecSize() override { return m_PackVecSize; }
  std::uint32_t GetVecSize() override { return m_VecSize; }
  hmm_dict_pair* GetHMMDictPair(std::uint32_t* count) override;
  void SetHMMDictPair(hmm_dict_pair*) override {}
  hmm_set_head* CopyHMMSkeleton() override;
  std::int32_t GetSkeletonSize() override;
  void SetHMMSetSize(std::int32_t size) override { m_nHMMSetSize = size; }
  void SetStateNum(std::uint32_t n) override { m_nStateNum = n; }
  void ReplaceHMMSet(hmm_set_head* set) override;
  void SetVecSize(std::uint32_t n) override { m_VecSize = n; }
  void SetPackVecSize(std::int32_t n) override { m_PackVecSize = n; }
  void nop_48() override {}
  void RelocateHMMSet(hmm_set_head* set, bool with_states) override;
  int SetStateOccupancy(void* occupancy) override;
  int BuildRegressionTree(void* params) override;
  int FreeRegressionTree() override;
  int FreeMixtureStats() override;
  int SaveHMMSetToHTKFile(const char* path, bool convert) override;
  int MergeHMMSet(hmm_res_i* other) override;
  void SortHMMsByName(hmm_set_head* set) override;
  int SortPartition(hmm_def** table, int lo, int hi) override;
  void SortRange(hmm_def** table, int lo, int hi) override;
  bool Updata_HMMSet(void* matrix, bool requantise, const std::map<std::string, int>* names) override;
  bool Updata_HMMSet(void* matrix, bool exclude, const std::vector<std::string>& names) override;
  bool PrefixHMMNames(const char* prefix) override;
  int LoadACModel2HMMSet() override;
  int SaveHMMToHTKFile(const hmm_def* hmm) override;
  int SaveNamedHMMToHTKFile(const char* name) override;
  void SetHMMDict(hmm_dict_res* dict) override { m_pHMMDict = dict; }
  void GetFeatureScale(float* out) override;
  int SaveTriPhoneToTextFile(const char* path, int left, int centre, int right) override;
  int SetACModelData(void* blob) override;
  void* CopyACModelData() override;
  std::uint32_t GetACModelSize() override { return m_nACModelSize; }
  void SetACModelSize(std::uint32_t size) override { m_nACModelSize = size; }
  void SetModelForm(std::uint32_t form) override { m_nModelForm = form; }
  std::uint32_t GetModelForm() override { return m_nModelForm; }
  std::uint32_t GetStateNum2() override { return m_nStateNum; }

  // Read-only views for tests and tools.
  int phone_dim() const { return m_nPhoneDim; }
  bool wide_phone_dim() const { return m_bWidePhoneDim != 0; }
  hmm_head_values head_values() { return read_hmm_head_values(head_); }

 private:
  bool ac_form() const { return m_nModelForm == 3 || m_nModelForm == 4; }
  bool ac_model_held() const { return m_pACHMMSet != nullptr || m_pACModelEx != nullptr; }
  // Applies a head read by the framework (binary or text).
  int apply_head(bool binary, const char* path);
  // HMM id of a name (-1 when it has none).
  std::int32_t hmm_id_of(const char* name);
  // Releases the set with its pair table and phone-name copy, and the state table.
  void free_set();
  // Releases the blob and its views.
  void free_ac_model();
  // A model file (1024-byte head, then the blob) of form 3 or 4 becomes the resource's model.
  int take_model_file(const unsigned char* bytes, std::size_t size);
  // The same from an open file at the model file's start (read into the kept block directly).
  int take_model_stream(std::FILE* f, const char* path);
  // Takes an owned blob of `size` bytes: maps it (form 4: the extended view; else the form-3
  // view, and in form 3 derives the set). On failure the blob is freed and nothing changes.
  int install_blob(void* blob, std::uint32_t size);
  int install_derived(const trvd::AcModel& model, const trvd::AcPhoneTable& phones);
  void rebuild_state_table();
  void apply_filler_penalty();
  void install_set(hmm_set_head* set, std::int32_t size);
  // Writers: the vector size written (the set's, at most the packed size), the HTK dump of one
  // HMM through m_fpModel, a dump of one HMM or all (only null) into a new file, and the file a
  // dump named after an HMM goes to (beside the resource; empty for a name that is no file name).
  std::uint32_t written_vec_size() const;
  bool WriteHMMText(const hmm_def* hmm, std::uint32_t vec, bool convert);
  int dump_to(const char* path, const hmm_def* only, std::uint32_t vec, bool convert);
  std::string dump_path(const char* name) const;
  // The update: the mixture copied into m_TmpMixture (false when a part is missing), whether a
  // transform's blocks cover the vector size (transform B: one 39 x 40 block of a 40-float set),
  // the transforms applied to one mixture and to the states of one HMM (states in `seen` once;
  // with peaks, the largest absolute new mean per dimension kept), the feature scales fixed by a
  // first update of the form-3 model, and its Gaussians requantised from the set's means.
  bool copy_to_tmp(const hmm_mix* mx, std::uint32_t vec);
  bool transform_fits(const matrix_transform* t, bool update_layout) const;
  void transform_mixture(hmm_mix* mx, const std::vector<matrix_transform*>& list, bool update_layout);
  void transform_hmm(hmm_def* hmm, matrix_res_i* provider, bool update_layout, std::unordered_set<hmm_state*>* seen,
                     float* peaks);
  void fix_scales();
  void requantise_model();

 public:
  // ---- fields ----
  char m_szPath[260] = {};
  hmm_set_head* m_pHMMSet = nullptr;
  std::int32_t m_nHMMSetSize = 0;
  std::uint32_t m_nModelForm = 0;
  trvd::AcModel* m_pACHMMSet = nullptr;
  trvd::AcPhoneTable* m_pACHMMPhone = nullptr;
  std::uint32_t m_nACModelSize = 0;
  std::int32_t m_PackVecSize = 0;
  std::uint32_t m_VecSize = 0;
  std::uint8_t m_bWidePhoneDim = 0;
  std::int32_t m_nPhoneDim = 92;
  ac_model_ex* m_pACModelEx = nullptr;
  void* m_pACModelData = nullptr;
  float* m_pDimVectorA = nullptr;
  float* m_pDimVectorB = nullptr;
  std::vector<hmm_state*> m_ppStates;
  std::uint32_t m_nStateNum = 0;
  std::uint32_t m_nPairTableOffset = 0;
  char m_szKey[41] = {};
  std::int64_t m_pRelocBase = 0;
  std::map<std::string, hmm_state*> m_mapStateByName;
  std::map<std::string, float*> m_mapTranspByName;
  std::FILE* m_fpModel = nullptr;
  hmm_def* m_pSilHMM = nullptr;
  hmm_dict_res* m_pHMMDict = nullptr;
  char m_szLookAhead[1024] = {};
  hmm_mix m_TmpMixture{};
  // Statistics records of the set's mixtures were made by BuildRegressionTree (and are released
  // with the set); mixtures shared with another resource's set are never released here.
  bool m_bStatsBuilt = false;

 private:
  vek::Mutex lock_;
};

// The value of key in the "[head]" section of an open text resource (read to the end of the
// file: lines cut at "=", carriage returns, line feeds and blanks dropped, comments skipped);
// 0 with the value, or -1 when no line has the key.
int get_head_value(std::FILE* file, const char* key, std::string* value);

}  // namespace sres
