// The nine exports of libTrellisres.so over one ResInst per acoustic model.
#include "engine/trellis/trellisres_api.h"

#include <cstdio>

#include "engine/trellis/ac_view.h"
#include "engine/trellis/res_codes.h"
#include "engine/trellis/res_inst.h"

using namespace trellisres;

namespace {

// 2 for a null handle, 514 for one that lacks a part, else 0.
int32_t check(const ResInst* h) {
  if (!h) return kNullHandle;
  if (!h->ac || !h->phones || !h->dict || !h->lm || !h->tree) return kIncomplete;
  return kOk;
}

uint8_t ready(int32_t rc) { return rc == kOk ? 1 : 0; }

}  // namespace

int32_t TrellisResInitialize(ResInst** handle, const trvd::AcModel* ac, const trvd::AcPhoneTable* phones) {
  if (!handle || !ac || !phones) {
    std::printf("TrellisResInitialize pAcRes, pAcPhRes is Null! ERR[0x%x]\n", kNullArg);
    return kNullArg;
  }
  ResInst* h = res_inst_new(ac, phones);
  if (!h) return kNullArg;
  *handle = h;
  return kOk;
}

int32_t TrellisResUninitialize(ResInst** handle) {
  if (!handle || !*handle) return kOk;
  res_inst_delete(*handle);
  *handle = nullptr;
  return kOk;
}

int32_t TrellisResRead(ResInst* h, int32_t type, const char* path_or_text) {
  if (int32_t rc = check(h); rc != kOk) return rc;
  if ((type == 2 || type == 3 || type == 4) && !h->dict_ready) return kNotReady;
  int32_t rc = kOk;
  switch (type) {
    case 0:
    case 1:
      rc = h->dict->LoadFromTextFile(path_or_text);
      h->dict_ready = ready(rc);
      break;
    case 2:
      rc = h->lm->LoadFromTextFile(path_or_text, h->dict.get());
      h->lm_ready = ready(rc);
      break;
    case 3:
      rc = h->lm->LoadFromTextContent(path_or_text, h->dict.get());
      h->lm_ready = ready(rc);
      break;
    case 4:
      rc = h->tree->Build(h->ac, h->phones, h->dict.get());
      h->tree_ready = ready(rc);
      break;
    default:
      break;
  }
  return rc;
}

int32_t TrellisResLoad(ResInst* h, int32_t type, const void* blob, int32_t size) {
  if (int32_t rc = check(h); rc != kOk) return rc;
  if ((type == 2 || type == 4) && !h->dict_ready) return kNotReady;
  int32_t rc = kOk;
  switch (type) {
    case 0:
      rc = h->dict->LoadFromMemory(blob, size);
      h->dict_ready = ready(rc);
      break;
    case 1:
      return kNoLoadForm1;
    case 2:
      rc = h->lm->LoadFromMemory(blob, size);
      h->lm_ready = ready(rc);
      break;
    case 4:
      rc = h->tree->LoadFromMemory(blob, size, h->phones, h->ac, h->dict.get());
      h->tree_ready = ready(rc);
      break;
    default:
      break;
  }
  return rc;
}

int32_t TrellisResGetSize(ResInst* h, int32_t type, int32_t* size) {
  if (int32_t rc = check(h); rc != kOk) return rc;
  if (!size) return kNullArg;
  switch (type) {
    case 0:
    case 1:
      return h->dict->GetMemorySize(type, size);
    case 2:
      return h->lm->GetMemorySize(size);
    case 4:
      return h->tree->GetMemorySize(size);
    default:
      return kOk;
  }
}

int32_t TrellisResWrite(ResInst* h, int32_t type, void* buf, int32_t* size) {
  if (int32_t rc = check(h); rc != kOk) return rc;
  if (!size) return kNullArg;
  switch (type) {
    case 0:
    case 1:
      return h->dict->SaveToMemory(buf, *size, type);
    case 2:
      return h->lm->SaveToMemory(buf, *size);
    case 4:
      return h->tree->SaveToMemory(buf, size);
    default:
      return kOk;
  }
}

int32_t TrellisResAppendWord(ResInst* h, const char* word, const char* slots, int32_t count, uint8_t* added) {
  if (int32_t rc = check(h); rc != kOk) return rc;
  if (!h->dict_ready || !h->tree_ready) {
    std::printf("TrellisResAppendWord dict res and lexicon tree res is Null! ERR[0x%x]\n", kNotReady);
    return kNotReady;
  }
  if (!added) return kNullArg;
  bool was_added = false;
  const int32_t rc = h->tree->AppendWord(word, slots, count, &was_added);
  *added = was_added ? 1 : 0;
  return rc;
}

int32_t TrellisResFinishAppending(ResInst* h) {
  if (int32_t rc = check(h); rc != kOk) return rc;
  if (!h->dict_ready || !h->tree_ready) {
    std::printf("TrellisResFinishAppending dict res and lexicon tree res is Null! ERR[0x%x]\n", kNotReady);
    return kNotReady;
  }
  return h->tree->FinishAppending();
}

int32_t TrellisResLoadAcMode(const void* blob, int32_t size, trvd::AcModel* ac, trvd::AcPhoneTable* phones) {
  return load_ac_mode(blob, size, ac, phones);
}
