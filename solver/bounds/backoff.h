// How a costly try that mostly fails again, once it has failed, backs off.
#pragma once

#include <algorithm>
#include <cstdint>

namespace binpack {

// Where a costly try mostly fails again once it has failed: after `grace` failures in a row, each
// further failure makes the next 1, 2, 4, ... chances go without it, until a try succeeds.
class Backoff {
 public:
  explicit Backoff(std::uint64_t grace) : grace_(grace) {}
  void reset() { *this = Backoff(grace_); }
  // Whether this chance goes without the try; call once per chance.
  bool skip() {
    if (to_skip_ == 0) return false;
    --to_skip_;
    return true;
  }
  void succeeded() { failures_ = 0; }
  void failed() {
    if (++failures_ > grace_)
      to_skip_ = std::uint64_t{1} << std::min<std::uint64_t>(62, failures_ - grace_ - 1);
  }

 private:
  std::uint64_t grace_;
  std::uint64_t to_skip_ = 0;   // chances still to go without
  std::uint64_t failures_ = 0;  // tries in a row that failed
};

}  // namespace binpack
