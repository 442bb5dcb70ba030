/*
 * Builds a row of topic options from a comma-separated id list and reads the user's choice back
 * out of it. Fill hides each topic id in its option's name, Selected finds the chosen option, and
 * TopicId recovers the id from that name. The row's controls are the only state.
 */
#include "client/practice/Essay/essay_topics.h"

#include <vector>

#include "client/core/string_util.h"
#include "client/db/essay_table.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/builder.h"

using namespace DuiLib;

namespace essay_topics {

void Fill(CPaintManagerUI* pm, CContainerUI* row, const CString& topicIds, const CString& draft,
          const CString& activeTopicId) {
  if (row == nullptr) return;
  row->RemoveAll();
  CDialogBuilder builder;
  int n = 0;
  for (const CString& id : CStringUtil::SplitByChar(topicIds, ',')) {
    // Counted before the control is built, so an option that fails to build leaves a gap in the
    // numbers instead of renumbering later topics.
    ++n;
    CDialogBuilderCallbackEx callback;
    CControlUI* built = builder.IsLoaded() ? builder.Create(&callback, pm, nullptr)
                                           : builder.Create("Layout\\Essay\\EssayChildOption.xml", nullptr, &callback,
                                                            pm, nullptr);
    auto* option = built != nullptr ? static_cast<COptionUI*>(built->GetInterface("Option")) : nullptr;
    if (option == nullptr) {
      delete built;
      continue;
    }
    CString text;
    text.Format("选题%d", n);
    option->SetText(text.GetString());
    option->SetName((CString("OpDesc_") + id).GetString());
    EssayRow topic;
    EssayTbl::GetEssayChild(id, topic);
    option->SetUserData(topic.Desc.GetString());
    row->Add(option);
    // Selection comes last because its notification fires at once and its handler may read the
    // option's name and user data.
    if (draft.IsEmpty() ? n == 1 : id == activeTopicId) option->Selected(true);
  }
}

CString TopicId(const CString& optionName) {
  // "OpDesc_12" splits into two pieces and gives "12"; "OpDesc_1_2" gives three and so an empty
  // id.
  std::vector<CString> pieces;
  CStringUtil::SplitByCharKeepEmpty(optionName, '_', pieces);
  return pieces.size() == 2 ? pieces[1] : CString();
}

COptionUI* Selected(CContainerUI* row) {
  if (row == nullptr) return nullptr;
  for (int i = 0; i < row->GetCount(); ++i) {
    auto* option = static_cast<COptionUI*>(row->GetItemAt(i)->GetInterface("Option"));
    if (option != nullptr && option->IsSelected()) return option;
  }
  return nullptr;
}

}  // namespace essay_topics
