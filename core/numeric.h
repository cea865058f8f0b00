// Conversions to int that never leave its range: a value too large or too
// small gives the nearest bound, and a double that is not a number gives 0,
// where a plain cast would be undefined.
#pragma once
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

inline int SaturateInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

// Toward zero.
inline int TruncateToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

// The decimal number at the start of `s` as the C library reads one:
// leading blanks, an optional sign, then digits up to the first other
// character (none: 0). A number beyond an int gives the nearest bound, the
// same on every platform.
inline int DecimalToInt(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+') ++s;
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        if (v > int64_t{INT_MAX} + 1) break;
    }
    return SaturateInt(negative ? -v : v);
}
