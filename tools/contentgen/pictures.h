// The forty pictures of the show, each painted in true colour by its own routine.
#pragma once

#include "canvas.h"

struct PictureSpec {
  const char* name;  // file name, exactly as the show loads it
  void (*paint)(Canvas& canvas);
};

inline constexpr int kPictureCount = 40;
extern const PictureSpec kPictures[kPictureCount];

// Space, for the opening zooms and the creation captions.
void PaintEarths(Canvas& c);
void PaintPlanets(Canvas& c);
void PaintPl2nets(Canvas& c);
void PaintEarth2s(Canvas& c);
void PaintE2(Canvas& c);
void PaintE3(Canvas& c);
// Skies and light.
void PaintSky1(Canvas& c);
void PaintSky3(Canvas& c);
void PaintSunset(Canvas& c);
void PaintSilou(Canvas& c);
void PaintGly(Canvas& c);
void PaintPeople(Canvas& c);
void PaintHands(Canvas& c);
void PaintFeet(Canvas& c);
// Crosses.
void PaintC1(Canvas& c);
void PaintC1c(Canvas& c);
void PaintC1d(Canvas& c);
void PaintC4(Canvas& c);
void Paint3c(Canvas& c);
// The central figure.
void PaintTovan1(Canvas& c);
void PaintTovan2(Canvas& c);
void PaintTovan3(Canvas& c);
void PaintTovan4(Canvas& c);
void PaintTovan5(Canvas& c);
void PaintTovan6(Canvas& c);
void PaintTovan7(Canvas& c);
void PaintTovan9(Canvas& c);
void PaintTovan10(Canvas& c);
void PaintTovan12(Canvas& c);
void PaintJphoto(Canvas& c);
void PaintJbig(Canvas& c);
void PaintVkHeals(Canvas& c);
// Verse slides.
void PaintGreater(Canvas& c);
void PaintHasno(Canvas& c);
void PaintThanthis(Canvas& c);
void PaintThathe(Canvas& c);
void PaintHislife(Canvas& c);
void PaintForhis(Canvas& c);
void PaintGoddem(Canvas& c);
void PaintWhilewe(Canvas& c);
