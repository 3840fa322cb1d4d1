// The modeller for figures: people modelled as a small scene of rounded solids (head with face,
// hair and beard, robe with folds, arms, hands with fingers, feet), posed from a few joint
// positions and rendered, with the crosses of props.h among them, under one key light, a sky
// fill and a rim light onto a canvas. Every picture's people come from here, so a change to how
// a figure is posed or lit is made once. World coordinates: x is the picture's columns through
// WorldX, y its rows, z runs away from the viewer.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "props.h"
#include "vec3.h"

enum class HandShape { kOpen, kGrip, kRelaxed, kPoint };  // kPoint: the index finger out

struct FigureLook {
  Rgb skin = Hex(0xc89068);
  Rgb hair = Hex(0x3a2216);
  Rgb robe = Hex(0xd8d0c0);
  Rgb mantle = Hex(0x8a2a22);
  bool beard = true;
  bool wearsMantle = false;  // a mantle over the left shoulder, across the chest and over the skirt
  bool veil = false;         // a head cloth in the mantle colour instead of bare hair
  bool longHair = true;      // hair to the shoulders (else short)
  bool bareFeet = true;      // skin-coloured feet (else dark sandals)
  bool wounds = false;       // the marks of the nails in his palms
  uint32_t seed = 1;
};

// A pose in the figure's own frame, in fractions of its standing height: u toward the figure's
// left hand, v up from the ground, w forward (the way the body faces).
struct LocalPoint {
  double u = 0, v = 0, w = 0;
};
struct ArmPose {
  LocalPoint shoulder, elbow, wrist;
  LocalPoint handDir{0, -1, 0};  // from the wrist toward the finger tips
  LocalPoint palm{0, 0, 1};      // the way the palm faces
  HandShape hand = HandShape::kRelaxed;
};
struct LegPose {
  LocalPoint hip, knee, ankle;
};
struct Pose {
  LocalPoint head{0, 0.93, 0.0}, neck{0, 0.84, -0.005}, chest{0, 0.73, 0}, waist{0, 0.56, 0};
  double headTurn = 0;       // radians, added to the body's yaw
  double headTilt = 0.12;    // radians, positive looks down
  ArmPose arms[2];           // 0 the right arm, 1 the left
  LegPose legs[2];           // 0 the right leg, 1 the left
  double hem = 0.03;         // height of the robe's hem above the ground
  double skirtWidth = 0.15;  // half-width of the skirt at the hem
  double skirtDepth = 0.11;  // half-depth of the skirt at the hem
  bool robeOverLegs = true;  // the skirt follows the legs (kneeling, striding)
};

// A point given for the figure's left side, moved to `side` (0 the right, 1 the left): u
// changes sign on the right, and a u of zero stays as it is.
LocalPoint OnSide(LocalPoint left, int side);
// Sets an arm's joints below the shoulder and its hand.
void PoseArm(ArmPose& arm, LocalPoint elbow, LocalPoint wrist, LocalPoint handDir, LocalPoint palm,
             HandShape hand);
// Poses both arms alike: given for the left arm, mirrored for the right.
void PoseBothArms(Pose& pose, LocalPoint elbow, LocalPoint wrist, LocalPoint handDir,
                  LocalPoint palm, HandShape hand = HandShape::kOpen);

// Standing at ease, the weight on one leg: `weight` 1 on the right, -1 on the left, 0 square on
// both. The hip swings over the standing leg, the shoulders tilt the other way and the free knee
// comes forward.
Pose StandingPose(double weight = 1);
Pose WalkingPose(double stride);     // stride 0..1: the right leg forward
Pose KneelingPrayerPose();           // upright on both knees, hands joined before the chest
Pose SittingPose();                  // on the ground, knees drawn up, hands held forward
Pose ArmsRaisedPose(double spread);  // both arms up and open, palms forward
Pose HealingPose();                  // the right arm held out, hand open and palm down
Pose CarryingPose();                 // bent forward under a load on the right shoulder

struct Figure {
  double height = 100;  // standing height in pixels
  Vec3 base;            // the ground point between the feet
  Vec3 forward, left;   // the body's frame (unit, horizontal)
  Vec3 head, headForward, headUp, headLeft;
  double headSize = 13;  // crown to chin
  Vec3 neck, chest, waist;
  struct Arm {
    Vec3 shoulder, elbow, wrist, handDir, palm;
    HandShape hand;
  } arms[2];
  struct Leg {
    Vec3 hip, knee, ankle;
  } legs[2];
  double hem, skirtWidth, skirtDepth;
  bool robeOverLegs;
  FigureLook look;
};

// Places a pose in the picture: feet at (x, footY), depth z, body turned by yaw (0 faces the
// viewer, +pi/2 faces right, -pi/2 left, pi away).
Figure PlaceFigure(const Pose& pose, double x, double footY, double height, double yaw,
                   const FigureLook& look, double z = 0);
// The world position of a point of the figure's frame (units of height, as in Pose), and back.
Vec3 FigurePoint(const Figure& f, LocalPoint p);
LocalPoint LocalOf(const Figure& f, Vec3 world);


struct Lighting {
  Vec3 toLight{-0.5, -0.6, -0.6};  // direction toward the key light
  Rgb key = Hex(0xfff0d8);
  Rgb sky = Hex(0x404858);     // fill from above
  Rgb ground = Hex(0x201810);  // bounce from below
  Rgb rim = Hex(0x000000);     // back light catching the silhouette's edges
  Vec3 rimFrom{1, -0.3, 0};    // screen direction (x, y) the rim light comes from
  double shadows = 0.8;        // how dark cast shadows are, 0..1
  Rgb wood = Hex(0x6a4a2e);
  // A point light (a fire) instead of the distant key light when pointRange > 0.
  Vec3 pointAt;
  double pointRange = 0;
  // How dark the contact shadow on the ground under each figure is (0 for one in the air); it
  // falls away from the light.
  double contactShadow = 0.45;
};

// One scale for every person in a scene: a standing height that grows with how far below the
// horizon the feet are, as a camera at eye level sees it.
struct Perspective {
  double horizonRow;  // the eye level, where the heads of standing people far away meet
  double scale;       // standing height per row of foot below it
  double HeightAt(double footRow) const { return scale * (footRow - horizonRow); }
};

struct FigureScene {
  std::vector<Figure> figures;
  std::vector<Beam> beams;
};

// Renders the scene over the canvas (anti-aliased) within the rectangle of its figures, each over
// its contact shadow. With clothInGreyRamp the robes go into the canvas's grey layer, so they
// read under any palette.
void RenderFigures(Canvas& canvas, const FigureScene& scene, const Lighting& light, int samples = 3,
                   bool clothInGreyRamp = false);
// How much of a pixel the scene covers (0..1), and how much of its edge there faces the screen
// direction rimFrom (0..1): for figures and crosses drawn as silhouettes in the grey ramp.
struct Silhouette {
  double coverage = 0, rim = 0;
};
Silhouette SilhouetteAt(const FigureScene& scene, int column, int row, Vec3 rimFrom);
// Renders one figure alone.
void DrawFigure(Canvas& canvas, const Figure& f, const Lighting& light, int samples = 3,
                bool clothInGreyRamp = false);
