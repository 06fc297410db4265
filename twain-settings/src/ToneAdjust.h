// The preview's tone adjustment: brightness, contrast and per-channel gamma
// through lookup tables, and the greyscale and black-and-white renderings,
// applied from the preview's source pixels to its adjusted pixels.
#pragma once

#include "ScanSettingRecord.h"
#include "TWAINUI/Cdib.h"

#include <cstdint>

// The contrast curve at strength c (-127..127) for one value.
int ContrastCurve(int c, int v);
// Fills the three tables from the tone values.
void BuildToneTables(int brightness, int contrast, double gammaRed, double gammaGreen, double gammaBlue,
                     uint8_t red[256], uint8_t green[256], uint8_t blue[256]);
// Whether the preview holds 24-bit pixels in buffers that fit its header.
bool HasPreviewPixels(const CDib& dib);
// The tables of the preview's own values (black and white: half the
// brightness, no contrast, gammas 1) into its tables, applied from the source
// pixels to the adjusted pixels.
void ApplyTones(CDib& dib, int imageMode);
// Greyscale: every pixel takes its green byte in all three.
void RenderGrey(CDib& dib);
// Black and white: white where green is above 209 - brightness / 2.
void RenderBlackWhite(CDib& dib);
