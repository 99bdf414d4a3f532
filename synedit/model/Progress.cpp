// The current progress scope of each thread.
#include "Progress.h"

#include <algorithm>

namespace syn {

namespace {

thread_local const Progress *t_current = nullptr;

} // namespace

ProgressScope::ProgressScope(Progress progress)
    : m_progress(std::move(progress)), m_outer(t_current)
{
    t_current = m_progress ? &m_progress : nullptr;
}

ProgressScope::~ProgressScope()
{
    t_current = m_outer;
}

void reportProgress(int phase, int phases, std::int64_t done, std::int64_t total)
{
    if (t_current == nullptr || phases <= 0)
        return;
    const std::int64_t share =
        total > 0 ? std::clamp<std::int64_t>(done * 1000 / total, 0, 1000) : 1000;
    (*t_current)((std::int64_t(phase) * 1000 + share) / phases, 1000);
}

} // namespace syn
