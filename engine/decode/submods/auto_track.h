#pragma once
// The reading-position tracking ("auto_track"): while a passage streams in, a forced alignment of
// the simplified MFCC stream (NODE_SIMP_MFCC) over the tracking network "network_track" reports
// its partial paths; each path becomes word items {word, first and end frame, per-frame score,
// state finished / being read / withdrawn} passed to the module's event callback as event 7.
// A new path is compared with the previous report from where it starts: the items that no longer
// hold are withdrawn (last first), then the new items from the first difference follow. A
// finished word stays finished; withdrawals of a sentence whose last word was finished are not
// reported.
//
// Settings ([auto_track]): is_realtime_decision, is_realtime_give_path, is_get_path_by_sent,
// is_garbage_rollback, cm_threshold, track_type ("easy" 1, "hard" 2), decode_type, hmm_res_trk;
// and the forced-alignment base's.
//
// Event 7 carries (7, the item's position in reported(), the item's value, the callback's
// context): the engine's event values are 32-bit and the item does not fit, so the value packs
// what a host follows the reader by: the state (bits 0-1), the word's index in its sentence
// (bits 2-15) and the sentence's index (bits 16-30); larger indices are held at the field's
// largest value. The whole items stay readable in order (reported()).
//
// Driven on the engine instance's worker thread; the path callback runs inside run and final_run.
#include <cstdint>
#include <set>
#include <vector>

#include "engine/decode/submods/fa_decoder_base.h"

namespace decinvoke {

// One tracking item (fifteen 4-byte fields).
struct track_item {
  std::int32_t kind = 3;
  std::int32_t word_id = -1;
  std::int32_t state = 2;  // 2 finished, 1 being read, 0 withdrawn
  std::int32_t reserved = 0;
  std::int32_t ids[4] = {-1, -1, -1, -1};
  std::int32_t first_frame = 0;
  std::int32_t end_frame = 0;
  float average = 0.0f;
  std::int32_t sentence = 0;
  std::int32_t word = 0;
  std::int32_t words_left = 0;
  std::int32_t reserved2 = 0;
};
static_assert(sizeof(track_item) == 60, "fifteen 4-byte fields");

// The value event 7 carries for an item (above).
std::int32_t track_event_value(const track_item& item);

// The incremental report of the tracked paths.
class track_report {
 public:
  // The items to send for a new path, in order (withdrawals first), with the finished-sentence
  // rule applied; the path becomes the previous report.
  std::vector<track_item> report(const std::vector<TPathLabel>& path);
  // The word items of one path (fillers left out; a record without the entries it needs ends
  // the items with a log line).
  static std::vector<track_item> items_of(const std::vector<TPathLabel>& path);
  void clear();

  const std::vector<track_item>& previous() const { return prev_items_; }

 private:
  std::vector<track_item> prev_items_;
  std::vector<TPathLabel> prev_path_;
  std::set<std::int32_t> finished_;
};

class auto_track : public fa_decoder_base {
 public:
  explicit auto_track(const char* name = "auto_track");
  ~auto_track() override;

  int init() override;
  int fini() override;
  int reset() override { return 0; }
  int clear() override;
  int first_run(int pass) override;
  int run(int pass) override;
  int final_run(int pass) override;
  int load_res() override;

  // The search's path callback (kind 1) and final_run's report.
  static void on_path(int event, std::vector<TPathLabel>* list, void* self, int flag);
  void deliver(const std::vector<TPathLabel>& path);

  const std::vector<track_item>& reported() const { return reported_; }
  const std::vector<TPathLabel>& final_path() const { return final_path_; }
  int track_type() const { return track_type_; }

 private:
  int feed();

  bool garbage_rollback_ = false;
  float cm_threshold_ = 0.0f;
  ring_reader<float>* simp_reader_ = nullptr;
  sres::hmm_res_i* hmm_trk_ = nullptr;
  std::vector<TPathLabel> final_path_;
  track_report report_;
  std::vector<track_item> reported_;
  int track_type_ = 1;
  int track_decode_type_ = 0;
};

}  // namespace decinvoke
