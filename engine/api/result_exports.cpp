// The result, user-model, score and information exports: each checks its arguments in a fixed
// order and hands them to the evaluation instance or the controller, whose code it returns.
#include <cstring>
#include <string>

#include "engine/api/about.h"
#include "engine/api/exports.h"
#include "engine/api/frame.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace pxe {
namespace {

using scom::ec::data_size;
using scom::ec::invalid_arg;
using scom::ec::invalid_handle;
using scom::ec::invalid_pointer;

// Room the instance may fill in pxeGetResult's unit-name buffer: what hosts give.
constexpr int k_unit_name_capacity = 3200;
// Keys of pxeAbout are shorter than this.
constexpr std::size_t k_about_key_limit = 257;

// Tells only the state at this moment and holds nothing open, so the bodies rely on the rule that
// pxeUninitialize overlaps no other call.
bool engine_up() { return state().initialised.load(); }

// All five fields have to be -1: item 0 with the rest -1 selects the first item, not the paper.
bool whole_paper(const PXE_SUB_LEVEL& l) {
  return l.item == -1 && l.sent == -1 && l.word == -1 && l.syllable == -1 && l.phone == -1;
}

// Copied field by field because the two records are separate types; -1 passes through as "not
// selected".
pexa::sub_level to_sub_level(const PXE_SUB_LEVEL& l) {
  pexa::sub_level out;
  out.item = l.item;
  out.sentence = l.sent;
  out.word = l.word;
  out.syllable = l.syllable;
  out.phone = l.phone;
  return out;
}

// May be null even after engine_up has passed, so each user tests it and reports the engine as not
// started.
pexa::pexactlr_i* controller() { return state().controller.load(); }

}  // namespace

// Looks up the instance before it tests the output pointers, so an unknown handle is reported
// ahead of a null buffer. The unit name is tested before the level although it comes later in the
// parameter list; a call with both null therefore names pUnitName.
std::int32_t get_result(HPXEINST h, const PXE_SUB_LEVEL* level, float* score, int* pron_error, int* exception,
                        char* unit_name, int* time_begin, int* time_end) {
  export_frame frame("pxeGetResult");
  if (!engine_up()) return not_initialised("\"::pxeGetResult\"");
  if (!h) return argument_error("pxeGetResult", "hPXEInst", false, invalid_handle);
  std::int32_t code = 0;
  // On a null return, code holds the reason and goes back to the host unchanged.
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetResult\"", &code);
  if (!inst) return code;
  if (!unit_name) return argument_error("pxeGetResult", "pUnitName", false, invalid_pointer);
  if (!level) return argument_error("pxeGetResult", "pSubLevel", false, invalid_pointer);
  if (!score) return argument_error("pxeGetResult", "pScore", false, invalid_pointer);
  if (!pron_error) return argument_error("pxeGetResult", "pnPronError", false, invalid_pointer);
  if (!exception) return argument_error("pxeGetResult", "pnSpeechException", false, invalid_pointer);
  if (!time_begin) return argument_error("pxeGetResult", "npTimeBegin", false, invalid_pointer);
  if (!time_end) return argument_error("pxeGetResult", "npTimeEnd", false, invalid_pointer);
  // A local copy, so nothing written through the output pointers can change the selection.
  const PXE_SUB_LEVEL at = *level;
  // Before a paper is parsed no unit exists. The whole paper then counts as a valid question with
  // score 0 and code 0, while {0, -1, -1, -1, -1} gets "no more data". The other outputs keep the
  // host's values on this path.
  if (!inst->paper_parsed()) {
    *score = 0.0f;
    return whole_paper(at) ? scom::ret_code(scom::ec::ok) : scom::ret_code(scom::ec::no_more_data);
  }
  // The instance fills a whole score record; the caller's score is its total.
  tagPXEScoreResult record;
  // Starts from the host's value, so an instance that leaves the total alone gives the same number
  // back.
  record.words[k_score_total] = *score;
  // The instance works with unsigned times. A host's -1 becomes 0xFFFFFFFF here and turns back
  // into -1 if the instance does not change it.
  std::uint32_t begin = static_cast<std::uint32_t>(*time_begin), end = static_cast<std::uint32_t>(*time_end);
  // The export has no parameter for the name buffer's size, so the host's buffer must have room
  // for the full 3200 bytes announced here. Score and times are copied back whatever the code is;
  // the name and the two error outputs are written directly by the instance.
  const std::int32_t rc = inst->get_result(at.item, at.sent, at.word, at.syllable, at.phone, &record, unit_name,
                                           k_unit_name_capacity, pron_error, exception, &begin, &end);
  *score = record.words[k_score_total];
  *time_begin = static_cast<int>(begin);
  *time_end = static_cast<int>(end);
  // No result because a step refused to score the item (the speech network busy or its model
  // unavailable): that step's code, not "no more data". A speech exception that stopped the chain
  // (0x70xx) keeps "no more data", as the item has no result tree.
  if (rc != 0) {
    // The mask keeps the second byte: 0x7012 gives 0x7000, so rc stays, while 0x0011 gives 0 and
    // is logged and returned in place of rc. A value of 0 means no failure was recorded, and rc
    // stays as well.
    const std::int32_t failed = inst->check_exception();
    if (failed != 0 && (failed & 0xFF00) != 0x7000) {
      failure_line("\"::pxeGetResult\"", failed);
      return failed;
    }
  }
  return rc;
}

// Tests all arguments before it looks up the instance, the other way round from get_result, so a
// null pointer is reported ahead of an unknown handle. Whether a paper has been parsed is not
// asked here.
std::int32_t get_result_ex(HPXEINST h, const PXE_SUB_LEVEL* level, const char* type, void* result, int size) {
  export_frame frame("pxeGetResultEx");
  if (!engine_up()) return not_initialised("\"::pxeGetResultEx\"");
  if (!h) return argument_error("pxeGetResultEx", "hPXEInst", false, invalid_handle);
  if (!level) return argument_error("pxeGetResultEx", "pSubLevel", false, invalid_pointer);
  if (!type) return argument_error("pxeGetResultEx", "pResultExType", false, invalid_pointer);
  if (!result) return argument_error("pxeGetResultEx", "pResultEx", false, invalid_pointer);
  // Only 0 is refused at this point; judging any other size is left to the instance.
  if (size == 0) return argument_error("pxeGetResultEx", "nSize", false, data_size);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetResultEx\"", &code);
  if (!inst) return code;
  const pexa::sub_level at = to_sub_level(*level);
  // The level is passed as the address of a local, so it is valid only during this call.
  return inst->get_result_ex(&at, type, static_cast<char*>(result), size, 1);
}

// Does not ask for a parsed paper itself, unlike get_result_xml. On each early return *size keeps
// the host's value.
std::int32_t get_result_xml_size(HPXEINST h, int* size) {
  export_frame frame("pxeGetResultXMLSize");
  if (!engine_up()) return not_initialised("\"::pxeGetResultXMLSize\"");
  if (!h) return argument_error("pxeGetResultXMLSize", "hPXEInst", false, invalid_handle);
  if (!size) return argument_error("pxeGetResultXMLSize", "pnSize", false, invalid_pointer);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetResultXMLSize\"", &code);
  if (!inst) return code;
  // A failure already recorded for the instance is returned instead of a size, so the host learns
  // the cause before it allocates a buffer.
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeGetResultXMLSize\"")) return rc;
  return inst->get_result_xml_size(size);
}

std::int32_t get_result_xml(HPXEINST h, char* xml, int length, void* reserved) {
  export_frame frame("pxeGetResultXML");
  if (!engine_up()) return not_initialised("\"::pxeGetResultXML\"");
  if (!h) return argument_error("pxeGetResultXML", "hPXEInst", false, invalid_handle);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetResultXML\"", &code);
  if (!inst) return code;
  // Comes before the buffer tests: without a parsed paper even a null buffer gets "no more data",
  // not a pointer error.
  if (!inst->paper_parsed()) return scom::ret_code(scom::ec::no_more_data);
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeGetResultXML\"")) return rc;
  if (!xml) return argument_error("pxeGetResultXML", "szXmlData", false, invalid_pointer);
  // Here the pointer is wrong because it is set, not because it is missing; the argument true
  // marks that case, false the other.
  if (reserved) return argument_error("pxeGetResultXML", "pvReserved", true, invalid_pointer);
  // Logged directly, so that the refused number itself appears in the log.
  if (length <= 0) {
    log_error("::pxeGetResultXML nDataLen is invalid: [%d].", length);
    return scom::ret_code(data_size);
  }
  return inst->get_result_xml(xml, length);
}

// Unlike the XML pair, the two binary exports do not ask for a recorded failure first; the answer
// comes from the instance alone.
std::int32_t get_result_bin_size(HPXEINST h, int* size) {
  export_frame frame("pxeGetResultBinSize");
  if (!engine_up()) return not_initialised("\"::pxeGetResultBinSize\"");
  if (!h) return argument_error("pxeGetResultBinSize", "hPXEInst", false, invalid_handle);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetResultBinSize\"", &code);
  if (!inst) return code;
  if (!size) return argument_error("pxeGetResultBinSize", "pnSize", false, invalid_pointer);
  return inst->get_result_bin_size(size);
}

std::int32_t get_result_bin(HPXEINST h, char* data, int length, int fourth) {
  export_frame frame("pxeGetResultBin");
  if (!engine_up()) return not_initialised("\"::pxeGetResultBin\"");
  if (!h) return argument_error("pxeGetResultBin", "hPXEInst", false, invalid_handle);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetResultBin\"", &code);
  if (!inst) return code;
  if (!data) return argument_error("pxeGetResultBin", "szBinData", false, invalid_pointer);
  // A zero length gets the pointer code here, where get_result_xml answers with the data-size
  // code; hosts that tell the codes apart see the difference.
  if (length == 0) return argument_error("pxeGetResultBin", "nDataLen", false, invalid_pointer);
  return inst->get_result_bin(data, length, fourth);
}

// The identification may be an empty string but not null. The reserved pointer must be null, and
// the controller is given a null in its place.
std::int32_t load_user_model(const char* file, int* handle, const char* identification, void* reserved) {
  export_frame frame("pxeLoadUserModel");
  if (!engine_up()) return not_initialised("\"::pxeLoadUserModel\"");
  if (!file) return argument_error("pxeLoadUserModel", "szFileName", false, invalid_pointer);
  if (!handle) return argument_error("pxeLoadUserModel", "phModelHandle", false, invalid_pointer);
  if (!identification) return argument_error("pxeLoadUserModel", "szIdentification", false, invalid_pointer);
  if (reserved) return argument_error("pxeLoadUserModel", "pvReserved", true, invalid_pointer);
  pexa::pexactlr_i* ctl = controller();
  if (!ctl) return not_initialised("\"::pxeLoadUserModel\"");
  return ctl->load_usermodel(file, handle, identification, nullptr);
}

// The handle is not tested here, not even for 0; the controller's answer is returned.
std::int32_t unload_user_model(int handle) {
  export_frame frame("pxeUnloadUserModel");
  if (!engine_up()) return not_initialised("\"::pxeUnloadUserModel\"");
  pexa::pexactlr_i* ctl = controller();
  if (!ctl) return not_initialised("\"::pxeUnloadUserModel\"");
  return ctl->unload_usermodel(handle);
}

std::int32_t bind_user_model(HPXEINST h, int model, int third) {
  export_frame frame("pxeBindUserModel");
  if (!engine_up()) return not_initialised("\"::pxeBindUserModel\"");
  if (!h) return argument_error("pxeBindUserModel", "hPXEInst", false, invalid_handle);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeBindUserModel\"", &code);
  if (!inst) return code;
  // An instance with a recorded failure takes no model: the earlier code comes back and the
  // binding is not tried.
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeBindUserModel\"")) return rc;
  return inst->bind_usermodel(model, third);
}

// The file name is judged before the handle, so a bad name is reported even when the handle is 0.
std::int32_t save_user_model(HPXEINST h, const char* file, const char* identification) {
  export_frame frame("pxeSaveUserModel");
  if (!engine_up()) return not_initialised("\"::pxeSaveUserModel\"");
  if (!file) return argument_error("pxeSaveUserModel", "szFileName", false, invalid_pointer);
  if (!identification) return argument_error("pxeSaveUserModel", "szIdentification", false, invalid_pointer);
  // An empty name, or an extension without a name (".irp"), names no file.
  const std::size_t n = std::strlen(file);
  // The test looks at length and first character only: ".irp" and any other four-character name
  // starting with a dot are refused, while "a.irp" has five and passes. This return gives the bare
  // code and does not go through argument_error.
  if (n == 0 || (n == 4 && file[0] == '.')) return scom::ret_code(invalid_pointer);
  if (!h) return argument_error("pxeSaveUserModel", "hPXEInst", false, invalid_handle);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeSaveUserModel\"", &code);
  if (!inst) return code;
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeSaveUserModel\"")) return rc;
  return inst->save_usermodel(file, identification);
}

// Only the pointers are tested; text_length and count go to the controller as given. Both score
// arrays belong to the host.
std::int32_t update_score(const char* text, int text_length, const float* in_scores, float* out_scores, int count) {
  export_frame frame("pxeUpdateScore");
  if (!engine_up()) return not_initialised("\"::pxeUpdateScore\"");
  if (!text) return argument_error("pxeUpdateScore", "pText", false, invalid_pointer);
  if (!in_scores) return argument_error("pxeUpdateScore", "pInScore", false, invalid_pointer);
  if (!out_scores) return argument_error("pxeUpdateScore", "pOutScore", false, invalid_pointer);
  pexa::pexactlr_i* ctl = controller();
  if (!ctl) return not_initialised("\"::pxeUpdateScore\"");
  return ctl->update_score(text, text_length, in_scores, out_scores, count);
}

std::int32_t about(const char* key, char* value, int* length) {
  export_frame frame("pxeAbout");
  if (!engine_up()) return not_initialised("\"::pxeAbout\"");
  if (!key) return argument_error("pxeAbout", "szInfoKey", false, invalid_pointer);
  if (!value) return argument_error("pxeAbout", "pValueBuf", false, invalid_pointer);
  if (!length) return argument_error("pxeAbout", "pnBufLen", false, invalid_pointer);
  // The bounded count reads at most 257 bytes, so a key without a terminator is not followed
  // further. A key of 256 characters passes, one of 257 is refused.
  if (::strnlen(key, k_about_key_limit) >= k_about_key_limit) return scom::ret_code(invalid_arg);
  // The call without arguments picks the overload that returns the table, not this function.
  const about_table& table = pxe::about();
  const auto it = table.find(about_key(key));
  if (it == table.end()) return scom::ret_code(scom::ec::not_supported);
  const std::string& text = it->second;
  // The sign is tested first, because a negative length cast to size_t would look huge and pass.
  // Equality is refused to leave room for the terminator: a text of 5 needs 6. The size needed is
  // not reported, as *length stays unchanged.
  if (*length <= 0 || static_cast<std::size_t>(*length) <= text.size()) return scom::ret_code(scom::ec::buffer_too_small);
  // The stored text is copied by its size and gets its terminator separately; the test above
  // guarantees the extra byte. The length given back does not count it.
  std::memcpy(value, text.data(), text.size());
  value[text.size()] = '\0';
  *length = static_cast<int>(text.size());
  return scom::ret_code(scom::ec::ok);
}

}  // namespace pxe
