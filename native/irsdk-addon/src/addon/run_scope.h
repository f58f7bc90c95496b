// A handle scope for each run of a long walk that makes values, and none
// for a walk that is a single run.
#pragma once

#include <napi.h>

#include <cstddef>
#include <optional>

namespace irsdk {

// The handles made for one run are needed only until the run is done:
// without a scope per run, a call over millions of names would grow the
// runtime's handle space by as many, which it keeps. A walk of `total`
// items that fits one run of `run` needs no scope of its own (the call's
// holds its few handles), and opening one costs Node-API a heap allocation
// and its release: some 50 ns, a tenth of what a dashboard's twenty values
// cost above their floor.
class RunScope {
 public:
  RunScope(Napi::Env env, size_t total, size_t run) {
    if (total > run) scope_.emplace(env);
  }

 private:
  std::optional<Napi::HandleScope> scope_;
};

}  // namespace irsdk
