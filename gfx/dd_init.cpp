// Display start-up and release: the one-time choice of back-end, the
// fixed surfaces and the device defaults.
#include <cstring>

#include "core/gfx_link.h"
#include "core/message_box.h"
#include "core/report_log.h"
#include "core/system_report.h"
#include "gfx/dd.h"
#include "gfx/dd_layer.h"
#include "gfx/dd_text.h"
#include "platform/dialogs.h"
#include "platform/presenter.h"

namespace {

// Shift/mask tables of the fixed formats (a mask is the field's maximum).
constexpr PixelFormatTable kTableA1R5G5B5 = {10, 5, 0, 15, 31, 31, 31, 1};
// Red takes bits 11 to 15 (max 31), green bits 5 to 10 (max 63) and blue bits 0 to 4 (max 31); the
// alpha mask of 0 means there is no alpha field, so its shift of 16 points past the 16 bits.
constexpr PixelFormatTable kTableR5G6B5 = {11, 5, 0, 16, 31, 63, 31, 0};
constexpr PixelFormatTable kTableA8R8G8B8 = {16, 8, 0, 24, 255, 255, 255, 255};

// Calls until the returned count is below zero, so the cursor ends up hidden however many shows
// were stacked before.
void HideCursor() {
    while (plat::ShowCursorCount(false) >= 0) {
    }
}

// The counterpart of HideCursor: it calls until the returned count is zero or more.
void ShowCursor() {
    while (plat::ShowCursorCount(true) < 0) {
    }
}

// True exactly while a DTCONTEXT exists: DDInitD3D creates it, and DDRelease deletes it and sets
// it back to null.
bool Direct3DActive() { return lpDTCon != nullptr; }

// Full screen counts only after a successful DDInit, with window mode 0 and either back-end's
// context present.
bool FullScreenUp() { return g_DDConfig.bInitialized && g_bWindowMode == 0 && (lpDTCon || lpDDCon); }

// Leaves `out` untouched and returns false before a successful init or once both contexts are
// gone.
bool VideoFacts(VideoInfo& out) {
    if (!g_DDConfig.bInitialized || (!lpDTCon && !lpDDCon)) return false;
    out.windowed = g_bWindowMode != 0;
    out.bpp = g_nBpp;
    out.hasDirectDraw = g_lpDD != nullptr;
    // A software display has no video memory of its own to report.
    out.vramTotalBytes = 0;
    out.vramFreeBytes = 0;
    // The refresh rate comes from the raster device's display query, even when the DirectDraw
    // back-end is the one in use.
    out.refreshRate = static_cast<uint32_t>(plat::RasterDevice::DisplayRefreshRate());
    return true;
}

// DDInit runs this before it checks the window mode, so the hooks are in place even after a
// refused init. The hooks then check the init flags themselves.
void InstallGfxLink() {
    GfxHooks& link = GfxLink();
    link.direct3DActive = Direct3DActive;
    link.fullScreenUp = FullScreenUp;
    link.videoFacts = VideoFacts;
    // The message box and the frame-rate overlay draw with the layer's text.
    DDInstallTextLink();
}

// Zeroes the whole field and copies at most size-1 characters, so the name always ends in a zero
// byte and a longer name is cut short.
void SetName(DDSURFACEDATA& sd, const char* name) {
    std::memset(sd.szName, 0, sizeof sd.szName);
    std::strncpy(sd.szName, name, sizeof sd.szName - 1);
}

// The texture size always equals the surface size here, so these records get no padded texture
// extent.
void SetSize(DDSURFACEDATA& sd, int width, int height, int systemMemory) {
    sd.nWidth = sd.nTexWidth = width;
    sd.nHeight = sd.nTexHeight = height;
    sd.bSystemMemory = systemMemory;
}

// The 256 entries both DirectDraw modes start with; the project palette
// replaces them at start-up.
void SetStartPalette(bool window) {
    // Each entry's first field is its index. In a window, entries 0 to 9 and 246 to 255 (20 in
    // all) are PC_EXPLICIT with the other colour fields at 0. Every other entry is PC_RESERVED
    // with its second field also equal to the index. For example, i=5 in a window gives
    // {5,0,0,PC_EXPLICIT}, and i=100 gives {100,100,0,PC_RESERVED}.
    PALETTEENTRY entries[256];
    for (int i = 0; i < 256; ++i) {
        uint8_t v = static_cast<uint8_t>(i);
        bool system = window && (i < 10 || i >= 246);
        entries[i] = system ? PALETTEENTRY{v, 0, 0, PC_EXPLICIT} : PALETTEENTRY{v, v, 0, PC_RESERVED};
    }
    // Full screen has no PC_EXPLICIT entries; only entry 0 is replaced.
    if (!window) entries[0] = PALETTEENTRY{0, 0, 255, PC_RESERVED};
    g_lpDD->SetPaletteEntries(0, 256, entries);
}

// The screen-sized records, the blit display and its cooperative level of
// both DirectDraw modes: 0, or the start-up error code.
int OpenBlitDisplay(int width, int height, bool fullScreen) {
    // The records are sized before the display exists. Only the off-screen record is marked as
    // system memory.
    SetSize(g_PrimarySD, width, height, 0);
    SetSize(g_BackBufferSD, width, height, 0);
    SetSize(g_OffScreenSD, width, height, 1);

    plat::BlitResult result = plat::BlitResult::Ok;
    // Codes 1 and 2 are the ones DDCheckInitErr names as CREATEEX_ERR and SETCOOPLEVEL_ERR.
    g_lpDD = plat::BlitDisplay::Create(&result);
    if (!g_lpDD) {
        WriteReport("DirectDrawCreateEx Err");
        return 1;
    }
    // On failure the display object stays in g_lpDD; DDRelease frees it later.
    if (g_lpDD->SetCooperativeLevel(fullScreen) != plat::BlitResult::Ok) {
        WriteReport("SetCooperativeLevel Err");
        return 2;
    }
    return 0;
}

// The primary with its attached back buffers (none in a window).
bool CreatePrimary(int backBuffers, int width, int height) {
    // The record must own its holder before a surface can be attached to it.
    g_PrimarySD.AllocData();
    SurfaceHolder* holder = g_PrimarySD.lpDDS;
    std::unique_ptr<plat::BlitSurface> primary;
    const plat::BlitResult r = g_lpDD->CreatePrimary(backBuffers, width, height, &primary);
    // The surface moves into the holder before the result is checked, so whatever was made is
    // still owned by the record and is freed when the record is released.
    holder->owned = std::move(primary);
    if (r != plat::BlitResult::Ok || !holder->owned) {
        WriteReport("Primary CreateSurface Err");
        return false;
    }
    // A plain pointer into `owned`; the holder keeps ownership.
    holder->lpSurface = holder->owned.get();
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------

int DDInit(int useD3D, uint32_t hWnd, int width, int height, int bpp, int vsync, int windowMode,
           int backBufferChoice, int refreshRate, int refreshRequest, DDSURFACEDATA* gameSurfaces,
           const DDSURFACEDEF* gameDefs, int count, int unused) {
    (void)unused;
    // All settings are stored before any check, so a refused call still leaves them in g_DDConfig.
    g_DDConfig.bUseD3D = useD3D;
    g_DDConfig.hWnd = hWnd;
    g_DDConfig.nWidth = width;
    g_DDConfig.nHeight = height;
    g_nBpp = bpp;
    // Whole bytes only: 16 gives 2 and 32 gives 4.
    g_DDConfig.nBytesPerPixel = bpp / 8;
    g_bWindowMode = windowMode;
    g_DDConfig.nBackBufferChoice = backBufferChoice;
    g_DDConfig.bVSync = vsync;
    g_DDConfig.nRefreshRate = refreshRate;
    g_DDConfig.bRefreshRequest = refreshRequest;
    g_DDConfig.lpGameSurfaces = gameSurfaces;
    g_DDConfig.lpGameDefs = gameDefs;
    g_DDConfig.nGameSurfaceCount = count;
    WriteReportDebug("VSync : %d", vsync);
    InstallGfxLink();

    // Only a window or full screen exist; anything else would leave the
    // layer without a display while reporting success.
    if (windowMode != 0 && windowMode != 1) {
        WriteReport("DDInit Err WindowMode = %d", windowMode);
        return false;
    }

    if (useD3D) {
        if (!DDInitD3D(hWnd, width, height, bpp, backBufferChoice)) return false;
    } else {
        // A repeat call releases the previous display first. When the new mode is a window, the
        // desktop display mode is also put back before the release.
        if (g_DDConfig.bWasInitialized) {
            if (windowMode == 0) {
                DDUninit();
            } else {
                if (g_lpDD) g_lpDD->RestoreDisplayMode();
                DDRelease();
            }
        }
        delete lpDDCon;
        lpDDCon = new DDCONTEXT;
        if (windowMode == 0) {
            plat::SetFrameWindowFullScreen(true);
            // DDCheckInitErr turns the numeric code into pass or fail, and only the named codes
            // fail.
            if (!DDCheckInitErr(DDInitFullScreen(hWnd, width, height, bpp, backBufferChoice))) return false;
        } else {
            if (!DDCheckInitErr(DDInitWindow(hWnd))) return false;
        }
    }

    // bWasInitialized is never cleared in this file, so every later DirectDraw init releases
    // first.
    g_DDConfig.bInitialized = 1;
    g_DDConfig.bWasInitialized = 1;
    return true;
}

int DDInitD3D(uint32_t hWnd, int width, int height, int bpp, int backBufferChoice) {
    (void)hWnd;
    (void)backBufferChoice;
    // Drivers reporting a level below 9 are refused before any context is made.
    int ddi = GetDDIVersion();
    if (ddi < 9) {
        WriteReport("ビデオカードのドライバがDirectX9をサポートしていません！ %d", ddi);
        return 0;
    }

    delete lpDTCon;
    lpDTCon = new DTCONTEXT;

    plat::RasterDeviceConfig config;
    const bool window = g_bWindowMode == 1;
    if (window) {
        // The back buffer takes the client area, as a windowed device does.
        int clientWidth = 0, clientHeight = 0;
        plat::FrameWindowClientSize(&clientWidth, &clientHeight);
        config.windowed = true;
        // A client size of zero or less falls back to the requested size.
        config.width = clientWidth > 0 ? clientWidth : width;
        config.height = clientHeight > 0 ? clientHeight : height;
        if (g_DDConfig.bVSync) {
            // The desktop mode is never changed: vertical sync stays on only
            // when the display already runs at 60 Hz.
            int rate = plat::RasterDevice::DisplayRefreshRate();
            WriteReport("RefreshRate : %d", rate);
            // For example, a 75 Hz desktop turns bVSync off in g_DDConfig, so later readers of the
            // setting see it off too.
            if (rate != 60) {
                g_DDConfig.bVSync = 0;
                WriteReport("リフレッシュレートの変更に失敗しました！垂直同期が無効になります！");
            }
        }
    } else {
        config.windowed = false;
        config.width = width;
        config.height = height;
        plat::SetFrameWindowFullScreen(true);
    }
    config.waitForVerticalBlank = g_DDConfig.bVSync != 0;

    lpDTCon->caps = plat::RasterDevice::QueryCaps();
    lpDTCon->bPow2 = lpDTCon->caps.pow2 ? 1 : 0;
    lpDTCon->bSquareOnly = lpDTCon->caps.squareOnly ? 1 : 0;
    lpDTCon->bDynamicTextures = lpDTCon->caps.dynamicTextures ? 1 : 0;

    // At 16 bpp the back buffer is A1R5G5B5 in a window and R5G6B5 full screen, while textures are
    // always A1R5G5B5. Any depth other than 16 or 32 returns 0 after lpDTCon has already been
    // replaced.
    if (bpp == 16) {
        lpDTCon->backBufferFormat = window ? plat::PixelFormat::A1R5G5B5 : plat::PixelFormat::R5G6B5;
        lpDTCon->textureFormat = plat::PixelFormat::A1R5G5B5;
        g_PixelFormat = kTableA1R5G5B5;
        g_BackBufferPixelFormat = window ? kTableA1R5G5B5 : kTableR5G6B5;
    } else if (bpp == 32) {
        lpDTCon->backBufferFormat = plat::PixelFormat::X8R8G8B8;
        lpDTCon->textureFormat = plat::PixelFormat::A8R8G8B8;
        g_PixelFormat = kTableA8R8G8B8;
        g_BackBufferPixelFormat = kTableA8R8G8B8;
        // X8R8G8B8 has no alpha, so the table keeps its shifts but reports a zero alpha mask.
        g_BackBufferPixelFormat.nAlphaMask = 0;
    } else {
        return 0;
    }
    config.backBufferFormat = lpDTCon->backBufferFormat;

    plat::DeviceResult result = plat::DeviceResult::Ok;
    // Hardware vertex processing is tried first, then software; the report line names the one that
    // worked.
    config.hardwareVertexProcessing = true;
    lpDevice = plat::RasterDevice::Create(config, &result);
    if (lpDevice) {
        WriteReport("Device HAL-HARD");
    } else {
        config.hardwareVertexProcessing = false;
        lpDevice = plat::RasterDevice::Create(config, &result);
        if (!lpDevice) {
            WriteDebugLog("CreateDevice Err");
            return 0;
        }
        WriteReport("Device HAL-SOFT");
    }
    WriteReport("%s", plat::FormatName(lpDTCon->backBufferFormat));
    // Keeps the configuration the device actually uses, not the one that was asked for.
    lpDTCon->presentParams = lpDevice->Config();
    lpDTCon->displayFormat = lpDTCon->backBufferFormat;
    lpDTCon->caps = lpDevice->Caps();

    // Device states and the vertex colour and operation defaults are set before any surface is
    // made.
    DDSetDefaultStates();
    DDResetVertexColor();
    DDResetColorOp();
    DDResetAlphaOp();

    plat::RasterSurface* backBuffer = lpDevice->BackBuffer();
    // Without a back buffer surface, the configured size stands in for its width and height.
    const int backWidth = backBuffer ? backBuffer->Width() : config.width;
    const int backHeight = backBuffer ? backBuffer->Height() : config.height;

    // The record describes the real back buffer, so pixel code never
    // reaches past it even when the client area differs from the request.
    g_BackBufferSD.AllocData();
    DTTEXTURE* dt = g_BackBufferSD.lpDT;
    SetSize(g_BackBufferSD, backWidth, backHeight, 0);
    SetName(g_BackBufferSD, "BackBuffer");
    dt->nMemoryType = DTMEMORYTYPE_VIDEO_RT;
    dt->bColorKey = 0;
    dt->bRenderTarget = 1;
    // Four vertices, enough for one quad. A failure reports the device result code in hex.
    plat::DeviceResult vb = lpDevice->CreateVertexBuffer(4, &dt->lpVertexBuffer);
    if (vb != plat::DeviceResult::Ok) {
        WriteReport("Back CreateVertexBuffer Err %x", DDResultCode(vb));
        return 0;
    }
    dt->lpSurface = backBuffer;
    dt->nTextureId = 0;
    dt->desc = TextureLevelDesc{lpDTCon->backBufferFormat, backWidth, backHeight};
    lpDTCon->nTextureCounter = 1;
    lpDTCon->nFontCounter = 0;

    g_VirBackBufferSD.AllocData();
    // bCopying is cleared here because QueueBlit refuses every blit while it is set.
    DDSetVirBackBuffer(0);
    lpDTCon->bCopying = 0;
    DDCreateSurface(&g_VirBackBufferSD, backWidth, backHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0);
    SetName(g_VirBackBufferSD, "VirBackBuffer");
    DDHoldSurfaceMemory(&g_VirBackBufferSD);
    g_WorkSD.AllocData();
    DDCreateSurface(&g_WorkSD, backWidth, backHeight, 0, 0, DTMEMORYTYPE_VIDEO_RT, nullptr, 0);
    SetName(g_WorkSD, "WorkSD");

    // Only full screen hides the cursor; a window leaves it as it was.
    if (!window) HideCursor();
    return 1;
}

void DDSetDefaultStates() {
    // Does nothing before a device exists or after DDRelease has reset it.
    if (lpDevice) lpDevice->SetDefaultStates();
}

int DDInitFullScreen(uint32_t hWnd, int width, int height, int bpp, int backBufferChoice) {
    (void)hWnd;
    // A nonzero code from OpenBlitDisplay (1 or 2) passes straight up to DDInit.
    if (int code = OpenBlitDisplay(width, height, true)) return code;
    bool modeSet = false;
    // The requested refresh rate is tried first. If it fails, or none was requested, the mode is
    // set with rate 0.
    if (g_DDConfig.bRefreshRequest) {
        modeSet = g_lpDD->SetDisplayMode(width, height, bpp, g_DDConfig.nRefreshRate) == plat::BlitResult::Ok;
    }
    if (!modeSet) modeSet = g_lpDD->SetDisplayMode(width, height, bpp, 0) == plat::BlitResult::Ok;
    if (!modeSet) {
        WriteReport("SetDisplayMode Err");
        return 3;
    }

    // A choice of 1 asks for one back buffer; any other value asks for two.
    if (!CreatePrimary(backBufferChoice == 1 ? 1 : 2, width, height)) return 4;

    g_BackBufferSD.AllocData();
    // Points at the back buffer attached to the primary. The record does not own it, so nothing is
    // moved into `owned`.
    g_BackBufferSD.lpDDS->lpSurface = g_lpDD->AttachedBackBuffer();
    if (!g_BackBufferSD.lpDDS->lpSurface) {
        WriteReport("GetAttachedSurface Err");
        return 5;
    }

    // The trailing 1 in the size arguments matches the system-memory flag SetSize gave this
    // record.
    if (!DDCreateSurface(&g_OffScreenSD, width, height, 0, 1, 0, nullptr, 0)) return 4;

    SetStartPalette(false);
    // At 8 bpp or less the pixel-format table is not read here and keeps its earlier contents.
    if (bpp > 8) DDGetPixelFormat(g_PixelFormat);

    HideCursor();
    return 0;
}

int DDInitWindow(uint32_t hWnd) {
    (void)hWnd;
    int width = 0, height = 0;
    plat::FrameWindowClientSize(&width, &height);
    // The window's client size, not the size passed to DDInit, decides the surface sizes.
    if (int code = OpenBlitDisplay(width, height, false)) return code;
    const int desktopDepth = g_lpDD->DesktopDepth();

    if (!CreatePrimary(0, width, height)) return 4;

    // Unlike full screen, the window's back buffer is a surface of its own, not one attached to
    // the primary.
    if (!DDCreateSurface(&g_BackBufferSD, width, height, 0, 0, 0, nullptr, 0)) return 4;
    if (!DDCreateSurface(&g_OffScreenSD, width, height, 0, 1, 0, nullptr, 0)) return 4;

    SetStartPalette(true);
    if (desktopDepth > 8) DDGetPixelFormat(g_PixelFormat);

    ShowCursor();
    return 0;
}

// Returns true for 0 and for any code without a name. A named code is written to the debug log and
// gives false.
bool DDCheckInitErr(int code) {
    const char* name = nullptr;
    switch (code) {
        case 1: name = "CREATEEX_ERR"; break;
        case 2: name = "SETCOOPLEVEL_ERR"; break;
        case 3: name = "SETDISPLAYMODE_ERR"; break;
        case 4: name = "CREATESURFACE_ERR"; break;
        case 5: name = "GETATTACHEDSURFACE_ERR"; break;
        case 6: name = "CREATEPALETTE_ERR"; break;
        case 7: name = "SETPALETTE_ERR"; break;
        case 10: name = "CLIPPER_ERR"; break;
        case 11: name = "SETHWND_ERR"; break;
        case 12: name = "SETCLIPPER_ERR"; break;
        default: return true;
    }
    WriteDebugLogText(name);
    return false;
}

void DDRelease() {
    // Queued blits point at surfaces that are about to go.
    DDDiscardLayers();
    DDSURFACEDATA* game = g_DDConfig.lpGameSurfaces;
    // Without a game surface array, no game surfaces are released.
    const int count = game ? g_DDConfig.nGameSurfaceCount : 0;

    if (g_lpDD || lpDDCon) {
        for (int i = 0; i < count; ++i) DDReleaseSurface(&game[i]);
        DDReleaseSurface(&g_BackBufferSD);
        DDReleaseSurface(&g_PrimarySD);
        DDReleaseSurface(&g_OffScreenSD);
        if (g_lpDD) {
            // Objects still alive are counted before the display object is reset; any left over
            // bring up an error message box.
            const int live = g_lpDD->LiveObjects();
            g_lpDD.reset();
            if (live > 0) ShowMessageBox("解放漏れがあります", "DirectDraw", plat::kMbIconError);
        }
        delete lpDDCon;
        lpDDCon = nullptr;
    }

    // In both parts the game surfaces are released before the fixed records.
    if (lpDevice || lpDTCon) {
        for (int i = 0; i < count; ++i) DDReleaseSurface(&game[i]);
        DDReleaseSurface(&g_WorkSD);
        DDReleaseSurface(&g_VirBackBufferSD);
        DDReleaseSurface(&g_BackBufferSD);
        lpDevice.reset();
        delete lpDTCon;
        lpDTCon = nullptr;
    }

    // bWasInitialized stays set, which tells the next DDInit there is an old display to release.
    g_DDConfig.bInitialized = 0;
}

// Full-screen re-init in DDInit comes through here, and it does exactly what DDRelease does.
void DDUninit() { DDRelease(); }
