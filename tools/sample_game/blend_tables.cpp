// The blend tables of the 256-colour display, bmp\hbt\hbt00.dat to
// hbt23.dat: one for each colour scheme the options offer. The display
// mixes two palette colours by looking them up, as translucency and the
// colour-change effects do, so entry [a + b * 256] is the colour of the
// scheme's palette nearest the even mix of colours a (on top) and b
// (underneath).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tools/sample_game/canvas.h"
#include "tools/sample_game/sample_game.h"

namespace sample {
namespace {

constexpr int kSchemes = 24;
constexpr int kTableSize = 256 * 256;

// The game's palette as the player shows it in scheme n: up to 11, the
// twelve 16-colour groups from entry 16 turned by n groups; from 12 on,
// every one of them painted with group n - 11.
std::array<Rgb, 256> SchemePalette(int n) {
    const Rgb* base = Palette();
    std::array<Rgb, 256> p{};
    for (int i = 0; i < 256; ++i) p[static_cast<size_t>(i)] = base[i];
    constexpr int first = 16, length = 12 * 16;
    for (int k = 0; k < length; ++k) {
        const int from = n < 12 ? first + (n * 16 + k) % length : (n - 11) * 16 + k % 16;
        p[static_cast<size_t>(first + k)] = base[from];
    }
    return p;
}

uint32_t Packed(const Rgb& c) { return static_cast<uint32_t>(c.r << 16 | c.g << 8 | c.b); }

// The colour of a set nearest a mix, found once for every scheme that
// shows the same colours (the first twelve only turn them round). Among
// colours equally near, the lowest packed value wins, so the choice does
// not hang on where a scheme puts them.
class NearestColours {
public:
    // `colours`: distinct, in ascending packed order.
    explicit NearestColours(std::vector<uint32_t> colours) : m_colours(std::move(colours)) {}
    const std::vector<uint32_t>& Colours() const { return m_colours; }
    // Twice the mix of two colours, each component up to 510.
    uint32_t Nearest(int r, int g, int b) {
        const uint32_t key = static_cast<uint32_t>(r << 18 | g << 9 | b);
        const auto found = m_memo.find(key);
        if (found != m_memo.end()) return found->second;
        uint32_t best = m_colours.front();
        long bestDistance = -1;
        for (uint32_t c : m_colours) {
            const long dr = 2 * static_cast<long>(c >> 16) - r;
            const long dg = 2 * static_cast<long>(c >> 8 & 0xFF) - g;
            const long db = 2 * static_cast<long>(c & 0xFF) - b;
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = c;
            }
        }
        m_memo.emplace(key, best);
        return best;
    }

private:
    std::vector<uint32_t> m_colours;
    std::unordered_map<uint32_t, uint32_t> m_memo;
};

// Entry 0 is the transparent colour: no mix gives it.
std::vector<uint32_t> ShownColours(const std::array<Rgb, 256>& p) {
    std::vector<uint32_t> colours;
    for (size_t i = 1; i < p.size(); ++i) colours.push_back(Packed(p[i]));
    std::sort(colours.begin(), colours.end());
    colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
    return colours;
}

std::string BlendTable(const std::array<Rgb, 256>& p, NearestColours& nearest) {
    // A colour shown twice is taken at its first entry.
    std::map<uint32_t, uint8_t> entry;
    for (int i = 255; i >= 1; --i) entry[Packed(p[static_cast<size_t>(i)])] = static_cast<uint8_t>(i);
    std::string table(kTableSize, '\0');
    for (int a = 0; a < 256; ++a)
        for (int b = a; b < 256; ++b) {
            const Rgb& x = p[static_cast<size_t>(a)];
            const Rgb& y = p[static_cast<size_t>(b)];
            const char best = static_cast<char>(entry[nearest.Nearest(x.r + y.r, x.g + y.g, x.b + y.b)]);
            table[static_cast<size_t>(a + b * 256)] = best;
            table[static_cast<size_t>(b + a * 256)] = best;
        }
    return table;
}

}  // namespace

bool WriteBlendTables(const std::string& root, std::string* error) {
    std::vector<NearestColours> sets;
    for (int n = 0; n < kSchemes; ++n) {
        const std::array<Rgb, 256> palette = SchemePalette(n);
        std::vector<uint32_t> colours = ShownColours(palette);
        auto set = std::find_if(sets.begin(), sets.end(),
                                [&](const NearestColours& known) { return known.Colours() == colours; });
        if (set == sets.end()) set = sets.insert(sets.end(), NearestColours(std::move(colours)));
        char name[32];
        std::snprintf(name, sizeof name, "bmp\\hbt\\hbt%02d.dat", n);
        if (!WriteFileBytes(GamePath(root, name), BlendTable(palette, *set), error)) return false;
    }
    return true;
}

}  // namespace sample
