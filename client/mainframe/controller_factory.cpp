/*
 * Maps a module name to its controller class and makes controllers by class key. FindControllerRow
 * gives the row whose classKey is the key to ask ControllerMakers for; Make returns null until a
 * maker is registered under that key. The table and the registry are not checked against each
 * other, so a row may name a class that has no maker. One lock guards the entries, and the stored
 * functions are called after it is released.
 */
#include "client/mainframe/controller_factory.h"

#include <map>

#include "client/mainframe/wnd_controller.h"

namespace {

// Modules may share a class and differ by type text: "ListenExam" fixes "88" and "UnitExam" fixes
// "92", both for CExamineWndController.
const ControllerRow kRows[] = {
    {"Practice", "CPracticeWndController", nullptr},
    {"Special", "CExamineWndController", nullptr},
    {"Examine", "CExamineWndController", nullptr},
    {"ListenExam", "CExamineWndController", "88"},
    {"Homework", "CHomeworkWndController", nullptr},
    {"Homepage", "CHomepageWndController", nullptr},
    {"Me", "CMeWndController", nullptr},
    {"Teacher", "CTeacherWndController", nullptr},
    {"Listen", "CListenWndController", nullptr},
    {"Essay", "CEssayWndController", nullptr},
    {"Follow", "CFollowWndController", nullptr},
    {"Write", "CWriteWndController", nullptr},
    {"WriteExam", "CWriteWndController", "12"},
    {"UnitExam", "CExamineWndController", "92"},
    {"ListenSync", "CExamineWndController", "104"},
    {"ListenClass", "CListenClassWndController", nullptr},
    {"Track", "CPredictionController", nullptr},
    {"StudyInfo", "CStudyInfoWndController", nullptr},
    {"Word", "CWordWndController", nullptr},
    {"Text", "CTextWndController", nullptr},
};

}  // namespace

void ControllerMakers::Register(const std::string& classKey, Maker maker, IsInstance isInstance) {
  vek::MutexLock lock(lock_);
  entries_[classKey] = Entry{std::move(maker), std::move(isInstance)};
}

bool ControllerMakers::IsRegistered(const std::string& classKey) const {
  vek::MutexLock lock(lock_);
  return entries_.count(classKey) != 0;
}

bool ControllerMakers::IsInstanceOf(const std::string& classKey, const CWndController* controller) const {
  if (controller == nullptr) return false;
  IsInstance test;
  {
    vek::MutexLock lock(lock_);
    auto it = entries_.find(classKey);
    if (it == entries_.end()) return false;
    // Copied so that the test can run unlocked: it may then call the registry itself, and a
    // Register that replaces the entry meanwhile cannot destroy the function being run.
    test = it->second.isInstance;
  }
  return test && test(controller);
}

CWndController* ControllerMakers::Make(const std::string& classKey, const ControllerInputs& inputs) const {
  Maker maker;
  {
    vek::MutexLock lock(lock_);
    auto it = entries_.find(classKey);
    if (it == entries_.end()) return nullptr;
    maker = it->second.maker;
  }
  CWndController* controller = maker ? maker(inputs) : nullptr;
  if (controller != nullptr) controller->HandOpeners(inputs.openers, &pageFrames_);
  return controller;
}

// The result points into the static table, so it stays valid and must not be freed.
const ControllerRow* FindControllerRow(const CString& moduleName) {
  for (const ControllerRow& row : kRows) {
    if (moduleName == row.moduleName) return &row;
  }
  return nullptr;
}
