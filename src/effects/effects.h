// The steps that carry pictures and their palettes from the off-screen pages onto the screen:
// picture pages and palette slots, palette fades, zooms, tile reveals, line, strip and panel
// effects. Every animation frame ends with one ShowTick.
#pragma once

#include <cstdint>
#include <string_view>

// ---- Picture pages and palette slots (finish at once, no tick) --------------------------------

void LoadPicture(std::string_view fileName, uint8_t page);
void LoadPictureUnderColour(std::string_view fileName, uint8_t page, uint8_t red, uint8_t green,
                            uint8_t blue);
void CopyPicture(uint8_t fromPage, uint8_t toPage);  // rows 0..179; leaves fromPage selected
void ClearPicture(uint8_t page);                     // rows 0..178; leaves page selected
void OverlayBlock(uint8_t fromPage, uint8_t toPage, int16_t x, int16_t y, int16_t w, int16_t h,
                  int16_t destX, int16_t destY);
void SavePalette(uint8_t slot);
void ApplyPalette(uint8_t first, uint8_t last, uint8_t slot);
void BlackenPalette(uint8_t first, uint8_t last);
void SetGreyRamp();
// Slot s, entry i: red, green, blue (0..63).
const uint8_t* PaletteSlot(uint8_t slot);  // 768 bytes

// ---- Palette fades ----------------------------------------------------------------------------

void FadeInFromBlack(uint8_t slot);
void FadeInFromWhite(uint8_t slot);
void FadeOutToBlack(uint8_t slot);
void FadeOutToWhite(uint8_t slot);
void MorphPalette(uint8_t slot);
void ColourPulse(uint8_t slot, uint8_t red, uint8_t green, uint8_t blue);
void WhiteFlash();

// ---- Zoom effects -----------------------------------------------------------------------------

void GrowPicture(int16_t finalW, int16_t finalH, int16_t anchorX, uint8_t anchorY, uint8_t anchor,
                 uint8_t page, int16_t srcX, int16_t srcY, int16_t srcW, int16_t srcH);
void ShrinkPicture(int16_t finalW, int16_t finalH, int16_t anchorX, uint8_t anchorY,
                   uint8_t anchor, uint8_t page, int16_t srcX, int16_t srcY, int16_t srcW,
                   int16_t srcH);
void ZoomIntoCentre(int16_t finalW, int16_t finalH, int16_t anchorX, uint8_t anchorY,
                    uint8_t anchor, uint8_t page, int16_t srcX, int16_t srcY, int16_t srcW,
                    int16_t srcH);
void ZoomFromCentre(int16_t finalW, int16_t finalH, int16_t anchorX, uint8_t anchorY,
                    uint8_t anchor, uint8_t page, int16_t srcX, int16_t srcY, int16_t srcW,
                    int16_t srcH);
void PictureZoomScene(int16_t finalW, int16_t finalH, int16_t anchorX, int16_t anchorY,
                      int16_t srcX, int16_t srcY, int16_t srcW, int16_t srcH,
                      std::string_view fileName, uint8_t raiseLyric, uint8_t anchor, uint8_t page,
                      int32_t untilTime);
void ZoomFromCentreThenShrink(int16_t finalW, int16_t finalH, int16_t anchorX, int16_t anchorY,
                              int16_t srcX, int16_t srcY, int16_t srcW, int16_t srcH,
                              uint8_t page);
void ShrinkToCorner(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t corner,
                    uint8_t frameColour, uint8_t step);

// ---- Tile-grid reveals ------------------------------------------------------------------------

void CopyTile(uint8_t page, int c, int r, int size);
void TileRingReveal(uint8_t page, uint8_t direction, uint8_t tileSize);
void DiagonalTileWipe(uint8_t direction, uint8_t page, uint8_t tileSize, uint8_t delay);
void SoftEdgeTileWipe(uint8_t direction, uint8_t page, uint8_t delay);
void BouncingCursorReveal(uint8_t orientation, uint8_t page, uint8_t delay);
void RandomTileReveal(uint8_t page);
void WedgeTileReveal(uint8_t page);
void CentreCurtainReveal(uint8_t page);

// ---- Line, strip and panel effects ------------------------------------------------------------

void QuadrantBoxReveal(uint8_t page);
void InterlaceReveal(uint8_t page);
void PinwheelReveal(uint8_t red, uint8_t green, uint8_t blue, uint8_t page, int16_t destX,
                    int16_t destY, int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void CloseToBlack();
void SlideColumnsAway(int16_t x1, int16_t x2, uint8_t direction);
void SlideColumnsIn(int16_t destX, int16_t destY, int16_t x1, int16_t x2, uint8_t page,
                    uint8_t direction);
void ScrollerWindow(uint8_t page, int16_t bandHeight, int16_t endX, int16_t endBand);
void OrbitingPanels(uint8_t page, int32_t untilTime);

// Puts the palette slots and the random generator back as at program start.
void ResetEffectsState();
