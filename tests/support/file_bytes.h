// Files built value by value, little-endian as the data files store them,
// for tests that check a file byte by byte.
#pragma once
#include <cstdint>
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

}  // namespace orvtest
