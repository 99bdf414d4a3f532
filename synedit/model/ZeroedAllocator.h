// ZeroedAllocator: memory that comes zeroed, so that a container's value-initialised elements
// cost no write. A large block is mapped from the kernel itself, as fresh zero pages that stay
// untouched (and unbacked) until used; calloc would hand back a freed block and clear it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__unix__)
#include <sys/mman.h>
#endif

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
        if (count > std::size_t(-1) / sizeof(T))
            throw std::bad_alloc();
#if defined(__unix__)
        if (mapped(count)) {
            void *memory = ::mmap(nullptr, count * sizeof(T), PROT_READ | PROT_WRITE,
                                  MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED)
                throw std::bad_alloc();
            return static_cast<T *>(memory);
        }
#endif
        if (void *memory = std::calloc(count, sizeof(T)))
            return static_cast<T *>(memory);
        throw std::bad_alloc();
    }
    void deallocate(T *memory, std::size_t count)
    {
#if defined(__unix__)
        if (mapped(count))
            return void(::munmap(memory, count * sizeof(T)));
#endif
        std::free(memory);
    }

    // Value-initialising writes nothing: calloc's zeros are the value.
    template <typename U> void construct(U *) {}
    template <typename U, typename... Args> void construct(U *at, Args &&...args)
    {
        ::new (static_cast<void *>(at)) U(std::forward<Args>(args)...);
    }

    bool operator==(const ZeroedAllocator &) const = default;

private:
    static bool mapped(std::size_t count)
    {
        return count * sizeof(T) >= (std::size_t(1) << 20);
    }
};

} // namespace syn
