#pragma once
// The scrambled configuration files of the program folder (".cfg": the service addresses and the
// timer periods). A file is the marker "W3Zla10=" (base64 of "[vek]") followed by two characters
// per byte of the base64 text of the JSON document, each byte XOR the scramble table at (position
// mod 8), written as "%2X" (a blank, not a zero, fills a value below 16). A file without the
// marker is plain JSON text.
#include <array>
#include <string>

#include "platform/mfc/cstring.h"

struct cJSON;

class CSysCfgUtil {
 public:
  static constexpr const char* kMarker = "W3Zla10=";
  using ScrambleTable = std::array<unsigned char, 8>;

  // The JSON text of a configuration file, "" when it cannot be read or decoded. With
  // resavePlain, a plain file whose text parses is rewritten scrambled (the text read is still
  // what comes back).
  static CString LoadJsonFromCfg(const CString& path, bool resavePlain);
  // Rewrites an existing file with the formatted JSON text of the document, scrambled when
  // asked (through a temporary file and a rename). 0 when written, -1 otherwise.
  static int SaveJsonToCfg(const CString& path, const cJSON* document, bool scramble);

  // The hexadecimal and XOR layer alone. Decode reads each pair, skipping a leading blank;
  // false for a pair that is not hexadecimal or a lone last character.
  static bool DecodeCfgText(const CString& payload, std::string* bytes);
  static CString EncodeCfgText(const CString& base64Text);
  // The JSON text of a whole file's content: the marker's payload undone, or the content
  // itself without the marker. False (with a reason) when a layer does not decode.
  static bool DecodeFileText(const CString& content, CString* json, const char** reason = nullptr);
  // The whole file content of a document: marker and payload, or the formatted text.
  static CString EncodeFileText(const cJSON* document, bool scramble);

  // The scramble table: a setting of the installation with the program's own default; files
  // written with another table do not decode.
  static void SetScrambleTable(const ScrambleTable& table);
  static ScrambleTable GetScrambleTable();
  static ScrambleTable DefaultScrambleTable();
};
