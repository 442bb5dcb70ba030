#pragma once
// The interface of the HMM-set resource, as the decoding, feature, speech-processing and control
// code reach it through resource management. The order of the operations is fixed: callers of
// other libraries use them by position (the numbers count the six framework operations first,
// the destructor being 0).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_set.h"
#include "engine/res/res_object.h"
#include "engine/trellis/trvd_types.h"

namespace sres {

class hmm_dict_res;

// The form-4 view of an extended decoder model: 292 pointer-sized slots built from the blob's
// first 290 words (words 0-8, 12 and 16-27 relocated, 28-289 copied, 290 cleared). Slots 9 and
// 10 record the blob and its size.
struct ac_model_ex {
  static constexpr int k_words = 290;
  static constexpr int k_slots = 292;
  std::uintptr_t slot[k_slots];
};

class hmm_res_i : public res_if {
 public:
  virtual hmm_def* GetHMMById(std::int32_t id) = 0;                                             // 6
  virtual hmm_def* GetHMMByPhoneNames(const char* left, const char* centre, const char* right) = 0;  // 7
  virtual hmm_def* GetHMMByPhoneIds(std::uint8_t left, std::uint8_t centre, std::uint8_t right) = 0;  // 8
  virtual hmm_def* GetHMMByName(const char* name) = 0;                                          // 9
  virtual hmm_def* GetSilHMM() = 0;                                                             // 10
  virtual std::int32_t GetPhoneId(const char* name) = 0;                                        // 11
  virtual const char* GetPhoneName(std::int32_t id) = 0;                                        // 12
  virtual const char* GetFinalName(std::int32_t id) = 0;                                        // 13
  virtual const char* GetToneName(std::int32_t id) = 0;                                         // 14
  virtual void MakeTriPhoneName(std::string* out, std::int32_t left, std::int32_t centre, std::int32_t right) = 0;  // 15
  virtual hmm_state* GetState(std::int32_t index) = 0;                                          // 16
  virtual bool query_17() = 0;                                                                  // 17
  virtual bool query_18() = 0;                                                                  // 18
  virtual bool query_19() = 0;                                                                  // 19
  virtual trvd::AcModel* GetACHMMSet() = 0;                                                     // 20
  virtual trvd::AcPhoneTable* GetACHMMPhone() = 0;                                              // 21
  virtual ac_model_ex* GetACModelEx() = 0;                                                      // 22
  virtual float* GetDimVectorA() = 0;                                                           // 23
  virtual float* GetDimVectorB() = 0;                                                           // 24
  virtual void SetDimVectorB(const float* v) = 0;                                               // 25
  virtual void SetDimVectorA(const float* v) = 0;                                               // 26
  virtual int GetEncryptData(void* data, int* size) = 0;                                        // 27
  virtual int SetEncryptData(const void* data, int size) = 0;                                   // 28
  virtual int GetEncryptData2(void* data, int* size) = 0;                                       // 29
  virtual int SetEncryptData2(const void* data, int size) = 0;                                  // 30
  virtual const char* GetEncryptKey() = 0;                                                      // 31
  virtual hmm_set_head* GetHMMSet() = 0;                                                        // 32
  virtual hmm_def* FindHMMByName(const char* name) = 0;                                         // 33
  virtual std::int32_t GetHMMSetSize() = 0;                                                     // 34
  virtual std::uint32_t GetStateNum() = 0;                                                      // 35
  // A new image owned by the caller (free it with free_hmm_image); null without an image.
  virtual hmm_set_head* CloneHMMSet() = 0;                                                      // 36
  virtual std::int32_t GetPackVecSize() = 0;                                                    // 37
  virtual std::uint32_t GetVecSize() = 0;                                                       // 38
  virtual hmm_dict_pair* GetHMMDictPair(std::uint32_t* count) = 0;                              // 39
  virtual void SetHMMDictPair(hmm_dict_pair* pairs) = 0;                                        // 40
  // A new image owned by the caller that shares the mixtures of this set (free_hmm_image).
  virtual hmm_set_head* CopyHMMSkeleton() = 0;                                                  // 41
  virtual std::int32_t GetSkeletonSize() = 0;                                                   // 42
  virtual void SetHMMSetSize(std::int32_t size) = 0;                                            // 43
  virtual void SetStateNum(std::uint32_t n) = 0;                                                // 44
  // Takes the image (and the arrays its header owns) in place of the current one.
  virtual void ReplaceHMMSet(hmm_set_head* set) = 0;                                            // 45
  virtual void SetVecSize(std::uint32_t n) = 0;                                                 // 46
  virtual void SetPackVecSize(std::int32_t n) = 0;                                              // 47
  virtual void nop_48() = 0;                                                                    // 48
  virtual void RelocateHMMSet(hmm_set_head* set, bool with_states) = 0;                         // 49
  virtual int SetStateOccupancy(void* occupancy) = 0;                                           // 50
  virtual int BuildRegressionTree(void* params) = 0;                                            // 51
  virtual int FreeRegressionTree() = 0;                                                         // 52
  virtual int FreeMixtureStats() = 0;                                                           // 53
  virtual int SaveHMMSetToHTKFile(const char* path, bool convert) = 0;                          // 54
  virtual int MergeHMMSet(hmm_res_i* other) = 0;                                                // 55
  virtual void SortHMMsByName(hmm_set_head* set) = 0;                                           // 56
  virtual int SortPartition(hmm_def** table, int lo, int hi) = 0;                               // 57
  virtual void SortRange(hmm_def** table, int lo, int hi) = 0;                                  // 58
  virtual bool Updata_HMMSet(void* matrix, bool requantise, const std::map<std::string, int>* names) = 0;  // 59
  virtual bool Updata_HMMSet(void* matrix, bool exclude, const std::vector<std::string>& names) = 0;       // 60
  virtual bool PrefixHMMNames(const char* prefix) = 0;                                          // 61
  virtual int SaveToBinaryFile(const char* path, bool write_head, bool append) = 0;             // 62
  virtual int SaveToTextFile(const char* path, bool write_head) = 0;                            // 63
  virtual int LoadACModel2HMMSet() = 0;                                                         // 64
  virtual int SaveHMMToHTKFile(const hmm_def* hmm) = 0;                                         // 65
  virtual int SaveNamedHMMToHTKFile(const char* name) = 0;                                      // 66
  virtual void SetHMMDict(hmm_dict_res* dict) = 0;                                              // 67
  virtual void GetFeatureScale(float* out) = 0;                                                 // 68
  virtual int SaveTriPhoneToTextFile(const char* path, int left, int centre, int right) = 0;    // 69
  // Takes the blob (malloc'd, 16-byte aligned, GetACModelSize bytes) and maps it.
  virtual int SetACModelData(void* blob) = 0;                                                   // 70
  virtual void* CopyACModelData() = 0;                                                          // 71
  virtual std::uint32_t GetACModelSize() = 0;                                                   // 72
  virtual void SetACModelSize(std::uint32_t size) = 0;                                          // 73
  virtual void SetModelForm(std::uint32_t form) = 0;                                            // 74
  virtual std::uint32_t GetModelForm() = 0;                                                     // 75
  virtual std::uint32_t GetStateNum2() = 0;                                                     // 76
};

}  // namespace sres
