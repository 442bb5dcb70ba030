#pragma once
// The sentence-meaning model of the process (engine/nn/sbert): one model a source text (the
// "source" of the package's "sbert_model" resource: "hub <org/name> [<revision>]" or "folder
// <path>"), resolved and loaded at its first use and shared by every evaluation afterwards; a
// loaded model is immutable, so evaluations on several threads use it at once. The vectors of
// the last texts asked for (a paper's reference answers and question come back with every answer
// to it) are remembered, so each is computed once.
//
// A source that cannot be had (not in the hub's cache, no such folder, a damaged file) is tried
// once: one warning line in the engine's log names the reason and the command that fetches the
// model, and every later call answers null at once without a line. The free answers are then
// scored as without meaning features.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/nn/sbert/sbert_model.h"

namespace eftr {

class meaning_model {
 public:
  using loader = std::function<std::unique_ptr<sbert::model>(const std::string& folder, std::string* error)>;

  // The model of source, or null (why in *why, which may be null).
  static const meaning_model* get(const std::string& source, std::string* why);

  // The vector of text: false only when the model refuses it (memory).
  bool vector_of(const std::string& text, std::vector<float>* out) const;
  const sbert::model& encoder() const { return *model_; }

  // The command that fetches a hub sentence model with the files the encoder reads.
  static std::string fetch_command(const std::string& repo_id);

  // Tests: the loader of the models loaded from now on (an empty one: sbert::model::load), every
  // model loaded so far forgotten.
  static void set_loader_for_tests(loader load);

  explicit meaning_model(std::unique_ptr<sbert::model> m);
  ~meaning_model();

 private:
  struct memo;
  std::unique_ptr<sbert::model> model_;
  std::unique_ptr<memo> memo_;
};

}  // namespace eftr
