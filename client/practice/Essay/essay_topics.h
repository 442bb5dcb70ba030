#pragma once
// The topic choice of a composition that offers several topics: one option a topic ("选题%d",
// named "OpDesc_<topic id>", the topic's task text as user data, layout
// "Layout\Essay\EssayChildOption.xml") in a row; the essay practice window and the read-write
// practice window both show it.
#include "platform/dui/dui.h"
#include "platform/mfc/cstring.h"

namespace essay_topics {

// Empties the row and adds an option for each id of the ","-separated list, in order. Selects the
// saved topic when the draft is not empty, else the first; selecting raises "selectchanged" at
// once.
void Fill(DuiLib::CPaintManagerUI* pm, DuiLib::CContainerUI* row, const CString& topicIds, const CString& draft,
          const CString& activeTopicId);
// The topic id of an option's name "OpDesc_<id>"; empty unless the name has exactly one "_".
CString TopicId(const CString& optionName);
// The selected option of the row, or null.
DuiLib::COptionUI* Selected(DuiLib::CContainerUI* row);

}  // namespace essay_topics
