// SpliceStorage: the storage of a large new text, faulted in ahead of the copy that fills it.
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <thread>

namespace syn {

// The kernel clears every fresh page on its first touch, which for a text of many megabytes
// costs about as much as the copy that fills it. A helper thread faults the block in from its
// back while the caller still does other work (a replace-all seeking its matches) and goes on
// while the copy fills it from the front. Only the page tables change: the helper writes no
// byte, so it cannot race with the copy.
class SpliceStorage
{
public:
    // Reserves `capacity` bytes (untouched memory) and faults in the first `populate` of them.
    // Small blocks, and systems that cannot fault memory in ahead, get nothing: the splice
    // then allocates its storage itself.
    SpliceStorage(std::size_t capacity, std::size_t populate);
    ~SpliceStorage();
    SpliceStorage(const SpliceStorage &) = delete;
    SpliceStorage &operator=(const SpliceStorage &) = delete;

    // The storage, empty with its capacity, when `capacity` bytes fit into it and little of
    // what was faulted in would go unused; otherwise an empty string (the block is given up).
    // Call stop() once the storage is filled, and before it can be freed.
    std::string take(std::size_t capacity);
    // Ends the helper's work and waits for it.
    void stop();

private:
    std::string m_storage;
    std::size_t m_populate = 0;
    std::atomic<bool> m_stop{false};
    std::optional<std::thread> m_helper;
};

} // namespace syn
