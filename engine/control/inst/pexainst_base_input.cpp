/*
 * Takes in one answer: a paper first, then audio in chunks, then the end mark. status_ enforces
 * the order: input_begin and set_file_name need idle or paper given, input_append needs paper
 * given or evaluating, and input_finish needs evaluating. The paper is deciphered into the current
 * item's node and run through the procedure before the instance is enqueued; audio passes the head
 * and room checks on its way to audio_. These entry points take inst_lock_, and the helpers rely
 * on their caller holding it.
 */
#include "engine/control/inst/pexainst_base.h"

#include <cstring>
#include <memory>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "audio/format/wav_file.h"
#include "engine/control/inst/pexainst_base_impl.h"
#include "engine/control/named/named_data.h"
#include "engine/framework/cipher.h"
#include "engine/framework/deciphered_memo.h"
#include "engine/framework/log.h"
#include "engine/framework/wav.h"

namespace pexa {

using namespace inst_impl;

// ---- input --------------------------------------------------------------------------------------

std::int32_t pexainst_base::input_begin(const char* paper, int length) {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  // A second paper may replace the first only until audio arrives, since the first chunk taken
  // moves the status to evaluating.
  if (s != status_idle && s != status_paper_given) return check_status(status_idle);
  if (!paper || length <= 0) return rc_of(scom::ec::data_size);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  std::int32_t rc = ensure_root("input_begin");
  if (rc != 0) return rc;
  DOMElement* item = data_->current_item();
  if (!item) return rc_of(scom::ec::no_more_data);
  DOMElement* node = data_->find_by_path(k_node_paper, item);
  if (node) {
    // A paper node left without text by an earlier refused paper has nothing to remove.
    rc = data_->remove_text(node);
    if (rc != 0 && rc != rc_of(scom::ec::data_not_found)) {
      log_error(" pexainst_base::input_begin eval_data_->remove_content failed");
      return rc;
    }
  } else {
    node = data_->create_by_path(k_node_paper, item, 1, 0, 0);
    if (!node) return rc_of(scom::ec::data_mngr_null);
  }
  return give_paper("pexainst_base", node, paper, length, nullptr);
}

// Deciphers the paper into heap memory, attaches it to the node, makes sure a procedure exists and
// enqueues the instance. accepted, which may be null, turns true as soon as deciphering succeeds,
// so a caller can tell a refused paper from a failure in a later step. The status changes near the
// end, so an error before that leaves it as it was.
std::int32_t pexainst_base::give_paper(const char* who, DOMElement* node, const char* paper, int length,
                                       bool* accepted) {
  char* text = nullptr;
  const std::size_t room = static_cast<std::size_t>(length) + 1;  // the deciphered text and its terminator
  if (alloc_heap_bytes(room, room, 1024, &heap_, &text) != 0 || !text) {
    log_error("%s::input_begin::alloc_multiple_data-->paper_buf is NULL!", who);
    return rc_of(scom::ec::alloc_failed);
  }
  std::string key;
  int size = static_cast<int>(room);
  // The same paper again (the next answer to an item) is not deciphered again.
  std::int32_t rc = decrypt_integrality::deciphered_memo::papers().decipher(
      &key, reinterpret_cast<const unsigned char*>(paper), length, reinterpret_cast<unsigned char*>(text), &size,
      decrypt_integrality::k_key_paper, decrypt_integrality::k_trailer_length);
  key.assign(key.size(), '\0');  // the prepared key does not outlive the call
  if (rc != 0) {
    log_error("%s::input_begin decrypt paper failed! ret = 0x%x", who, static_cast<unsigned>(rc));
    return rc;
  }
  if (accepted) *accepted = true;
  input_finished_ = false;
  heap_mgr* heap = tree_heap();
  rc = set_test_paper(heap, node, data_, text);
  if (rc != 0) {
    log_error("%s::input_begin set_test_paper failed!", who);
    return rc;
  }
  rc = set_ref_attr(node, "content_size", static_cast<std::int32_t>(size), k_attr_kind_output, heap);
  if (rc != 0) {
    log_error("%s::input_begin set_test_paper len failed!", who);
    return rc;
  }
  if (!procedure_) {
    rc = create_procedure();
    if (rc != 0) {
      log_error("%s::input_begin create_procedure failed, maybe some dll is lost!", who);
      return rc;
    }
  }
  if (procedure_->module_count() == 0) {
    set_exception(rc_of(scom::ec::start_procedure_failed));
    log_error("%s::input_begin create_procedure failed before, maybe some dll is lost!", who);
    return rc_of(scom::ec::start_procedure_failed);
  }
  rc = procedure_->process(0, 0);
  if (rc != 0) return rc;
  status_ = status_paper_given;
  // Reset before the enqueue, so that a post left over from an earlier answer is gone when the
  // scheduler takes up this one.
  input_event_.reset();
  finish_event_.reset();
  done_event_.reset();
  return inst_scheduler::instance().enqueue(this);
}

std::int32_t pexainst_base::set_file_name(const char* name) {
  lock_t g(inst_lock_);
  const std::int32_t s = status_.load();
  if (s != status_idle && s != status_paper_given) return check_status(status_idle);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  if (!name) return rc_of(scom::ec::invalid_arg);
  std::int32_t rc = ensure_root("set_file_name");
  if (rc != 0) return rc;
  // Stored on the tree's root, not on the current item, and read back at once: the result of the
  // read is what the caller gets.
  rc = put_private_attr_text(tree_heap(), data_->get_root(), "wav_name", name);
  if (rc != 0) return rc;
  std::string back;
  return get_private_attr_text("wav_name", data_->get_root(), &back);
}

std::int32_t pexainst_base::append_audio(const char* data, int length) {
  // Both wave nodes are bound to the same audio_ buffer, so one write below serves both. They are
  // created with the item's first chunk and found again for later ones.
  for (const char* name : {k_node_ori_wav, k_node_worked_wav}) {
    DOMElement* item = data_->current_item();
    DOMElement* node = item ? data_->find_by_path(name, item) : nullptr;
    if (!node && item) {
      node = data_->create_by_path(name, item, 0, 0, 0);
      const int rc = set_audio_data(tree_heap(), node, data_, &audio_);
      if (rc != 0) {
        log_error("pexainst_base::input_append %s", name == k_node_ori_wav ? "eval_data_->set_audio_data"
                                                                           : "eval_data_->set_worked_audio_data");
        return rc;
      }
    }
  }
  // The flag stays set when a chunk is refused, because chunk_taken clears it only after success;
  // the next piece is then checked for a head again.
  if (no_audio_yet_) {
    int skip = 0;
    if (const std::int32_t rc = check_first_chunk("pexainst_base::input_append", data, length,
                                                  rc_of(scom::ec::ex_recording_format), &skip))
      return rc;
    data += skip;
    length -= skip;
  }
  // Measured after the head is stripped, so the dropped bytes do not count against the limit.
  if (const std::int32_t rc = check_audio_room("pexainst_base::input_append", length)) return rc;
  const int rc = valid_switch_ ? filter_.append(data, static_cast<std::uint32_t>(length), &audio_)
                               : audio_.write(data, static_cast<std::uint32_t>(length));
  if (rc != 0) {
    log_error("pexainst_base::input_append append_valid_data return 0x%x", rc);
    return rc;
  }
  return 0;
}

// Decides how many bytes of a WAV head to drop before the samples, and refuses audio of another
// rate, sample width or channel count. Heads with an unusual layout are judged from their own
// chunks, the rest through make_wav_header. skip stays 0 on each refusal, and no_header is the
// code the caller wants when no head object can be made.
std::int32_t pexainst_base::check_first_chunk(const char* who, const char* data, int length, std::int32_t no_header,
                                              int* skip) {
  *skip = 0;
  const std::size_t n = length > 0 ? static_cast<std::size_t>(length) : 0;
  // The chunks are read only for a RIFF start that StreamHeadLength does not recognise; otherwise
  // the layout stays empty and the fixed-head path below takes over.
  const audio::WaveLayout w = audio::StartsWithRiff(data, n) && audio::StreamHeadLength(data, n) == 0
                                  ? audio::ReadWaveLayout(data, n)
                                  : audio::WaveLayout{};
  const bool fixed = w.dataOffset == se::wave_pcm_hdr::size || w.dataOffset == se::wave_aulaw_hdr::size ||
                     w.dataOffset == se::wave_gsm_hdr::size || w.dataOffset == se::wave_adpcm_hdr::size;
  // The second half covers a format chunk with no data chunk in sight. Past the longest fixed head
  // (90 bytes) there is no telling where the samples start, so a piece of 91 bytes is refused here
  // while one of 90 goes on to the fixed-head path.
  if ((w.format && w.data && !fixed) || (w.format && !w.data && n > se::wave_adpcm_hdr::size)) {
    // A WAV head of another layout than the fixed ones (a 24-bit or extensible file, chunks
    // before the data): judged by its own format chunk, never taken as samples. (A fixed head
    // with no sample after it stays as the fixed heads are handled below.)
    if (!w.format || !w.data) {
      log_error("%s The wave head has no %s chunk in the first piece.", who, w.format ? "data" : "format");
      return rc_of(scom::ec::ex_recording_format);
    }
    if (w.fields.sampleRate != static_cast<std::uint32_t>(audio::kSpeechRate)) {
      log_error("%s Sample rate [%d] of wave data is not supported.", who, static_cast<std::int32_t>(w.fields.sampleRate));
      return rc_of(scom::ec::ex_recording_format);
    }
    if (w.fields.bitsPerSample != audio::kSpeechBits || w.fields.formatTag != audio::kWaveFormatPcm) {
      log_error("%s Bit rate [%d] of wave data is not supported.", who, static_cast<std::int16_t>(w.fields.bitsPerSample));
      return rc_of(scom::ec::ex_recording_format);
    }
    if (w.fields.channels != audio::kSpeechChannels) {
      log_error("%s Only mono channel audio is supported.", who);
      return rc_of(scom::ec::ex_recording_format);
    }
    *skip = static_cast<int>(w.dataOffset);
    return 0;
  }
  std::unique_ptr<se::audio_i> head(se::make_wav_header(length, data));
  if (!head) return no_header;
  // The fields as the chunk carries them, for the messages (0 when the chunk is too short).
  const audio::HeadFields fields = audio::ReadHeadFields(data, n);
  if (head->sample_rate() != static_cast<int>(audio::kSpeechRate)) {
    // A plain WAV head keeps the rate in bytes 24 to 27 and the sample width in bytes 34 and 35,
    // hence the 28 here and the 36 below. These values serve only the message; the decision uses
    // the parsed head.
    const std::int32_t rate = length >= 28 ? static_cast<std::int32_t>(fields.sampleRate) : 0;
    log_error("%s Sample rate [%d] of wave data is not supported.", who, rate);
    return rc_of(scom::ec::ex_recording_format);
  }
  if (head->bits_per_sample() != audio::kSpeechBits) {
    const std::int16_t bits = length >= 36 ? static_cast<std::int16_t>(fields.bitsPerSample) : 0;
    log_error("%s Bit rate [%d] of wave data is not supported.", who, bits);
    return rc_of(scom::ec::ex_recording_format);
  }
  if (head->channels() != audio::kSpeechChannels) {
    log_error("%s Only mono channel audio is supported.", who);
    return rc_of(scom::ec::ex_recording_format);
  }
  // The 44-, 58- and 60-byte heads are stripped; an ADPCM head (90 bytes) stays with the audio.
  const std::size_t stripped = audio::StreamHeadLength(data, length > 0 ? static_cast<std::size_t>(length) : 0);
  *skip = stripped == se::wave_adpcm_hdr::size ? 0 : static_cast<int>(stripped);
  return 0;
}

std::int32_t pexainst_base::check_audio_room(const char* who, int length) {
  // The buffer never holds more than the longest answer: a chunk that would pass it is refused
  // whole, and what the buffer holds stays.
  const std::uint64_t held = static_cast<std::uint64_t>(audio_.data_size()) + static_cast<std::uint64_t>(length);
  // A chunk that fills the buffer exactly to the limit still passes. The sum is made in 64 bits so
  // that two large sizes do not wrap.
  if (held > k_max_answer_bytes) {
    log_error("%s Audio length is invalid: audio size(%llu) > max(%u)", who, static_cast<unsigned long long>(held),
              k_max_answer_bytes);
    return rc_of(scom::ec::data_size);
  }
  return 0;
}

std::int32_t pexainst_base::append_refusal(int length) {
  if (length < 0) return rc_of(scom::ec::data_size);
  const std::int32_t s = status_.load();
  if (s != status_paper_given && s != status_evaluating) return check_status(status_paper_given);
  if (!data_) return rc_of(scom::ec::data_mngr_null);
  return 0;
}

// Called once a chunk is stored. Clearing input_finished_ reopens the input, so audio taken after
// input_finish needs another input_finish. The event is posted last, when the flags and the status
// are already in place for whoever it wakes.
void pexainst_base::chunk_taken() {
  input_finished_ = false;
  no_audio_yet_ = false;
  if (status_.load() != status_evaluating) status_ = status_evaluating;
  input_event_.post();
}

// A paper without any audio is still at paper given, so the status test refuses to finish it; a
// second finish without new audio gets inst_evaluated.
std::int32_t pexainst_base::finish_refusal(const char* who) {
  const std::int32_t s = status_.load();
  if (s != status_evaluating) {
    log_error("%s instance status is %d, not status_evaluating, input_finish rejected", who, s);
    return check_status(status_evaluating);
  }
  if (input_finished_) {
    log_error("%s have carry out!", who);
    return rc_of(scom::ec::inst_evaluated);
  }
  return 0;
}

std::int32_t pexainst_base::input_append(const void* data, int length) {
  // An empty piece counts as success at any status and posts no event.
  if (!data || length == 0) return 0;
  lock_t g(inst_lock_);
  std::int32_t rc = append_refusal(length);
  if (rc != 0) return rc;
  rc = ensure_root("input_append");
  if (rc != 0) return rc;
  char type[k_max_param_text + 1] = {};
  rc = get_param("input_type", type);
  if (rc != 0) {
    log_error("pexainst_base::input_append get_param input_type return 0x%x", rc);
    return rc;
  }
  if (std::strcmp(type, "audio") != 0) {
    // The binary input form needs the engine's data container, which only the evaluation
    // instance carries.
    log_error("pexainst_base::input_append param_val is invaild, not param_val is strcmp ok");
    return rc_of(scom::ec::not_supported);
  }
  // 32 bytes count as one millisecond: 640 bytes give 20, which compute_proc turns into 2 reader
  // steps per process call. Anything under 32 bytes gives 0. The length is the one handed in, head
  // included.
  last_chunk_ms_ = length / 32;
  rc = append_audio(static_cast<const char*>(data), length);
  if (rc != 0) return rc;
  chunk_taken();
  return 0;
}

std::int32_t pexainst_base::input_finish() {
  lock_t g(inst_lock_);
  if (audio_.data_size() == 0 && filter_.has_data()) {
    // Nothing passed the filter yet: what it holds is the recording.
    filter_.flush(&audio_);
    inst_scheduler::instance().enqueue(this);
    status_ = status_evaluating;
  }
  if (const std::int32_t rc = finish_refusal("pexainst_base::input_finish")) return rc;
  // Set before the events are posted, so that a worker woken by either one already sees the input
  // as finished and can run compute_proc's closing step.
  input_finished_ = true;
  no_audio_yet_ = false;
  finish_event_.post();
  input_event_.post();
  return 0;
}

}  // namespace pexa
