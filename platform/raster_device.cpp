#include "platform/raster_device.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <typeinfo>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

#include "platform/bitmap.h"
#include "platform/picture_internal.h"
#include "platform/presenter.h"

namespace plat {
namespace {

inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline uint32_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
    uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(p, &w, 2);
}

inline uint32_t Blend8(uint32_t s, uint32_t d, uint32_t a) { return (s * a + d * (255 - a) + 127) / 255; }

// s over d with s's alpha, on all four channels.
inline uint32_t BlendArgb(uint32_t s, uint32_t d) {
    uint32_t a = s >> 24;
    return Blend8(a, d >> 24, a) << 24 | Blend8((s >> 16) & 0xFF, (d >> 16) & 0xFF, a) << 16 |
           Blend8((s >> 8) & 0xFF, (d >> 8) & 0xFF, a) << 8 | Blend8(s & 0xFF, d & 0xFF, a);
}

// What every object of a device shares with it; it outlives the device when
// the program releases the device first.
struct DeviceShared {
    int liveObjects = 0;
    int liveRenderTargets = 0;
    RasterSurface* target = nullptr;
    RasterSurface* backBuffer = nullptr;
    RasterTexture* texture = nullptr;
};

enum class SurfaceKind { BackBuffer, TextureLevel, Plain };

class SurfaceImpl final : public RasterSurface {
public:
    SurfaceImpl(std::shared_ptr<DeviceShared> owner, SurfaceKind kind, int width, int height, PixelFormat format,
                bool renderTarget)
        : owner_(std::move(owner)), kind_(kind), renderTarget_(renderTarget), image_(width, height, format) {
        if (kind_ == SurfaceKind::Plain) ++owner_->liveObjects;
    }
    ~SurfaceImpl() override {
        if (owner_->target == this) owner_->target = kind_ == SurfaceKind::BackBuffer ? nullptr : owner_->backBuffer;
        if (owner_->backBuffer == this) owner_->backBuffer = nullptr;
        if (kind_ == SurfaceKind::Plain) --owner_->liveObjects;
    }
    Image& Pixels() override { return image_; }
    bool IsRenderTarget() const override { return renderTarget_; }
    const DeviceShared* Owner() const { return owner_.get(); }

private:
    std::shared_ptr<DeviceShared> owner_;
    SurfaceKind kind_;
    bool renderTarget_;
    Image image_;
};

class TextureImpl final : public RasterTexture {
public:
    TextureImpl(std::shared_ptr<DeviceShared> owner, int width, int height, PixelFormat format, TexturePool pool,
                int64_t videoBytes)
        : owner_(owner),
          pool_(pool),
          videoBytes_(videoBytes),
          level_(owner, SurfaceKind::TextureLevel, width, height, format, pool == TexturePool::RenderTarget) {
        ++owner_->liveObjects;
        if (pool_ == TexturePool::RenderTarget) ++owner_->liveRenderTargets;
    }
    ~TextureImpl() override {
        if (owner_->texture == this) owner_->texture = nullptr;
        if (pool_ == TexturePool::RenderTarget) --owner_->liveRenderTargets;
        --owner_->liveObjects;
        if (videoBytes_ > 0) internal::ReleaseVideoMemory(videoBytes_);
    }
    RasterSurface* Level0() override { return &level_; }
    Image& LevelPixels() { return level_.Pixels(); }
    TexturePool Pool() const override { return pool_; }
    const DeviceShared* Owner() const { return owner_.get(); }

private:
    std::shared_ptr<DeviceShared> owner_;
    TexturePool pool_;
    int64_t videoBytes_;
    SurfaceImpl level_;
};

class VertexBufferImpl final : public VertexBuffer {
public:
    VertexBufferImpl(std::shared_ptr<DeviceShared> owner, int count)
        : owner_(std::move(owner)), vertices_(static_cast<size_t>(count), Vertex{0, 0, 0, 1, 0, 0, 0}) {
        ++owner_->liveObjects;
    }
    ~VertexBufferImpl() override { --owner_->liveObjects; }
    int Count() const override { return static_cast<int>(vertices_.size()); }
    bool Lock(Vertex** vertices) override {
        if (internal::TakeBufferLockFailure()) return false;
        if (vertices) *vertices = vertices_.data();
        return true;
    }
    void Unlock() override {}
    const Vertex* Data() const override { return vertices_.data(); }

private:
    std::shared_ptr<DeviceShared> owner_;
    std::vector<Vertex> vertices_;
};

// ---------------------------------------------------------------------------
// The texture stage.

inline bool OpUsesArg1(int op) { return op != kTopDisable && op != kTopSelectArg2 && op >= kTopSelectArg1; }
inline bool OpUsesArg2(int op) { return op != kTopDisable && op != kTopSelectArg1 && op >= kTopSelectArg1; }
inline bool KnownOp(int op) {
    return op == kTopDisable || op == kTopSelectArg1 || op == kTopSelectArg2 || op == kTopModulate || op == kTopAdd ||
           op == kTopSubtract || op == kTopBlendFactorAlpha;
}

// One channel through an operation; an operation the stage does not know
// passes the diffuse channel, as a disabled stage does.
inline uint32_t StageOp(int op, uint32_t a1, uint32_t a2, uint32_t diffuse, uint32_t factorAlpha) {
    switch (op) {
    case kTopSelectArg1:
        return a1;
    case kTopSelectArg2:
        return a2;
    case kTopModulate:
        return (a1 * a2 + 127) / 255;
    case kTopAdd:
        return std::min<uint32_t>(255, a1 + a2);
    case kTopSubtract:
        return a1 > a2 ? a1 - a2 : 0;
    case kTopBlendFactorAlpha:
        return (a1 * factorAlpha + a2 * (255 - factorAlpha) + 127) / 255;
    default:
        return diffuse;
    }
}

struct StageSetup {
    StageState stage;
    uint32_t factor = 0xFFFFFFFF;

    uint32_t Arg(int which, uint32_t texel, uint32_t diffuse) const {
        if (which == kTaTexture) return texel;
        if (which == kTaTFactor) return factor;
        return diffuse;  // diffuse, current, and anything else
    }

    uint32_t Combine(uint32_t texel, uint32_t diffuse) const {
        uint32_t fa = factor >> 24;
        uint32_t c1 = Arg(stage.colorArg1, texel, diffuse), c2 = Arg(stage.colorArg2, texel, diffuse);
        uint32_t out = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            out |= StageOp(stage.colorOp, (c1 >> shift) & 0xFF, (c2 >> shift) & 0xFF, (diffuse >> shift) & 0xFF, fa)
                   << shift;
        }
        uint32_t a1 = Arg(stage.alphaArg1, texel, diffuse), a2 = Arg(stage.alphaArg2, texel, diffuse);
        out |= StageOp(stage.alphaOp, a1 >> 24, a2 >> 24, diffuse >> 24, fa) << 24;
        return out;
    }

    // How one part of the output (colour or alpha, selected by `mask`)
    // depends on the texel for a fixed diffuse: 0 = not at all, 1 = it is the
    // texel's own bits, 2 = some other way.
    int Dependence(int op, int arg1, int arg2, uint32_t diffuse, uint32_t mask) const {
        bool uses1 = OpUsesArg1(op) && KnownOp(op) && arg1 == kTaTexture;
        bool uses2 = OpUsesArg2(op) && KnownOp(op) && arg2 == kTaTexture;
        if (!uses1 && !uses2) return 0;
        if (op == kTopSelectArg1 || op == kTopSelectArg2) return 1;
        if (uses1 && uses2) return 2;
        uint32_t other = uses1 ? Arg(arg2, 0, diffuse) : Arg(arg1, 0, diffuse);
        if (op == kTopModulate && (other & mask) == mask) return 1;  // times 255 keeps the value exactly
        if (op == kTopAdd && (other & mask) == 0) return 1;
        if (op == kTopSubtract && uses1 && (other & mask) == 0) return 1;
        return 2;
    }
};

// The stage's output as (texel & keep) | fixed when that describes it for
// every texel; otherwise `general` is set.
struct FastCombine {
    bool general = true;
    uint32_t keep = 0;
    uint32_t fixed = 0;
};

FastCombine Classify(const StageSetup& s, uint32_t diffuse) {
    FastCombine f;
    int color = s.Dependence(s.stage.colorOp, s.stage.colorArg1, s.stage.colorArg2, diffuse, 0x00FFFFFF);
    int alpha = s.Dependence(s.stage.alphaOp, s.stage.alphaArg1, s.stage.alphaArg2, diffuse, 0xFF000000);
    if (color == 2 || alpha == 2) return f;
    f.general = false;
    f.keep = (color == 1 ? 0x00FFFFFFu : 0u) | (alpha == 1 ? 0xFF000000u : 0u);
    f.fixed = s.Combine(0, diffuse) & ~f.keep;
    return f;
}

// ---------------------------------------------------------------------------
// Writing shaded pixels into the target.

// One pixel through the blend into a target of any format. A blend with
// alpha 0 leaves the pixel as it was, so the unused bits of an X format are
// only ever changed by pixels that are drawn.
inline void WritePixel(Image& target, int x, int y, uint32_t argb, bool blend) {
    PixelFormat f = target.Format();
    if (blend) {
        if (argb >> 24 == 0) return;
        argb = BlendArgb(argb, UnpackToArgb(f, target.Get(x, y)));
    }
    target.Set(x, y, PackArgb(f, argb));
}

// Blends one pixel of a 32-bit row; `keepAlpha` for targets with alpha.
inline void BlendPixel32(uint8_t* p, uint32_t v, bool keepAlpha) {
    uint32_t a = v >> 24;
    uint32_t mask = keepAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    if (a == 255) {
        Store32(p, v & mask);
    } else if (a != 0) {
        Store32(p, BlendArgb(v, Load32(p)) & mask);
    }
}

#if defined(__SSE2__)
// The blend of four pixels on all channels, exactly as BlendArgb: every
// product and sum fits 16 bits, and (x * 0x8081) >> 23 is x / 255 for every
// 16-bit x.
inline __m128i BlendFour(__m128i v, __m128i o) {
    const __m128i zero = _mm_setzero_si128(), c255 = _mm_set1_epi16(255), c127 = _mm_set1_epi16(127);
    const __m128i c8081 = _mm_set1_epi16(static_cast<short>(0x8081));
    auto half = [&](__m128i s16, __m128i d16) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        __m128i sum = _mm_add_epi16(_mm_mullo_epi16(s16, a), _mm_mullo_epi16(d16, _mm_sub_epi16(c255, a)));
        __m128i x = _mm_add_epi16(sum, c127);
        return _mm_srli_epi16(_mm_mulhi_epu16(x, c8081), 7);
    };
    __m128i lo = half(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(o, zero));
    __m128i hi = half(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(o, zero));
    return _mm_packus_epi16(lo, hi);
}
#endif

// A row of shaded ARGB values (4 bytes each, not necessarily aligned: they
// may come straight from a texture's row) into a 32-bit target row. Sprite
// rows are mostly texels of alpha 0 or 255: four of those at a time are only
// kept or replaced; other groups go through the full blend.
template <bool kKeepAlpha>
void WriteRow32(uint8_t* d, const uint8_t* s, int n, bool blend) {
    constexpr uint32_t kMask = kKeepAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    if (!blend) {
        if constexpr (kKeepAlpha) {
            std::memmove(d, s, static_cast<size_t>(n) * 4);
        } else {
            for (int i = 0; i < n; ++i) Store32(d + 4 * i, Load32(s + 4 * i) & kMask);
        }
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kMask)), full = _mm_set1_epi32(255);
    for (; i + 4 <= n; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        __m128i a = _mm_srli_epi32(v, 24);
        __m128i opaque = _mm_cmpeq_epi32(a, full), clear = _mm_cmpeq_epi32(a, _mm_setzero_si128());
        __m128i drawn = (_mm_movemask_epi8(opaque) | _mm_movemask_epi8(clear)) == 0xFFFF ? v : BlendFour(v, o);
        __m128i r = _mm_or_si128(_mm_andnot_si128(clear, _mm_and_si128(drawn, mask)), _mm_and_si128(clear, o));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), r);
    }
#endif
    for (; i < n; ++i) BlendPixel32(d + 4 * i, Load32(s + 4 * i), kKeepAlpha);
}

template <PixelFormat F>
void WriteRow16(uint8_t* d, const uint8_t* s, int n, bool blend) {
    for (int i = 0; i < n; ++i) {
        uint32_t v = Load32(s + 4 * i);
        uint8_t* p = d + 2 * i;
        if (blend) {
            uint32_t a = v >> 24;
            if (a == 0) continue;
            if (a != 255) v = BlendArgb(v, UnpackToArgb(F, Load16(p)));
        }
        Store16(p, PackArgb(F, v));
    }
}

using RowWriter = void (*)(uint8_t*, const uint8_t*, int, bool);

RowWriter WriterFor(PixelFormat f) {
    switch (f) {
    case PixelFormat::X8R8G8B8:
        return WriteRow32<false>;
    case PixelFormat::A8R8G8B8:
        return WriteRow32<true>;
    case PixelFormat::R5G6B5:
        return WriteRow16<PixelFormat::R5G6B5>;
    case PixelFormat::X1R5G5B5:
        return WriteRow16<PixelFormat::X1R5G5B5>;
    case PixelFormat::A1R5G5B5:
        return WriteRow16<PixelFormat::A1R5G5B5>;
    default:
        return nullptr;
    }
}

// A sprite row from texel i on: 32-bit texels straight from the texture
// blended into a 32-bit target row.
template <bool kKeepAlpha>
inline __attribute__((always_inline)) void BlendRowFrom(uint8_t* d, const uint8_t* s, int i, int w) {
#if defined(__SSE2__)
    constexpr uint32_t kMask = kKeepAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const __m128i mask = _mm_set1_epi32(static_cast<int>(kMask));
    // Alpha 255 spreads to all ones and alpha 0 to zero under a shift by
    // 31; any other alpha differs between the shifts by 31 and 24.
    for (; i + 8 <= w; i += 8) {
        __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i + 16));
        __m128i t0 = _mm_srai_epi32(v0, 31), t1 = _mm_srai_epi32(v1, 31);
        __m128i same =
            _mm_and_si128(_mm_cmpeq_epi32(t0, _mm_srai_epi32(v0, 24)), _mm_cmpeq_epi32(t1, _mm_srai_epi32(v1, 24)));
        if (_mm_movemask_epi8(same) != 0xFFFF) break;  // a partial alpha: the loop below blends it
        // Kept or replaced texel by texel without branching: sprite rows
        // mix both in no predictable order.
        uint8_t* dp = d + 4 * i;
        __m128i o0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
        __m128i o1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp + 16));
        __m128i r0 = _mm_or_si128(_mm_and_si128(t0, _mm_and_si128(v0, mask)), _mm_andnot_si128(t0, o0));
        __m128i r1 = _mm_or_si128(_mm_and_si128(t1, _mm_and_si128(v1, mask)), _mm_andnot_si128(t1, o1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), r0);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dp + 16), r1);
    }
    for (; i + 4 <= w; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * i));
        __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + 4 * i));
        __m128i top = _mm_srai_epi32(v, 31);
        __m128i r;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(top, _mm_srai_epi32(v, 24))) == 0xFFFF) {
            r = _mm_or_si128(_mm_and_si128(top, _mm_and_si128(v, mask)), _mm_andnot_si128(top, o));
        } else {
            __m128i clear = _mm_cmpeq_epi32(_mm_srli_epi32(v, 24), _mm_setzero_si128());
            __m128i blended = _mm_and_si128(BlendFour(v, o), mask);
            r = _mm_or_si128(_mm_andnot_si128(clear, blended), _mm_and_si128(clear, o));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), r);
    }
#endif
    for (; i < w; ++i) BlendPixel32(d + 4 * i, Load32(s + 4 * i), kKeepAlpha);
}

// Where the texel rows of a sprite start: row table[j] of the texture, or
// row first + j where the rows run without a table, from column col0.
struct TexelRows {
    const uint8_t* base;  // column col0 of texture row 0
    ptrdiff_t pitch;
    const int* table;
    int first;
    const uint8_t* operator()(int j) const { return base + static_cast<ptrdiff_t>(table ? table[j] : first + j) * pitch; }
};

// The sprite case in one piece: 32-bit texels straight from the texture
// blended into w x h pixels of a 32-bit target. Everything that depends on
// the quad alone is settled before the rows.
template <bool kKeepAlpha>
void BlendRect32(uint8_t* d, ptrdiff_t dPitch, const TexelRows rows, int w, int h) {
    for (int j = 0; j < h; ++j, d += dPitch) BlendRowFrom<kKeepAlpha>(d, rows(j), 0, w);
}

// The vector steps raster loops take: the widest the processor has, within
// the limit tests may set.
enum class Vectors { Narrow, Avx2, Avx512 };

Vectors VectorsNow() {
#if defined(__SSE2__) && defined(__x86_64__)
    static const Vectors has = __builtin_cpu_supports("avx512f") ? Vectors::Avx512
                               : __builtin_cpu_supports("avx2")  ? Vectors::Avx2
                                                                 : Vectors::Narrow;
    const int limit = internal::VectorBitsLimitNow();
    if (limit == 0 || limit >= 512) return has;
    if (limit >= 256) return std::min(has, Vectors::Avx2);
#endif
    return Vectors::Narrow;
}

#if defined(__SSE2__) && defined(__x86_64__)
// The same in 256-bit registers where the processor has them: texels of
// alpha 255 replace the target, texels of alpha 0 keep it. A group holding
// another alpha hands the rest of its row to the 128-bit loop, which gives
// the same pixels.

// Whether every texel of the two groups has alpha 0 or 255: adding 1 to the
// alpha takes those to 0 (the carry leaves the word) and 1, and any other
// alpha to a value with one of the top seven bits set.
__attribute__((target("avx2"), always_inline)) inline bool KeyedOnlyAvx2(__m256i v0, __m256i v1) {
    const __m256i one = _mm256_set1_epi32(0x01000000), top7 = _mm256_set1_epi32(static_cast<int>(0xFE000000u));
    return _mm256_testz_si256(_mm256_or_si256(_mm256_add_epi32(v0, one), _mm256_add_epi32(v1, one)), top7);
}

// Texels of alpha 0 or 255 over the target's pixels o: the texel (masked)
// where its top bit is set, the pixel where it is not.
template <bool kKeepAlpha>
__attribute__((target("avx2"), always_inline)) inline __m256i KeyedOverAvx2(__m256i v, __m256i o) {
    const __m256i shown = kKeepAlpha ? v : _mm256_and_si256(v, _mm256_set1_epi32(0x00FFFFFF));
    return _mm256_castps_si256(
        _mm256_blendv_ps(_mm256_castsi256_ps(o), _mm256_castsi256_ps(shown), _mm256_castsi256_ps(v)));
}

// A row from texel i on, past the sixteen-texel steps: eight texels, then
// the last few through a lane mask (lanes past the row read as 0 and are
// never written).
template <bool kKeepAlpha>
__attribute__((target("avx2"), noinline)) void BlendRowEndAvx2(uint8_t* d, const uint8_t* s, int i, int w) {
    for (; i + 8 <= w; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        if (!KeyedOnlyAvx2(v, v)) break;
        __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), KeyedOverAvx2<kKeepAlpha>(v, o));
    }
    if (i + 8 > w && i < w) {
        const __m256i lanes = _mm256_cmpgt_epi32(_mm256_set1_epi32(w - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        const int* sp = reinterpret_cast<const int*>(s + 4 * i);
        int* dp = reinterpret_cast<int*>(d + 4 * i);
        __m256i v = _mm256_maskload_epi32(sp, lanes);
        if (KeyedOnlyAvx2(v, v)) {
            __m256i o = _mm256_maskload_epi32(dp, lanes);
            _mm256_maskstore_epi32(dp, lanes, KeyedOverAvx2<kKeepAlpha>(v, o));
            return;
        }
    }
    BlendRowFrom<kKeepAlpha>(d, s, i, w);
}

// Sixteen texels a step, both source loads before any store: a load right
// after a store to an address 4 KiB away waits for the store. The loop holds
// nothing else, so short sprite rows pay for little besides their pixels.
template <bool kKeepAlpha>
__attribute__((target("avx2"), always_inline)) inline void BlendRow32Avx2(uint8_t* d, const uint8_t* s, int w) {
    int i = 0;
    for (; i + 16 <= w; i += 16) {
        __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i + 32));
        if (!KeyedOnlyAvx2(v0, v1)) break;
        __m256i o0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i));
        __m256i o1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 4 * i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), KeyedOverAvx2<kKeepAlpha>(v0, o0));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i + 32), KeyedOverAvx2<kKeepAlpha>(v1, o1));
    }
    if (i < w) BlendRowEndAvx2<kKeepAlpha>(d, s, i, w);
}

// Rows of sixteen or 32 texels one pitch apart (most sprites: shots and
// charas), each row's texels read and tested in one go; a row holding
// another alpha goes through the 128-bit loop whole.
template <bool kKeepAlpha, bool kWide>
__attribute__((target("avx2"))) void BlendFixedRowsAvx2(uint8_t* d, ptrdiff_t dPitch, const uint8_t* s,
                                                        ptrdiff_t sPitch, int h) {
    for (int j = 0; j < h; ++j, d += dPitch, s += sPitch) {
        const __m256i* sp = reinterpret_cast<const __m256i*>(s);
        __m256i* dp = reinterpret_cast<__m256i*>(d);
        const __m256i v0 = _mm256_loadu_si256(sp), v1 = _mm256_loadu_si256(sp + 1);
        __m256i v2 = v0, v3 = v1;
        if constexpr (kWide) v2 = _mm256_loadu_si256(sp + 2), v3 = _mm256_loadu_si256(sp + 3);
        if (!KeyedOnlyAvx2(v0, v1) || (kWide && !KeyedOnlyAvx2(v2, v3))) {
            BlendRowFrom<kKeepAlpha>(d, s, 0, kWide ? 32 : 16);
            continue;
        }
        _mm256_storeu_si256(dp, KeyedOverAvx2<kKeepAlpha>(v0, _mm256_loadu_si256(dp)));
        _mm256_storeu_si256(dp + 1, KeyedOverAvx2<kKeepAlpha>(v1, _mm256_loadu_si256(dp + 1)));
        if constexpr (kWide) {
            _mm256_storeu_si256(dp + 2, KeyedOverAvx2<kKeepAlpha>(v2, _mm256_loadu_si256(dp + 2)));
            _mm256_storeu_si256(dp + 3, KeyedOverAvx2<kKeepAlpha>(v3, _mm256_loadu_si256(dp + 3)));
        }
    }
}

template <bool kKeepAlpha>
__attribute__((target("avx2"))) void BlendRect32Avx2(uint8_t* d, ptrdiff_t dPitch, const TexelRows rows, int w,
                                                     int h) {
    if (!rows.table && w == 16) return BlendFixedRowsAvx2<kKeepAlpha, false>(d, dPitch, rows(0), rows.pitch, h);
    if (!rows.table && w == 32) return BlendFixedRowsAvx2<kKeepAlpha, true>(d, dPitch, rows(0), rows.pitch, h);
    if (!rows.table) {
        // Rows one pitch apart: no look-up per row.
        const uint8_t* s = rows(0);
        for (int j = 0; j < h; ++j, d += dPitch, s += rows.pitch) BlendRow32Avx2<kKeepAlpha>(d, s, w);
        return;
    }
    for (int j = 0; j < h; ++j, d += dPitch) BlendRow32Avx2<kKeepAlpha>(d, rows(j), w);
}

// A sprite mirrored across: pixel i of row j takes the texel i places
// before rows(j). Sixteen, then eight texels at a time are turned round in
// registers; a group of eight holding an alpha other than 0 and 255 is
// blended pixel by pixel, which gives what the wider blend would.
template <bool kKeepAlpha>
__attribute__((target("avx2"))) void BlendMirroredRect32Avx2(uint8_t* d, ptrdiff_t dPitch, const TexelRows rows,
                                                             int w, int h) {
    const __m256i turn = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    if (w == 16 && !rows.table) {
        // Rows of sixteen one pitch apart (a shot turned round): each in
        // one go, or pixel by pixel where it holds another alpha.
        const uint8_t* s = rows(0);
        for (int j = 0; j < h; ++j, d += dPitch, s += rows.pitch) {
            // Texels 7 .. 0 and 15 .. 8 places back.
            const __m256i* sp = reinterpret_cast<const __m256i*>(s - 28);
            const __m256i v0 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(sp), turn);
            const __m256i v1 = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(sp - 1), turn);
            if (!KeyedOnlyAvx2(v0, v1)) {
                for (int i = 0; i < 16; ++i)
                    BlendPixel32(d + 4 * i, Load32(s - static_cast<ptrdiff_t>(i) * 4), kKeepAlpha);
                continue;
            }
            __m256i* dp = reinterpret_cast<__m256i*>(d);
            _mm256_storeu_si256(dp, KeyedOverAvx2<kKeepAlpha>(v0, _mm256_loadu_si256(dp)));
            _mm256_storeu_si256(dp + 1, KeyedOverAvx2<kKeepAlpha>(v1, _mm256_loadu_si256(dp + 1)));
        }
        return;
    }
    for (int j = 0; j < h; ++j, d += dPitch) {
        const uint8_t* s = rows(j);
        int i = 0;
        for (; i + 16 <= w; i += 16) {
            // Texels i + 15 .. i places back, in the pixels' order, with one
            // test of all their alphas.
            const __m256i v0 = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - static_cast<ptrdiff_t>(i + 7) * 4)), turn);
            const __m256i v1 = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - static_cast<ptrdiff_t>(i + 15) * 4)), turn);
            if (!KeyedOnlyAvx2(v0, v1)) break;
            uint8_t* dp = d + 4 * i;
            const __m256i o0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
            const __m256i o1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), KeyedOverAvx2<kKeepAlpha>(v0, o0));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp + 32), KeyedOverAvx2<kKeepAlpha>(v1, o1));
        }
        for (; i + 8 <= w; i += 8) {
            // Texels i + 7 .. i places back, in the pixels' order.
            const __m256i v = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s - static_cast<ptrdiff_t>(i + 7) * 4)), turn);
            uint8_t* dp = d + 4 * i;
            if (KeyedOnlyAvx2(v, v)) {
                const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dp));
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dp), KeyedOverAvx2<kKeepAlpha>(v, o));
            } else {
                for (int k = 0; k < 8; ++k)
                    BlendPixel32(dp + 4 * k, Load32(s - static_cast<ptrdiff_t>(i + k) * 4), kKeepAlpha);
            }
        }
        for (; i < w; ++i) BlendPixel32(d + 4 * i, Load32(s - static_cast<ptrdiff_t>(i) * 4), kKeepAlpha);
    }
}

// The same in 512-bit registers, sixteen texels a step: texels of alpha
// 255 are stored through a lane mask, so the target is not read at all; a
// row's last few texels are read through a lane mask too (lanes past the
// row read as 0, alpha 0: never written).

// Sixteen texels v onto the target at d: true when every alpha was 0 or
// 255, false with nothing written when one was not.
template <bool kKeepAlpha>
__attribute__((target("avx512f"), always_inline)) inline bool KeyedGroupAvx512(uint8_t* d, __m512i v) {
    const __mmask16 opaque = _mm512_cmpge_epu32_mask(v, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
    const __mmask16 clear = _mm512_cmplt_epu32_mask(v, _mm512_set1_epi32(0x01000000));
    if (static_cast<__mmask16>(opaque | clear) != 0xFFFF) return false;
    _mm512_mask_storeu_epi32(d, opaque, kKeepAlpha ? v : _mm512_and_si512(v, _mm512_set1_epi32(0x00FFFFFF)));
    return true;
}

// One sprite row; a group with another alpha hands the rest of the row to
// the 128-bit loop.
template <bool kKeepAlpha>
__attribute__((target("avx512f"), always_inline)) inline void BlendRow32Avx512(uint8_t* d, const uint8_t* s, int w) {
    const int full = w & ~15;
    int i = 0;
    while (i < full && KeyedGroupAvx512<kKeepAlpha>(d + 4 * i, _mm512_loadu_si512(s + 4 * i))) i += 16;
    if (i == full) {
        const __mmask16 tail = static_cast<__mmask16>((1u << (w & 15)) - 1);
        if (!tail || KeyedGroupAvx512<kKeepAlpha>(d + 4 * i, _mm512_maskz_loadu_epi32(tail, s + 4 * i))) return;
    }
    BlendRowFrom<kKeepAlpha>(d, s, i, w);
}

template <bool kKeepAlpha>
__attribute__((target("avx512f"))) void BlendRect32Avx512(uint8_t* d, ptrdiff_t dPitch, const TexelRows rows, int w,
                                                          int h) {
    if (!rows.table) {
        const uint8_t* s = rows(0);
        for (int j = 0; j < h; ++j, d += dPitch, s += rows.pitch) BlendRow32Avx512<kKeepAlpha>(d, s, w);
        return;
    }
    for (int j = 0; j < h; ++j, d += dPitch) BlendRow32Avx512<kKeepAlpha>(d, rows(j), w);
}

// Mirrored across: each group of sixteen texels turned round in one step;
// a row's last few are the top lanes of a masked read, turned to the
// bottom. A group holding another alpha sends the rest of its row pixel by
// pixel, which gives what the wider blend would.
template <bool kKeepAlpha>
__attribute__((target("avx512f"))) void BlendMirroredRect32Avx512(uint8_t* d, ptrdiff_t dPitch, const TexelRows rows,
                                                                  int w, int h) {
    const __m512i turn = _mm512_setr_epi32(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const int full = w & ~15, rest = w & 15;
    const __mmask16 tail = static_cast<__mmask16>(((1u << rest) - 1) << (16 - rest));
    for (int j = 0; j < h; ++j, d += dPitch) {
        const uint8_t* s = rows(j);
        // Texels i + 15 .. i places back, in the pixels' order.
        const auto from = [s](int i) { return s - static_cast<ptrdiff_t>(i + 15) * 4; };
        int i = 0;
        for (; i < full; i += 16) {
            const __m512i v = _mm512_maskz_permutexvar_epi32(0xFFFF, turn, _mm512_loadu_si512(from(i)));
            if (!KeyedGroupAvx512<kKeepAlpha>(d + 4 * i, v)) break;
        }
        if (i == full) {
            if (rest == 0) continue;
            const __m512i v = _mm512_maskz_permutexvar_epi32(0xFFFF, turn, _mm512_maskz_loadu_epi32(tail, from(i)));
            if (KeyedGroupAvx512<kKeepAlpha>(d + 4 * i, v)) continue;
        }
        for (; i < w; ++i) BlendPixel32(d + 4 * i, Load32(s - static_cast<ptrdiff_t>(i) * 4), kKeepAlpha);
    }
}
#endif

// How a 32-bit target takes sprites at the vector steps of the moment;
// mirrored is null where DrawUsualSprite turns the rows itself.
using RectBlender = void (*)(uint8_t*, ptrdiff_t, TexelRows, int, int);
struct SpriteBlenders {
    RectBlender plain;
    RectBlender mirrored;
};

template <bool kKeepAlpha>
SpriteBlenders BlendersFor(Vectors vectors) {
#if defined(__SSE2__) && defined(__x86_64__)
    if (vectors == Vectors::Avx512) return {BlendRect32Avx512<kKeepAlpha>, BlendMirroredRect32Avx512<kKeepAlpha>};
    if (vectors == Vectors::Avx2) return {BlendRect32Avx2<kKeepAlpha>, BlendMirroredRect32Avx2<kKeepAlpha>};
#endif
    (void)vectors;
    return {BlendRect32<kKeepAlpha>, nullptr};
}

SpriteBlenders BlendersFor(const Image& target) {
    const Vectors vectors = VectorsNow();
    return target.Format() == PixelFormat::A8R8G8B8 ? BlendersFor<true>(vectors) : BlendersFor<false>(vectors);
}

// A sprite of w x h texels into a 32-bit target at (x, y).
void DrawSprite32(Image& target, int x, int y, const TexelRows rows, int w, int h) {
    BlendersFor(target).plain(target.Row(y) + static_cast<size_t>(x) * 4, target.Pitch(), rows, w, h);
}

#if defined(__SSE2__) && defined(__x86_64__)
// Texels of alpha 255 and 0 of a sprite row over a row cleared to `clear`,
// eight (or, all opaque, 32) at a time: the texel or the clear value, the
// cleared row never written first. Stops at the first group with another alpha; the texel
// it reached.
template <bool kKeepAlpha>
__attribute__((target("avx2"))) int OverClearRowAvx2(uint8_t* d, const uint8_t* s, int w, uint32_t clear) {
    constexpr uint32_t kMask = kKeepAlpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
    const __m256i mask = _mm256_set1_epi32(static_cast<int>(kMask));
    const __m256i cleared = _mm256_set1_epi32(static_cast<int>(clear));
    const __m256i alpha = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    int i = 0;
    // A picture behind the map is mostly opaque texels: 32 at a time, with
    // one test of all their alphas, are only copied.
    for (; i + 32 <= w; i += 32) {
        const __m256i* sp = reinterpret_cast<const __m256i*>(s + 4 * i);
        __m256i v0 = _mm256_loadu_si256(sp), v1 = _mm256_loadu_si256(sp + 1);
        __m256i v2 = _mm256_loadu_si256(sp + 2), v3 = _mm256_loadu_si256(sp + 3);
        __m256i all = _mm256_and_si256(_mm256_and_si256(v0, v1), _mm256_and_si256(v2, v3));
        __m256i* dp = reinterpret_cast<__m256i*>(d + 4 * i);
        if (_mm256_testc_si256(all, alpha)) {
            _mm256_storeu_si256(dp, _mm256_and_si256(v0, mask));
            _mm256_storeu_si256(dp + 1, _mm256_and_si256(v1, mask));
            _mm256_storeu_si256(dp + 2, _mm256_and_si256(v2, mask));
            _mm256_storeu_si256(dp + 3, _mm256_and_si256(v3, mask));
            continue;
        }
        const __m256i v[4] = {v0, v1, v2, v3};
        for (int k = 0; k < 4; ++k) {
            if (!KeyedOnlyAvx2(v[k], v[k])) return i + 8 * k;
            _mm256_storeu_si256(dp + k, KeyedOverAvx2<kKeepAlpha>(v[k], cleared));
        }
    }
    for (; i + 8 <= w; i += 8) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 4 * i));
        if (!KeyedOnlyAvx2(v, v)) break;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + 4 * i), KeyedOverAvx2<kKeepAlpha>(v, cleared));
    }
    return i;
}

#endif

// A sprite row over a row cleared to `clear`. The 256-bit loop serves
// where wider registers exist too: a picture behind the map streams through
// memory, and 64-byte reads of rows that do not start on a cache line each
// straddle two lines (measured slower).
template <bool kKeepAlpha>
void OverClearRow32(uint8_t* d, const uint8_t* s, int w, uint32_t clear, Vectors vectors) {
    int i = 0;
#if defined(__SSE2__) && defined(__x86_64__)
    if (vectors != Vectors::Narrow) i = OverClearRowAvx2<kKeepAlpha>(d, s, w, clear);
#endif
    (void)vectors;
    if (i == w) return;
    for (int k = i; k < w; ++k) Store32(d + 4 * k, clear);
    BlendRowFrom<kKeepAlpha>(d, s, i, w);
}

// The same sprite over a rectangle first cleared to `clearRaw`, row by
// row: what the clear and the blend would leave, in one pass.
void DrawSpriteOverClear32(Image& target, int x, int y, const TexelRows rows, int w, int h, uint32_t clearRaw) {
    const bool keepAlpha = target.Format() == PixelFormat::A8R8G8B8;
    const Vectors vectors = VectorsNow();
    for (int j = 0; j < h; ++j) {
        uint8_t* d = target.Row(y + j) + static_cast<size_t>(x) * 4;
        if (keepAlpha)
            OverClearRow32<true>(d, rows(j), w, clearRaw, vectors);
        else
            OverClearRow32<false>(d, rows(j), w, clearRaw, vectors);
    }
}

// ceil(x) held to 0 .. limit.
inline __attribute__((always_inline)) int CeilWithin(double x, int limit) {
    if (!(x > 0)) return 0;
    if (!(x < limit)) return limit;
    int i = static_cast<int>(x);
    return i < x ? i + 1 : i;
}

// Texel index along an axis of `size` texels for coordinate t: floor(t *
// size), wrapped.
int WrapTexelSlow(double p, int size) {
    double v = std::floor(p);
    if (!std::isfinite(v)) return 0;
    v = std::fmod(v, static_cast<double>(size));
    if (v < 0) v += size;
    int i = static_cast<int>(v);
    return i >= size ? 0 : i;
}

inline int WrapTexel(double t, int size) {
    double p = t * size;
    if (p >= 0 && p < size) return static_cast<int>(p);  // truncation is the floor here
    return WrapTexelSlow(p, size);
}

// The texel indices WrapTexel(base + step * (offset + i), size) for i < n
// make the run *first, *first + 1, ... when the last is n - 1 above the
// first without a wrap: floor(p0 + i s) - floor(p0) - i never falls as i
// grows. True when that is so, known from the two ends alone.
inline bool TexelRun(double base, double step, double offset, int n, int size, int* first) {
    double p0 = (base + step * offset) * size;
    double p1 = (base + step * (offset + (n - 1))) * size;
    if (p0 >= 0 && p1 < size && p0 < size && p1 >= 0) {
        int a = static_cast<int>(p0), b = static_cast<int>(p1);
        if (b - a == n - 1) {
            *first = a;
            return true;
        }
    }
    return false;
}

// table[i] = WrapTexel(base + step * (offset + i), size).
void FillTexelTable(int* table, int n, double base, double step, double offset, int size) {
    int a = 0;
    if (TexelRun(base, step, offset, n, size, &a)) {
        for (int i = 0; i < n; ++i) table[i] = a + i;
        return;
    }
    for (int i = 0; i < n; ++i) table[i] = WrapTexel(base + step * (offset + i), size);
}

// Whether table[i] = table[0] + i for all n entries.
bool IsRun(const int* table, int n) {
    for (int i = 1; i < n; ++i) {
        if (table[i] != table[0] + i) return false;
    }
    return true;
}

// Whether table[i] = table[0] - i for all n entries: a picture drawn
// mirrored, one texel per pixel.
bool IsReversedRun(const int* table, int n) {
    for (int i = 1; i < n; ++i) {
        if (table[i] != table[0] - i) return false;
    }
    return true;
}

// The n 32-bit texels ending at s (s[0], s[-1], ...) in turned order at d.
void ReverseTexels32(uint32_t* d, const uint8_t* s, int n) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= n; i += 4) {
        // Texels s[-i-3] .. s[-i], turned round.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s - static_cast<ptrdiff_t>(i + 3) * 4));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_shuffle_epi32(v, _MM_SHUFFLE(0, 1, 2, 3)));
    }
#endif
    for (; i < n; ++i) d[i] = Load32(s - static_cast<ptrdiff_t>(i) * 4);
}

// The phase (0 or 1) when every texel of the table comes twice in a row,
// table[i] = table[0] + (i + phase) / 2, as in a picture drawn at twice its
// size (phase 1 where the left edge cut off one pixel of a pair); -1 when
// it does not.
int DoubledPhase(const int* table, int n) {
    if (n < 2) return -1;
    const int phase = table[1] != table[0] ? 1 : 0;
    for (int i = 1; i < n; ++i) {
        if (table[i] != table[0] + ((i + phase) >> 1)) return -1;
    }
    return phase;
}

// Texel (i + phase) / 2 of the 32-bit texels at s, masked, to the i-th
// 32-bit word at d, for i < n.
void DoubleTexels32(uint8_t* d, const uint8_t* s, int phase, int n, uint32_t mask) {
    int i = 0;
    if (phase != 0) {
        Store32(d, Load32(s) & mask);
        ++i;
        s += 4;
    }
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
    for (; i + 8 <= n; i += 8, s += 16) {
        __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), m);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i), _mm_unpacklo_epi32(v, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * i + 16), _mm_unpackhi_epi32(v, v));
    }
#endif
    for (; i + 2 <= n; i += 2, s += 4) {
        const uint32_t v = Load32(s) & mask;
        Store32(d + 4 * i, v);
        Store32(d + 4 * i + 4, v);
    }
    if (i < n) Store32(d + 4 * i, Load32(s) & mask);
}

// Whether all n 32-bit values at p have alpha 255.
bool AllOpaque(const uint8_t* p, int n) {
    uint32_t all = 0xFFFFFFFFu;
    int i = 0;
#if defined(__SSE2__)
    __m128i acc = _mm_set1_epi32(-1);
    for (; i + 4 <= n; i += 4) acc = _mm_and_si128(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i)));
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    all = lanes[0] & lanes[1] & lanes[2] & lanes[3];
#endif
    for (; i < n; ++i) all &= Load32(p + 4 * i);
    return all >> 24 == 0xFF;
}

inline uint32_t ReadTexel(const Image& tex, int x, int y) { return UnpackToArgb(tex.Format(), tex.Get(x, y)); }

// ---------------------------------------------------------------------------
// Triangles.

// Signed area of (p, q, (x, y)), evaluated from the lower end of the edge so
// that an edge shared by two triangles gives exactly opposite values and no
// pixel on it is drawn twice or missed.
double Edge(const Vertex& p, const Vertex& q, double x, double y) {
    bool flip = q.y < p.y || (q.y == p.y && q.x < p.x);
    const Vertex& s = flip ? q : p;
    const Vertex& e = flip ? p : q;
    double v = (double{e.x} - s.x) * (y - s.y) - (double{e.y} - s.y) * (x - s.x);
    return flip ? -v : v;
}

// With y down and the inside where Edge > 0: a top edge runs flat to the
// right, a left edge runs upwards.
bool TopLeft(const Vertex& p, const Vertex& q) {
    double dx = double{q.x} - p.x, dy = double{q.y} - p.y;
    return (dy == 0 && dx > 0) || dy < 0;
}

// Edge(p, q, x, y) split into the term fixed along a row and the term that
// changes with x; At() gives Edge's very number, operation for operation.
// Along a row that number never falls (or never rises) as x grows, each
// rounding step being monotonic, so the pixels inside the edge are one run
// and its ends can be found by testing a few pixels near the crossing.
struct EdgeStepper {
    double sx, sy, dx, dy;
    double sign;  // -1 where Edge measures from q
    bool topLeft;

    EdgeStepper(const Vertex& p, const Vertex& q) : topLeft(TopLeft(p, q)) {
        bool flip = q.y < p.y || (q.y == p.y && q.x < p.x);
        const Vertex& s = flip ? q : p;
        const Vertex& e = flip ? p : q;
        sx = s.x, sy = s.y;
        dx = double{e.x} - s.x, dy = double{e.y} - s.y;
        sign = flip ? -1.0 : 1.0;
    }

    double RowTerm(int y) const { return dx * (y - sy); }
    double At(double rowTerm, double x) const { return sign * (rowTerm - dy * (x - sx)); }
    // Edge values of 0 count only on top and left edges.
    bool Inside(double rowTerm, int x) const {
        double w = At(rowTerm, x);
        return !(w < 0) && !(w == 0 && !topLeft);
    }

    // Narrows [*lo, *hi) (not empty) to the pixels of the row inside the
    // edge.
    void Clip(double rowTerm, int* lo, int* hi) const {
        if (dy == 0) {  // the edge runs along the row: all in or all out
            if (!Inside(rowTerm, *lo)) *hi = *lo;
            return;
        }
        // Start where the edge crosses the row; the exact tests decide.
        double cross = sx + rowTerm / dy;
        int x = !(cross > *lo) ? *lo : !(cross < *hi) ? *hi : static_cast<int>(cross);
        if ((dy < 0) != (sign < 0)) {  // inside from some x on
            while (x > *lo && Inside(rowTerm, x - 1)) --x;
            while (x < *hi && !Inside(rowTerm, x)) ++x;
            *lo = x;
        } else {  // inside up to some x
            while (x > *lo && !Inside(rowTerm, x - 1)) --x;
            while (x < *hi && Inside(rowTerm, x)) ++x;
            *hi = x;
        }
    }
};

// The corners' colours weighted channel by channel, rounded to the nearest.
uint32_t InterpolateDiffuse(double wa, double wb, double wc, const Vertex& a, const Vertex& b, const Vertex& c) {
    uint32_t diffuse = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        double ch = wa * ((a.diffuse >> shift) & 0xFF) + wb * ((b.diffuse >> shift) & 0xFF) +
                    wc * ((c.diffuse >> shift) & 0xFF);
        diffuse |= static_cast<uint32_t>(std::clamp(std::floor(ch + 0.5), 0.0, 255.0)) << shift;
    }
    return diffuse;
}

// Texel (x, y), inside the texture, as ARGB.
inline uint32_t TexelAt(const Image& tex, int x, int y) {
    const uint8_t* row = tex.Row(y);
    switch (tex.Format()) {
    case PixelFormat::A8R8G8B8:
        return Load32(row + static_cast<size_t>(x) * 4);
    case PixelFormat::A1R5G5B5:
        return UnpackToArgb(PixelFormat::A1R5G5B5, Load16(row + static_cast<size_t>(x) * 2));
    default:
        return ReadTexel(tex, x, y);
    }
}

// The texel at texture coordinates (u, v), as ARGB.
inline uint32_t FetchTexel(const Image& tex, double u, double v) {
    if (tex.Empty()) return UnpackToArgb(tex.Format(), 0);  // what reading outside gives
    return TexelAt(tex, WrapTexel(u, tex.Width()), WrapTexel(v, tex.Height()));
}

// |row term| + |dy| (|x| + |sx|) for the largest |x| of pixels lo .. lo + n
// - 1: no term of the edge's value at those pixels is larger.
inline double EdgeReach(const EdgeStepper& e, double rowTerm, int lo, int n) {
    const double xm = std::max(std::fabs(double(lo)), std::fabs(double(lo) + n));
    return std::fabs(rowTerm) + std::fabs(e.dy) * (xm + std::fabs(e.sx));
}

// The texel index along one texture axis for the pixels of a triangle's
// row, without a division a pixel. The rule takes floor(t * size) of the
// coordinate t that the three edge values, each divided by the area,
// weight together: an affine function of x, rounded a few times on the
// way. Here that function is followed in 32.32 fixed point, one addition a
// pixel, with a bound on how far the rule's rounded value can stray from
// it. Where the bound leaves no doubt which texel the rule takes (nearly
// always), that texel is taken; the few pixels that lie closer than the
// bound to a texel edge or to the texture's border are left to the rule.
struct TexelSteps {
    int64_t at = 0, step = 0;  // the index in 32.32 fixed point
    uint32_t margin = 0;       // the bound, in units of 2^-32, rounded up
    uint32_t size = 0;

    // For pixels lo .. lo + n - 1 of the row whose edge row terms are
    // rows[k], edge k weighting coordinate t[k], reach[k] bounding the terms
    // of edge k's values there (EdgeReach). False when the numbers are too
    // large for the bound to be of use.
    bool Start(const EdgeStepper* edges, const double* rows, const double* reach, const double* t, double area,
               int texSize, int lo, int n) {
        // Each operation of the rule and of the sums below is off by at most
        // 2^-53 of its result, and no result is larger than the sum of the
        // magnitudes of its terms (`bound`). The rule and the sums take some
        // 40 such roundings together; 64 leaves room.
        double k0 = 0, k1 = 0, bound = 0;
        for (int k = 0; k < 3; ++k) {
            const EdgeStepper& e = edges[k];
            k0 += t[k] * e.sign * (rows[k] + e.dy * e.sx);
            k1 += t[k] * e.sign * e.dy;
            bound += std::fabs(t[k]) * reach[k];
        }
        const double start = texSize * ((k0 - k1 * lo) / area), per = -texSize * (k1 / area);
        // Fixed point adds up to 2^-32 at the start and at each step.
        const double slack = 64 * 0x1p-53 * texSize * (bound / area) + (n + 2) * 0x1p-32;
        if (!(std::fabs(start) < 0x1p30 && std::fabs(per) * n < 0x1p30 && slack < 0x1p-3)) return false;
        at = static_cast<int64_t>(start * 0x1p32);
        step = static_cast<int64_t>(per * 0x1p32);
        margin = static_cast<uint32_t>(slack * 0x1p32) + 1;
        size = static_cast<uint32_t>(texSize);
        return true;
    }

    // The texel at the current pixel into *index; false when in doubt.
    bool Index(uint32_t* index) const {
        // Sure when the fraction lies at least `margin` from both edges.
        const bool sure = static_cast<uint32_t>(static_cast<uint32_t>(at) - margin) < 0u - 2 * margin;
        const auto i = static_cast<uint64_t>(at >> 32);
        *index = static_cast<uint32_t>(i);
        return sure && i < size;
    }
    void Next() { at += step; }
};

// ---------------------------------------------------------------------------

class RasterDeviceImpl final : public RasterDevice {
public:
    RasterDeviceImpl(const RasterDeviceConfig& config, const RasterCaps& caps)
        : shared_(std::make_shared<DeviceShared>()), caps_(caps), config_(config) {
        backBuffer_ = std::make_unique<SurfaceImpl>(shared_, SurfaceKind::BackBuffer, config.width, config.height,
                                                    config.backBufferFormat, true);
        shared_->backBuffer = backBuffer_.get();
        shared_->target = backBuffer_.get();
        SetDefaultStates();
    }
    ~RasterDeviceImpl() override {
        shared_->texture = nullptr;
        backBuffer_.reset();
        shared_->target = nullptr;
    }

    const RasterCaps& Caps() const override { return caps_; }
    const RasterDeviceConfig& Config() const override { return config_; }

    DeviceResult CreateTexture(int width, int height, PixelFormat format, TexturePool pool,
                               std::unique_ptr<RasterTexture>* out) override {
        if (!out) return DeviceResult::InvalidCall;
        out->reset();
        if (!internal::SurfaceSizeOk(width, height)) return DeviceResult::InvalidCall;
        if (format != PixelFormat::A8R8G8B8 && format != PixelFormat::A1R5G5B5) return DeviceResult::InvalidCall;
        int64_t bytes = 0;
        if (pool == TexturePool::RenderTarget) {
            bytes = int64_t{width} * height * BytesPerPixel(format);
            if (!internal::ReserveVideoMemory(bytes)) return DeviceResult::OutOfVideoMemory;
        }
        *out = std::make_unique<TextureImpl>(shared_, width, height, format, pool, bytes);
        return DeviceResult::Ok;
    }

    DeviceResult CreateTextureFromFile(const char* programPath, int width, int height, PixelFormat format,
                                       TexturePool pool, uint32_t colorKey,
                                       std::unique_ptr<RasterTexture>* out) override {
        if (!out) return DeviceResult::InvalidCall;
        out->reset();
        if (!programPath) return DeviceResult::Failed;
        Dib dib;
        std::string error;
        if (!LoadBmpFile(programPath, &dib, &error)) return DeviceResult::Failed;
        std::unique_ptr<RasterTexture> texture;
        DeviceResult r = CreateTexture(width, height, format, pool, &texture);
        if (r != DeviceResult::Ok) return r;
        Image& img = texture->Level0()->Pixels();
        uint32_t key = colorKey & 0x00FFFFFF;
        auto texel = [&](uint32_t rgb) { return rgb == key ? 0u : PackArgb(format, 0xFF000000u | rgb); };
        int w = std::min(width, dib.width), h = std::min(height, dib.height);
        const int bpp = BytesPerPixel(img.Format());
        const bool whole = dib.bits.size() >= static_cast<size_t>(dib.stride) * static_cast<size_t>(dib.height);
        if (dib.bitCount == 8 && whole && (bpp == 2 || bpp == 4) && !img.Empty()) {
            // Most game pictures are 8-bit: each of the 256 colours packed once.
            uint32_t table[256];
            for (int i = 0; i < 256; ++i) {
                const size_t c = static_cast<size_t>(i);
                table[i] = texel(c < dib.colors.size() ? uint32_t{dib.colors[c].r} << 16 |
                                                             uint32_t{dib.colors[c].g} << 8 | dib.colors[c].b
                                                       : 0u);
            }
            for (int y = 0; y < h; ++y) {
                const uint8_t* from = dib.Row(y);
                uint8_t* to = img.Row(y);
                if (bpp == 4) {
                    for (int x = 0; x < w; ++x) Store32(to + 4 * x, table[from[x]]);
                } else {
                    for (int x = 0; x < w; ++x) Store16(to + 2 * x, table[from[x]]);
                }
            }
        } else {
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) img.Set(x, y, texel(dib.PixelRgb(x, y) & 0x00FFFFFF));
            }
        }
        *out = std::move(texture);
        return DeviceResult::Ok;
    }

    DeviceResult CreateOffscreenPlain(int width, int height, PixelFormat format,
                                      std::unique_ptr<RasterSurface>* out) override {
        if (!out) return DeviceResult::InvalidCall;
        out->reset();
        if (!internal::SurfaceSizeOk(width, height)) return DeviceResult::InvalidCall;
        int bpp = BytesPerPixel(format);
        if (bpp != 2 && bpp != 4) return DeviceResult::InvalidCall;
        *out = std::make_unique<SurfaceImpl>(shared_, SurfaceKind::Plain, width, height, format, false);
        return DeviceResult::Ok;
    }

    DeviceResult CreateVertexBuffer(int vertexCount, std::unique_ptr<VertexBuffer>* out) override {
        if (!out) return DeviceResult::InvalidCall;
        out->reset();
        if (vertexCount <= 0 || vertexCount > (1 << 24)) return DeviceResult::InvalidCall;
        if (internal::TakeBufferCreationFailure()) return DeviceResult::Failed;
        *out = std::make_unique<VertexBufferImpl>(shared_, vertexCount);
        return DeviceResult::Ok;
    }

    RasterSurface* BackBuffer() override { return backBuffer_.get(); }

    DeviceResult GetRenderTargetData(RasterSurface* renderTarget, RasterSurface* systemCopy) override {
        SurfaceImpl* from = Own(renderTarget);
        SurfaceImpl* to = Own(systemCopy);
        if (!from || !to || !from->IsRenderTarget()) return DeviceResult::InvalidCall;
        return CopyPixels(from->Pixels(), to->Pixels());
    }

    DeviceResult UpdateSurface(RasterSurface* source, RasterSurface* destination) override {
        SurfaceImpl* from = Own(source);
        SurfaceImpl* to = Own(destination);
        if (!from || !to) return DeviceResult::InvalidCall;
        return CopyPixels(from->Pixels(), to->Pixels());
    }

    DeviceResult SetRenderTarget(RasterSurface* target) override {
        // Set twice around every blit; the current target was checked when it was set.
        if (target && target == shared_->target) return DeviceResult::Ok;
        SurfaceImpl* s = Own(target);
        if (!s || !s->IsRenderTarget()) return DeviceResult::InvalidCall;
        shared_->target = s;
        return DeviceResult::Ok;
    }
    RasterSurface* RenderTarget() override { return shared_->target; }

    DeviceResult Clear(const PixelRect* rect, uint32_t argb) override {
        if (!shared_->target) return DeviceResult::InvalidCall;
        Image& img = shared_->target->Pixels();
        img.FillRaw(rect ? *rect : PixelRect{0, 0, img.Width(), img.Height()}, PackArgb(img.Format(), argb));
        return DeviceResult::Ok;
    }

    DeviceResult BeginScene() override {
        if (inScene_) return DeviceResult::InvalidCall;
        inScene_ = true;
        return DeviceResult::Ok;
    }
    DeviceResult EndScene() override {
        if (!inScene_) return DeviceResult::InvalidCall;
        inScene_ = false;
        return DeviceResult::Ok;
    }
    bool InScene() const override { return inScene_; }

    void SetTexture(RasterTexture* texture) override {
        if (texture && texture == shared_->texture) return;  // checked when it was set
        // Set before every blit: a type check, not a cast search.
        auto* t = texture && typeid(*texture) == typeid(TextureImpl) ? static_cast<TextureImpl*>(texture) : nullptr;
        shared_->texture = (t && t->Owner() == shared_.get()) ? t : nullptr;
    }
    void SetStage(const StageState& stage) override {
        const StageState& c = stage_.stage;
        if (stage.colorOp != c.colorOp || stage.colorArg1 != c.colorArg1 || stage.colorArg2 != c.colorArg2 ||
            stage.alphaOp != c.alphaOp || stage.alphaArg1 != c.alphaArg1 || stage.alphaArg2 != c.alphaArg2)
            classifiedValid_ = false;
        stage_.stage = stage;
    }
    const StageState& Stage() const override { return stage_.stage; }
    void SetTextureFactor(uint32_t argb) override {
        if (argb != stage_.factor) classifiedValid_ = false;
        stage_.factor = argb;
    }
    void SetDefaultStates() override {
        blend_ = true;
        stage_.stage = StageState{};
        stage_.factor = 0xFFFFFFFF;
        classifiedValid_ = false;
    }
    void SetAlphaBlend(bool on) override { blend_ = on; }

    static bool AllFinite(const Vertex* four) {
        for (int i = 0; i < 4; ++i) {
            const Vertex& v = four[i];
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.u) || !std::isfinite(v.v)) return false;
        }
        return true;
    }

    DeviceResult DrawStrip(const Vertex* four) override {
        if (!inScene_ || !four) return DeviceResult::InvalidCall;
        if (!shared_->target) return DeviceResult::InvalidCall;
        if (!AllFinite(four)) return DeviceResult::Ok;  // nothing sensible to draw
        if (!DrawAxisAligned(four)) {
            DrawTriangle(four[0], four[1], four[2]);
            DrawTriangle(four[2], four[1], four[3]);
        }
        return DeviceResult::Ok;
    }

    DeviceResult DrawBlits(const BlitRect* blits, int count, int texW, int texH, uint32_t diffuse) override {
        if (count <= 0) return DeviceResult::Ok;
        if (!inScene_ || !blits || !shared_->target) return DeviceResult::InvalidCall;
        // What the sprite test asks of everything but the rectangles, once.
        SpriteSurfaces surfaces;
        bool sprites = texW > 0 && texH > 0 && SpriteSurfacesNow(&surfaces);
        if (sprites) {
            const FastCombine& fast = ClassifyCached(diffuse);
            sprites = !fast.general && fast.keep == 0xFFFFFFFF && fast.fixed == 0;
        }
        const SpriteBlenders blenders = sprites ? BlendersFor(*surfaces.target) : SpriteBlenders{};
        // A sprite whose texels all have alpha 0 or 255 only replaces pixels
        // with its opaque texels; when a later blit of the run repeats its
        // rectangles exactly, that one writes the same texels over every
        // pixel it wrote, whatever lies between: it need not be drawn.
        const bool repeats = sprites && count > 1 && count <= kMaxRepeatRun && MarkRepeatedBlits(blits, count);
        // The texture does not change within the run: the answers for the
        // last few texel rectangles are kept.
        struct KeyedAnswer {
            const uint8_t* base;
            int first, w, h;
            bool mirrored, keyed;
        };
        KeyedAnswer answers[8];
        int answered = 0;
        auto keyedOnly = [&](const Sprite& sprite) {
            const TexelRows& rows = sprite.rows;
            if (rows.table) return KeyedTexelsOnly(sprite);
            for (int i = 0; i < std::min(answered, 8); ++i) {
                const KeyedAnswer& a = answers[i];
                if (a.base == rows.base && a.first == rows.first && a.w == sprite.w && a.h == sprite.h &&
                    a.mirrored == sprite.mirrored)
                    return a.keyed;
            }
            const bool keyed = KeyedTexelsOnly(sprite);
            answers[answered++ % 8] = {rows.base, rows.first, sprite.w, sprite.h, sprite.mirrored, keyed};
            return keyed;
        };
        for (int k = 0; k < count; ++k) {
            Sprite sprite;
            if (sprites && BlitSprite(blits[k], texW, texH, surfaces, &sprite)) {
                if (repeats && repeated_[static_cast<size_t>(k)] && keyedOnly(sprite)) continue;
                DrawUsualSprite(sprite, blenders);
                continue;
            }
            Vertex quad[4];
            MakeBlitQuad(quad, blits[k], texW, texH, diffuse);
            DrawStrip(quad);
        }
        return DeviceResult::Ok;
    }

    DeviceResult Present() override {
        int checks = 0;
        if (internal::TakeDeviceLoss(&checks)) {
            state_ = State::Lost;
            lostChecksLeft_ = checks;
        }
        if (state_ != State::Ok) return DeviceResult::DeviceLost;
        PresentImage(backBuffer_->Pixels(), nullptr);
        if (config_.waitForVerticalBlank) WaitVerticalBlank();
        return DeviceResult::Ok;
    }

    DeviceResult DrawStripOverClear(const Vertex* four, const PixelRect& rect, uint32_t argb) override {
        Sprite sprite;
        if (inScene_ && four && shared_->target && AllFinite(four) && UsualSprite(four, &sprite) && !sprite.mirrored) {
            // The clear is cut to the target; the sprite must cover just that.
            Image& target = TargetImage();
            const int left = std::max(rect.left, 0), top = std::max(rect.top, 0);
            const int right = std::min(rect.right, target.Width()), bottom = std::min(rect.bottom, target.Height());
            if (sprite.x != left || sprite.y != top || sprite.x + sprite.w != right || sprite.y + sprite.h != bottom)
                return RasterDevice::DrawStripOverClear(four, rect, argb);
            DrawSpriteOverClear32(target, sprite.x, sprite.y, sprite.rows, sprite.w, sprite.h,
                                  PackArgb(target.Format(), argb));
            return DeviceResult::Ok;
        }
        return RasterDevice::DrawStripOverClear(four, rect, argb);
    }

    void SetWaitForVerticalBlank(bool wait) override { config_.waitForVerticalBlank = wait; }

    DeviceResult TestCooperativeLevel() override {
        if (state_ == State::Lost) {
            if (lostChecksLeft_ > 0) {
                --lostChecksLeft_;
                return DeviceResult::DeviceLost;
            }
            state_ = State::NotReset;
        }
        return state_ == State::NotReset ? DeviceResult::DeviceNotReset : DeviceResult::Ok;
    }

    DeviceResult Reset() override {
        if (shared_->liveRenderTargets > 0) return DeviceResult::InvalidCall;
        if (state_ == State::Lost && lostChecksLeft_ > 0) return DeviceResult::InvalidCall;
        state_ = State::Ok;
        lostChecksLeft_ = 0;
        backBuffer_->Pixels().Unlock();
        backBuffer_->Pixels().FillRaw(0);
        SetDefaultStates();
        shared_->texture = nullptr;
        shared_->target = backBuffer_.get();
        inScene_ = false;
        return DeviceResult::Ok;
    }

    int LiveObjects() const override { return shared_->liveObjects; }

private:
    enum class State { Ok, Lost, NotReset };

    SurfaceImpl* Own(RasterSurface* s) const {
        auto* impl = s && typeid(*s) == typeid(SurfaceImpl) ? static_cast<SurfaceImpl*>(s) : nullptr;
        return impl && impl->Owner() == shared_.get() ? impl : nullptr;
    }

    static DeviceResult CopyPixels(const Image& from, Image& to) {
        if (&from == &to) return DeviceResult::Ok;
        if (from.Width() != to.Width() || from.Height() != to.Height() || from.Format() != to.Format()) {
            return DeviceResult::InvalidCall;
        }
        size_t rowBytes = static_cast<size_t>(from.Width()) * static_cast<size_t>(BytesPerPixel(from.Format()));
        for (int y = 0; y < from.Height(); ++y) std::memcpy(to.Row(y), from.Row(y), rowBytes);
        return DeviceResult::Ok;
    }

    // SetTexture and SetRenderTarget take only this device's own kinds.
    const Image* TextureImage() {
        return shared_->texture ? &static_cast<TextureImpl*>(shared_->texture)->LevelPixels() : nullptr;
    }
    Image& TargetImage() { return static_cast<SurfaceImpl*>(shared_->target)->Pixels(); }

    // The common sprite: the usual blit (u along x, v along y) of 32-bit
    // texels, one texel per pixel and maybe mirrored across, into a 32-bit
    // target with blending on. True with the pixels it covers and its texel
    // rows; the general path below would draw it the same way, from the
    // same texel indices reckoned the same way.
    struct Sprite {
        int x = 0, y = 0, w = 0, h = 0;
        // Pixel (x + i, y + j) takes texel i of row j, or texel -i when
        // mirrored.
        bool mirrored = false;
        TexelRows rows{nullptr, 0, nullptr, 0};
    };
    // What the usual sprite asks of the target, the texture and the blend;
    // it holds for every quad until one of them changes.
    struct SpriteSurfaces {
        Image* target = nullptr;
        const Image* tex = nullptr;
    };
    bool SpriteSurfacesNow(SpriteSurfaces* out) {
        Image& target = TargetImage();
        const Image* tex = TextureImage();
        if (!blend_ || !tex || tex == &target || tex->Format() != PixelFormat::A8R8G8B8 ||
            BytesPerPixel(target.Format()) != 4 || !WriterFor(target.Format()))
            return false;
        *out = SpriteSurfaces{&target, tex};
        return true;
    }
    bool UsualSprite(const Vertex* q, Sprite* out) {
        SpriteSurfaces surfaces;
        return SpriteSurfacesNow(&surfaces) && SpriteOf(q, surfaces, out);
    }
    // The quad's part of UsualSprite. A quad with a corner or texture
    // coordinate that is not finite is none: DrawStrip draws nothing of it.
    bool SpriteOf(const Vertex* q, const SpriteSurfaces& surfaces, Sprite* out) {
        if (!(q[0].x == q[1].x && q[2].x == q[3].x && q[0].y == q[2].y && q[1].y == q[3].y)) return false;
        if (!(q[0].u == q[1].u && q[2].u == q[3].u && q[0].v == q[2].v && q[1].v == q[3].v)) return false;
        // The equalities make these eight stand for all sixteen.
        if (!(std::isfinite(q[0].x) && std::isfinite(q[2].x) && std::isfinite(q[0].y) && std::isfinite(q[1].y) &&
              std::isfinite(q[0].u) && std::isfinite(q[2].u) && std::isfinite(q[0].v) && std::isfinite(q[1].v)))
            return false;
        const double xa = q[0].x, xb = q[2].x, ya = q[0].y, yb = q[1].y;
        if (xa == xb || ya == yb) return false;
        const uint32_t diffuse = q[0].diffuse;
        if (q[1].diffuse != diffuse || q[2].diffuse != diffuse || q[3].diffuse != diffuse) return false;
        const Image& target = *surfaces.target;
        const Image* tex = surfaces.tex;
        const FastCombine& fast = ClassifyCached(diffuse);
        if (fast.general || fast.keep != 0xFFFFFFFF || fast.fixed != 0) return false;
        const int cx0 = CeilWithin(std::min(xa, xb), target.Width()), cx1 = CeilWithin(std::max(xa, xb), target.Width());
        const int cy0 = CeilWithin(std::min(ya, yb), target.Height()), cy1 = CeilWithin(std::max(ya, yb), target.Height());
        if (cx0 >= cx1 || cy0 >= cy1) return false;
        const int n = cx1 - cx0, rowsCount = cy1 - cy0;
        // As the general path reckons them, term by term; the other axis's
        // term is 0 times a distance that is never negative.
        const int row0 = AxisTexels(q[0].v, q[1].v, ya, yb, cy0, rowsCount, tex->Height(), false);
        if (row0 == kNoRun) return false;
        const int col = AxisTexels(q[0].u, q[2].u, xa, xb, cx0, n, tex->Width(), true);
        if (col == kNoRun) return false;
        // A mirrored run comes back as -1 - its first texel.
        const bool mirrored = col < 0;
        const int col0 = mirrored ? -1 - col : col;
        *out = Sprite{cx0, cy0, n, rowsCount, mirrored,
                      TexelRows{tex->Row(0) + static_cast<size_t>(col0) * 4, tex->Pitch(), nullptr, row0}};
        return true;
    }

    // SpriteOf for the quad of a blit of one texel a pixel (maybe running
    // back across) that lies inside the target, reckoned from the integers:
    // below 2^22 every corner is exact in float, so the pixels the quad
    // covers are the blit's rectangle itself; the texel runs are taken as
    // SpriteOf takes them. False leaves the quad to DrawStrip.
    bool BlitSprite(const BlitRect& b, int texW, int texH, const SpriteSurfaces& surfaces, Sprite* out) {
        constexpr int kExact = 1 << 22;
        const Image& target = *surfaces.target;
        const int width = target.Width(), height = target.Height();
        if (b.w <= 0 || b.h <= 0 || b.sh != b.h || (b.sw != b.w && b.sw != -b.w)) return false;
        if (width >= kExact || height >= kExact || b.x < 0 || b.y < 0 || b.x > width - b.w || b.y > height - b.h)
            return false;
        const Image* tex = surfaces.tex;
        if (texW == tex->Width() && texH == tex->Height() && WholeTexels(texW) && WholeTexels(texH)) {
            // The texels in the texture, one a pixel, taken straight from the
            // source rectangle; what is left goes the long way.
            const bool back = b.sw < 0;
            const bool across = back ? b.w >= 2 && b.sx >= b.w && b.sx <= texW : b.sx >= 0 && b.sx <= texW - b.w;
            if (across && b.sy >= 0 && b.sy <= texH - b.h) {
                *out = Sprite{b.x, b.y, b.w, b.h, back,
                              TexelRows{tex->Row(0) + static_cast<size_t>(back ? b.sx - 1 : b.sx) * 4, tex->Pitch(),
                                        nullptr, b.sy}};
                return true;
            }
        }
        const float tw = static_cast<float>(texW), th = static_cast<float>(texH);
        const float u0 = static_cast<float>(b.sx) / tw, u1 = static_cast<float>(b.sx + b.sw) / tw;
        const float v0 = static_cast<float>(b.sy) / th, v1 = static_cast<float>(b.sy + b.sh) / th;
        const double xa = static_cast<float>(b.x) - 0.5f, xb = static_cast<float>(b.x + b.w) - 0.5f;
        const double ya = static_cast<float>(b.y) - 0.5f, yb = static_cast<float>(b.y + b.h) - 0.5f;
        const int row0 = AxisTexels(v0, v1, ya, yb, b.y, b.h, tex->Height(), false);
        if (row0 == kNoRun) return false;
        const int col = AxisTexels(u0, u1, xa, xb, b.x, b.w, tex->Width(), true);
        if (col == kNoRun) return false;
        const bool mirrored = col < 0;
        const int col0 = mirrored ? -1 - col : col;
        *out = Sprite{b.x, b.y, b.w, b.h, mirrored,
                      TexelRows{tex->Row(0) + static_cast<size_t>(col0) * 4, tex->Pitch(), nullptr, row0}};
        return true;
    }

    static constexpr int kNoRun = INT32_MIN;

    // A texture size along an axis for which AxisTexels of a blit one texel
    // a pixel, reckoned at the texture's own size, is known without the
    // reckoning: below 2^20 texels, the coordinates sx / size and (sx + w) /
    // size rounded to float put each texel centre the reckoning finds less
    // than a quarter texel from sx + 0.5 + i, so the run is the source
    // rectangle itself wherever that lies within the texture (running back,
    // from texel sx - 1 down, where it is at least two texels wide: one
    // texel back is reckoned as a run forward).
    static bool WholeTexels(int size) { return size > 0 && size <= (1 << 20); }

    // The texels of pixels lo .. lo + n - 1 along one axis of the usual
    // sprite whose edges a, b carry texture coordinates ta, tb: the first
    // of a run one texel a pixel, -1 - the first of a run back one texel a
    // pixel (where `back` allows it), or kNoRun. The general path's
    // reckoning, kept for the next quad of the same texels: where the
    // pixels start half a pixel inside the edge and cover the quad, every
    // operand is a function of ta, tb, n and size alone.
    int AxisTexels(float ta, float tb, double a, double b, int lo, int n, int size, bool back) {
        const double offset = lo - a;
        const bool whole = offset == 0.5 && b - a == n;
        AxisMemo* memo = nullptr;
        if (whole) {
            uint32_t ka, kb;
            std::memcpy(&ka, &ta, 4);
            std::memcpy(&kb, &tb, 4);
            const uint32_t slot = (ka * 0x9E3779B1u ^ kb * 0x85EBCA77u ^ static_cast<uint32_t>(n) * 0xC2B2AE3Du ^
                                   static_cast<uint32_t>(size) * 0x27D4EB2Fu ^ (back ? 1u : 0u)) >>
                                  (32 - kAxisMemoBits);
            memo = &axisMemo_[slot];
            if (memo->filled && memo->ta == ka && memo->tb == kb && memo->n == n && memo->size == size &&
                memo->back == back)
                return memo->result;
            memo->filled = true;
            memo->ta = ka, memo->tb = kb, memo->n = n, memo->size = size, memo->back = back;
        }
        const double step = (double{tb} - ta) / (b - a);
        const double base = ta + (step * offset + 0.0) - step * offset;
        int first = 0, result = kNoRun;
        if (TexelRun(base, step, offset, n, size, &first)) {
            result = first;
        } else if (back && step < 0) {
            // Mirrored: the general path's column table, made the same
            // way, running back one texel a pixel.
            if (cols_.size() < static_cast<size_t>(n)) cols_.resize(static_cast<size_t>(n));
            FillTexelTable(cols_.data(), n, base, step, offset, size);
            if (IsReversedRun(cols_.data(), n)) result = -1 - cols_[0];
        }
        if (memo) memo->result = result;
        return result;
    }

    // Sets repeated_[k] for each blit whose rectangles a later blit repeats
    // exactly; false when none does.
    bool MarkRepeatedBlits(const BlitRect* blits, int count) {
        const size_t n = static_cast<size_t>(count);
        size_t size = 16;
        while (size < 2 * n) size <<= 1;
        repeated_.assign(n, 0);
        seen_.assign(size, -1);
        bool any = false;
        for (int k = count - 1; k >= 0; --k) {
            const BlitRect& b = blits[k];
            const auto pair = [](int lo, int hi) {
                return static_cast<uint32_t>(lo) | uint64_t{static_cast<uint32_t>(hi)} << 32;
            };
            const uint64_t h = pair(b.x, b.y) * 0x9E3779B97F4A7C15ull ^ pair(b.w, b.h) * 0xC2B2AE3D27D4EB4Full ^
                               pair(b.sx, b.sy) * 0x165667B19E3779F9ull ^ pair(b.sw, b.sh) * 0x85EBCA77C2B2AE63ull;
            for (size_t slot = (h ^ h >> 29) >> 20 & (size - 1);; slot = (slot + 1) & (size - 1)) {
                const int at = seen_[slot];
                if (at < 0) {
                    seen_[slot] = k;
                    break;
                }
                const BlitRect& a = blits[at];
                if (a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.sx == b.sx && a.sy == b.sy &&
                    a.sw == b.sw && a.sh == b.sh) {
                    repeated_[static_cast<size_t>(k)] = 1;
                    any = true;
                    break;
                }
            }
        }
        return any;
    }

    // Whether every texel a sprite takes has alpha 0 or 255: adding 1 to
    // the alpha takes those to 0 (the carry leaves the word) and 1, and any
    // other alpha to a value with one of the top seven bits set.
    static bool KeyedTexelsOnly(const Sprite& sprite) {
        const ptrdiff_t back = sprite.mirrored ? ptrdiff_t{sprite.w - 1} * 4 : 0;
        for (int j = 0; j < sprite.h; ++j) {
            const uint8_t* row = sprite.rows(j) - back;
            int i = 0;
            uint32_t other = 0;
#if defined(__SSE2__)
            const __m128i one = _mm_set1_epi32(0x01000000), top7 = _mm_set1_epi32(static_cast<int>(0xFE000000u));
            __m128i others = _mm_setzero_si128();
            for (; i + 4 <= sprite.w; i += 4) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * i));
                others = _mm_or_si128(others, _mm_and_si128(_mm_add_epi32(v, one), top7));
            }
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(others, _mm_setzero_si128())) != 0xFFFF) return false;
#endif
            for (; i < sprite.w; ++i) other |= (Load32(row + 4 * i) + 0x01000000u) & 0xFE000000u;
            if (other) return false;
        }
        return true;
    }

    // A sprite found by UsualSprite, through the target's blenders.
    void DrawUsualSprite(const Sprite& sprite, const SpriteBlenders& blenders) {
        Image& target = TargetImage();
        uint8_t* d = target.Row(sprite.y) + static_cast<size_t>(sprite.x) * 4;
        if (!sprite.mirrored) {
            blenders.plain(d, target.Pitch(), sprite.rows, sprite.w, sprite.h);
            return;
        }
        if (blenders.mirrored) {
            blenders.mirrored(d, target.Pitch(), sprite.rows, sprite.w, sprite.h);
            return;
        }
        // Each texel row turned round once, then blended as the usual
        // sprite is.
        const size_t w = static_cast<size_t>(sprite.w), h = static_cast<size_t>(sprite.h);
        if (mirror_.size() < w * h) mirror_.resize(w * h);
        for (size_t j = 0; j < h; ++j) ReverseTexels32(mirror_.data() + w * j, sprite.rows(static_cast<int>(j)), sprite.w);
        const TexelRows turned{reinterpret_cast<const uint8_t*>(mirror_.data()), static_cast<ptrdiff_t>(w) * 4, nullptr,
                               0};
        blenders.plain(d, target.Pitch(), turned, sprite.w, sprite.h);
    }
    void DrawUsualSprite(const Sprite& sprite) { DrawUsualSprite(sprite, BlendersFor(TargetImage())); }

    // The exact path: a quad whose corners make an axis-aligned rectangle
    // split along its diagonal, with texture coordinates affine over it.
    // False when the quad is not of that kind.
    bool DrawAxisAligned(const Vertex* q) {
        Sprite usual;
        if (UsualSprite(q, &usual)) {
            DrawUsualSprite(usual);
            return true;
        }
        double xa, xb, ya, yb;
        if (q[0].x == q[1].x && q[2].x == q[3].x && q[0].y == q[2].y && q[1].y == q[3].y) {
            xa = q[0].x, xb = q[2].x, ya = q[0].y, yb = q[1].y;
        } else if (q[0].y == q[1].y && q[2].y == q[3].y && q[0].x == q[2].x && q[1].x == q[3].x) {
            xa = q[0].x, xb = q[1].x, ya = q[0].y, yb = q[2].y;
        } else {
            return false;
        }
        if (xa == xb || ya == yb) return true;  // no area
        uint32_t diffuse = q[0].diffuse;
        if (q[1].diffuse != diffuse || q[2].diffuse != diffuse || q[3].diffuse != diffuse) return false;

        // u = u0 + bx (x - x0) + by (y - y0), from the first three corners.
        double x0 = q[0].x, y0 = q[0].y;
        double ubx, uby, vbx, vby;
        if (q[0].x == q[1].x && q[0].u == q[1].u && q[2].u == q[3].u && q[0].v == q[2].v && q[1].v == q[3].v) {
            // The usual blit: u follows x and v follows y, exactly.
            ubx = (double{q[2].u} - q[0].u) / (double{q[2].x} - x0);
            vby = (double{q[1].v} - q[0].v) / (double{q[1].y} - y0);
            uby = vbx = 0;
        } else {
            double dx1 = q[1].x - x0, dy1 = q[1].y - y0, dx2 = q[2].x - x0, dy2 = q[2].y - y0;
            double det = dx1 * dy2 - dx2 * dy1;
            double du1 = double{q[1].u} - q[0].u, du2 = double{q[2].u} - q[0].u;
            double dv1 = double{q[1].v} - q[0].v, dv2 = double{q[2].v} - q[0].v;
            ubx = (du1 * dy2 - du2 * dy1) / det, uby = (dx1 * du2 - dx2 * du1) / det;
            vbx = (dv1 * dy2 - dv2 * dy1) / det, vby = (dx1 * dv2 - dx2 * dv1) / det;
            auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(a)); };
            double u3 = q[0].u + ubx * (q[3].x - x0) + uby * (q[3].y - y0);
            double v3 = q[0].v + vbx * (q[3].x - x0) + vby * (q[3].y - y0);
            if (!near(u3, q[3].u) || !near(v3, q[3].v)) return false;
        }

        Image& target = shared_->target->Pixels();
        // Pixel centres at integers; the left and top edges are inside.
        int cx0 = CeilWithin(std::min(xa, xb), target.Width());
        int cx1 = CeilWithin(std::max(xa, xb), target.Width());
        int cy0 = CeilWithin(std::min(ya, yb), target.Height());
        int cy1 = CeilWithin(std::max(ya, yb), target.Height());
        if (cx0 >= cx1 || cy0 >= cy1) return true;
        int n = cx1 - cx0;

        const Image* tex = TextureImage();
        auto uAt = [&](int px, int py) { return q[0].u + (ubx * (px - x0) + uby * (py - y0)); };
        auto vAt = [&](int px, int py) { return q[0].v + (vbx * (px - x0) + vby * (py - y0)); };

        // A texture drawn into itself is read pixel by pixel, each texel just
        // before the write that may change it.
        if (tex && tex == &target) {
            for (int py = cy0; py < cy1; ++py) {
                for (int px = cx0; px < cx1; ++px) {
                    uint32_t t =
                        ReadTexel(*tex, WrapTexel(uAt(px, py), tex->Width()), WrapTexel(vAt(px, py), tex->Height()));
                    WritePixel(target, px, py, stage_.Combine(t, diffuse), blend_);
                }
            }
            return true;
        }

        RowWriter writer = WriterFor(target.Format());
        // The buffers only grow: a resize down and up again would clear them.
        if (line_.size() < static_cast<size_t>(n)) line_.resize(static_cast<size_t>(n));
        uint32_t* line = line_.data();
        int bppOut = BytesPerPixel(target.Format());
        auto writeLine = [&](int py) {
            if (writer) {
                writer(target.Row(py) + static_cast<size_t>(cx0) * bppOut, reinterpret_cast<const uint8_t*>(line), n,
                       blend_);
            } else {
                for (int i = 0; i < n; ++i) WritePixel(target, cx0 + i, py, line[i], blend_);
            }
        };

        const FastCombine& fast = ClassifyCached(diffuse);
        if (!tex || (!fast.general && fast.keep == 0)) {
            // Nothing depends on the texel: one value for the whole quad.
            uint32_t value = stage_.Combine(0xFFFFFFFF, diffuse);
            if (blend_ && value >> 24 == 0) return true;  // blends to what is there
            if (!blend_ || value >> 24 == 255) {
                // Nothing to blend: the packed value over the rectangle.
                target.FillRaw(PixelRect{cx0, cy0, cx1, cy1}, PackArgb(target.Format(), value));
                return true;
            }
            std::fill(line, line + n, value);
            for (int py = cy0; py < cy1; ++py) writeLine(py);
            return true;
        }

        int tw = tex->Width(), th = tex->Height();
        PixelFormat tf = tex->Format();
        bool separable = uby == 0 && vbx == 0;  // u along x, v along y
        bool swapped = ubx == 0 && vby == 0;    // u along y, v along x
        if (separable || swapped) {
            // Texel index per column, one per row. Along x only the x term
            // changes, along y only the y term.
            const int rowsCount = cy1 - cy0;
            const double colBase = separable ? uAt(cx0, cy0) - ubx * (cx0 - x0) : vAt(cx0, cy0) - vbx * (cx0 - x0);
            const double colStep = separable ? ubx : vbx;
            const int colSize = separable ? tw : th;
            const double rowBase = separable ? vAt(cx0, cy0) - vby * (cy0 - y0) : uAt(cx0, cy0) - uby * (cy0 - y0);
            const double rowStep = separable ? vby : uby;
            const int rowSize = separable ? th : tw;
            // A plain copy of 32-bit texels blends straight from the texture.
            const bool plainTexels =
                tf == PixelFormat::A8R8G8B8 && writer && !fast.general && fast.keep == 0xFFFFFFFF && fast.fixed == 0;
            const bool sprite = separable && plainTexels && blend_ && bppOut == 4;
            int col0 = 0, row0 = 0;
            const bool colsRun = TexelRun(colBase, colStep, cx0 - x0, n, colSize, &col0);
            if (sprite && colsRun && TexelRun(rowBase, rowStep, cy0 - y0, rowsCount, rowSize, &row0)) {
                // The usual sprite: one texel per pixel, no tables.
                DrawSprite32(target, cx0, cy0, TexelRows{tex->Row(0) + static_cast<size_t>(col0) * 4, tex->Pitch(), nullptr, row0},
                             n, rowsCount);
                return true;
            }
            if (cols_.size() < static_cast<size_t>(n)) cols_.resize(static_cast<size_t>(n));
            if (rows_.size() < static_cast<size_t>(rowsCount)) rows_.resize(static_cast<size_t>(rowsCount));
            FillTexelTable(cols_.data(), n, colBase, colStep, cx0 - x0, colSize);
            FillTexelTable(rows_.data(), rowsCount, rowBase, rowStep, cy0 - y0, rowSize);
            const bool contiguous = separable && cols_[0] + n <= tw && (colsRun || IsRun(cols_.data(), n));
            if (sprite && contiguous) {
                DrawSprite32(target, cx0, cy0,
                             TexelRows{tex->Row(0) + static_cast<size_t>(cols_[0]) * 4, tex->Pitch(), rows_.data(), 0},
                             n, rowsCount);
                return true;
            }
            if (sprite && !contiguous && IsReversedRun(cols_.data(), n)) {
                // A mirrored sprite: each texture row it reads turned round
                // once, then blended as the usual sprite is.
                if (mirror_.size() < static_cast<size_t>(n) * rowsCount)
                    mirror_.resize(static_cast<size_t>(n) * rowsCount);
                // The table comes to hold, for each pixel row, its turned
                // row; a texture row repeated (an enlarged picture) is
                // turned once.
                int kept = -1, last = -1;
                for (int j = 0; j < rowsCount; ++j) {
                    const int row = rows_[j];
                    if (j == 0 || row != last) {
                        ++kept;
                        ReverseTexels32(mirror_.data() + static_cast<size_t>(kept) * n,
                                        tex->Row(row) + static_cast<size_t>(cols_[0]) * 4, n);
                    }
                    last = row;
                    rows_[j] = kept;
                }
                DrawSprite32(target, cx0, cy0,
                             TexelRows{reinterpret_cast<const uint8_t*>(mirror_.data()),
                                       static_cast<ptrdiff_t>(n) * 4, rows_.data(), 0},
                             n, rowsCount);
                return true;
            }
            const bool direct = separable && contiguous && plainTexels;
            // Twice the size: each texel duplicated instead of looked up. A
            // doubled row of opaque texels (or with blending off) is written
            // straight into a 32-bit target: nothing to blend.
            const int doubled =
                separable && !contiguous && tf == PixelFormat::A8R8G8B8 ? DoubledPhase(cols_.data(), n) : -1;
            const bool doubleIntoTarget = doubled >= 0 && plainTexels && bppOut == 4;
            const uint32_t targetMask = target.Format() == PixelFormat::A8R8G8B8 ? 0xFFFFFFFFu : 0x00FFFFFFu;
            int lineRow = -1;  // texture row (or column) whose shaded texels the line holds
            // The row just written came out the same whatever was under it
            // (nothing blended), so a repeat of it is a copy of that row.
            bool lineStandsAlone = false;
            const size_t lineBytes = static_cast<size_t>(n) * static_cast<size_t>(bppOut);
            for (int py = cy0; py < cy1; ++py) {
                if (direct) {
                    writer(target.Row(py) + static_cast<size_t>(cx0) * bppOut,
                           tex->Row(rows_[py - cy0]) + static_cast<size_t>(cols_[0]) * 4, n, blend_);
                    continue;
                }
                if (rows_[py - cy0] == lineRow) {
                    // An enlarged picture repeats its rows.
                    if (lineStandsAlone) {
                        std::memcpy(target.Row(py) + static_cast<size_t>(cx0) * bppOut,
                                    target.Row(py - 1) + static_cast<size_t>(cx0) * bppOut, lineBytes);
                    } else {
                        writeLine(py);
                    }
                    continue;
                }
                lineRow = rows_[py - cy0];
                if (doubleIntoTarget) {
                    const uint8_t* texels = tex->Row(lineRow) + static_cast<size_t>(cols_[0]) * 4;
                    if (!blend_ || AllOpaque(texels, cols_[n - 1] - cols_[0] + 1)) {
                        DoubleTexels32(target.Row(py) + static_cast<size_t>(cx0) * 4, texels, doubled, n, targetMask);
                        lineStandsAlone = true;  // a repeat copies this row; the line is not needed
                        continue;
                    }
                }
                if (separable) {
                    int ty = rows_[py - cy0];
                    const uint8_t* src = tex->Row(ty);
                    if (tf == PixelFormat::A8R8G8B8) {
                        if (contiguous) {
                            std::memcpy(line, src + static_cast<size_t>(cols_[0]) * 4, static_cast<size_t>(n) * 4);
                        } else if (doubled >= 0) {
                            DoubleTexels32(reinterpret_cast<uint8_t*>(line), src + static_cast<size_t>(cols_[0]) * 4,
                                           doubled, n, 0xFFFFFFFFu);
                        } else {
                            for (int i = 0; i < n; ++i) line[i] = Load32(src + static_cast<size_t>(cols_[i]) * 4);
                        }
                    } else if (tf == PixelFormat::A1R5G5B5) {
                        for (int i = 0; i < n; ++i) {
                            line[i] =
                                UnpackToArgb(PixelFormat::A1R5G5B5, Load16(src + static_cast<size_t>(cols_[i]) * 2));
                        }
                    } else {
                        for (int i = 0; i < n; ++i) line[i] = ReadTexel(*tex, cols_[i], ty);
                    }
                } else {
                    int tx = rows_[py - cy0];
                    for (int i = 0; i < n; ++i) line[i] = ReadTexel(*tex, tx, cols_[i]);
                }
                CombineLine(line, n, fast, diffuse);
                const bool repeats = py + 1 < cy1 && rows_[py + 1 - cy0] == lineRow;
                lineStandsAlone = repeats && (!blend_ || AllOpaque(reinterpret_cast<const uint8_t*>(line), n));
                writeLine(py);
            }
            return true;
        }

        for (int py = cy0; py < cy1; ++py) {
            for (int i = 0; i < n; ++i) {
                int px = cx0 + i;
                line[i] = ReadTexel(*tex, WrapTexel(uAt(px, py), tw), WrapTexel(vAt(px, py), th));
            }
            CombineLine(line, n, fast, diffuse);
            writeLine(py);
        }
        return true;
    }

    // Most draws in a row use the same stage, factor and colour; a change
    // of stage or factor drops the classification.
    const FastCombine& ClassifyCached(uint32_t diffuse) {
        if (!classifiedValid_ || classifiedDiffuse_ != diffuse) {
            classified_ = Classify(stage_, diffuse);
            classifiedDiffuse_ = diffuse;
            classifiedValid_ = true;
        }
        return classified_;
    }

    void CombineLine(uint32_t* line, int n, const FastCombine& fast, uint32_t diffuse) const {
        if (fast.general) {
            for (int i = 0; i < n; ++i) line[i] = stage_.Combine(line[i], diffuse);
        } else if (fast.keep != 0xFFFFFFFF || fast.fixed != 0) {
            for (int i = 0; i < n; ++i) line[i] = (line[i] & fast.keep) | fast.fixed;
        }
    }

    // One triangle by edge functions with the top-left rule; texture
    // coordinates and diffuse interpolated affinely. Each row is cut to the
    // run of pixels inside all three edges, and every value of a pixel in it
    // is computed by the same operations, in the same order, as a test of
    // each pixel of the bounding box would compute them.
    void DrawTriangle(Vertex a, Vertex b, Vertex c) {
        double area = Edge(a, b, c.x, c.y);
        if (area == 0 || !std::isfinite(area)) return;
        if (area < 0) {
            std::swap(b, c);
            area = -area;
        }
        Image& target = shared_->target->Pixels();
        double minX = std::min({double{a.x}, double{b.x}, double{c.x}}),
               maxX = std::max({double{a.x}, double{b.x}, double{c.x}});
        double minY = std::min({double{a.y}, double{b.y}, double{c.y}}),
               maxY = std::max({double{a.y}, double{b.y}, double{c.y}});
        int x0 = static_cast<int>(std::clamp(std::ceil(minX), 0.0, double(target.Width())));
        int x1 = static_cast<int>(std::clamp(std::floor(maxX) + 1, 0.0, double(target.Width())));
        int y0 = static_cast<int>(std::clamp(std::ceil(minY), 0.0, double(target.Height())));
        int y1 = static_cast<int>(std::clamp(std::floor(maxY) + 1, 0.0, double(target.Height())));
        if (x0 >= x1 || y0 >= y1) return;

        const EdgeStepper ea(b, c), eb(c, a), ec(a, b);
        const Image* tex = TextureImage();
        const bool self = tex == &target;
        const bool flat = a.diffuse == b.diffuse && a.diffuse == c.diffuse;
        const uint32_t flatDiffuse = a.diffuse;
        FastCombine fast;  // used only where the corners share one diffuse colour
        if (flat) fast = ClassifyCached(flatDiffuse);
        RowWriter writer = self ? nullptr : WriterFor(target.Format());
        const int bppOut = BytesPerPixel(target.Format());

        const size_t span = static_cast<size_t>(x1 - x0);
        if (weights_.size() < 5 * span) weights_.resize(5 * span);
        if (line_.size() < span) line_.resize(span);
        double* wa = weights_.data();
        double* wb = wa + span;
        double* wc = wb + span;
        double* us = wc + span;
        double* vs = us + span;
        uint32_t* line = line_.data();

        const auto writeLine = [&](int py, int lo, int n) {
            if (writer) {
                writer(target.Row(py) + static_cast<size_t>(lo) * bppOut, reinterpret_cast<const uint8_t*>(line), n,
                       blend_);
            } else {
                for (int i = 0; i < n; ++i) WritePixel(target, lo + i, py, line[i], blend_);
            }
        };
        // A picture drawn turned, with one colour, from another surface:
        // its texels are found without the divisions.
        const bool stepped = tex && !self && flat && !tex->Empty();
        const EdgeStepper edges[3] = {ea, eb, ec};
        // No term of the area's computation is larger.
        const double sides = std::fabs(double{b.x} - a.x) + std::fabs(double{b.y} - a.y) +
                             std::fabs(double{c.x} - a.x) + std::fabs(double{c.y} - a.y) +
                             std::fabs(double{c.x} - b.x) + std::fabs(double{c.y} - b.y);
        const double areaTerms = sides * sides;

        const double au = a.u, bu = b.u, cu = c.u, av = a.v, bv = b.v, cv = c.v;
        for (int py = y0; py < y1; ++py) {
            const double ra = ea.RowTerm(py), rb = eb.RowTerm(py), rc = ec.RowTerm(py);
            int lo = x0, hi = x1;
            ea.Clip(ra, &lo, &hi);
            if (lo < hi) eb.Clip(rb, &lo, &hi);
            if (lo < hi) ec.Clip(rc, &lo, &hi);
            if (lo >= hi) continue;
            const int n = hi - lo;

            if (stepped) {
                const double rows[3] = {ra, rb, rc};
                if (StepRow(edges, rows, area, areaTerms, a, b, c, *tex, fast, lo, n, line)) {
                    writeLine(py, lo, n);
                    continue;
                }
            }

            // Weights and texture coordinates of the run, free of branches
            // (local copies of the edges: nothing the loop stores can alias
            // them, so it runs in vector steps).
            {
                const EdgeStepper la = ea, lb = eb, lc = ec;
                for (int i = 0; i < n; ++i) {
                    const double x = lo + i;
                    const double pa = la.At(ra, x) / area, pb = lb.At(rb, x) / area, pc = lc.At(rc, x) / area;
                    wa[i] = pa, wb[i] = pb, wc[i] = pc;
                    us[i] = pa * au + pb * bu + pc * cu;
                    vs[i] = pa * av + pb * bv + pc * cv;
                }
            }

            for (int i = 0; i < n; ++i) {
                uint32_t texel = 0xFFFFFFFF;
                if (tex) texel = FetchTexel(*tex, us[i], vs[i]);
                const uint32_t value = Shade(texel, wa[i], wb[i], wc[i], flat, fast, a, b, c);
                if (self) {
                    // A texture drawn into itself reads each texel just before
                    // the write that may change it.
                    WritePixel(target, lo + i, py, value, blend_);
                } else {
                    line[i] = value;
                }
            }
            if (self) continue;
            writeLine(py, lo, n);
        }
    }

    // The value of a pixel showing `texel` at weights (pa, pb, pc).
    uint32_t Shade(uint32_t texel, double pa, double pb, double pc, bool flat, const FastCombine& fast,
                   const Vertex& a, const Vertex& b, const Vertex& c) const {
        if (flat && std::fabs(pa + pb + pc - 1) <= 0x1p-20) {
            // The weights sum to 1 within 2^-20, so each interpolated
            // channel rounds back to the corners' common value.
            return fast.general ? stage_.Combine(texel, a.diffuse) : (texel & fast.keep) | fast.fixed;
        }
        return stage_.Combine(texel, InterpolateDiffuse(pa, pb, pc, a, b, c));
    }

    // The pixels lo .. lo + n - 1 of a row of a triangle whose corners share
    // one diffuse colour, from a texture other than the target, into
    // `line`: each texel found by TexelSteps, the rule followed only where
    // those leave a doubt. False, with nothing done, where the row's numbers
    // are too large for the bounds to be of use.
    // Kept out of DrawTriangle so that its loop has the registers to itself.
    __attribute__((noinline)) bool StepRow(const EdgeStepper (&edges)[3], const double (&rows)[3], double area,
                                           double areaTerms, const Vertex& a, const Vertex& b, const Vertex& c,
                                           const Image& tex, const FastCombine& fast, int lo, int n,
                                           uint32_t* line) const {
        double reach[3];
        for (int k = 0; k < 3; ++k) reach[k] = EdgeReach(edges[k], rows[k], lo, n);
        // The weights are off by a few roundings each, the row terms and the
        // area by a few more: all within 2^-20 of summing to 1 here, so
        // every pixel takes the corners' common colour.
        if (!(64 * 0x1p-53 * (reach[0] + reach[1] + reach[2] + areaTerms) / area <= 0x1p-21)) return false;
        const double us[3] = {a.u, b.u, c.u}, vs[3] = {a.v, b.v, c.v};
        TexelSteps su, sv;
        if (!su.Start(edges, rows, reach, us, area, tex.Width(), lo, n) ||
            !sv.Start(edges, rows, reach, vs, area, tex.Height(), lo, n))
            return false;

        const auto byRule = [&](int i) {
            const double x = lo + i;
            const double pa = edges[0].At(rows[0], x) / area, pb = edges[1].At(rows[1], x) / area,
                         pc = edges[2].At(rows[2], x) / area;
            const double u = pa * a.u + pb * b.u + pc * c.u, v = pa * a.v + pb * b.v + pc * c.v;
            return Shade(FetchTexel(tex, u, v), pa, pb, pc, true, fast, a, b, c);
        };
        if (tex.Format() == PixelFormat::A8R8G8B8 && !fast.general) {
            // The usual case, kept tight.
            const uint8_t* const base = tex.Row(0);
            const size_t pitch = static_cast<size_t>(tex.Pitch());
            const uint32_t keep = fast.keep, fixed = fast.fixed;
            // Both indices are taken, in and out of the texture alike.
            for (int i = 0; i < n; ++i, su.Next(), sv.Next()) {
                uint32_t tx, ty;
                if (static_cast<int>(su.Index(&tx)) & static_cast<int>(sv.Index(&ty)))
                    line[i] = (Load32(base + ty * pitch + size_t{tx} * 4) & keep) | fixed;
                else
                    line[i] = byRule(i);
            }
            return true;
        }
        for (int i = 0; i < n; ++i, su.Next(), sv.Next()) {
            uint32_t tx, ty;
            if (static_cast<int>(su.Index(&tx)) & static_cast<int>(sv.Index(&ty))) {
                const uint32_t texel = TexelAt(tex, static_cast<int>(tx), static_cast<int>(ty));
                line[i] = fast.general ? stage_.Combine(texel, a.diffuse) : (texel & fast.keep) | fast.fixed;
            } else {
                line[i] = byRule(i);
            }
        }
        return true;
    }

    std::shared_ptr<DeviceShared> shared_;
    RasterCaps caps_;
    RasterDeviceConfig config_;
    std::unique_ptr<SurfaceImpl> backBuffer_;
    StageSetup stage_;
    bool blend_ = true;
    bool inScene_ = false;
    State state_ = State::Ok;
    int lostChecksLeft_ = 0;
    std::vector<uint32_t> line_;
    std::vector<int> cols_;
    std::vector<int> rows_;
    std::vector<uint32_t> mirror_;  // a mirrored sprite's rows, turned round
    // A run's blits repeated later in it, and the table that finds them.
    static constexpr int kMaxRepeatRun = 1 << 16;
    std::vector<uint8_t> repeated_;
    std::vector<int> seen_;
    std::vector<double> weights_;  // a triangle row's weights and texture coordinates
    bool classifiedValid_ = false;
    uint32_t classifiedDiffuse_ = 0;
    // Texel runs of sprite axes lately drawn (see AxisTexels).
    struct AxisMemo {
        bool filled = false;
        bool back = false;
        uint32_t ta = 0, tb = 0;
        int n = 0, size = 0;
        int result = 0;
    };
    static constexpr int kAxisMemoBits = 8;
    std::array<AxisMemo, 1 << kAxisMemoBits> axisMemo_{};
    FastCombine classified_;
};

}  // namespace

RasterCaps RasterDevice::QueryCaps() {
    testing::RasterCapsOverride o = internal::RasterCapsNow();
    RasterCaps caps;
    caps.pow2 = o.pow2;
    caps.squareOnly = o.squareOnly;
    caps.dynamicTextures = o.dynamicTextures;
    caps.alphaFlipOrDiscard = o.alphaFlipOrDiscard;
    caps.maxTextureWidth = o.maxTextureWidth;
    caps.maxTextureHeight = o.maxTextureHeight;
    return caps;
}

int RasterDevice::DisplayRefreshRate() { return internal::RasterCapsNow().refreshRate; }

std::unique_ptr<RasterDevice> RasterDevice::Create(const RasterDeviceConfig& config, DeviceResult* result) {
    auto fail = [&](DeviceResult r) {
        if (result) *result = r;
        return std::unique_ptr<RasterDevice>();
    };
    testing::RasterCapsOverride o = internal::RasterCapsNow();
    if (config.backBufferFormat != PixelFormat::X8R8G8B8 && config.backBufferFormat != PixelFormat::R5G6B5 &&
        config.backBufferFormat != PixelFormat::A1R5G5B5) {
        return fail(DeviceResult::InvalidCall);
    }
    RasterDeviceConfig c = config;
    // A window's back buffer of size 0 takes the window's client size.
    if (c.windowed && (c.width == 0 || c.height == 0)) {
        int w = 0, h = 0;
        FrameWindowClientSize(&w, &h);
        if (c.width == 0) c.width = w > 0 ? w : 640;
        if (c.height == 0) c.height = h > 0 ? h : 480;
    }
    if (!internal::SurfaceSizeOk(c.width, c.height)) return fail(DeviceResult::InvalidCall);
    if (o.createFails) return fail(DeviceResult::Failed);
    if (c.hardwareVertexProcessing && !o.hardwareVertexProcessing) return fail(DeviceResult::Failed);
    if (result) *result = DeviceResult::Ok;
    return std::make_unique<RasterDeviceImpl>(c, QueryCaps());
}

}  // namespace plat
