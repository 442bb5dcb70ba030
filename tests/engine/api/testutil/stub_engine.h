#pragma once
// Tests only: a controller and an evaluation instance that record what the engine interface's
// exports hand them and answer with scripted codes, installed as the running engine of the
// interface's process-wide state (and taken out again) by engine_stub.
#include <cstring>
#include <string>
#include <vector>

#include "engine/api/frame.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/inner/tree_values.h"

namespace pexapi_test {

class stub_instance final : public pexa::pexainst_i {
 public:
  // Scripted answers.
  bool parsed = true;
  std::int32_t exception = 0;
  std::int32_t answer = 0;
  std::string unit_text = "unit";
  float total = 4.5f;
  // What the instance was given.
  std::vector<std::string> calls;
  int last_capacity = -1;
  int last_length = -1;
  pexa::sub_level last_level;

  std::int32_t init() override { return 0; }
  std::int32_t fini() override { return 0; }
  std::int32_t reset() override { return 0; }
  void set_status(std::int32_t) override {}
  std::int32_t status() override { return pexa::status_final_evaluated; }
  std::int32_t check_status(std::int32_t) override { return 0; }
  void set_exception(std::int32_t code) override { exception = code; }
  std::int32_t check_exception() override { return exception; }
  void set_data_mgr(eva_data_mgr_i*) override {}
  eva_data_mgr_i* data_mgr() override { return nullptr; }
  std::int32_t set_param(const char*, const char*, int) override { return 0; }
  std::int32_t get_param(const char*, char* out) override {
    out[0] = '\0';
    return 0;
  }
  std::int32_t input_begin(const char*, int) override { return 0; }
  std::int32_t set_file_name(const char*) override { return 0; }
  std::int32_t input_append(const void*, int) override { return 0; }
  std::int32_t input_finish() override { return 0; }
  std::int32_t final_process() override { return 0; }
  std::int32_t get_serialize_size(int*) override { return 3; }
  std::int32_t serialize(char*, int) override { return 3; }
  std::int32_t unserialize(const char*, int) override { return 3; }
  void set_callback(pexa::pxe_callback) override {}
  pexa::pxe_callback callback() override { return nullptr; }
  void set_handle(std::uint32_t) override {}
  std::uint32_t handle() override { return 1; }
  void set_user_data(void*) override {}
  void* user_data() override { return nullptr; }
  std::uint8_t api_flag() override { return 0; }
  void set_api_flag(std::uint8_t) override {}
  bool ready_to_begin() override { return true; }
  bool ready_to_finish() override { return true; }
  std::int32_t compute_proc(bool) override { return 0; }
  std::int32_t compute_lock(bool) override { return 0; }
  bool try_compute_lock() override { return true; }
  sp::sem_event& input_event() override { return events_[0]; }
  sp::sem_event& finish_event() override { return events_[1]; }
  sp::sem_event& done_event() override { return events_[2]; }
  std::int32_t get_result_bin(char*, int length, int) override {
    calls.push_back("get_result_bin");
    last_length = length;
    return answer;
  }
  std::int32_t get_result_bin_size(int* size) override {
    calls.push_back("get_result_bin_size");
    *size = 12;
    return answer;
  }
  // Fills what a unit result has, as the instance does: the text only when it fits.
  std::int32_t get_result(int item, int sentence, int word, int syllable, int phone, tagPXEScoreResult* score,
                          char* text, int text_capacity, int* pron_error, int* exception_out, std::uint32_t* begin,
                          std::uint32_t* end) override {
    calls.push_back("get_result");
    last_level = {item, sentence, word, syllable, phone};
    last_capacity = text_capacity;
    if (answer != 0) return answer;
    if (static_cast<int>(unit_text.size()) >= text_capacity) return 36;
    *score = tagPXEScoreResult();
    score->words[k_score_total] = total;
    score->words[14] = 99.0f;  // the record's last word: must stay inside the instance's record
    std::memcpy(text, unit_text.data(), unit_text.size());
    *pron_error = 2;
    *exception_out = 0x7001;
    *begin = 100;
    *end = 250;
    return 0;
  }
  std::int32_t get_result_ex(const pexa::sub_level* level, const char*, char*, int length, int reserved) override {
    calls.push_back("get_result_ex " + std::to_string(reserved));
    last_level = *level;
    last_length = length;
    return answer;
  }
  std::int32_t get_result_xml_size(int* size) override {
    calls.push_back("get_result_xml_size");
    *size = 7;
    return answer;
  }
  std::int32_t get_result_xml(char*, int length) override {
    calls.push_back("get_result_xml");
    last_length = length;
    return answer;
  }
  std::int32_t bind_usermodel(int model, int) override {
    calls.push_back("bind_usermodel " + std::to_string(model));
    return answer;
  }
  std::int32_t save_usermodel(const char* file, const char*) override {
    calls.push_back(std::string("save_usermodel ") + file);
    return answer;
  }
  void set_controller(pexa::pexactlr_i*) override {}
  std::int32_t cancel() override { return 0; }
  // Records "parse_paper <length>" and the module manager it was handed; answers paper_answer.
  std::int32_t parse_paper(const char*, int length, char*, int*, char*, int*, void* manager) override {
    calls.push_back("parse_paper " + std::to_string(length));
    paper_manager = manager;
    return paper_answer;
  }
  std::int32_t paper_answer = 0;
  void* paper_manager = nullptr;
  bool paper_parsed() override { return parsed; }

 private:
  sp::sem_event events_[3];
};

class stub_controller final : public pexa::pexactlr_i {
 public:
  stub_instance instance;
  std::int32_t answer = 0;
  std::vector<std::string> calls;

  std::int32_t init(unsigned int) override { return 0; }
  std::int32_t fini() override { return 0; }
  std::int32_t clear() override { return 0; }
  std::int32_t create_instance(HPXEINST*, pexa::pexainst_i**) override { return 0; }
  std::int32_t destroy_instance(HPXEINST) override { return 0; }
  std::int32_t inst_status(HPXEINST) override { return 0; }
  // Handle 1 is the one instance.
  pexa::pexainst_i* get_inst(HPXEINST handle) override { return handle == 1 ? &instance : nullptr; }
  std::int32_t get_param(const char*, char*, int*) override { return 0; }
  std::int32_t load_usermodel(const char* file, int* handle, const char*, void* reserved) override {
    calls.push_back(std::string("load_usermodel ") + file + (reserved ? " reserved" : ""));
    *handle = 5;
    return answer;
  }
  std::int32_t unload_usermodel(int handle) override {
    calls.push_back("unload_usermodel " + std::to_string(handle));
    return answer;
  }
  std::int32_t check_user_model(int, pexa::user_model_rec**) override { return 259; }
  std::int32_t update_score(const char*, int length, const float*, float*, int count) override {
    calls.push_back("update_score " + std::to_string(length) + " " + std::to_string(count));
    return answer;
  }
};

// The stub controller as the running engine of this process, for the life of the object.
struct engine_stub {
  stub_controller controller;
  engine_stub() {
    pxe::state().controller.store(&controller);
    pxe::state().initialised.store(true);
  }
  ~engine_stub() {
    pxe::state().initialised.store(false);
    pxe::state().controller.store(nullptr);
  }
  engine_stub(const engine_stub&) = delete;
  engine_stub& operator=(const engine_stub&) = delete;
};

}  // namespace pexapi_test
