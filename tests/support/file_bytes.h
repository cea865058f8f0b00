// Files built value by value, little-endian as the data files store them,
// for tests that check a file byte by byte.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace orvtest {

class Bytes {
public:
    Bytes& I(int32_t v) {
        for (int i = 0; i < 4; ++i) m_s += static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF);
        return *this;
    }
    Bytes& H(uint16_t v) {
        m_s += static_cast<char>(v & 0xFF);
        m_s += static_cast<char>(v >> 8);
        return *this;
    }
    // Length with its NUL, then the text and the NUL; the empty string is
    // the length 1 alone.
    Bytes& S(const std::string& text) {
        I(static_cast<int32_t>(text.size() + 1));
        if (!text.empty()) m_s += text + '\0';
        return *this;
    }
    Bytes& Ints(int32_t count, int32_t value) {
        for (int32_t i = 0; i < count; ++i) I(value);
        return *this;
    }
    Bytes& Raw(const std::string& raw) {
        m_s += raw;
        return *this;
    }
    const std::string& str() const { return m_s; }

private:
    std::string m_s;
};

// A 24-bit bitmap file whose pixel (x, y), counted from the top, is
// rgb(x, y) as 0xRRGGBB.
inline std::string Bmp24Bytes(int width, int height, const std::function<uint32_t(int, int)>& rgb) {
    const int pitch = (width * 3 + 3) & ~3;
    const uint32_t imageSize = static_cast<uint32_t>(pitch * height);
    std::string b(54 + imageSize, '\0');
    auto put = [&b](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, 54 + imageSize, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(width), 4);
    put(22, static_cast<uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, imageSize, 4);
    // Rows are stored from the bottom up, each pixel blue, green, red.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put(54 + static_cast<size_t>((height - 1 - y) * pitch + x * 3), rgb(x, y), 3);
    return b;
}

}  // namespace orvtest
