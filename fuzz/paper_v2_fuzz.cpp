// Version-2 paper texts from the service and the packages: the set description in both forms
// and every package file. A format error is an exception of the paper model, nothing else.
#include <string>

#include "client/paper/paper_v2_util.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const int kind = in.byte() % 8;
  const CString text(in.rest());
  try {
    switch (kind) {
      case 0: {
        PaperV2::PaperStruct paper;
        CPaperV2Util::ReadSetJson("", text, "http://h", "4", paper);
        break;
      }
      case 1: {
        PaperV2::PaperStruct paper;
        CPaperV2Util::ReadSetTemplates("", text, "http://h", "100", "name", "4", paper);
        break;
      }
      case 2: {
        PaperV2::ResJson::Value v;
        CPaperV2Util::ParseResJson(text, v);
        break;
      }
      case 3: {
        PaperV2::CtrlJson::Value v;
        CPaperV2Util::ParseCtrlJson(text, v);
        break;
      }
      case 4: {
        PaperV2::InfoJson::Value v;
        CPaperV2Util::ParseInfoJson(text, v);
        break;
      }
      case 5: {
        PaperV2::ContentJson::Value v;
        CPaperV2Util::ParseContentJson(text, v);
        break;
      }
      case 6: {
        PaperV2::InfoExtraJson::Value v;
        CPaperV2Util::ParseInfoExtraJson(text, v);
        break;
      }
      default: {
        PaperV2::DataJson::Value v;
        CPaperV2Util::ParseDataJson(text, v);
        break;
      }
    }
  } catch (const PaperV2::FormatError&) {
  }
  return 0;
}
