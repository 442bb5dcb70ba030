// A downloaded package's signature trailer: any bytes are refused or verified, never read past.
#include "fuzz/fuzz_util.h"
#include "platform/crypt/signature.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string bytes = in.rest();
  // A fixed valid key: the parse runs up to the signature check.
  static const std::string key = "11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=";
  std::uint64_t payload = 0;
  std::uint32_t stated = 0;
  if (secret::VerifyTrailerBytes(bytes, key, &payload, nullptr, &stated)) {
    const std::size_t trailer = stated != 0 ? secret::kUpdateTrailerSize : secret::kTrailerSize;
    if (payload + trailer > bytes.size()) __builtin_trap();
  }
  return 0;
}
