// The steps that carry pictures and their palettes from the off-screen pages onto the screen:
// picture pages and palette slots, palette fades, zooms, tile reveals, line, strip and panel
// effects. Every animation frame ends with one ShowTick; the frame counts below are those of the
// show's own arguments. Pictures and palette effects use DAC entries 16..255; 0..15 are text greys.
#pragma once

#include <cstdint>
#include <string_view>

// Picture pages and palette slots (finish at once, no tick).

// Picture into page (rows 0..179), its palette into the DAC and slot page; screen rows 0..179
// left colour 0; page 0 selected.
void LoadPicture(std::string_view fileName, uint8_t page);
// LoadPicture, then entries 16..255 := the flat colour and the grey ramp on 0..15.
void LoadPictureUnderColour(std::string_view fileName, uint8_t page, uint8_t red, uint8_t green,
                            uint8_t blue);
void CopyPicture(uint8_t fromPage, uint8_t toPage);  // rows 0..179; leaves fromPage selected
void ClearPicture(uint8_t page);                     // rows 0..178; leaves page selected
// (x, y, w, h) of fromPage onto toPage at (destX, destY), colour 0 see-through; toPage selected.
void OverlayBlock(uint8_t fromPage, uint8_t toPage, int16_t x, int16_t y, int16_t w, int16_t h,
                  int16_t destX, int16_t destY);
void ApplyPalette(uint8_t first, uint8_t last, uint8_t slot);  // nothing when first > last
void BlackenPalette(uint8_t first, uint8_t last);             // nothing when first > last
void SetGreyRamp();                                           // entry i = (4i, 4i, 4i), i 0..15

// Palette fades (no pixel or page changes).

void FadeInFromBlack(uint8_t slot);  // 129 frames
void FadeInFromWhite(uint8_t slot);  // 129 frames
void FadeOutToBlack(uint8_t slot);   // 129 frames; saves the DAC into the slot first
void FadeOutToWhite(uint8_t slot);   // 129 frames; saves the DAC into the slot first
void MorphPalette(uint8_t slot);     // 40 frames from the DAC to the slot
// 20 frames from the flat colour to the slot, 20 back.
void ColourPulse(uint8_t slot, uint8_t red, uint8_t green, uint8_t blue);
void WhiteFlash();  // 64 frames from white to black

// Zoom effects (screen selected afterwards, except ShrinkToCorner).

// What a zoom shows and where: the final box size (at most 255), the anchor point, and the source
// rectangle on the zoom's page. The anchor says which point of the box stays at the anchor point:
// 0 its centre, 1..4 the corner top-left, top-right, bottom-left, bottom-right. The zooms take
// anchorY as a byte.
struct ZoomBox {
  int16_t finalW, finalH;
  int16_t anchorX, anchorY;
  int16_t srcX, srcY, srcW, srcH;
};

// 140 frames for 150 x 150.
void GrowPicture(const ZoomBox& box, uint8_t anchor, uint8_t page);
// 73 shrinking crops in a fixed box, then one frame with the box black.
void ZoomIntoCentre(const ZoomBox& box, uint8_t anchor, uint8_t page);
// The centred zoom out of the source's centre to the final box, then the shrink back to 1 x 1.
struct CentreZoom {
  ZoomBox box;
  uint8_t page;
};
void ZoomFromCentreThenShrink(const CentreZoom& zoom);
// Shrinks the selected page's rectangle into a corner behind a frame; 109 or 55 frames.
void ShrinkToCorner(int16_t x1, int16_t x2, uint8_t y1, uint8_t y2, uint8_t corner,
                    uint8_t frameColour, uint8_t step);

// Tile-grid reveals (32 x 18 cells of 10 x 10; screen selected afterwards).
// The paced wipes end each step with delay times ShowTick and a 10 ms pause; delay 0 never ticks.

void TileRingReveal(uint8_t page, uint8_t direction, uint8_t tileSize);  // 16 in, 17 out
void DiagonalTileWipe(uint8_t direction, uint8_t page, uint8_t tileSize, uint8_t delay);  // 49
void SoftEdgeTileWipe(uint8_t direction, uint8_t page, uint8_t delay);  // 36, 22, 36, 21 steps
void BouncingCursorReveal(uint8_t orientation, uint8_t page, uint8_t delay);  // 100 or 177
void RandomTileReveal(uint8_t page);     // 144 frames, same order on every run
void WedgeTileReveal(uint8_t page);      // 33 black, the slot's palette, 33 revealing
void CentreCurtainReveal(uint8_t page);  // 160 black, the slot's palette, 16 revealing

// Line, strip and panel effects (screen selected afterwards).

void QuadrantBoxReveal(uint8_t page);  // 45 frames
void InterlaceReveal(uint8_t page);    // 170 frames
// (x1, y1)..(x2, y2) of page opens from its centre while the palette goes from the flat colour to
// slot page; (x2 - x1) div 2 + (y2 - y1) div 2 frames.
struct Pinwheel {
  uint8_t red, green, blue;  // the flat colour it starts from
  uint8_t page;
  int16_t destX, destY;
  int16_t x1, y1, x2, y2;
};
void PinwheelReveal(const Pinwheel& pinwheel);
void CloseToBlack();  // 179 frames on the selected page
// Columns x1..x2 of the selected page sink (0) or rise (1) into black; 88 frames.
void SlideColumnsAway(int16_t x1, int16_t x2, uint8_t direction);
// Columns x1..x2 of page come down from (0) or rise above (1) row destY; 177 frames.
void SlideColumnsIn(int16_t destX, int16_t destY, int16_t x1, int16_t x2, uint8_t page,
                    uint8_t direction);
// The page as bands scrolling through the window x 80..238 until the feed reaches endX, endBand.
void ScrollerWindow(uint8_t page, int16_t bandHeight, int16_t endX, int16_t endBand);
// Four 80 x 60 panels cut along an orbit; at least one frame, until ShowTime >= untilTime.
void OrbitingPanels(uint8_t page, int32_t untilTime);
