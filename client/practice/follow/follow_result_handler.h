#pragma once
// CFollowResultHandler: the sentence list of the follow-reading result page. One row per sentence
// ("Layout\Follow\FollowResultContentItem.xml", every other row shaded): its score over its text,
// and two players, the model sentence ("BtnListen") and the student's recording ("BtnPlayback").
// Each player is a container of three children: the idle button, the playing button (both of the
// player's name) and the playing picture; the first hidden means it plays. A click calls the
// listen or playback callback with the row, whether it plays, and the setter of its state.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

class CFollowResultHandler : public DuiLib::INotifyUI {
 public:
  // Shows the player idle (false) or playing (true).
  using StateSetter = std::function<void(bool playing)>;
  using PlayCallback = std::function<void(int row, bool playing, StateSetter setter)>;

  CFollowResultHandler() = default;
  ~CFollowResultHandler() override;
  CFollowResultHandler(const CFollowResultHandler&) = delete;
  CFollowResultHandler& operator=(const CFollowResultHandler&) = delete;

  void Attach(DuiLib::CPaintManagerUI* pm, DuiLib::CContainerUI* list, PlayCallback listen, PlayCallback playback);
  // The texts are kit markup; the rows are built in the caller's order.
  void AddRow(int row, const CString& scoreText, const CString& contentText);
  void Notify(DuiLib::TNotifyUI& msg) override;

  int RowCount() const { return static_cast<int>(m_rows.size()); }
  DuiLib::CControlUI* ScoreLabel(int row) const;
  DuiLib::CControlUI* ContentLabel(int row) const;
  DuiLib::CControlUI* RowControl(int row) const;

 private:
  struct Row {
    int index = 0;
    DuiLib::CControlUI* item = nullptr;
    DuiLib::CControlUI* score = nullptr;
    DuiLib::CControlUI* content = nullptr;
  };

  DuiLib::CPaintManagerUI* m_pm = nullptr;
  DuiLib::CContainerUI* m_list = nullptr;
  std::map<int, std::shared_ptr<Row>> m_rows;
  PlayCallback m_listen;
  PlayCallback m_playback;
};
