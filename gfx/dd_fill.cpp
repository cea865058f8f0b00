// Rectangle fills, the fill batch, the scene bracket, render-target
// switching and the drawing parameters that blits read.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/report_log.h"
#include "gfx/dd.h"

namespace {

// One queued fill, already cut to its surface.
struct DDFILLENTRY {
    DDSURFACEDATA* lpSD;
    int x, y, nWidth, nHeight;
    uint32_t dwColor;
};

struct FillBatch {
    bool bOn = false;
    std::vector<DDFILLENTRY> entries;
};
FillBatch g_FillBatch;

// The four corners of a filled rectangle, half a pixel up and left so that
// pixel centres fall inside exactly the rectangle's pixels.
void FillQuad(plat::Vertex* v, int x, int y, int w, int h, uint32_t color) {
    // Corners go in strip order (top-left, bottom-left, top-right, bottom-right), so one strip of
    // two triangles covers the rectangle; x + w is computed in int before the conversion.
    const float x0 = static_cast<float>(x) - 0.5f, x1 = static_cast<float>(x + w) - 0.5f;
    const float y0 = static_cast<float>(y) - 0.5f, y1 = static_cast<float>(y + h) - 0.5f;
    v[0] = {x0, y0, 0.0f, 1.0f, color, 0.0f, 0.0f};
    v[1] = {x0, y1, 0.0f, 1.0f, color, 0.0f, 0.0f};
    v[2] = {x1, y0, 0.0f, 1.0f, color, 0.0f, 0.0f};
    v[3] = {x1, y1, 0.0f, 1.0f, color, 0.0f, 0.0f};
}

// The rectangle cut to the surface's logical size; false when nothing is
// left.
bool ClipToSurface(const DDSURFACEDATA* sd, int& x, int& y, int& w, int& h) {
    // The edges are worked in long long so that x + w cannot overflow int. For example, x = -5 and
    // w = 20 on a 10-wide surface give left 0 and right min(15, 10) = 10, so x becomes 0 and w
    // becomes 10.
    const long long left = std::max<long long>(x, 0);
    const long long top = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + w, sd->nWidth);
    const long long bottom = std::min<long long>(static_cast<long long>(y) + h, sd->nHeight);
    // Zero or negative widths and heights, and rectangles wholly off the surface, end here with
    // the arguments left unchanged.
    if (right <= left || bottom <= top) return false;
    x = static_cast<int>(left);
    y = static_cast<int>(top);
    w = static_cast<int>(right - left);
    h = static_cast<int>(bottom - top);
    return true;
}

// Draws the entries [first, last) of one surface, all from one vertex
// buffer; false when the run could not be started.
bool DrawFillRun(const DDFILLENTRY* first, const DDFILLENTRY* last) {
    const int k = static_cast<int>(last - first);
    std::unique_ptr<plat::VertexBuffer> buffer;
    // One buffer holds four vertices per entry, so k fills cost one creation and one lock; a
    // failure here still returns true, and the walker moves past the whole run.
    if (lpDevice->CreateVertexBuffer(4 * k, &buffer) != plat::DeviceResult::Ok || !buffer) {
        WriteReport("CreateVertexBuffer Err");
        return true;  // the run is dropped
    }
    plat::Vertex* v = nullptr;
    if (!buffer->Lock(&v)) return true;
    for (int j = 0; j < k; ++j) FillQuad(v + 4 * j, first[j].x, first[j].y, first[j].nWidth, first[j].nHeight,
                                         first[j].dwColor);
    buffer->Unlock();
    // A false return here makes DrawFillEntries step past only this run's first entry, so the next
    // attempt starts with a shorter run from the second entry.
    if (!DDBeginScene() || !DDSetRenderTarget(0, first->lpSD)) return false;
    plat::StageState stage = lpDevice->Stage();
    // Colour comes from the vertices' diffuse value (FillQuad stores the fill colour there), with
    // alpha blending off in the stage.
    stage.colorOp = plat::kTopSelectArg2;
    stage.colorArg2 = plat::kTaDiffuse;
    stage.alphaOp = plat::kTopDisable;
    lpDevice->SetStage(stage);
    lpDevice->SetTexture(g_WorkSD.lpDT ? g_WorkSD.lpDT->lpTexture.get() : nullptr);
    const plat::Vertex* data = buffer->Data();
    for (int j = 0; j < k; ++j) lpDevice->DrawStrip(data + 4 * j);
    buffer.reset();
    // The context's current target is restored after every run, whatever target the fills used.
    DDSetRenderTarget(0, lpDTCon->lpCurrentRenderTarget);
    return true;
}

// Walks entries in runs of consecutive fills of one surface.
void DrawFillEntries(const std::vector<DDFILLENTRY>& entries) {
    size_t i = 0;
    while (i < entries.size()) {
        size_t j = i + 1;
        while (j < entries.size() && entries[j].lpSD == entries[i].lpSD) ++j;
        if (DrawFillRun(entries.data() + i, entries.data() + j))
            i = j;
        else
            ++i;  // the walk goes on with the run's next entry
    }
}

bool HasBackEndObject(const DDSURFACEDATA* sd) {
    // The D3D context takes precedence, so a surface counts only by its texture's surface while
    // that context exists.
    if (lpDTCon) return sd->lpDT && sd->lpDT->lpSurface;
    return sd->lpDDS && sd->lpDDS->lpSurface;
}

void FillD3D(DDSURFACEDATA* surface, int x, int y, int w, int h, uint32_t value) {
    // Mirroring and back-buffer redirection happen before the check, so the check and the clip
    // apply to the surface those calls leave.
    DDResolveMirror(surface);
    DDRedirectBackBuffer(surface);
    if (!HasBackEndObject(surface)) {
        WriteDebugLog("DDFillRectColor Err: no texture (%s)", surface->szFileName);
        return;
    }
    if (!ClipToSurface(surface, x, y, w, h)) return;
    DTTEXTURE* dt = surface->lpDT;

    if (dt->bRenderTarget) {
        // The back buffer is compared against its own opaque key value, and other surfaces against
        // the ordinary transparent value.
        const uint32_t transparent = surface == &g_BackBufferSD ? lpDTCon->dwTransmitOpaque : lpDTCon->dwTransmit;
        // An opaque colour at 32 bits leaves exactly what a clear writes, at
        // a fraction of a blended quad's cost (a full-screen fill is a
        // screen effect's every frame).
        const bool opaque32 = g_nBpp == 32 && (value >> 24) == 0xFF && !g_FillBatch.bOn;
        if (opaque32 || (dt->bColorKey && (g_nBpp == 16 || g_nBpp == 32) && value == transparent)) {
            // A clear writes the value exactly, alpha included, which a
            // blended quad could not.
            DDFlushFillBatch(surface);
            if (!DDBeginScene()) return;
            if (DDSetRenderTarget(0, surface)) {
                plat::PixelRect rect{x, y, x + w, y + h};
                lpDevice->Clear(&rect, value);
            }
            DDSetRenderTarget(0, lpDTCon->lpCurrentRenderTarget);
            return;
        }
        if (g_FillBatch.bOn) {
            // Entries are stored already clipped, so drawing the batch needs no second clip.
            g_FillBatch.entries.push_back({surface, x, y, w, h, value});
            return;
        }
        // A single fill reuses the texture's own four-vertex buffer; nothing is drawn when that
        // buffer is missing or cannot be locked.
        plat::VertexBuffer* vb = dt->lpVertexBuffer.get();
        plat::Vertex* v = nullptr;
        if (!vb || !vb->Lock(&v)) return;
        FillQuad(v, x, y, w, h, value);
        vb->Unlock();
        if (!DDBeginScene()) return;
        if (DDSetRenderTarget(0, surface)) {
            // Both colour and alpha come from the texture factor, so the quad writes the value's
            // alpha as well as its colour.
            lpDevice->SetTextureFactor(value);
            plat::StageState stage = lpDevice->Stage();
            stage.colorOp = plat::kTopSelectArg2;
            stage.colorArg2 = plat::kTaTFactor;
            stage.alphaOp = plat::kTopSelectArg2;
            stage.alphaArg2 = plat::kTaTFactor;
            lpDevice->SetStage(stage);
            lpDevice->DrawStrip(vb->Data());
        }
        DDSetRenderTarget(0, lpDTCon->lpCurrentRenderTarget);
        return;
    }

    // Textures that are not render targets are written directly through a lock; at depths other
    // than 16 and 32 nothing is written.
    cSurfaceLock lock(surface);
    uint8_t* bits = lock.Bits();
    if (!bits) return;
    const int pitch = lock.PitchPixels();
    if (g_nBpp == 32) {
        auto* base = reinterpret_cast<uint32_t*>(bits);
        // The pitch is in pixels, so row y + j starts at (y + j) * pitch elements from the base.
        for (int j = 0; j < h; ++j) std::fill_n(base + static_cast<ptrdiff_t>(y + j) * pitch + x, w, value);
    } else if (g_nBpp == 16) {
        const PixelFormatTable& tf = g_PixelFormat;
        // Each byte is scaled to its field's maximum. For example, 0x80 with a 5-bit mask of 31
        // gives 128 * 31 / 255 = 15.
        const uint32_t a = (value >> 24) * static_cast<uint32_t>(tf.nAlphaMask) / 255;
        const uint32_t r = ((value >> 16) & 0xFF) * static_cast<uint32_t>(tf.nRedMask) / 255;
        uint32_t g = ((value >> 8) & 0xFF) * static_cast<uint32_t>(tf.nGreenMask) / 255;
        const uint32_t b = (value & 0xFF) * static_cast<uint32_t>(tf.nBlueMask) / 255;
        const PixelFormatTable& pf = IsFullscreenBackBuffer(surface) ? g_BackBufferPixelFormat : g_PixelFormat;
        // In the full-screen back buffer's format, green is doubled into its wider field.
        if (&pf == &g_BackBufferPixelFormat) g *= 2;
        const auto mask = [](uint32_t field, int m) { return field & static_cast<uint32_t>(m); };
        const auto pixel = static_cast<uint16_t>(mask(a, pf.nAlphaMask) << pf.nAlphaShift |
                                                 mask(r, pf.nRedMask) << pf.nRedShift |
                                                 mask(g, pf.nGreenMask) << pf.nGreenShift |
                                                 mask(b, pf.nBlueMask) << pf.nBlueShift);
        auto* base = reinterpret_cast<uint16_t*>(bits);
        for (int j = 0; j < h; ++j) std::fill_n(base + static_cast<ptrdiff_t>(y + j) * pitch + x, w, pixel);
    }
}

void FillDD(DDSURFACEDATA* surface, int x, int y, int w, int h, uint32_t value) {
    if (!HasBackEndObject(surface)) {
        WriteDebugLog("DDFillRectColor Err: no surface (%s)", surface->szFileName);
        return;
    }
    if (!ClipToSurface(surface, x, y, w, h)) return;
    plat::PixelRect rect{x, y, x + w, y + h};
    // Under the DD back end, the value goes to ColorFill as it is, after the same clip.
    surface->lpDDS->lpSurface->ColorFill(&rect, value);
}

}  // namespace

// ---------------------------------------------------------------------------
// Drawing parameters

void DDSetVertexColor(uint32_t argb) {
    // Without a D3D context the setters do nothing; blits read these values from the context.
    if (lpDTCon) lpDTCon->dwVertexColor = argb;
}
void DDResetVertexColor() { DDSetVertexColor(0xFFFFFFFF); }
void DDSetColorOp(int op) {
    if (lpDTCon) lpDTCon->nColorOp = op;
}
void DDResetColorOp() { DDSetColorOp(plat::kTopModulate); }
void DDSetAlphaOp(int op) {
    if (lpDTCon) lpDTCon->nAlphaOp = op;
}
void DDResetAlphaOp() { DDSetAlphaOp(plat::kTopSelectArg1); }

// ---------------------------------------------------------------------------
// Fills

void DDFillRect(DDSURFACEDATA* surface, int x, int y, int width, int height, uint32_t colorNumber) {
    // A fill needs a surface and either back end. The colour number is turned into a colour before
    // the fill.
    if (!surface || (!lpDTCon && !lpDDCon)) return;
    // Numbers above 255 report themselves and fill with 0.
    DDFillRectColor(surface, x, y, width, height, PalNumToRGB(colorNumber));
}

void DDFillSurface(DDSURFACEDATA* surface, uint32_t colorNumber) {
    if (surface) DDFillRect(surface, 0, 0, surface->nWidth, surface->nHeight, colorNumber);
}

void DDFillRectColor(DDSURFACEDATA* surface, int x, int y, int width, int height, uint32_t value) {
    if (!surface) return;
    // When both contexts exist, the D3D path is taken.
    if (lpDTCon)
        FillD3D(surface, x, y, width, height, value);
    else if (lpDDCon)
        FillDD(surface, x, y, width, height, value);
}

void DDFillSurfaceColor(DDSURFACEDATA* surface, uint32_t value) {
    if (surface) DDFillRectColor(surface, 0, 0, surface->nWidth, surface->nHeight, value);
}

// ---------------------------------------------------------------------------
// Fill batch

void DDBeginFillBatch() {
    if (!lpDTCon) return;
    // A batch opened inside another (a frame drawn while fills wait) draws
    // what waits first instead of dropping it.
    if (lpDevice && !g_FillBatch.entries.empty()) DrawFillEntries(g_FillBatch.entries);
    g_FillBatch.bOn = true;
    g_FillBatch.entries.clear();
}

void DDEndFillBatch() {
    // Closing a batch draws its queue and then always clears it and turns batching off, even
    // without a device.
    if (lpDTCon && lpDevice && !g_FillBatch.entries.empty()) DrawFillEntries(g_FillBatch.entries);
    g_FillBatch.bOn = false;
    g_FillBatch.entries.clear();
}

void DDFlushFillBatch(DDSURFACEDATA* surface) {
    // Nothing is drawn unless there is a queue, a surface, a D3D context and a device.
    if (g_FillBatch.entries.empty() || !surface || !lpDTCon || !lpDevice) return;
    std::vector<DDFILLENTRY> mine;
    auto& entries = g_FillBatch.entries;
    for (const DDFILLENTRY& e : entries)
        if (e.lpSD == surface) mine.push_back(e);
    if (mine.empty()) return;
    // The surface's entries leave the queue before they are drawn, so a later End does not draw
    // them again; the other entries keep their order.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [surface](const DDFILLENTRY& e) { return e.lpSD == surface; }),
                  entries.end());
    DrawFillEntries(mine);
}

// ---------------------------------------------------------------------------
// Scene and render target

int DDBeginScene() {
    if (!lpDevice || !lpDTCon) return 0;
    // Scenes do not nest: an open scene is reported as success, and bInScene tracks whether one is
    // open.
    if (lpDTCon->bInScene) return 1;
    plat::DeviceResult r = lpDevice->BeginScene();
    if (r != plat::DeviceResult::Ok) {
        WriteReport("BeginScene Err %x", DDResultCode(r));
        return 0;
    }
    lpDTCon->bInScene = 1;
    return 1;
}

void DDEndScene() {
    // Ending only happens when a scene is open, so extra calls are harmless and never reach the
    // device.
    if (!lpDevice || !lpDTCon || !lpDTCon->bInScene) return;
    lpDevice->EndScene();
    lpDTCon->bInScene = 0;
}

int DDSetRenderTarget(int /*index*/, DDSURFACEDATA* surface) {
    // The index is ignored; only textures marked as render targets can become the target, and a
    // missing surface counts as an invalid call.
    if (!surface || !surface->lpDT || !surface->lpDT->bRenderTarget || !lpDevice) return 0;
    plat::DeviceResult r = surface->lpDT->lpSurface ? lpDevice->SetRenderTarget(surface->lpDT->lpSurface)
                                                    : plat::DeviceResult::InvalidCall;
    if (r != plat::DeviceResult::Ok) {
        WriteReport("SetRenderTarget Err %x (%s)", DDResultCode(r), surface->szFileName);
        return 0;
    }
    return 1;
}
