/*
 * Holds pixel images in memory and the switches that tests use to make picture work fail. An Image
 * keeps its rows in a ZeroedBytes block, which is a mapped page range, a kept block (sanitizer
 * builds only) or calloc memory, and is zeroed in every case. A fill of the whole image is only
 * recorded; it is written to the block later, before Lock hands the bytes out. The format helpers
 * pack and unpack raw pixels and feed ConvertToArgb, which turns any format into 32-bit ARGB rows.
 * The fault state is shared across threads: plain settings sit behind one mutex, and one-shot
 * failure counters are lock-free atomics that each pending failure decrements once.
 */
#include "platform/picture.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_PICTURE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_PICTURE_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define ORV_PICTURE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORV_PICTURE_TSAN 1
#endif
#endif

#ifdef ORV_PICTURE_ASAN
#include <sanitizer/asan_interface.h>
#else
// Without the address sanitizer the poison calls do nothing; the arguments are cast to void so
// they still count as used.
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

#include "platform/picture_internal.h"
#include "platform/picture_testing.h"

namespace plat {
namespace {

// The test switches, all behind one lock: images, devices and displays may
// be made on any thread.
struct Faults {
    // Extra bytes added to each row's pitch of images made after it is set; 0 gives tightly packed
    // rows.
    int pitchPadding = 0;
    // One-shot: TakeDeviceLoss reports it once and then clears it.
    bool loseDevice = false;
    int lostChecks = 0;
    // -1 means no limit; otherwise ReserveVideoMemory refuses any request that would take
    // videoInUse past it.
    int64_t videoBudget = -1;
    int64_t videoInUse = 0;
    testing::RasterCapsOverride caps;
    int desktopDepth = 32;
    bool x1r5g5b5 = false;
};

std::mutex g_faultMutex;
Faults g_faults;
// Pending failures, used up one at a time without the mutex.
std::atomic<int> g_lockFailures{0};
std::atomic<int> g_bufferCreationFailures{0};
std::atomic<int> g_bufferLockFailures{0};
std::atomic<int> g_vectorBitsLimit{0};  // tests: no vector steps wider than this (0: no limit)

// Uses up one pending failure of a counter; false when none is pending.
bool TakeOne(std::atomic<int>& counter) {
    int n = counter.load(std::memory_order_relaxed);
    while (n > 0) {
        if (counter.compare_exchange_weak(n, n - 1)) return true;
    }
    return false;
}

// Copies the top bits of a 5- or 6-bit channel into its low bits, so the full range maps onto
// 0..255: Widen5(31) = 248|7 = 255, Widen5(16) = 128|4 = 132, Widen6(63) = 252|3 = 255.
uint32_t Widen5(uint32_t c) { return (c << 3) | (c >> 2); }
uint32_t Widen6(uint32_t c) { return (c << 2) | (c >> 4); }

}  // namespace

int BytesPerPixel(PixelFormat format) {
    switch (format) {
    case PixelFormat::P8:
        return 1;
    case PixelFormat::R5G6B5:
    case PixelFormat::X1R5G5B5:
    case PixelFormat::A1R5G5B5:
        return 2;
    case PixelFormat::R8G8B8:
        return 3;
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8:
        return 4;
    }
    // The fallback after the switch is reached only for a value outside the enum's listed formats.
    return 4;
}

int BitsPerPixel(PixelFormat format) { return BytesPerPixel(format) * 8; }

const char* FormatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::P8:
        return "P8";
    case PixelFormat::R5G6B5:
        return "R5G6B5";
    case PixelFormat::X1R5G5B5:
        return "X1R5G5B5";
    case PixelFormat::A1R5G5B5:
        return "A1R5G5B5";
    case PixelFormat::R8G8B8:
        return "R8G8B8";
    case PixelFormat::X8R8G8B8:
        return "X8R8G8B8";
    case PixelFormat::A8R8G8B8:
        return "A8R8G8B8";
    }
    return "?";
}

// The first group holds the bit positions of red, green, blue and alpha in a raw pixel; the second
// holds their widths, where 0 means the format has no such channel. P8 has no channels at all.
ChannelLayout LayoutOf(PixelFormat format) {
    switch (format) {
    case PixelFormat::P8:
        return {{0, 0, 0, 0}, {0, 0, 0, 0}};
    case PixelFormat::R5G6B5:
        return {{11, 5, 0, 0}, {5, 6, 5, 0}};
    case PixelFormat::X1R5G5B5:
        return {{10, 5, 0, 0}, {5, 5, 5, 0}};
    case PixelFormat::A1R5G5B5:
        return {{10, 5, 0, 15}, {5, 5, 5, 1}};
    case PixelFormat::R8G8B8:
    case PixelFormat::X8R8G8B8:
        return {{16, 8, 0, 0}, {8, 8, 8, 0}};
    case PixelFormat::A8R8G8B8:
        return {{16, 8, 0, 24}, {8, 8, 8, 8}};
    }
    return {{0, 0, 0, 0}, {0, 0, 0, 0}};
}

// Drops each channel's low bits to fit the format. For example, 0xFF8040C0 becomes R5G6B5 0x8218:
// red 0x80>>3=16 at bit 11, green 0x40>>2=16 at bit 5, blue 0xC0>>3=24. A1R5G5B5 keeps alpha only
// as one bit, set from 128 up. P8 takes the low byte as an index.
uint32_t PackArgb(PixelFormat format, uint32_t argb) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    switch (format) {
    case PixelFormat::P8:
        return argb & 0xFF;
    case PixelFormat::R5G6B5:
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PixelFormat::X1R5G5B5:
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PixelFormat::A1R5G5B5:
        return (a >= 128 ? 0x8000u : 0u) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PixelFormat::R8G8B8:
    case PixelFormat::X8R8G8B8:
        return argb & 0xFFFFFF;
    case PixelFormat::A8R8G8B8:
        return argb;
    }
    return 0;
}

// The reverse of PackArgb, except that channels are widened rather than restored. Formats without
// alpha come back fully opaque, and A1R5G5B5 alpha becomes 0 or 0xFF.
uint32_t UnpackToArgb(PixelFormat format, uint32_t raw) {
    switch (format) {
    case PixelFormat::P8:
        return raw & 0xFF;
    case PixelFormat::R5G6B5:
        return 0xFF000000u | Widen5((raw >> 11) & 31) << 16 | Widen6((raw >> 5) & 63) << 8 | Widen5(raw & 31);
    case PixelFormat::X1R5G5B5:
        return 0xFF000000u | Widen5((raw >> 10) & 31) << 16 | Widen5((raw >> 5) & 31) << 8 | Widen5(raw & 31);
    case PixelFormat::A1R5G5B5:
        return ((raw & 0x8000) ? 0xFF000000u : 0u) | Widen5((raw >> 10) & 31) << 16 | Widen5((raw >> 5) & 31) << 8 |
               Widen5(raw & 31);
    case PixelFormat::R8G8B8:
    case PixelFormat::X8R8G8B8:
        return 0xFF000000u | (raw & 0xFFFFFF);
    case PixelFormat::A8R8G8B8:
        return raw;
    }
    return 0;
}

namespace {

// Blocks from this size on are mapped pages of their own. A sanitizer
// build takes them from the allocator, which watches their bounds.
#if defined(ORV_PICTURE_ASAN) || defined(ORV_PICTURE_TSAN)
constexpr size_t kMappedFrom = SIZE_MAX;
#else
// A 64 KiB block is 16 pages of 4096 bytes. A 200x100 ARGB image (80000 bytes) is mapped; smaller
// ones come from calloc.
constexpr size_t kMappedFrom = 64 * 1024;
#endif

#if defined(ORV_PICTURE_ASAN) || defined(ORV_PICTURE_TSAN)
// The sanitizer's allocator maps every large block afresh and unmaps it
// after its quarantine, so each surface of a stage entered again paid the
// mapping and a fault on every page: a third of the time of the tests and
// fuzz targets that enter stages. Freed large blocks are kept, poisoned so
// that a use after free is still reported, and handed out again only at
// their own size, so the allocator's bounds still hold. The thread
// sanitizer's build keeps them too, so that its runs check the lock that
// the threads making and dropping pictures share.
constexpr size_t kKeepFrom = 64 * 1024;
constexpr size_t kKeepBytes = size_t{96} << 20;

struct KeptBlock {
    void* data;
    size_t size;
};

// The bytes field is the total size of the blocks listed, and Free keeps it at or below
// kKeepBytes.
struct KeptBlocks {
    std::mutex mutex;
    std::vector<KeptBlock> blocks;  // oldest first
    size_t bytes = 0;
};

KeptBlocks& Kept() {
    // Never deleted, so the list still exists when images are freed during the destruction of
    // other statics.
    static auto* kept = new KeptBlocks;  // used until the last image goes
    return *kept;
}

// Searches newest first for a block of exactly this size. The block is unpoisoned before being
// zeroed, so it meets the same zeroed promise as calloc.
void* TakeKept(size_t size) {
    if (size < kKeepFrom) return nullptr;
    KeptBlocks& kept = Kept();
    void* p = nullptr;
    {
        std::lock_guard<std::mutex> lock(kept.mutex);
        for (size_t i = kept.blocks.size(); i-- > 0;) {
            if (kept.blocks[i].size != size) continue;
            p = kept.blocks[i].data;
            kept.blocks.erase(kept.blocks.begin() + static_cast<ptrdiff_t>(i));
            kept.bytes -= size;
            break;
        }
    }
    if (p) {
        ASAN_UNPOISON_MEMORY_REGION(p, size);
        std::memset(p, 0, size);
    }
    return p;
}

void Free(void* p, size_t size) {
    if (!p) return;
    // Blocks too small to be worth keeping, or larger than the whole allowance, go straight back
    // to the allocator.
    if (size < kKeepFrom || size > kKeepBytes) {
        std::free(p);
        return;
    }
    ASAN_POISON_MEMORY_REGION(p, size);
    std::vector<KeptBlock> gone;
    {
        KeptBlocks& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.blocks.push_back({p, size});
        kept.bytes += size;
        size_t drop = 0;
        // Evicts oldest first until the total fits. For example, with 90 MiB kept, adding a 10 MiB
        // block makes 100 MiB, and the oldest blocks go until at most 96 MiB remain. The loop
        // cannot run past the new block, because it alone is at most kKeepBytes.
        while (kept.bytes > kKeepBytes) {
            kept.bytes -= kept.blocks[drop].size;
            gone.push_back(kept.blocks[drop]);
            ++drop;
        }
        kept.blocks.erase(kept.blocks.begin(), kept.blocks.begin() + static_cast<ptrdiff_t>(drop));
    }
    // Evicted blocks are freed outside the lock so other threads are not held up. They are
    // unpoisoned first so that the allocator's own access to them is not reported.
    for (const KeptBlock& block : gone) {
        ASAN_UNPOISON_MEMORY_REGION(block.data, block.size);
        std::free(block.data);
    }
}
#else
void* TakeKept(size_t) { return nullptr; }
void Free(void* p, size_t) { std::free(p); }
#endif

}  // namespace

// Every path yields zeroed memory: anonymous mappings start zeroed, kept blocks are memset and
// calloc zeroes. A failed mmap falls back to the allocator rather than failing; only when every
// source fails does it throw bad_alloc. Size 0 keeps data_ null.
ZeroedBytes::ZeroedBytes(size_t size) {
    if (size == 0) return;
    void* p = nullptr;
    if (size >= kMappedFrom) {
        p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) p = nullptr;
        // Set only when the mapping succeeded, so Release calls munmap exactly for mapped blocks.
        mapped_ = p != nullptr;
    }
    if (!p) p = TakeKept(size);
    if (!p) p = std::calloc(size, 1);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<uint8_t*>(p);
    size_ = size;
}

// Takes a fresh block of the same size, chosen by the same rules, and then copies the bytes.
ZeroedBytes::ZeroedBytes(const ZeroedBytes& other) : ZeroedBytes(other.size_) {
    if (size_) std::memcpy(data_, other.data_, size_);
}

// The source is left empty and unmapped, so its destructor's Release frees nothing.
ZeroedBytes::ZeroedBytes(ZeroedBytes&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)),
      mapped_(std::exchange(other.mapped_, false)) {}

ZeroedBytes& ZeroedBytes::operator=(const ZeroedBytes& other) {
    if (this == &other) return *this;
    // A picture copied again and again (the last one shown, say) keeps its
    // block.
    if (data_ && size_ == other.size_) {
        std::memcpy(data_, other.data_, size_);
        return *this;
    }
    *this = ZeroedBytes(other);
    return *this;
}

ZeroedBytes& ZeroedBytes::operator=(ZeroedBytes&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        mapped_ = std::exchange(other.mapped_, false);
    }
    return *this;
}

ZeroedBytes::~ZeroedBytes() { Release(); }

void ZeroedBytes::Release() {
    // A null data_ is only possible with mapped_ false, and Free ignores null.
    if (mapped_)
        munmap(data_, size_);
    else
        Free(data_, size_);
    data_ = nullptr;
    size_ = 0;
    mapped_ = false;
}

// Writing each page of a mapped block faults it in now rather than at first draw. The volatile
// self-assignment keeps every byte's value and stops the compiler from dropping the store. Calloc
// blocks are left as they are.
void ZeroedBytes::Commit() {
    if (!mapped_) return;
    // One write a page is enough; 4096 is the smallest page size there is.
    volatile uint8_t* p = data_;
    for (size_t i = 0; i < size_; i += 4096) p[i] = p[i];
}

Image::Image(int width, int height, PixelFormat format) : format_(format) {
    if (width <= 0 || height <= 0) return;
    // A size from a damaged file must not ask for gigabytes: such an image
    // stays empty.
    int padding = internal::PitchPadding();
    int64_t pitch = int64_t{width} * BytesPerPixel(format) + padding;
    // Both the row and the whole block are capped at 1 GiB. For example, 40000x40000 ARGB gives a
    // 160000-byte pitch but 6.4 GB in total, so the image stays empty with width and height 0.
    if (pitch > (int64_t{1} << 30) || pitch * height > (int64_t{1} << 30)) return;
    width_ = width;
    height_ = height;
    pitch_ = static_cast<int>(pitch);
    bytes_ = ZeroedBytes(static_cast<size_t>(pitch_) * static_cast<size_t>(height));
}

// Out-of-range reads give 0. Bytes are read little-endian (memcpy allows unaligned rows), so a
// 3-byte pixel's first byte is its lowest.
uint32_t Image::Get(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * static_cast<size_t>(BytesPerPixel(format_));
    switch (BytesPerPixel(format_)) {
    case 1:
        return p[0];
    case 2: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

// Writes outside the image are ignored. Only the low bits that fit the pixel size are stored.
void Image::Set(int x, int y, uint32_t raw) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    uint8_t* p = Row(y) + static_cast<size_t>(x) * static_cast<size_t>(BytesPerPixel(format_));
    switch (BytesPerPixel(format_)) {
    case 1:
        p[0] = static_cast<uint8_t>(raw);
        break;
    case 2: {
        uint16_t v = static_cast<uint16_t>(raw);
        std::memcpy(p, &v, 2);
        break;
    }
    case 3:
        p[0] = static_cast<uint8_t>(raw);
        p[1] = static_cast<uint8_t>(raw >> 8);
        p[2] = static_cast<uint8_t>(raw >> 16);
        break;
    default:
        std::memcpy(p, &raw, 4);
        break;
    }
}

void Image::FillRaw(uint32_t raw) { FillRaw(PixelRect{0, 0, width_, height_}, raw); }

void Image::FillRaw(const PixelRect& rect, uint32_t raw) {
    // The rectangle is clipped to the image first, so negative or oversized edges are allowed; an
    // empty result writes nothing.
    const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
    const int right = std::min(rect.right, width_), bottom = std::min(rect.bottom, height_);
    if (left >= right || top >= bottom) return;
    if (left == 0 && top == 0 && right == width_ && bottom == height_) {
        // Whatever was there is gone: the fill waits for the first use.
        fillPending_ = true;
        fillRaw_ = raw;
        return;
    }
    FillRect(left, top, right, bottom, raw);
}

void Image::Commit() {
    Settle();
    bytes_.Commit();
}

// Const so that const readers can have the recorded fill written. The flag is cleared before the
// fill is written.
void Image::WritePendingFill() const {
    auto* self = const_cast<Image*>(this);
    self->fillPending_ = false;
    self->FillRect(0, 0, width_, height_, fillRaw_);
}

// Expects a rectangle already clipped and non-empty, as FillRaw passes it.
void Image::FillRect(int left, int top, int right, int bottom, uint32_t raw) {
    const int bpp = BytesPerPixel(format_);
    const int n = right - left;
    // One row built once, copied to the others; the row itself from its
    // first pixel by doubling copies, a few copies for any width.
    uint8_t* first = Row(top) + static_cast<size_t>(left) * static_cast<size_t>(bpp);
    const size_t rowBytes = static_cast<size_t>(n) * static_cast<size_t>(bpp);
    if (bpp == 1) {
        std::memset(first, static_cast<int>(raw & 0xFF), rowBytes);
    } else {
        Set(left, top, raw);
        // Each copy doubles the filled span. For example, with bpp=4 and 10 pixels (40 bytes),
        // spans of 4, 8 and 16 bytes are copied, then the last 8; four copies fill the row.
        for (size_t done = static_cast<size_t>(bpp); done < rowBytes; done *= 2)
            std::memcpy(first + done, first, std::min(done, rowBytes - done));
    }
    for (int y = top + 1; y < bottom; ++y) std::memcpy(Row(y) + static_cast<size_t>(left) * bpp, first, rowBytes);
}

// Refuses a second lock before Unlock and refuses empty images. A pending test failure refuses a
// lock without touching the image.
bool Image::Lock(uint8_t** bits, int* pitch) {
    if (locked_ || Empty()) return false;
    if (internal::TakeLockFailure()) return false;
    Settle();
    locked_ = true;
    if (bits) *bits = bytes_.data();
    if (pitch) *pitch = pitch_;
    return true;
}

void Image::Unlock() { locked_ = false; }

namespace {

// Rows of 16-bit pixels widened by the format's rule; `orMask` sets bits of
// every result in the same pass.
template <PixelFormat F>
void WidenRows16(const Image& image, uint32_t orMask, uint32_t* o) {
    const int w = image.Width();
    for (int y = 0; y < image.Height(); ++y, o += w) {
        const uint8_t* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            uint16_t v;
            std::memcpy(&v, row + 2 * x, 2);
            o[x] = UnpackToArgb(F, v) | orMask;
        }
    }
}

}  // namespace

// `out` must hold Width*Height values, written row after row with no padding. orMask forces full
// alpha on every format except A8R8G8B8 when `opaque` is false. A1R5G5B5 keeps its own alpha bit
// unless `opaque` is set.
void ConvertToArgb(const Image& image, const PaletteColor* palette, bool opaque, uint32_t* out) {
    if (image.Empty() || !out) return;
    const int w = image.Width(), h = image.Height();
    const PixelFormat f = image.Format();
    const uint32_t orMask = opaque || f != PixelFormat::A8R8G8B8 ? 0xFF000000u : 0u;
    uint32_t* o = out;
    switch (f) {
    case PixelFormat::P8: {
        // Without a palette every index shows black.
        uint32_t colors[256];
        for (int i = 0; i < 256; ++i) {
            colors[i] = palette
                            ? 0xFF000000u | uint32_t{palette[i].r} << 16 | uint32_t{palette[i].g} << 8 | palette[i].b
                            : 0xFF000000u;
        }
        for (int y = 0; y < h; ++y, o += w) {
            const uint8_t* row = image.Row(y);
            for (int x = 0; x < w; ++x) o[x] = colors[row[x]];
        }
        break;
    }
    case PixelFormat::X8R8G8B8:
    case PixelFormat::A8R8G8B8:
        for (int y = 0; y < h; ++y, o += w) {
            const uint8_t* row = image.Row(y);
            // Only non-opaque A8R8G8B8 reaches here, since its rows are already ARGB; X8R8G8B8
            // always takes the masked loop.
            if (orMask == 0) {
                std::memcpy(o, row, static_cast<size_t>(w) * 4);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                uint32_t v;
                std::memcpy(&v, row + 4 * x, 4);
                o[x] = v | orMask;
            }
        }
        break;
    case PixelFormat::R5G6B5:
        WidenRows16<PixelFormat::R5G6B5>(image, orMask, o);
        break;
    case PixelFormat::X1R5G5B5:
        WidenRows16<PixelFormat::X1R5G5B5>(image, orMask, o);
        break;
    case PixelFormat::A1R5G5B5:
        WidenRows16<PixelFormat::A1R5G5B5>(image, opaque ? 0xFF000000u : 0u, o);
        break;
    case PixelFormat::R8G8B8:
        // Three-byte pixels go through Get one at a time, with no unaligned word reads.
        for (int y = 0; y < h; ++y, o += w) {
            for (int x = 0; x < w; ++x) o[x] = UnpackToArgb(f, image.Get(x, y));
        }
        break;
    }
}

// Keeps alpha, since `opaque` is false; an empty image gives an empty vector.
std::vector<uint32_t> ImageToArgb(const Image& image, const PaletteColor* palette) {
    std::vector<uint32_t> out;
    if (image.Empty()) return out;
    out.resize(static_cast<size_t>(image.Width()) * static_cast<size_t>(image.Height()));
    ConvertToArgb(image, palette, false, out.data());
    return out;
}

namespace internal {

int PitchPadding() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_faults.pitchPadding;
}

bool TakeLockFailure() { return TakeOne(g_lockFailures); }

bool TakeBufferCreationFailure() { return TakeOne(g_bufferCreationFailures); }

bool TakeBufferLockFailure() { return TakeOne(g_bufferLockFailures); }

// Reports the loss once; the next call returns false until LoseDevice is called again.
bool TakeDeviceLoss(int* lostChecks) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (!g_faults.loseDevice) return false;
    g_faults.loseDevice = false;
    if (lostChecks) *lostChecks = g_faults.lostChecks;
    return true;
}

bool ReserveVideoMemory(int64_t bytes) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    // Refusing counts nothing. For example, with budget 100 and 60 in use, reserving 50 fails and
    // 60 stays in use.
    if (g_faults.videoBudget >= 0 && g_faults.videoInUse + bytes > g_faults.videoBudget) return false;
    g_faults.videoInUse += bytes;
    return true;
}

void ReleaseVideoMemory(int64_t bytes) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    // Clamped at 0, so releasing more than was reserved cannot make the count negative.
    g_faults.videoInUse = std::max<int64_t>(0, g_faults.videoInUse - bytes);
}

testing::RasterCapsOverride RasterCapsNow() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_faults.caps;
}

int DesktopDepthNow() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_faults.desktopDepth;
}

bool X1R5G5B5ForBlit16Now() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    return g_faults.x1r5g5b5;
}

int VectorBitsLimitNow() { return g_vectorBitsLimit.load(std::memory_order_relaxed); }

}  // namespace internal

namespace testing {

void SetPitchPadding(int bytes) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    // The clamped value applies to images constructed afterwards; existing images keep their
    // pitch.
    g_faults.pitchPadding = std::clamp(bytes, 0, 4096);
}

void FailNextLocks(int count) { g_lockFailures.store(std::max(0, count)); }

void LoseDevice(int lostChecks) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faults.loseDevice = true;
    g_faults.lostChecks = std::max(0, lostChecks);
}

void SetVideoMemoryBudget(int64_t bytes) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faults.videoBudget = bytes < 0 ? -1 : bytes;
}

void FailNextBufferCreations(int count) { g_bufferCreationFailures.store(std::max(0, count)); }

void FailNextBufferLocks(int count) { g_bufferLockFailures.store(std::max(0, count)); }

void SetRasterCaps(const RasterCapsOverride& caps) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faults.caps = caps;
}

// Depths other than 8, 16 or 32 are ignored and the old setting stays.
void SetDesktopDepth(int bits) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (bits == 8 || bits == 16 || bits == 32) g_faults.desktopDepth = bits;
}

void LimitVectorBits(int bits) { g_vectorBitsLimit.store(std::max(0, bits)); }

void UseX1R5G5B5ForBlit16(bool on) {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    g_faults.x1r5g5b5 = on;
}

// Everything returns to its defaults except the video memory count, so objects made before the
// reset can still release what they reserved.
void ResetPictureFaults() {
    std::lock_guard<std::mutex> lock(g_faultMutex);
    int64_t inUse = g_faults.videoInUse;  // memory still held by live objects stays counted
    g_faults = Faults{};
    g_faults.videoInUse = inUse;
    g_lockFailures.store(0);
    g_bufferCreationFailures.store(0);
    g_bufferLockFailures.store(0);
    g_vectorBitsLimit.store(0);
}

}  // namespace testing
}  // namespace plat
