#include "RealtimeSection.h"

#if QUORVANE_USE_RTSAN

extern "C" void __rtsan_realtime_enter();
extern "C" void __rtsan_realtime_exit();

RealtimeSection::RealtimeSection() noexcept
{
    __rtsan_realtime_enter();
}
RealtimeSection::~RealtimeSection()
{
    __rtsan_realtime_exit();
}
const char* RealtimeSection::checker() noexcept
{
    return "RealtimeSanitizer";
}

#else

#include <cstdio>
#include <cstdlib>
#include <new>

#if __has_include(<dlfcn.h>)
#include <dlfcn.h>
#include <pthread.h>
#define QUORVANE_HOOK_MUTEX 1
#endif

namespace
{
thread_local int realtimeDepth = 0;

void violation (const char* call)
{
    realtimeDepth = 0;
    std::fprintf (stderr, "Real-time violation: %s called in a real-time section\n", call);
    std::abort();
}

void* allocate (std::size_t size, const char* call)
{
    if (realtimeDepth > 0)
        violation (call);
    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment, const char* call)
{
    if (realtimeDepth > 0)
        violation (call);
    const auto align = (std::size_t) alignment;
    if (auto* p = std::aligned_alloc (align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}

void release (void* p, const char* call) noexcept
{
    if (p != nullptr && realtimeDepth > 0)
        violation (call);
    std::free (p);
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size, "operator new");
}
void* operator new[] (std::size_t size)
{
    return allocate (size, "operator new[]");
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, "operator new");
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size, "operator new[]");
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a, "operator new");
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    return allocateAligned (size, a, "operator new[]");
}
void operator delete (void* p) noexcept
{
    release (p, "operator delete");
}
void operator delete[] (void* p) noexcept
{
    release (p, "operator delete[]");
}
void operator delete (void* p, std::size_t) noexcept
{
    release (p, "operator delete");
}
void operator delete[] (void* p, std::size_t) noexcept
{
    release (p, "operator delete[]");
}
void operator delete (void* p, std::align_val_t) noexcept
{
    release (p, "operator delete");
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    release (p, "operator delete[]");
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p, "operator delete");
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    release (p, "operator delete[]");
}

#if QUORVANE_HOOK_MUTEX
// Interposes the C library's mutex lock: the executable's definition wins over
// the shared library's, and forwards to it.
using MutexLock = int (*) (pthread_mutex_t*);
MutexLock realMutexLock = nullptr;

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    // No function-local static here: its guard could itself take this lock.
    auto real = __atomic_load_n (&realMutexLock, __ATOMIC_ACQUIRE);
    if (real == nullptr)
    {
        real = reinterpret_cast<MutexLock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        __atomic_store_n (&realMutexLock, real, __ATOMIC_RELEASE);
    }

    if (realtimeDepth > 0)
        violation ("pthread_mutex_lock");
    return real (mutex);
}
#endif

RealtimeSection::RealtimeSection() noexcept
{
    ++realtimeDepth;
}
RealtimeSection::~RealtimeSection()
{
    --realtimeDepth;
}
const char* RealtimeSection::checker() noexcept
{
    return "allocation and lock hooks";
}

#endif
