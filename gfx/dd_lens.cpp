// The circle blit, made of one-row (or one-band) strip blits inside an
// unsorted draw layer, and the spherical lens on locked pixels.
#include "gfx/dd_lens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gfx/dd_pixel.h"
#include "gfx/dd_layer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Truncated square root of a non-negative 64-bit integer, exact for every
// value (a double alone can be one off above 2^52).
int64_t ISqrt(uint64_t n) {
    auto r = static_cast<uint64_t>(std::sqrt(static_cast<double>(n)));
    while (r > 0 && r * r > n) --r;
    while ((r + 1) * (r + 1) <= n) ++r;
    return static_cast<int64_t>(r);
}

// Places made from caller values are worked out in 64 bits and held within
// +-2^29, far beyond any surface; the blits refuse such places without
// drawing, so the held value draws what the real one would.
constexpr int64_t kFar = int64_t{1} << 29;
int Place(int64_t v) { return static_cast<int>(std::clamp(v, -kFar, kFar)); }

// Half-width of the circle's strip at row offset i: floor(sqrt(r^2 - i^2)),
// kept below r so the centre row is no wider than its neighbours.
int64_t HalfWidth(int64_t r, int64_t i) {
    const int64_t q = r * r - i * i;
    if (q <= 0) return 0;
    return std::min(ISqrt(static_cast<uint64_t>(q)), r - 1);
}

// ---------------------------------------------------------------------------
// Lens

struct LensGeometry {
    int64_t cx, cy, scx, scy;
    int64_t radius, distance;
    int64_t r2, l2;  // radius^2 and the lens height L^2
};

// How one variant tests and writes a source pixel; each tests transparency
// as its variant's OpaqueTest does, written out for the inner loop.
template <bool kAdd>
struct Lens32D3D {
    uint32_t addRgb;
    bool clear;
    bool Drawn(uint32_t p) const { return (p >> 24) != 0; }
    uint32_t Write(uint32_t p, uint32_t d) const {
        if (!kAdd) return p;
        uint32_t out = d & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((p >> shift) & 0xFF) + ((addRgb >> shift) & 0xFF);
            out |= std::min<uint32_t>(c, 255) << shift;
        }
        return out;
    }
};

struct Lens16D3D {
    bool keyed;
    bool add;
    bool toBackBuffer;
    uint32_t addR, addG, addB;  // the colour add in field units
    PixelFormatTable tf, bf;
    bool clear = false;
    bool Drawn(uint16_t p) const { return !keyed || (p & 0xA000u) != 0; }
    uint16_t Write(uint16_t p, uint16_t /*d*/) const {
        if (!add && !toBackBuffer) return p;
        uint32_t r = (p >> tf.nRedShift) & static_cast<uint32_t>(tf.nRedMask);
        uint32_t g = (p >> tf.nGreenShift) & static_cast<uint32_t>(tf.nGreenMask);
        uint32_t b = (p >> tf.nBlueShift) & static_cast<uint32_t>(tf.nBlueMask);
        if (add) {
            r = std::min(r + addR, static_cast<uint32_t>(tf.nRedMask));
            g = std::min(g + addG, static_cast<uint32_t>(tf.nGreenMask));
            b = std::min(b + addB, static_cast<uint32_t>(tf.nBlueMask));
        }
        if (toBackBuffer)
            return static_cast<uint16_t>(r << bf.nRedShift | (g * 2) << bf.nGreenShift | b << bf.nBlueShift);
        return static_cast<uint16_t>(r << tf.nRedShift | g << tf.nGreenShift | b << tf.nBlueShift |
                                     (static_cast<uint32_t>(tf.nAlphaMask) & 1u) << tf.nAlphaShift);
    }
};

template <class Pixel>
struct LensBlit {
    uint32_t key;
    bool clear = false;
    bool Drawn(Pixel p) const { return static_cast<uint32_t>(p) != key; }
    Pixel Write(Pixel p, Pixel /*d*/) const { return p; }
};

// The source places along one axis: centre + (offset + 0.5) truncated
// toward zero, when it lies inside 0 .. size - 1. The test is made on
// offset + 0.5 itself, against the bounds of the values that truncate into
// that range; offsets beyond them (however far, or not numbers) read
// nothing.
class LensAxis {
public:
    LensAxis(int64_t centre, int64_t size) : m_centre(centre) {
        const int64_t lo = -centre, hi = size - 1 - centre;  // the truncated values wanted
        const auto below = [](double v) { return std::nextafter(v, -HUGE_VAL); };
        const auto above = [](double v) { return std::nextafter(v, HUGE_VAL); };
        // Truncation toward zero: t >= lo for lo > 0, t > lo - 1 otherwise;
        // t <= hi for hi < 0, t < hi + 1 otherwise.
        m_low = lo > 0 ? below(static_cast<double>(lo)) : static_cast<double>(lo - 1);
        m_high = hi < 0 ? above(static_cast<double>(hi)) : static_cast<double>(hi + 1);
        if (hi < lo) m_low = HUGE_VAL;
    }
    // The place read at `offset`, or -1.
    int32_t Place(double offset) const {
        const double t = offset + 0.5;
        return t > m_low && t < m_high ? static_cast<int32_t>(m_centre + static_cast<int64_t>(t)) : -1;
    }
    int64_t Centre() const { return m_centre; }
    double Low() const { return m_low; }
    double High() const { return m_high; }

private:
    int64_t m_centre;
    double m_low, m_high;
};

// z = sqrt(q), then b * d / z and a * d / z (given as da), for each of n
// column distances: the square root and the divisions are the costly part,
// taken several at a time where the machine can (each lane rounds exactly
// as the single operation does).
void LensQuotientsFrom(int64_t k, const double* q, const double* b, double d, double da, int64_t n, double* qu,
                       double* qv) {
#if defined(__SSE2__)
    const __m128d vd = _mm_set1_pd(d), vda = _mm_set1_pd(da);
    for (; k + 2 <= n; k += 2) {
        const __m128d z = _mm_sqrt_pd(_mm_loadu_pd(q + k));
        _mm_storeu_pd(qu + k, _mm_div_pd(_mm_mul_pd(_mm_loadu_pd(b + k), vd), z));
        _mm_storeu_pd(qv + k, _mm_div_pd(vda, z));
    }
#endif
    for (; k < n; ++k) {
        const double z = std::sqrt(q[k]);
        qu[k] = b[k] * d / z;
        qv[k] = da / z;
    }
}

#if defined(__x86_64__)
__attribute__((target("avx"))) void LensQuotientsAvx(const double* q, const double* b, double d, double da,
                                                     int64_t n, double* qu, double* qv) {
    const __m256d vd = _mm256_set1_pd(d), vda = _mm256_set1_pd(da);
    int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d z = _mm256_sqrt_pd(_mm256_loadu_pd(q + k));
        _mm256_storeu_pd(qu + k, _mm256_div_pd(_mm256_mul_pd(_mm256_loadu_pd(b + k), vd), z));
        _mm256_storeu_pd(qv + k, _mm256_div_pd(vda, z));
    }
    LensQuotientsFrom(k, q, b, d, da, n, qu, qv);
}
#endif

// The places of n offsets and of their negations along one axis.
void LensPlacesFrom(int64_t k, const LensAxis& axis, const double* offsets, int64_t n, int32_t* plus,
                    int32_t* minus) {
    for (; k < n; ++k) plus[k] = axis.Place(offsets[k]), minus[k] = axis.Place(-offsets[k]);
}

#if defined(__x86_64__)
// Four places at t = offset + 0.5 between low and high, or -1.
__attribute__((target("avx"), always_inline)) inline __m128i LensPlacesFour(__m256d t, __m256d low, __m256d high,
                                                                           __m128i centre) {
    const __m256d in = _mm256_and_pd(_mm256_cmp_pd(t, low, _CMP_GT_OQ), _mm256_cmp_pd(t, high, _CMP_LT_OQ));
    // The low halves of the four 64-bit masks.
    const __m128i mask = _mm_castps_si128(_mm_shuffle_ps(_mm256_castps256_ps128(_mm256_castpd_ps(in)),
                                                         _mm256_extractf128_ps(_mm256_castpd_ps(in), 1),
                                                         _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i at = _mm_add_epi32(_mm256_cvttpd_epi32(t), centre);
    return _mm_or_si128(_mm_and_si128(mask, at), _mm_andnot_si128(mask, _mm_set1_epi32(-1)));
}

// The same four at a time, for an axis whose truncated values fit 32 bits.
__attribute__((target("avx"))) void LensPlacesAvx(const LensAxis& axis, const double* offsets, int64_t n,
                                                  int32_t* plus, int32_t* minus) {
    const __m256d low = _mm256_set1_pd(axis.Low()), high = _mm256_set1_pd(axis.High());
    const __m256d half = _mm256_set1_pd(0.5), sign = _mm256_set1_pd(-0.0);
    const __m128i centre = _mm_set1_epi32(static_cast<int32_t>(axis.Centre()));
    int64_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m256d o = _mm256_loadu_pd(offsets + k);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(plus + k),
                         LensPlacesFour(_mm256_add_pd(o, half), low, high, centre));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(minus + k),
                         LensPlacesFour(_mm256_add_pd(_mm256_xor_pd(o, sign), half), low, high, centre));
    }
    LensPlacesFrom(k, axis, offsets, n, plus, minus);
}
#endif

void LensPlaces(const LensAxis& axis, int64_t size, const double* offsets, int64_t n, int32_t* plus,
                int32_t* minus) {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    // Truncated values between -centre and size - 1 - centre.
    if (avx && std::abs(axis.Centre()) < (int64_t{1} << 30) && size < (int64_t{1} << 30)) {
        LensPlacesAvx(axis, offsets, n, plus, minus);
        return;
    }
#endif
    LensPlacesFrom(0, axis, offsets, n, plus, minus);
}

void LensQuotients(const double* q, const double* b, double d, double da, int64_t n, double* qu, double* qv) {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) {
        LensQuotientsAvx(q, b, d, da, n, qu, qv);
        return;
    }
#endif
    LensQuotientsFrom(0, q, b, d, da, n, qu, qv);
}

template <class Pixel, class Rule>
void LensPixels(const EffectLocks& locks, const LensGeometry& g, const Rule& rule) {
    const cSurfaceLock &dl = locks.Dst(), &sl = locks.Src();
    const DDSURFACEDATA *dest = dl.Surface(), *src = sl.Surface();
    auto* const dbase = reinterpret_cast<Pixel*>(dl.Bits());
    const auto* const sbase = reinterpret_cast<const Pixel*>(sl.Bits());
    const ptrdiff_t dpitch = dl.PitchPixels(), spitch = sl.PitchPixels();
    const int64_t srcW = src->nWidth, srcH = src->nHeight;
    const double d = static_cast<double>(g.distance);

    // The square around the centre, cut to the destination: a radius far
    // beyond the surface costs no more than the surface itself.
    const int64_t i0 = std::max(-g.radius, -g.cy), i1 = std::min(g.radius, int64_t{dest->nHeight} - 1 - g.cy);
    const int64_t j0 = std::max(-g.radius, -g.cx), j1 = std::min(g.radius, int64_t{dest->nWidth} - 1 - g.cx);
    if (i0 > i1 || j0 > j1) return;

    // A point at (j, i) from the centre, at height z = sqrt(L^2 - i^2 -
    // j^2), reads the source at the offsets j*D/z and i*D/z. The four points
    // (+-j, +-i) share z and the quotients up to their signs (a division of
    // a negated value is the negated division), so each row pair +-a works
    // out one square root and two divisions per column distance b = |j|,
    // and only for the b inside the disc.
    const auto span = [](int64_t lo, int64_t hi, int64_t& min, int64_t& max) {
        min = lo <= 0 && hi >= 0 ? 0 : std::min(std::abs(lo), std::abs(hi));
        max = std::max(std::abs(lo), std::abs(hi));
    };
    int64_t amin, amax, bmin, bmax;
    span(i0, i1, amin, amax);
    span(j0, j1, bmin, bmax);
    const auto cols = static_cast<size_t>(bmax - bmin + 1);
    std::vector<double> work(4 * cols);
    double *const q = work.data(), *const bs = q + cols, *const qu = bs + cols, *const qv = qu + cols;
    // Per b, the source columns of +b and -b and the source rows of +a and
    // -a; -1 where the point reads nothing.
    std::vector<int32_t> places(4 * cols);
    int32_t *const uPlus = places.data(), *const uMinus = uPlus + cols, *const vPlus = uMinus + cols,
                   *const vMinus = vPlus + cols;

    const LensAxis across(g.scx, srcW), down(g.scy, srcH);

    for (int64_t a = amin; a <= amax; ++a) {
        const int64_t aa = a * a;
        // The last b inside the disc (b^2 <= r^2 - a^2).
        const int64_t inside = aa > g.r2 ? bmin - 1 : std::min(bmax, ISqrt(static_cast<uint64_t>(g.r2 - aa)));
        const int64_t n = std::max<int64_t>(inside - bmin + 1, 0);
        for (int64_t k = 0; k < n; ++k) {
            const int64_t b = bmin + k;
            q[k] = static_cast<double>(g.l2 - (aa + b * b));
            bs[k] = static_cast<double>(b);
        }
        LensQuotients(q, bs, d, static_cast<double>(a) * d, n, qu, qv);
        LensPlaces(across, srcW, qu, n, uPlus, uMinus);
        LensPlaces(down, srcH, qv, n, vPlus, vMinus);
        // Height 0 (the rim of a lens at distance 0, where L = r) reads its
        // own place.
        if (g.l2 == g.r2) {
            const auto at = [](int64_t v, int64_t size) { return v >= 0 && v < size ? static_cast<int32_t>(v) : -1; };
            for (int64_t k = 0; k < n; ++k) {
                if (q[k] != 0) continue;
                const int64_t b = bmin + k;
                uPlus[k] = at(g.scx + b, srcW), uMinus[k] = at(g.scx - b, srcW);
                vPlus[k] = at(g.scy + a, srcH), vMinus[k] = at(g.scy - a, srcH);
            }
        }
        for (size_t k = static_cast<size_t>(n); k < cols; ++k) uPlus[k] = uMinus[k] = vPlus[k] = vMinus[k] = -1;

        // The rows +a and -a (row 0 once), each in its run of negative and
        // of non-negative j.
        const auto row = [&](int64_t i, const int32_t* v) {
            if (i < i0 || i > i1) return;
            Pixel* const drow = dbase + (g.cy + i) * dpitch + g.cx;
            const auto put = [&](Pixel& out, int32_t u, int32_t w) {
                if ((u | w) >= 0) {
                    const Pixel p = sbase[w * spitch + u];
                    if (rule.Drawn(p)) {
                        out = rule.Write(p, out);
                        return;
                    }
                }
                if (rule.clear) out = 0;
            };
            for (int64_t j = j0, end = std::min<int64_t>(j1, -1); j <= end; ++j) {
                const size_t k = static_cast<size_t>(-j - bmin);
                put(drow[j], uMinus[k], v[k]);
            }
            for (int64_t j = std::max<int64_t>(j0, 0); j <= j1; ++j) {
                const size_t k = static_cast<size_t>(j - bmin);
                put(drow[j], uPlus[k], v[k]);
            }
        };
        row(a, vPlus);
        if (a != 0) row(-a, vMinus);
    }
}

}  // namespace

int DDBltCircle(DDSURFACEDATA* dest, int cx, int cy, int halfWidth, int halfHeight, int r, int band,
                DDSURFACEDATA* src, int scx, int scy, int flags) {
    if (r <= 0 || band <= 0) return 1;
    if (!dest || !src) return 1;
    DDResolveMirror(dest);
    DDResolveMirror(src);

    const int64_t left = std::max(int64_t{scx} - halfWidth, int64_t{0});
    const int64_t right = std::min(int64_t{scx} + halfWidth, int64_t{src->nWidth});
    const int64_t rr = r, hh = halfHeight, b = band;

    DDBeginLayer(0);
    // Bands run from the bottom (top row r - b) upwards in steps of b. The
    // first band that starts above the box's bottom is found directly, so a
    // huge radius costs nothing for the rows the box leaves out.
    int64_t h = rr - b;
    if (h >= hh) h -= ((h - hh) / b + 1) * b;
    for (; h >= -rr; h -= b) {
        if (h + b <= -hh) break;
        int64_t top = h;
        if (top + b > hh) top = hh - b;
        if (top < -hh) top = -hh;
        // Rows above the destination: every later band lies higher still.
        if (int64_t{cy} + top + b <= 0) break;
        if (int64_t{cy} + top >= dest->nHeight) {
            // Below the destination: on to the first band that starts
            // inside it (a band moved up is only ever the first one).
            if (top == h) h -= ((int64_t{cy} + h - dest->nHeight) / b) * b;
            continue;
        }

        const int64_t k = HalfWidth(rr, top + b / 2);
        int64_t t = int64_t{scx} - k, x = int64_t{cx} - k, width = 2 * k;
        if (t < left) {
            width -= left - t;
            x += left - t;
            t = left;
        }
        if (t + width >= right) width = right - t;
        if (width <= 0) continue;
        DDBlt(dest, Place(x), Place(int64_t{cy} + top), Place(width), band, src, Place(t),
              Place(int64_t{scy} + top), flags);
    }
    DDEndLayer();
    return 1;
}

bool DDBltLens(DDSURFACEDATA* dest, int cx, int cy, int radius, int distance, DDSURFACEDATA* src, int scx, int scy,
               int mode, int clear, const BlendPair* blend) {
    if (radius < 0 || distance < 0) return false;
    // 64-bit: callers start the distance very large, where the squares
    // overflow 32 bits.
    const int64_t r2 = int64_t{radius} * radius, d2 = int64_t{distance} * distance;
    const int64_t l = ISqrt(static_cast<uint64_t>(r2) + static_cast<uint64_t>(d2));
    if (l <= distance) return false;
    if (!dest || !src || (!lpDTCon && !lpDDCon)) return false;

    const EffectLocks locks(dest, src);
    if (!locks.Ok()) return false;

    const LensGeometry g{cx, cy, scx, scy, radius, distance, r2, l * l};
    const bool add = lpDTCon && DDBlendAddsColor(blend);
    const uint32_t addRgb = add ? blend->dwVertexColor & 0xFFFFFFu : 0;
    const OpaqueTest opaque = DDCurrentOpaqueTest();
    switch (opaque.variant) {
        case PixelVariant::D3D32:
            if (add)
                LensPixels<uint32_t>(locks, g, Lens32D3D<true>{addRgb, clear == 1});
            else
                LensPixels<uint32_t>(locks, g, Lens32D3D<false>{addRgb, clear == 1});
            break;
        case PixelVariant::D3D16: {
            const PixelFormatTable& tf = g_PixelFormat;
            const auto scale = [](uint32_t byte, int mask) { return byte * static_cast<uint32_t>(mask) / 255; };
            const Lens16D3D rule{mode == 1,
                                 add,
                                 IsFullscreenBackBuffer(locks.Dst().Surface()),
                                 scale((addRgb >> 16) & 0xFF, tf.nRedMask),
                                 scale((addRgb >> 8) & 0xFF, tf.nGreenMask),
                                 scale(addRgb & 0xFF, tf.nBlueMask),
                                 tf,
                                 g_BackBufferPixelFormat};
            LensPixels<uint16_t>(locks, g, rule);
            break;
        }
        case PixelVariant::DD32: LensPixels<uint32_t>(locks, g, LensBlit<uint32_t>{opaque.key}); break;
        case PixelVariant::DD16: LensPixels<uint16_t>(locks, g, LensBlit<uint16_t>{opaque.key}); break;
        case PixelVariant::DD8: LensPixels<uint8_t>(locks, g, LensBlit<uint8_t>{opaque.key}); break;
        case PixelVariant::None: break;
    }
    return true;
}
