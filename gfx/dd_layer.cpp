// Draw layers: queued textured-quad blits drawn as runs when a layer closes.
#include "gfx/dd_layer.h"

#include <algorithm>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "core/report_log.h"

namespace {

// One open layer plus the look-up tables that give a new blit the key of
// the first earlier blit of its source without scanning every entry.
struct LayerState {
    DDLAYER layer;
    // First entry (index, key) with position flag 0, per source.
    std::unordered_map<const DDSURFACEDATA*, std::pair<int, int>> firstBySource;
    // First entry (index, key) with position flag 1, per source position.
    std::map<std::tuple<const DDSURFACEDATA*, int, int>, std::pair<int, int>> firstByPosition;
    // The source of the last blit and its entry in firstBySource (null when
    // it had none yet): blits of one source mostly come one after another.
    const DDSURFACEDATA* lastSource = nullptr;
    const std::pair<int, int>* lastFirst = nullptr;

    // Ready for a new layer; the tables keep their room.
    void Reset(int sort) {
        layer.bOn = 1;
        layer.entries.clear();
        layer.blits.clear();
        layer.nNextKey = 0;
        layer.bSort = sort;
        layer.keys.clear();
        firstBySource.clear();
        firstByPosition.clear();
        lastSource = nullptr;
        lastFirst = nullptr;
    }
};

struct LayerStack {
    std::vector<std::unique_ptr<LayerState>> layers;
    // Closed layers kept for the next opens: a frame opens the same few.
    std::vector<std::unique_ptr<LayerState>> spare;
    // Opens refused beyond the limit; their closes must not close the
    // enclosing layers, or every later close of the frame would be one
    // level off.
    int nIgnoredOpens = 0;
};

// Made before any code runs: every blit asks for it, and a function-local
// one would test its guard each time.
constinit LayerStack g_Stack;

LayerStack& Stack() { return g_Stack; }

LayerState* Current() { return g_Stack.layers.empty() ? nullptr : g_Stack.layers.back().get(); }

bool HasTexture(const DDSURFACEDATA* sd) { return sd && sd->lpDT && sd->lpDT->lpSurface; }

bool QueueBlit(DDSURFACEDATA* dest, DDSURFACEDATA* src, const plat::BlitRect& blit, int flags) {
    LayerState* state = Current();
    if (!lpDTCon || !state || !state->layer.bOn) return false;
    // The present step's copy must reach the screen now.
    if (lpDTCon->bCopying) return false;
    DDLAYER& layer = state->layer;

    // Filled where it stays: an entry built aside and then copied in is
    // read back in wide loads right after its narrow stores, which stalls.
    const int index = static_cast<int>(layer.entries.size());
    DDLAYERENTRY& e = layer.entries.emplace_back();
    e.nIndex = index;
    e.lpDest = dest;
    e.lpSrc = src;
    layer.blits.push_back(blit);
    e.nFlags = flags;
    const int srcX = blit.sx, srcY = blit.sy;
    e.dwVertexColor = lpDTCon->dwVertexColor;
    e.nColorOp = lpDTCon->nColorOp;
    e.nAlphaOp = lpDTCon->nAlphaOp;

    bool matched = false;
    if (layer.bSort) {
        // The first earlier entry of this source: one keyed by source alone,
        // or one keyed by position at this very source position.
        int bestIndex = -1;
        if (src != state->lastSource || !state->lastFirst) {
            auto bySource = state->firstBySource.find(src);
            state->lastSource = src;
            state->lastFirst = bySource != state->firstBySource.end() ? &bySource->second : nullptr;
        }
        if (state->lastFirst) {
            bestIndex = state->lastFirst->first;
            e.nSortKey = state->lastFirst->second;
        }
        if (!state->firstByPosition.empty()) {
            auto byPosition = state->firstByPosition.find({src, srcX, srcY});
            if (byPosition != state->firstByPosition.end() &&
                (bestIndex < 0 || byPosition->second.first < bestIndex)) {
                bestIndex = byPosition->second.first;
                e.nSortKey = byPosition->second.second;
            }
        }
        matched = bestIndex >= 0;
    }
    if (!matched) {
        e.nSortKey = layer.nNextKey++;
        for (const DDLAYERKEY& key : layer.keys) {
            if (key.lpSrc != src) continue;
            if (!key.bPosition) {
                e.nSortKey += key.nValue;
            } else if (key.nSrcX == srcX && key.nSrcY == srcY) {
                e.nSortKey += key.nValue;
                e.bPosition = 1;
            }
        }
    }
    // The tables serve only the matching of a sorting layer.
    if (!layer.bSort) return true;
    if (e.bPosition) {
        state->firstByPosition.try_emplace({src, srcX, srcY}, e.nIndex, e.nSortKey);
    } else if (!(src == state->lastSource && state->lastFirst)) {
        // The first entry of its source; an entry already there stays.
        auto first = state->firstBySource.try_emplace(src, e.nIndex, e.nSortKey).first;
        state->lastSource = src;
        state->lastFirst = &first->second;
    }
    return true;
}

// The drawing order (see DDLayerEntryLess), inlined into the sort.
inline bool EntryLess(const DDLAYERENTRY& a, const DDLAYERENTRY& b) {
    if (a.nSortKey == b.nSortKey) return a.nIndex < b.nIndex;
    return a.nSortKey < b.nSortKey;
}

bool SameRun(const DDLAYERENTRY& a, const DDLAYERENTRY& b) {
    return a.lpSrc == b.lpSrc && a.lpDest == b.lpDest && a.dwVertexColor == b.dwVertexColor &&
           a.nFlags == b.nFlags && a.nColorOp == b.nColorOp && a.nAlphaOp == b.nAlphaOp;
}

// The quad of one entry, placed and textured as an immediate blit would be.
void EntryQuad(plat::Vertex* v, const DDLAYERENTRY& e, const plat::BlitRect& blit) {
    plat::MakeBlitQuad(v, blit, e.lpSrc->nTexWidth, e.lpSrc->nTexHeight, e.dwVertexColor);
}

enum class RunResult { Drawn, Retry };

// Entries are clipped before they are queued, which keeps every edge inside
// int.
plat::PixelRect EntryRect(const plat::BlitRect& b) { return {b.x, b.y, b.x + b.w, b.y + b.h}; }

// No two of the n blits cover a common pixel (a long run is not looked at).
bool RectsApart(const plat::BlitRect* blits, int n) {
    if (n > 64) return false;
    for (const plat::BlitRect* a = blits; a != blits + n; ++a) {
        const plat::PixelRect ra = EntryRect(*a);
        for (const plat::BlitRect* b = a + 1; b != blits + n; ++b) {
            const plat::PixelRect rb = EntryRect(*b);
            if (ra.left < rb.right && rb.left < ra.right && ra.top < rb.bottom && rb.top < ra.bottom) return false;
        }
    }
    return true;
}

// Draws entries [first, last) of one run, whose rectangles are `blits`.
// Retry asks the walk to go on with the entry after the run's first.
RunResult DrawRun(const DDLAYERENTRY* first, const DDLAYERENTRY* last, const plat::BlitRect* blits) {
    DDSURFACEDATA* dest = first->lpDest;
    DDSURFACEDATA* src = first->lpSrc;
    // A surface released while its blits waited draws nothing.
    if (!HasTexture(dest) || !HasTexture(src)) return RunResult::Drawn;
    const int n = static_cast<int>(last - first);
    const bool clears = first->nFlags == DDBLT_OPAQUE && src->lpDT->bColorKey;
    // All clears of the run come before its quads; quads apart from each
    // other may each take their clear along (a picture tiled over the
    // screen: one pass instead of two).
    const bool together = clears && RectsApart(blits, n);

    // Only the quads drawn with their clears are read from the buffer; the
    // others go to the device as the blits they were made from, and their
    // run takes a buffer of one quad, which fails as a larger one would.
    std::unique_ptr<plat::VertexBuffer> buffer;
    if (lpDevice->CreateVertexBuffer(together ? 4 * n : 4, &buffer) != plat::DeviceResult::Ok || !buffer) {
        WriteReportDebug("CreateVertexBuffer Err");
        return RunResult::Retry;
    }
    // Fills queued earlier for these surfaces come first.
    DDFlushFillBatch(dest);
    DDFlushFillBatch(src);

    plat::Vertex* v = nullptr;
    if (!buffer->Lock(&v)) return RunResult::Drawn;
    if (together)
        for (int k = 0; k < n; ++k) EntryQuad(v + 4 * k, first[k], blits[k]);
    buffer->Unlock();
    if (!DDBeginScene() || !DDSetRenderTarget(0, dest)) return RunResult::Retry;
    const uint32_t value = clears ? DDTransparentClearValue(dest) : 0;
    if (clears && !together) {
        for (int k = 0; k < n; ++k) {
            const plat::PixelRect rect = EntryRect(blits[k]);
            lpDevice->Clear(&rect, value);
        }
    }
    lpDevice->SetStage(DDTexturedStage(first->nColorOp, first->nAlphaOp));
    lpDevice->SetTexture(src->lpDT->lpTexture.get());
    const plat::Vertex* data = buffer->Data();
    if (together) {
        for (int k = 0; k < n; ++k) lpDevice->DrawStripOverClear(data + 4 * k, EntryRect(blits[k]), value);
    } else {
        // The device reckons the common sprite from the integers.
        lpDevice->DrawBlits(blits, n, src->nTexWidth, src->nTexHeight, first->dwVertexColor);
    }
    // The run is drawn even when the old target cannot be put back; trying
    // its entries again would draw them twice.
    DDSetRenderTarget(0, lpDTCon->lpCurrentRenderTarget);
    return RunResult::Drawn;
}

void DrawLayer(DDLAYER& layer) {
    auto& entries = layer.entries;
    // Mostly queued in order already (one key per source).
    if (layer.bSort && !std::is_sorted(entries.begin(), entries.end(), EntryLess)) {
        std::sort(entries.begin(), entries.end(), EntryLess);
        // The rectangles follow their entries, each found by its index.
        static std::vector<plat::BlitRect> queued;
        queued.assign(layer.blits.begin(), layer.blits.end());
        for (size_t k = 0; k < entries.size(); ++k) layer.blits[k] = queued[static_cast<size_t>(entries[k].nIndex)];
    }
    size_t i = 0;
    while (i < entries.size()) {
        size_t j = i + 1;
        while (j < entries.size() && SameRun(entries[i], entries[j])) ++j;
        if (DrawRun(entries.data() + i, entries.data() + j, layer.blits.data() + i) == RunResult::Drawn)
            i = j;
        else
            ++i;
    }
}

}  // namespace

void DDBeginLayer(int sort) {
    if (!lpDTCon) return;
    LayerStack& s = Stack();
    if (static_cast<int>(s.layers.size()) >= kMaxDrawLayers) {
        ++s.nIgnoredOpens;
        return;
    }
    DDLayerQueue() = &QueueBlit;
    std::unique_ptr<LayerState> state;
    if (!s.spare.empty()) {
        state = std::move(s.spare.back());
        s.spare.pop_back();
    } else {
        state = std::make_unique<LayerState>();
    }
    state->Reset(sort);
    s.layers.push_back(std::move(state));
}

void DDEndLayer() {
    LayerStack& s = Stack();
    if (s.nIgnoredOpens > 0) {
        --s.nIgnoredOpens;
        return;
    }
    if (s.layers.empty()) return;
    // Taken off first: nothing drawn below may queue into it again.
    std::unique_ptr<LayerState> state = std::move(s.layers.back());
    s.layers.pop_back();
    if (lpDTCon && lpDevice && !state->layer.entries.empty()) DrawLayer(state->layer);
    if (s.spare.size() < static_cast<size_t>(kMaxDrawLayers)) s.spare.push_back(std::move(state));
}

void DDPauseLayer() {
    if (LayerState* state = Current(); lpDTCon && state) state->layer.bOn = 0;
}

void DDResumeLayer() {
    if (LayerState* state = Current(); lpDTCon && state) state->layer.bOn = 1;
}

void DDAddLayerKey(DDSURFACEDATA* src) { DDFindLayerKey(src, 0, 0, 0); }

void DDAddLayerKeyRect(DDSURFACEDATA* src, int srcX, int srcY) { DDFindLayerKey(src, 1, srcX, srcY); }

void DDFindLayerKey(DDSURFACEDATA* src, int position, int srcX, int srcY) {
    LayerState* state = Current();
    if (!lpDTCon || !state || !state->layer.bOn || !state->layer.bSort || !src) return;
    DDResolveMirror(src);
    std::vector<DDLAYERKEY>& keys = state->layer.keys;
    for (const DDLAYERKEY& key : keys) {
        if (key.lpSrc != src) continue;
        if (!position || !key.bPosition) return;
        if (key.nSrcX == srcX && key.nSrcY == srcY) return;
    }
    DDLAYERKEY key;
    key.lpSrc = src;
    key.bPosition = position ? 1 : 0;
    key.nSrcX = srcX;
    key.nSrcY = srcY;
    key.nValue = (static_cast<int>(keys.size()) + 1) * kLayerKeyStep;
    keys.push_back(key);
}

bool DDLayerEntryLess(const DDLAYERENTRY& a, const DDLAYERENTRY& b) { return EntryLess(a, b); }

DDLAYER* DDCurrentLayer() {
    LayerState* state = Current();
    return state ? &state->layer : nullptr;
}

int DDLayerDepth() { return static_cast<int>(Stack().layers.size()); }

void DDDiscardLayers() {
    LayerStack& s = Stack();
    s.layers.clear();
    s.nIgnoredOpens = 0;
}
