#pragma once
// The background jobs of the account frames: each runs on a worker of the program's executor; the
// crypto library's state of that thread is given back when the job ends. A frame is handed its
// launcher at construction (none: the program's executor); tests hand one that runs or holds the
// jobs themselves.
#include <functional>

namespace account_job {

using Launcher = std::function<void(std::function<void()>)>;

// Hands the job to the launcher, or, without one, starts it on the program's executor.
void Start(const Launcher& launcher, std::function<void()> job);

}  // namespace account_job
