// Surfaces only stage play needs: the chara-exclusive sheets, the sword
// and effect images of the databases (each with its definition, so the
// graphics layer can make it again). The two shot chip sheets and the
// hero's sight overlay are system pictures 64 to 67.
#pragma once
#include "core/containers.h"
#include "core/program_object.h"
#include "gfx/dd.h"

PROGRAM_OBJECT_DECLARE(g_CharaExcSurfaces, cVector<DDSURFACEDATA>);
PROGRAM_OBJECT_DECLARE(g_CharaExcDefs, cVector<DDSURFACEDEF>);
PROGRAM_OBJECT_DECLARE(g_SwordSurfaces, cVector<DDSURFACEDATA>);
PROGRAM_OBJECT_DECLARE(g_SwordDefs, cVector<DDSURFACEDEF>);
PROGRAM_OBJECT_DECLARE(g_EffectSurfaces, cVector<DDSURFACEDATA>);
PROGRAM_OBJECT_DECLARE(g_EffectDefs, cVector<DDSURFACEDEF>);


// The hero's sight overlay stands for a darkness of 1280 + 2r by 960 + 2r
// dots with a hole of the sight r at its centre (round for overlay modes 1
// and 2, square otherwise); the view shows a window of it as large as the
// screen. Only that window is kept: the darkness of a wide sight would take
// many megabytes.
constexpr int kSightWindowWidth = 640, kSightWindowHeight = 480;
struct SightSize {
    int width = 0, height = 0;
};

// The darkness for the hero's present sight value and overlay mode: the
// overlay becomes an empty window of it, the stamp what cuts a round hole.
void ResizeWorkSurfaces(DDSURFACEDATA* overlay, DDSURFACEDATA* stamp);
// The size of the darkness the last resize made (0 x 0 before any).
SightSize SightDarknessSize();
// Makes the overlay hold the window of the darkness whose corner is at
// (x, y), drawn only when the window has moved since it was last drawn.
void ShowSightWindow(DDSURFACEDATA* overlay, DDSURFACEDATA* stamp, int x, int y);
