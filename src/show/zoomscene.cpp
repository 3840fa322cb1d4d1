// The picture zoom scene of the opening: load, zoom in, hold until a time, zoom into the centre.
#include "effects/effects.h"
#include "pacing/pacing.h"
#include "show/show_internal.h"

void PictureZoomScene(const PictureZoom& scene) {
  // The picture always goes to page 1, whatever page the zoom then reads.
  if (!scene.fileName.empty()) LoadPicture(scene.fileName, 1);
  if (scene.raiseLyric != 0) SetLyricLowerBound(static_cast<uint8_t>(LyricLowerBound() + 1));
  GrowPicture(scene.box, scene.anchor, scene.page);
  WaitUntil(scene.untilTime);
  ZoomIntoCentre(scene.box, scene.anchor, scene.page);
}
