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

// How one variant tests and writes a source pixel.
struct Lens32D3D {
    OpaqueTest opaque;
    bool add;
    uint32_t addRgb;
    bool clear;
    bool Drawn(uint32_t p) const { return opaque(p); }
    uint32_t Write(uint32_t p, uint32_t d) const {
        if (!add) return p;
        uint32_t out = d & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
            const uint32_t c = ((p >> shift) & 0xFF) + ((addRgb >> shift) & 0xFF);
            out |= std::min<uint32_t>(c, 255) << shift;
        }
        return out;
    }
};

struct Lens16D3D {
    OpaqueTest opaque;
    bool keyed;
    bool add;
    bool toBackBuffer;
    uint32_t addR, addG, addB;  // the colour add in field units
    PixelFormatTable tf, bf;
    bool clear = false;
    bool Drawn(uint16_t p) const { return !keyed || opaque(p); }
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
    OpaqueTest opaque;
    bool clear = false;
    bool Drawn(Pixel p) const { return opaque(p); }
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
    int64_t Place(double offset) const {
        const double t = offset + 0.5;
        return t > m_low && t < m_high ? m_centre + static_cast<int64_t>(t) : -1;
    }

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
    // Per b, the source pixel (its index) of (+b, +a), (-b, +a), (+b, -a)
    // and (-b, -a); -1 where the point reads nothing.
    std::vector<ptrdiff_t> reads(4 * cols);
    ptrdiff_t *const pp = reads.data(), *const np = pp + cols, *const pn = np + cols, *const nn = pn + cols;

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
        for (int64_t k = 0; k < n; ++k) {
            const int64_t b = bmin + k;
            int64_t uPlus, uMinus, vPlus, vMinus;
            if (q[k] == 0) {
                // Height 0 (the rim of a lens at distance 0): the point reads
                // its own place.
                const auto at = [](int64_t v, int64_t size) { return v >= 0 && v < size ? v : -1; };
                uPlus = at(g.scx + b, srcW), uMinus = at(g.scx - b, srcW);
                vPlus = at(g.scy + a, srcH), vMinus = at(g.scy - a, srcH);
            } else {
                uPlus = across.Place(qu[k]), uMinus = across.Place(-qu[k]);
                vPlus = down.Place(qv[k]), vMinus = down.Place(-qv[k]);
            }
            const auto read = [spitch](int64_t u, int64_t v) -> ptrdiff_t {
                return u < 0 || v < 0 ? -1 : v * spitch + u;
            };
            pp[k] = read(uPlus, vPlus), np[k] = read(uMinus, vPlus);
            pn[k] = read(uPlus, vMinus), nn[k] = read(uMinus, vMinus);
        }
        for (size_t k = static_cast<size_t>(n); k < cols; ++k) pp[k] = np[k] = pn[k] = nn[k] = -1;

        // The rows +a and -a (row 0 once), each in its run of negative and
        // of non-negative j.
        const auto row = [&](int64_t i, const ptrdiff_t* left, const ptrdiff_t* right) {
            if (i < i0 || i > i1) return;
            Pixel* const drow = dbase + (g.cy + i) * dpitch + g.cx;
            const auto put = [&](Pixel& out, ptrdiff_t at) {
                if (at >= 0) {
                    const Pixel p = sbase[at];
                    if (rule.Drawn(p)) {
                        out = rule.Write(p, out);
                        return;
                    }
                }
                if (rule.clear) out = 0;
            };
            for (int64_t j = j0, end = std::min<int64_t>(j1, -1); j <= end; ++j) put(drow[j], left[-j - bmin]);
            for (int64_t j = std::max<int64_t>(j0, 0); j <= j1; ++j) put(drow[j], right[j - bmin]);
        };
        row(a, np, pp);
        if (a != 0) row(-a, nn, pn);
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
            LensPixels<uint32_t>(locks, g, Lens32D3D{opaque, add, addRgb, clear == 1});
            break;
        case PixelVariant::D3D16: {
            const PixelFormatTable& tf = g_PixelFormat;
            const auto scale = [](uint32_t byte, int mask) { return byte * static_cast<uint32_t>(mask) / 255; };
            const Lens16D3D rule{opaque,
                                 mode == 1,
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
        case PixelVariant::DD32: LensPixels<uint32_t>(locks, g, LensBlit<uint32_t>{opaque}); break;
        case PixelVariant::DD16: LensPixels<uint16_t>(locks, g, LensBlit<uint16_t>{opaque}); break;
        case PixelVariant::DD8: LensPixels<uint8_t>(locks, g, LensBlit<uint8_t>{opaque}); break;
        case PixelVariant::None: break;
    }
    return true;
}
