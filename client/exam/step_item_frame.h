#pragma once
// The part of the item windows that play a paper's sections as scripted steps in a page (the exam
// item window and the special-training window): the step list of each section, the current
// step, the page (its load, its scripts and whether the load has ended), the status line, the
// material paths of a step and of a section, and the media player's speed and stop.
#include <vector>

#include "client/exam/common_frame_wnd.h"
#include "client/ui/item_cursor.h"

class CStepItemFrameWnd : public CCommonFrameWnd {
 public:
  // The section of the number (1-based), null outside the list.
  PracticeItemInfo* Section(int number) const;
  // The step list of the section of the number (1-based), null outside the list.
  ItemCursor* Steps(int number);
  // The current step of the current section (an empty step when there is none).
  ItemCtrlInfo CurrentStep() const;
  // The current step's index in the current section, -1 when there is no current section.
  int StepIndex() const;
  CString StatusText();

 protected:
  // The page: a load, a script (an empty one is not run) and whether the last load has ended
  // (tests record them).
  virtual void LoadPage(const CString& url);
  virtual void RunPageScript(const CString& script);
  virtual bool IsPageReady() const { return m_pageReady; }

  void SetStatus(const CString& text);
  // A step's media file: an audio or video step of a version-2 paper plays the file the step names
  // (the paper reader's step file); otherwise the reader's materials, or the file in the paper's
  // material folder.
  CString MediaPathOf(const ItemCtrlInfo& step);
  // A section's material audio, empty when it has none.
  CString SectionMaterial(const PracticeItemInfo& section);
  // Stops and releases the media player when it plays or is paused.
  void StopPlayer();
  // The speed chosen in the volume window (2 without one).
  int VoiceSpeed() const;
  // After a word's audio played from the page: the page's word image back (changeImgsrc of the
  // player's media path).
  void RestoreWordAudioImage();
  // A control of the name inside the subtree of root (root itself included), or null.
  static DuiLib::CControlUI* FindIn(DuiLib::CControlUI* root, const char* name);
  // "%.2lf" of the value plus 0.00001 without trailing zeros.
  static CString ScoreText(double value);

  DuiLib::CControlUI* m_statusTxt = nullptr;
  // The step list of each section, by section number - 1.
  std::vector<ItemCursor> m_steps;
  bool m_pageReady = false;
};
