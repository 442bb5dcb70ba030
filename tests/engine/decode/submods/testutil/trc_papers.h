#pragma once
// Tests only: the free-speaking items of the Trellis recognition's road test and benchmark: three
// topic papers whose ten reference sentences the build's espeak-ng list "trc_road" speaks, the
// papers compiled by the engine interface of an engine home (pxeParsePaper, category "topic") and
// enciphered as a client holds them, one item through the interface, and the word error rate.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/api/testutil/pexapi_home.h"
#include "tests/engine/decode/submods/testutil/words_of.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace trc_test {

struct topic {
  std::string name, title, keywords;
  std::vector<std::string> sentences;  // the list's texts, in its order
};

// The topics of the list "trc_road" (its names start with the topic's).
inline std::vector<topic> topics() {
  std::vector<topic> out = {{"pets", "My pet", "pet|dog|cat", {}},
                            {"school", "My school", "school|teacher|class", {}},
                            {"weekend", "Last weekend", "weekend|grandparents|family", {}}};
  for (const espeak_fixture::recording& r : espeak_fixture::read_list("trc_road"))
    for (topic& t : out)
      if (r.name.rfind(t.name + "_", 0) == 0) t.sentences.push_back(r.text);
  return out;
}

// The topic paper: one point with two reference answers of five sentences each.
inline std::string topic_text(const topic& t) {
  std::string a, b;
  for (std::size_t i = 0; i < t.sentences.size(); ++i) (i < t.sentences.size() / 2 ? a : b) += t.sentences[i] + " ";
  return "[topic]1. " + t.title + "||" + t.keywords + "\n1.1. " + a + "\n1.2. " + b + "\n";
}

// Whether the hub cache holds a model (its folder name, "models--<org>--<name>").
inline bool hub_model_cached(const std::string& folder) {
  const char* hub = std::getenv("HF_HUB_CACHE");
  const char* hf_home = std::getenv("HF_HOME");
  const char* home = std::getenv("HOME");
  const std::string root = hub && *hub ? hub
                           : hf_home && *hf_home ? std::string(hf_home) + "/hub"
                                                 : std::string(home ? home : "/root") + "/.cache/huggingface/hub";
  return std::filesystem::exists(root + "/" + folder + "/refs/main");
}

// Whether the hub cache holds the speech model the shipped package names (the Trellis
// recognition then hears the answers through it).
inline bool speech_model_cached() { return hub_model_cached("models--facebook--wav2vec2-base-960h"); }

// Whether it holds the sentence-meaning model of the free answers' meaning features.
inline bool meaning_model_cached() { return hub_model_cached("models--sentence-transformers--all-MiniLM-L12-v2"); }

// Word-level edit distance (substitutions, insertions and deletions cost 1 each).
inline int word_errors(const std::vector<std::string>& ref, const std::vector<std::string>& hyp) {
  std::vector<int> d(hyp.size() + 1);
  for (std::size_t j = 0; j <= hyp.size(); ++j) d[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= ref.size(); ++i) {
    int diag = d[0];
    d[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= hyp.size(); ++j) {
      const int up = d[j];
      d[j] = std::min({d[j] + 1, d[j - 1] + 1, diag + (ref[i - 1] == hyp[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return d[hyp.size()];
}

// The forward model the engine saved for the last item (is_save_mergered_lm): the newest
// "lm_model_forward.txt" below the home's log folder.
inline std::filesystem::path newest_saved_model(const pexapi_test::engine_home& home) {
  namespace fs = std::filesystem;
  fs::path best;
  fs::file_time_type when{};
  for (const auto& f : fs::recursive_directory_iterator(home.root / "log"))
    if (f.is_regular_file() && f.path().filename() == "lm_model_forward.txt" && (best.empty() || f.last_write_time() > when)) {
      best = f.path();
      when = f.last_write_time();
    }
  return best;
}

// The decoder library in a test home (the interface's test home leaves it out).
inline void add_decoder_library(pexapi_test::engine_home& home) {
  namespace fs = std::filesystem;
  for (const char* lib : {"libTrellis.so", "libTrellis_sse2.so"})
    if (!fs::exists(home.root / "bin" / lib)) fs::copy_file(fs::path(VEK_ENGINE_HOME) / "bin" / lib, home.root / "bin" / lib);
}

// The paper compiler's own dictionaries in the home's package "en" (the shipped package holds
// none: papers reach the product compiled): empty embedded, customer and replacement lists.
inline void add_paper_dictionaries(pexapi_test::engine_home& home) {
  namespace fs = std::filesystem;
  const fs::path en = home.root / "data" / "en";
  const fs::path unit = home.root / "cfg" / "pexares.cfu";
  std::string text = testutil::ReadText(unit.string());
  for (const char* name : {"dict_embed", "dict_customer", "dict_word_replace", "word_replace"}) {
    testutil::WriteText((en / (std::string(name) + ".txt")).string(),
                        "[head]\nname = " + std::string(name) + "\nres_type = 4\ndata_size = 0\n[data]\n");
    text += std::string("\n[resource\\en\\") + name + "]\nfile = " + name + ".txt\nname = " + name + "\nmode = 5\n";
  }
  testutil::WriteText(unit.string(), text);
}

// The compiled paper of a topic text (pxeParsePaper of the interface), enciphered: empty when the
// compilation fails.
inline std::string compile_topic(const pexapi_test::pexapi_lib& pxe, const std::string& text) {
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return {};
  std::string out;
  if (pxe.pxeSetParam(h, "category", "topic", 5) == 0) {
    std::vector<char> bin(32 << 20), words(1 << 16);
    int bin_size = static_cast<int>(bin.size()), words_size = static_cast<int>(words.size());
    if (pxe.pxeParsePaper(h, text.data(), static_cast<int>(text.size()), bin.data(), &bin_size, words.data(),
                          &words_size) == 0)
      out = paper_fixture::encipher_raw(std::string(bin.data(), static_cast<std::size_t>(bin_size)));
  }
  pxe.pxeDestroyInstance(&h);
  return out;
}

// The compiled papers of topic texts, compiled in a process of its own (the engine starts once a
// process, and the caller may start it in processes forked later): paper i, or "" where it did not
// compile; none when the engine of home did not start there.
inline std::vector<std::string> compile_topics_apart(const std::filesystem::path& library,
                                                     const std::vector<std::string>& texts,
                                                     const std::string& scratch) {
  std::fflush(stdout);
  if (const pid_t child = fork(); child == 0) {
    pexapi_test::pexapi_lib pxe(library);
    if (pxe.pxeInitialize(nullptr) != 0) _exit(1);
    for (std::size_t t = 0; t < texts.size(); ++t)
      testutil::WriteText(scratch + "/paper_" + std::to_string(t), compile_topic(pxe, texts[t]));
    pxe.pxeUninitialize();
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  }
  std::vector<std::string> papers;
  for (std::size_t t = 0; t < texts.size(); ++t) papers.push_back(testutil::ReadText(scratch + "/paper_" + std::to_string(t)));
  return papers;
}

// The status callback of one item: the passes that ended and the real-time one-best events
// (class 14: the utterance's number and its text's length).
struct item_events {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<std::pair<int, int>> onebest;
  int ended = 0;
  static int on_status(HPXEINST, int kind, int status, void* reserved, void* user) {
    auto* self = static_cast<item_events*>(user);
    std::lock_guard<std::mutex> g(self->lock);
    if (kind == 14) self->onebest.emplace_back(status, static_cast<int>(reinterpret_cast<std::intptr_t>(reserved)));
    if (kind == 2 && status == 2) {
      ++self->ended;
      self->changed.notify_all();
    }
    return 0;
  }
  // Waits (at most 300 s) for the item's last pass; woken as it ends, so that the benches' times
  // hold no polling period.
  bool wait_ended() {
    std::unique_lock<std::mutex> g(lock);
    return changed.wait_for(g, std::chrono::seconds(300), [this] { return ended > 0; });
  }
};

// One topic item through the interface: the paper (enciphered), the answer's wav bytes; the
// result XML (empty on a failure) and the events.
inline std::string evaluate(const pexapi_test::pexapi_lib& pxe, const std::string& paper, const std::string& wav,
                            item_events* events) {
  HPXEINST h = 0;
  if (pxe.pxeCreateInstance(&h, nullptr, nullptr) != 0) return {};
  std::string xml;
  if (pxe.pxeSetParam(h, "category", "topic", 5) == 0 &&
      pxe.pxeInputBegin(h, paper.data(), static_cast<int>(paper.size()), &item_events::on_status, events) == 0 &&
      pxe.pxeInputAppend(h, wav.data(), static_cast<int>(wav.size())) == 0 && pxe.pxeInputFinish(h, nullptr) == 0 &&
      events->wait_ended()) {
    int size = 0;
    if (pxe.pxeGetResultXMLSize(h, &size) == 0 && size > 0) {
      std::vector<char> text(static_cast<std::size_t>(size) + 1, '\0');
      if (pxe.pxeGetResultXML(h, text.data(), size + 1, nullptr) == 0) xml = text.data();
    }
  }
  pxe.pxeDestroyInstance(&h);
  return xml;
}

}  // namespace trc_test
