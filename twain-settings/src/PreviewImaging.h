// The preview's sharpness, saturation and hue: what the imaging library did
// for the preview, as our own code on the adjusted 24-bit pixels (blue,
// green, red, bottom-up rows the stride apart).
#pragma once

#include "TWAINUI/Cdib.h"

// Sharpens (amount above 0) or softens (below 0) by a 3 x 3 neighbourhood;
// the page passes -1000 to 1000, 1000 doubling each pixel's difference from
// its neighbourhood and -1000 giving the neighbourhood's mean.
void SharpenPreview(CDib& dib, int amount);
// Scales each pixel's distance from its grey by 1 + amount / 1000: -1000
// gives grey, 1000 doubles the colour.
void SaturatePreview(CDib& dib, int amount);
// Turns each pixel's hue by `degrees` about the grey axis, keeping its grey.
void TurnPreviewHue(CDib& dib, int degrees);
