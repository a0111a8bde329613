// FFmpeg's large allocations, kept for the next input instead of handed back.
//
// Every input opens a demuxer and a decoder afresh, whose contexts are large (the FLV demuxer's 2 MB, the
// H.264 decoder's 750 kB, its parser's 170 kB), all zeroed by av_mallocz. Under AddressSanitizer every
// allocation above 128 kB is a fresh mapping of its own, unmapped again when freed: each input then faults
// in and zeroes megabytes of new memory, which on a virtual machine took most of a target's time. These
// definitions take the place of libavutil's av_malloc, av_mallocz, av_reallocp, av_free and av_freep for
// the libraries that call them (an executable's definitions come first in symbol lookup) and keep freed
// large blocks for a later allocation of about the same size. Behaviour for FFmpeg is the same: 64-byte
// aligned memory from the C library's posix_memalign (which AddressSanitizer serves), zeroed where asked;
// libavutil's own calls inside itself still use its own functions, and both free with free().
//
// A kept block is poisoned (AddressSanitizer's manual poisoning) from the moment it is freed until it is
// handed out again, so that a use after free into it is reported as it would be for a block handed back:
// by our own code, which is instrumented, and by FFmpeg's calls of the C library (memcpy, memset), which
// AddressSanitizer intercepts. Under AddressSanitizer malloc_usable_size is the size first asked for, so a
// block handed out again is accessible exactly as far as it was before.

#include <sanitizer/asan_interface.h>

#include <malloc.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

namespace {

constexpr std::size_t kAlignment = 64;          // FFmpeg's alignment with AVX-512
constexpr std::size_t kKeptFrom = 64 * 1024;    // smaller blocks come from the sanitizer's size classes
constexpr std::size_t kKeptAtMost = 128u << 20; // bytes kept in all
// A block larger than this (a picture of a size only one input asks for) is handed back at once.
constexpr std::size_t kLargestKept = 16u << 20;

struct Kept
{
    std::mutex mutex;
    std::multimap<std::size_t, void *> blocks; // by usable size
    std::size_t bytes = 0;
};

Kept &kept()
{
    static Kept *const instance = new Kept; // never destroyed: FFmpeg may free during exit
    return *instance;
}

// A kept block of at least `size` bytes and at most twice that, or nullptr.
void *takeKept(std::size_t size)
{
    if (size < kKeptFrom)
        return nullptr;
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    const auto found = k.blocks.lower_bound(size);
    if (found == k.blocks.end() || found->first > 2 * size)
        return nullptr;
    void *block = found->second;
    ASAN_UNPOISON_MEMORY_REGION(block, found->first);
    k.bytes -= found->first;
    k.blocks.erase(found);
    return block;
}

void *allocate(std::size_t size)
{
    if (size > std::size_t(INT_MAX)) // libavutil's default limit
        return nullptr;
    if (void *block = takeKept(size))
        return block;
    void *block = nullptr;
    if (posix_memalign(&block, kAlignment, size ? size : 1) != 0)
        return nullptr;
    return block;
}

} // namespace

extern "C" {

void *av_malloc(std::size_t size)
{
    return allocate(size);
}

void *av_mallocz(std::size_t size)
{
    void *block = allocate(size);
    if (block)
        std::memset(block, 0, size);
    return block;
}

void av_free(void *block)
{
    if (!block)
        return;
    const std::size_t usable = malloc_usable_size(block);
    if (usable < kKeptFrom || usable > kLargestKept) {
        std::free(block);
        return;
    }
    // Full: the largest kept blocks go first, so that blocks of sizes only a few inputs ask for never
    // crowd out the ones every input needs.
    Kept &k = kept();
    std::lock_guard lock(k.mutex);
    while (k.bytes + usable > kKeptAtMost && !k.blocks.empty()) {
        const auto largest = std::prev(k.blocks.end());
        k.bytes -= largest->first;
        ASAN_UNPOISON_MEMORY_REGION(largest->second, largest->first);
        std::free(largest->second);
        k.blocks.erase(largest);
    }
    ASAN_POISON_MEMORY_REGION(block, usable);
    k.blocks.emplace(usable, block);
    k.bytes += usable;
}

void av_freep(void *pointer)
{
    void *block = nullptr;
    std::memcpy(&block, pointer, sizeof block);
    std::memset(pointer, 0, sizeof block);
    av_free(block);
}

int av_reallocp(void *pointer, std::size_t size)
{
    void *block = nullptr;
    std::memcpy(&block, pointer, sizeof block);
    if (size == 0) {
        av_freep(pointer);
        return 0;
    }
    if (block && malloc_usable_size(block) >= size)
        return 0;
    void *grown = allocate(size);
    if (!grown) {
        av_freep(pointer);
        return -ENOMEM;
    }
    if (block)
        std::memcpy(grown, block, malloc_usable_size(block));
    av_free(block);
    std::memcpy(pointer, &grown, sizeof grown);
    return 0;
}

} // extern "C"
