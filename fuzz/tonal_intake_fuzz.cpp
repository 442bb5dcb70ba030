// Recording pieces through the quality library's intake: the first piece as a wav head, then
// pieces of any length under the switches of the first bytes (tests/engine/quality/fuzz/tonal_fuzz.h).
#include <cstdint>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_signal.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t switches = in.byte();
  tonal::params prm;
  tonal::params_defaults(&prm);
  prm.sample_rate = (switches & 1) ? 8000 : 16000;
  prm.remove_front_zero = (switches & 2) ? 1 : 0;
  prm.remove_front_exp = (switches & 4) ? 1 : 0;
  prm.high_pass = (switches & 8) ? 1 : 0;
  prm.use_external_vad = (switches & 16) ? 1 : 0;
  prm.max_frames_total_append = 7000;  // room for growth, within a fuzzing budget
  prm.remove_front_max_frame_cnt = in.byte();
  const std::size_t first = in.byte() | (std::size_t(in.byte()) << 8);

  tonal_testutil::PoolUser user;
  TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
  tonal::pool* pool = nullptr;
  if (tonal::pool_create(&pool, &desc, 0) != 0) __builtin_trap();
  tonal::signal_state s{};
  if (tonal::signal_init(&s, pool, prm) == 0) {
    std::string piece = in.take(first);
    for (int status = 0;; status = 1) {
      // Each piece on the heap at its exact size, so a read past it is seen.
      std::vector<char> bytes(piece.begin(), piece.end());
      TonalAudioRecord r{bytes.empty() ? nullptr : bytes.data(), static_cast<uint32_t>(bytes.size()), 0, status};
      bool audio = false;
      const int32_t rc = tonal::signal_intake(&s, pool, prm, r, &audio);
      if (s.window.held > s.window.capacity || s.window.held < 0) __builtin_trap();
      if (s.window.front_filled > s.window.front_capacity || s.window.tail_filled > s.window.tail_capacity)
        __builtin_trap();
      if (rc == 0 && audio) s.window.consumed = s.window.held / 2;  // a module measured half
      if (in.empty()) break;
      piece = in.take(std::size_t(in.byte()) * 4 + 1);
    }
    tonal::signal_release(&s, pool);
  }
  tonal::pool_destroy(pool);
  if (!user.chunks.empty()) __builtin_trap();
  return 0;
}
