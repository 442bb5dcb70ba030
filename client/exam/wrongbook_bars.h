#pragma once
// WrongbookBars: an item window's part that knows the wrong-answer book: the homework bar of a
// wrong-book homework (column "103"), the correction bar with its "BtnFix" button, and the
// "BtnWrongbook" entry with the paper's candidate entities (those not yet open mistakes when
// practice started). The window owns one; it reads the window's controls, opening record and
// homework, which outlive it, and opens its toast, tip and answer notice through the window's
// openers.
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

#include "client/core/job_services.h"
#include "client/core/window_openers_front.h"
#include "client/db/homework_list.h"
#include "client/exam/item_window_opening.h"
#include "platform/mfc/cstring.h"

class FrameSkeleton;
class ResourceRows;
struct PracticeItemInfo;

class WrongbookBars {
 public:
  // The run's resource rows (the active item's mistake support), the window's job services'
  // tables (the score tables in use the correction bar reads) and the run's homework review flag
  // (RunState::homeworkReview, under which the entry does not show) outlive the window.
  WrongbookBars(FrameSkeleton& frame, const ItemWindowOpening& open, const tag_HomeworkItem& homework,
                const WindowOpeners& openers, const ResourceRows& rows, const JobServices::Tables& tables,
                const std::atomic<bool>& review)
      : frame_(frame), open_(open), homework_(homework), openers_(openers), rows_(rows), tables_(tables),
        review_(review) {}
  ~WrongbookBars();
  WrongbookBars(const WrongbookBars&) = delete;
  WrongbookBars& operator=(const WrongbookBars&) = delete;

  // Whether the paper or homework was complete when the window opened.
  void SetCompleteAtOpening(bool complete) { completeAtOpening_ = complete; }

  // The bottom tab of a wrong-book homework: "继续做题", "完成" or no button once it is closed.
  void ShowHomeworkBar(bool show);
  // The bottom tab of a correction: the current item's section judged (60 % or more is right),
  // "下一题"/"next" or "订 正"/"fix"; a detail opened from the first request shows no button.
  void ShowFixBar(bool show, const PracticeItemInfo* current);
  // Shows the wrong-book entry (or its toast on a wrong-book homework) when a weak item of the
  // paper is one of the candidates; the candidates empty either way.
  void UpdateEntry(bool canShowAnswer);
  // After an item's result: the entry, the correction bar in the wrong-book mode and the homework
  // bar of a wrong-book homework.
  void ShowAfterResult(bool canShowAnswer, const PracticeItemInfo* current);
  // Asks the wrongbook on the pool which entities of the paper are not open mistakes; the list
  // replaces the candidates on the UI thread while `alive` holds. It asks through the window's
  // request services.
  void StartCheck(const std::shared_ptr<bool>& alive, const JobServices::Requests& requests);

  const std::vector<CString>& Candidates() const { return candidates_; }
  void SetCandidates(std::vector<CString> ids) { candidates_ = std::move(ids); }

 private:
  FrameSkeleton& frame_;
  const ItemWindowOpening& open_;
  const tag_HomeworkItem& homework_;
  const WindowOpeners& openers_;
  const ResourceRows& rows_;
  const JobServices::Tables& tables_;
  const std::atomic<bool>& review_;
  std::vector<CString> candidates_;
  bool completeAtOpening_ = false;
  // Guards the delayed tip of the entry.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
