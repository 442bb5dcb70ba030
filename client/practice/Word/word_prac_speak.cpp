// CWordPracFrame: spoken questions (type 17): recording, the scoring route's "resultmark", the
// score card with stars, the replay buttons.
#include <cmath>

#include "client/core/log.h"
#include "client/core/message_window.h"
#include "client/core/string_util.h"
#include "client/practice/Word/word_prac_frame.h"
#include "client/practice/Word/word_window_util.h"
#include "client/ui/item_cursor.h"

using namespace DuiLib;

// The state is also the index into the list of controls below: the one at that position is shown
// and the other four are hidden, so index 2 leaves only GifLoadingScore. The order of the names
// must therefore match the values of the state constants.
void CWordPracFrame::SetRecordState(int state, const CString& recordPath, double point) {
  const char* controls[] = {"BtnRecord", "GifRecord", "GifLoadingScore", "BtnReplay_Big", "GifReplay_Big"};
  for (int i = 0; i < 5; ++i) SetVisible(controls[i], i == state);
  const char* tip = state == kIdle ? "点击录音" : state == kRecording ? "点击结束" : state == kScoring ? "评分中" : "";
  SetControlText("LblPlayTip", tip);
  // Only the ready state with a path rewrites the big replay button. The other states pass an
  // empty path, so the button keeps the recording and score it was last given while it is hidden.
  if (state != kReplayReady || recordPath.IsEmpty()) return;
  CControlUI* big = F("BtnReplay_Big");
  if (big == nullptr) return;
  // The comparison is strict: a point equal to m_passScore does not pass. ShowSmallReplay,
  // ShowScorePopup and ShowSpeakResult compare the same way and must stay in step, or colours,
  // texts and flow would disagree.
  const bool passed = point > m_passScore;
  big->SetText(FormatScore(point, m_passScore).GetString());
  big->SetAttribute("bkimage", passed ? "Word\\Icon_Replay_Correct_Big.png" : "Word\\Icon_Replay_Wrong_Big.png");
  big->SetAttribute("textcolor", passed ? "#FF00CF6B" : "#FFFA4F4F");
  // OnReplay reads the recording to play from this user data.
  big->SetUserData(recordPath.GetString());
}

// 1 shows the button, 2 the playing animation, and any other value hides both. Nothing changes
// unless both controls exist.
void CWordPracFrame::SetSmallReplayState(int state) {
  CControlUI* button = F("BtnReplay_Small");
  CControlUI* gif = F("GifReplay_Small");
  if (button == nullptr || gif == nullptr) return;
  button->SetVisible(state == 1);
  gif->SetVisible(state == 2);
}

// When hiding, point and recordPath are ignored and the button keeps its old contents.
void CWordPracFrame::ShowSmallReplay(bool show, double point, const CString& recordPath) {
  if (!show) {
    SetSmallReplayState(0);
    return;
  }
  if (CControlUI* small = F("BtnReplay_Small")) {
    const bool passed = point > m_passScore;
    small->SetText(FormatScore(point, m_passScore).GetString());
    small->SetAttribute("bkimage", passed ? "Word\\Icon_Replay_Correct_Small.png" : "Word\\Icon_Replay_Wrong_Small.png");
    small->SetAttribute("textcolor", passed ? "#FF00CF6B" : "#FFFA4F4F");
    small->SetUserData(recordPath.GetString());
  }
  SetSmallReplayState(1);
}

void CWordPracFrame::SetupSpeak() {
  if (!IsReview()) return;
  auto answer = m_handler.GetAnswer(m_question.id);
  if (!answer) return;
  // The uploaded recording is preferred; without a URL the replay falls back to text, where
  // OnCopyData puts the local wav path.
  const CString replay = answer->audio_url.IsEmpty() ? answer->text : answer->audio_url;
  SetRecordState(kReplayReady, replay, answer->score);
  // No auto-hide here: in a review the card stays up with the stored score.
  ShowScorePopup(true, answer->score, false);
}

void CWordPracFrame::StartRecording() {
  SetRecordState(kRecording, "", 0);
  ShowSmallReplay(false, 0, "");
  // The score arrives later through OnCopyData, when m_question may already be another question,
  // so the id is kept from the start of the recording.
  m_scoringQuestionId = m_question.id;
  m_handler.StartScore(m_handler.GetMaterialId(m_question.word_id), m_handler.GetWord(m_question.word_id));
  ::SetTimer(m_hWnd, kRecordTimer, 5000, nullptr);
}

// Ends the recording timer and shows the scoring state before asking for the score; the flow
// continues in OnCopyData when the reply comes.
void CWordPracFrame::StopRecording() {
  ::KillTimer(m_hWnd, kRecordTimer);
  SetRecordState(kScoring, "", 0);
  m_handler.StopScore(m_handler.GetMaterialId(m_question.word_id));
}

LRESULT CWordPracFrame::OnCopyData(WPARAM, LPARAM lParam) {
  EngineScoreMessage message;
  std::shared_ptr<TaskResource> task;
  if (!WordWindow::ReadScoreReply(m_hWnd, m_handler, m_scores, lParam, message, task)) return 0;
  const int questionId = m_scoringQuestionId;
  if (!WordWindow::IsRefusedReply(message)) {
    // Stored on the question the recording was made for, whatever is shown by now.
    if (auto answer = m_handler.GetAnswer(questionId)) {
      answer->question_id = questionId;
      answer->text = task->wavPath;
      answer->score = task->point;
      // The rate is the point as a fraction of 100: a point of 100 gives 1.
      answer->score_rate = task->point / 100;
      answer->audio_url = message.wavUrl;
      answer->audio_file_id_str = message.wavFileId;
      answer->xml_url = message.xmlUrl;
      answer->xml_file_id_str = message.xmlFileId;
    }
  }
  // The sender of WM_COPYDATA is blocked until this handler returns, so showing the result is
  // posted instead. The id is compared when the posted call runs: a result for a question left by
  // then is stored but not shown.
  CMessageWindow::Post(m_hWnd, [this, questionId] {
    if (questionId == m_question.id) ShowSpeakResult();
  });
  return 1;
}

// A pass is saved and moves on after a second. Otherwise m_question.state counts the misses: the
// first (0 to 1) leaves the record button up for another try, the second (1 to 2) ends the
// question and shows the answer.
void CWordPracFrame::ShowSpeakResult() {
  auto answer = m_handler.GetAnswer(m_question.id);
  if (!answer) return;
  const double point = answer->score;
  const bool passed = point > m_passScore;
  SetRecordState(kIdle, "", 0);
  ShowScorePopup(true, point, true);
  ShowSmallReplay(!passed, point, answer->text);
  m_handler.PlayResultSound(passed);
  if (passed) {
    m_handler.SavePass(m_question.id, "", answer->score_rate, point);
    Later(1000, [this] { NextQuestion(); });
    return;
  }
  ++m_question.state;
  if (m_question.state == 1) {
    m_handler.NoteMiss(m_question.id, "", answer->score_rate, point);
    if (m_tipTab != nullptr) m_tipTab->SelectItem(1);
    return;
  }
  // The big replay button now takes the record button's place, so the small one from the start of
  // this method is hidden again.
  ShowSmallReplay(false, 0, "");
  SetRecordState(kReplayReady, answer->text, point);
  ShowAnswerLater();
  if (m_homework) m_handler.SaveAnswer(m_question.id, "", answer->score_rate, point);
}

// The timer of an earlier card is stopped first, even when hiding, so that it cannot cut short the
// card shown now.
void CWordPracFrame::ShowScorePopup(bool show, double point, bool autoHide) {
  ::KillTimer(m_hWnd, kScorePopupTimer);
  CControlUI* card = F("LyScore");
  if (card == nullptr) return;
  card->SetVisible(show);
  if (!show) return;
  const bool passed = point > m_passScore;
  CControlUI* stars = F("HorStarLayout");
  CWordBaseHandler::SetStars(stars != nullptr ? static_cast<CContainerUI*>(stars->GetInterface("Container")) : nullptr,
                             point, 0);
  card->SetAttribute("bkimage", passed ? "Word\\Bg_Green.png" : "Word\\Bg_Red.png");
  SetControlText("LblSpeakScoreWord", passed ? "不错, 再接再厉" : "加油, 不断进步");
  SetControlText("LblSpeakScore", FormatScore(point, m_passScore).GetString());
  if (autoHide) {
    ::SetTimer(m_hWnd, kScorePopupTimer, 3000, nullptr);
  } else {
    card->SetAttribute("padding", "0,0,0,50");
  }
}

void CWordPracFrame::OnReplay(CControlUI* button, bool big) {
  const CString path = button->GetUserData().c_str();
  try {
    m_handler.PlayAudioUrl(path, big ? "prac_replay_listener_big" : "prac_replay_listener_small");
  } catch (...) {
    VEK_LOG(LOG_WARNING, "replay of %s did not start", path.GetString());
  }
  if (big) {
    // The empty path leaves the big button's user data alone; OnSetFocus needs it to restore the
    // button.
    SetRecordState(kReplaying, "", 0);
  } else {
    SetSmallReplayState(2);
  }
}

// The animations act as stop buttons: taking the focus ends the recording or playback they stand
// for and brings back the matching idle or ready control.
void CWordPracFrame::OnSetFocus(TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  const std::string name = msg.pSender->GetName();
  if (name == "EditWord") {
    // A letter box however focused (a click too) has its letter selected: the letter typed next
    // replaces it rather than being dropped by the box's one-letter limit.
    if (auto* box = static_cast<CEditUI*>(msg.pSender->GetInterface("Edit"))) box->SetSelAll();
  } else if (name == "GifRecord") {
    StopRecording();
  } else if (name == "GifListen") {
    SetListenState(0);
    m_handler.StopAudio();
  } else if (name == "GifReplay_Small") {
    SetSmallReplayState(1);
    m_handler.StopAudio();
  } else if (name == "GifReplay_Big") {
    CControlUI* big = F("BtnReplay_Big");
    auto answer = m_handler.GetAnswer(m_question.id);
    // The ready state is rebuilt from the path kept on the button and the score in the answer
    // record, or 0 without a record.
    SetRecordState(kReplayReady, big != nullptr ? CString(big->GetUserData().c_str()) : CString(),
                   answer ? answer->score : 0);
    m_handler.StopAudio();
  }
}
