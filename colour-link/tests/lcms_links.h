// Device-link profiles written by LittleCMS, the independent peer of the
// tests and the benchmark.
#pragma once

#include <lcms2.h>

#include <string>

namespace tincal::test {

enum class Precision { Lut8, Lut16 };

// sRGB to a synthetic CMYK printer, through the transform LittleCMS builds
// and saves as a version 2 device link with a 17-point grid. With curves,
// LittleCMS adds its pre- and post-linearisation tables (lut16 only: they are
// longer than an mft1 table).
void writeRgbToCmykLink(const std::string& path, Precision precision, bool curves);

// CMYK to CMYK through LittleCMS's total-ink limiting link (300 %).
void writeInkLimitingLink(const std::string& path, Precision precision);

enum class Curves { None, Input, InputAndOutput };

// A hand-built pipeline: gamma input and output curves (or identities) around
// a smooth 17-point grid, 3 or 4 inputs to CMYK.
void writePipelineLink(const std::string& path, int inputs, Precision precision, Curves curves);

// A LittleCMS transform of the link (bytes or 16-bit words), unoptimised
// unless asked, so that it evaluates the link's own tables.
cmsHTRANSFORM openLinkTransform(const std::string& path, int inputs, bool words, bool optimise = false);

}  // namespace tincal::test
