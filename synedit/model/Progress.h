// Progress reports of long work (a replace-all, a large paste) to whoever shows them.
#pragma once

#include <cstdint>
#include <functional>

namespace syn {

// How far the work has come: `done` of `total`.
using Progress = std::function<void(std::int64_t done, std::int64_t total)>;

// While a scope lives, the reports that work on this thread makes through reportProgress go to
// its Progress (the innermost scope's); without a scope, or with an empty Progress, they go
// nowhere and cost one test. Reports must come seldom (every few MiB of work): each may let
// the user interface paint.
class ProgressScope
{
public:
    explicit ProgressScope(Progress progress);
    ~ProgressScope();
    ProgressScope(const ProgressScope &) = delete;
    ProgressScope &operator=(const ProgressScope &) = delete;

private:
    Progress m_progress;
    const Progress *m_outer;
};

// Work over bytes reports about once every this many bytes.
constexpr std::int64_t ProgressStep = std::int64_t(8) << 20;

// Work made of `phases` passes of about the same cost reports `done` of `total` of pass
// `phase` (from 0); the scope's Progress gets the share of the whole, in thousandths.
void reportProgress(int phase, int phases, std::int64_t done, std::int64_t total);

} // namespace syn
