/*
 * Steps an animation through numbered patterns of frame steps, one tick per Advance call, with
 * control steps that repeat, rest or jump to another pattern. Patterns are built once from triple
 * arrays and held through a shared pointer, so copies of a player share them. Load resets the
 * position, SetPattern restarts a pattern unless a busy step refuses, and Skip jumps ahead by
 * calling Advance once per step rather than once per tick.
 */
#include "core/frame_pattern.h"

#include <algorithm>
#include <utility>

namespace {

// Stands in when nothing is loaded, so Patterns() can always return a reference.
const FramePatterns kNoPatterns;

}  // namespace

std::shared_ptr<const FramePatterns> cFramePattern::Build(const int* const* patterns) {
    auto built = std::make_shared<FramePatterns>();
    // The negative-frame triple that ends each array is kept as that pattern's control step, and
    // busy keeps only its low 8 bits.
    for (; patterns && *patterns; ++patterns) {
        cVector<FRAMEPAT> steps;
        for (const int* t = *patterns;; t += 3) {
            steps.push_back(FRAMEPAT{t[0], t[1], t[2] & 0xFF});
            if (t[0] < 0) break;
        }
        built->push_back(std::move(steps));
    }
    return built;
}

void cFramePattern::Load(const int* const* patterns) {
    if (!patterns) return;
    Load(Build(patterns));
}

void cFramePattern::Load(FramePatterns patterns) {
    Load(std::make_shared<const FramePatterns>(std::move(patterns)));
}

void cFramePattern::Load(std::shared_ptr<const FramePatterns> patterns) {
    m_pPatterns = std::move(patterns);
    // Indexes into the old patterns could be out of range in the new ones.
    m_nPattern = m_nStep = m_nTick = 0;
}

const FramePatterns& cFramePattern::Patterns() const { return m_pPatterns ? *m_pPatterns : kNoPatterns; }

const FRAMEPAT& cFramePattern::Current() const { return Patterns().At(m_nPattern).At(m_nStep); }

int cFramePattern::SetPattern(int pattern, bool force) {
    if (!force && !Patterns().empty() && Current().busy != 0) return 0;
    m_nPattern = pattern;
    m_nStep = m_nTick = 0;
    return 1;
}

int cFramePattern::Advance() {
    const FramePatterns& patterns = Patterns();
    if (patterns.empty()) return 0;
    const cVector<FRAMEPAT>& steps = patterns.At(m_nPattern);
    if (steps.empty()) return 0;
    const FRAMEPAT* step = &steps.At(m_nStep);
    // With duration 3, two calls return this frame and the third moves on, so the step shows for
    // three ticks.
    if (++m_nTick < step->duration) return step->frame;
    m_nTick = 0;
    // A pattern that is only its control step, or that ends in an end mark
    // the owner reads as "finished", rests on its last step instead of
    // walking past the end.
    if (m_nStep + 1 >= steps.Size()) return step->frame;
    step = &steps.At(++m_nStep);
    switch (step->frame) {
    case kPatSwitch:
        SetPattern(step->duration, true);
        // The new pattern starts at step 0 with tick 0, and its first frame is returned without
        // spending a tick on it.
        return GetFrame();
    case kPatRepeat:
        m_nStep = 0;
        break;
    case kPatStay:
        // Going back to the last real step replays it for its whole duration each time it reaches
        // the stay mark.
        --m_nStep;
        break;
    default:
        return step->frame;
    }
    return steps.At(m_nStep).frame;
}

void cFramePattern::Skip(int64_t ticks) {
    while (ticks > 0 && !Patterns().empty()) {
        const cVector<FRAMEPAT>& steps = Patterns().At(m_nPattern);
        if (steps.empty()) return;
        const int32_t duration = steps.At(m_nStep).duration;
        // Ticks that stay on this step; the one after them leaves it.
        const int64_t stay = std::max<int64_t>(int64_t{duration} - 1 - m_nTick, 0);
        if (ticks <= stay) {
            m_nTick += static_cast<int>(ticks);
            return;
        }
        ticks -= stay + 1;
        // With duration 4, tick 1 and 5 ticks to skip, stay is 2 and ticks drops to 2. The tick
        // becomes 3, so Advance's increment reaches 4 and leaves the step.
        m_nTick = std::max(m_nTick, duration - 1);
        const int pattern = m_nPattern, step = m_nStep;
        Advance();
        // A repeat, a stay or a rest on the last step means one pass is done.
        if (m_nPattern == pattern && m_nStep <= step) return;
    }
}

int cFramePattern::GetFrame() { return Patterns().empty() ? 0 : Current().frame; }

void cFramePattern::Clear() {
    m_pPatterns.reset();
    m_nPattern = m_nStep = m_nTick = 0;
}
