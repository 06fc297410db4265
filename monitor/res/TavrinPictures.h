// Tavrin's pictures, drawn for this program: the device drawing's layers, the
// status and tray icons, the status panel's list pictures and the About
// box's logos.
#pragma once

#include <platform/resources.h>
#include <win/resources.h>

// The device drawing's layers all share one size, so that each can be
// stretched over the whole picture; white shows the layers below.
constexpr int kDeviceLayerSize = 120;
// The status panel's pictures: trays 16 x 16, gauges 165 x 16.
constexpr int kTrayPictureSize = 16;
constexpr int kGaugeWidth = 165;
constexpr int kGaugeHeight = 16;
// The About box's logos.
constexpr int kLogoWidth = 160;
constexpr int kLogoHeight = 40;

void AddTavrinPictures(platform::res::ResourceTable& table, WORD language);
