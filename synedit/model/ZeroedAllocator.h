// ZeroedAllocator: memory that comes zeroed, so that a container's value-initialised elements
// cost no write. calloc takes a large block as fresh pages from the kernel, which stay
// untouched (and unbacked) until used.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace syn {

// For element types whose value-initialised state is all zero bytes, and for containers that
// never grow back into room they have used: a std::vector that shrinks and then grows again
// would see old values where new zeros belong. SplitVector grows only into fresh storage.
template <typename T> struct ZeroedAllocator
{
    static_assert(std::is_trivial_v<T>);
    using value_type = T;

    ZeroedAllocator() = default;
    template <typename U> ZeroedAllocator(const ZeroedAllocator<U> &) {}

    T *allocate(std::size_t count)
    {
        if (void *memory = std::calloc(count, sizeof(T)))
            return static_cast<T *>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T *memory, std::size_t) { std::free(memory); }

    // Value-initialising writes nothing: calloc's zeros are the value.
    template <typename U> void construct(U *) {}
    template <typename U, typename... Args> void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }

    bool operator==(const ZeroedAllocator &) const = default;
};

} // namespace syn
