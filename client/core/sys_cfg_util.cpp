/*
 * Reads and writes JSON configuration files, plain or scrambled. Loading takes the file's bytes
 * through DecodeFileText, which undoes the hexadecimal and XOR layer and then base64; saving
 * builds the whole content with EncodeFileText before the file is touched. Both directions use one
 * process-wide scramble table behind g_tableLock, so another table has to be set before the first
 * file that needs it is read. Failures in loading and saving are logged and come back as "" or -1.
 */
#include "client/core/sys_cfg_util.h"

#include <cjson/cJSON.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "client/core/log.h"
#include "platform/crypt/base64.h"
#include "platform/base/mutex.h"
#include "platform/win/file.h"

namespace {

vek::Mutex g_tableLock;
CSysCfgUtil::ScrambleTable g_table GUARDED_BY(g_tableLock) = CSysCfgUtil::DefaultScrambleTable();

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string SystemPath(const CString& path) { return win::ResolvePath(path.GetString()); }

}  // namespace

CSysCfgUtil::ScrambleTable CSysCfgUtil::DefaultScrambleTable() {
  return {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x4B, 0xE8, 0x06};
}

void CSysCfgUtil::SetScrambleTable(const ScrambleTable& table) {
  vek::MutexLock lock(g_tableLock);
  g_table = table;
}

CSysCfgUtil::ScrambleTable CSysCfgUtil::GetScrambleTable() {
  vek::MutexLock lock(g_tableLock);
  return g_table;
}

CString CSysCfgUtil::EncodeCfgText(const CString& base64Text) {
  // One copy serves the whole text, so a SetScrambleTable on another thread cannot switch tables
  // halfway.
  const ScrambleTable table = GetScrambleTable();
  std::string out;
  out.reserve(static_cast<size_t>(base64Text.GetLength()) * 2);
  const char* text = base64Text.GetString();
  for (int i = 0; i < base64Text.GetLength(); ++i) {
    // With the default table, 'W' (0x57) at position 0 gives 0x57 ^ 0x5A = 0x0D, written as " D";
    // position 8 uses the first table byte again.
    unsigned value = static_cast<unsigned char>(text[i]) ^ table[static_cast<size_t>(i) % table.size()];
    char pair[3];
    std::snprintf(pair, sizeof pair, "%2X", value & 0xFFu);
    out.append(pair, 2);
  }
  return CString(out.c_str(), static_cast<int>(out.size()));
}

// On false, bytes may still hold the pairs decoded before the bad one.
bool CSysCfgUtil::DecodeCfgText(const CString& payload, std::string* bytes) {
  const ScrambleTable table = GetScrambleTable();
  bytes->clear();
  const char* text = payload.GetString();
  const int length = payload.GetLength();
  if (length % 2 != 0) return false;
  for (int i = 0; i < length; i += 2) {
    // A blank counts as 0 only in the high place: " D" gives 0 * 16 + 13 = 13 before the XOR,
    // while "D " fails.
    int high = text[i] == ' ' ? 0 : HexValue(text[i]);
    int low = HexValue(text[i + 1]);
    if (high < 0 || low < 0) return false;
    size_t position = static_cast<size_t>(i / 2);
    bytes->push_back(static_cast<char>((high * 16 + low) ^ table[position % table.size()]));
  }
  return true;
}

bool CSysCfgUtil::DecodeFileText(const CString& content, CString* json, const char** reason) {
  auto fail = [reason](const char* why) {
    if (reason != nullptr) *reason = why;
    return false;
  };
  *json = "";
  // 8 is the marker's length; shorter or empty content differs from it and passes through as plain
  // text, unparsed.
  if (content.Left(8) != kMarker) {
    *json = content;
    return true;
  }
  std::string base64Text;
  if (!DecodeCfgText(content.Mid(8), &base64Text)) return fail("the payload is not pairs of hexadecimal digits");
  std::string bytes;
  if (!secret::Base64DecodeLenient(base64Text, &bytes)) return fail("the payload is not base64 of this installation's table");
  *json = CString(bytes.data(), static_cast<int>(bytes.size()));
  return true;
}

CString CSysCfgUtil::EncodeFileText(const cJSON* document, bool scramble) {
  char* printed = cJSON_Print(document);
  CString text = printed != nullptr ? printed : "";
  // text holds its own copy by now; the printed buffer was allocated by cJSON and is freed through
  // it.
  cJSON_free(printed);
  if (!scramble) return text;
  const std::string base64Text = secret::Base64Encode(std::string(text.GetString(), text.GetLength()));
  return CString(kMarker) + EncodeCfgText(CString(base64Text.c_str()));
}

CString CSysCfgUtil::LoadJsonFromCfg(const CString& path, bool resavePlain) {
  if (path.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "LoadJsonFromCfg JsonFileName NULL");
    return "";
  }
  const std::string file = SystemPath(path);
  if (!win::IsRegularFile(file)) {
    VEK_LOG(LOG_ERROR, "JsonFileName can not found");
    return "";
  }
  // Read access is enough: an installed program folder may be read-only, and the rewrite of a
  // plain file is then skipped.
  std::string content;
  if (::access(file.c_str(), R_OK) != 0 || !win::ReadFileBytes(file, &content)) {
    VEK_LOG(LOG_ERROR, "JsonFileName can not be opened");
    return "";
  }
  CString text(content.c_str());  // up to the first NUL
  CString json;
  const char* reason = nullptr;
  if (!DecodeFileText(text, &json, &reason)) {
    VEK_LOG(LOG_ERROR, "LoadJsonFromCfg cannot decode %s: %s", path.GetString(), reason);
    return "";
  }
  // Text that does not parse gives a null document, which SaveJsonToCfg refuses, so the file stays
  // as it was. The save's result is ignored: the caller gets the text read either way.
  if (text.Left(8) != kMarker && resavePlain) {
    cJSON* document = cJSON_Parse(json.GetString());
    SaveJsonToCfg(path, document, true);
    cJSON_Delete(document);
  }
  return json;
}

int CSysCfgUtil::SaveJsonToCfg(const CString& path, const cJSON* document, bool scramble) {
  if (path.IsEmpty()) {
    VEK_LOG(LOG_ERROR, "LoadJsonFromCfg JsonFileName NULL");
    return -1;
  }
  if (document == nullptr) {
    VEK_LOG(LOG_ERROR, "SaveJsonToCfg Json NULL");
    return -1;
  }
  const std::string file = SystemPath(path);
  // Only an existing file is rewritten; none is created here.
  if (!win::IsRegularFile(file)) {
    VEK_LOG(LOG_ERROR, "JsonFileName can not found");
    return -1;
  }
  CString output = EncodeFileText(document, scramble);
  // A rename could replace even a read-only file, so the access test is what leaves such a file
  // alone.
  if (::access(file.c_str(), R_OK | W_OK) != 0 ||
      !win::WriteFileBytes(file, std::string(output.GetString(), static_cast<size_t>(output.GetLength())))) {
    VEK_LOG(LOG_ERROR, "JsonFileName can not be opened");
    return -1;
  }
  return 0;
}
