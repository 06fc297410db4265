/*
 * Writes device-link profiles through LittleCMS and opens LittleCMS transforms over them. Each
 * writer builds either a transform or a pipeline of curves, a sampled grid and curves, and saves
 * it as a version 2.1 profile. Transforms go through saveAsLink, which asks for 17 grid points
 * and, for Lut8, an 8-bit tag. Each LittleCMS step that can fail goes through check, which throws
 * std::runtime_error naming that step, so a writer stops at the first failure.
 */
#include "lcms_links.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace tincal::test {
namespace {

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(what);
}

cmsUInt32Number linkFlags(Precision precision) {
  // The 17 grid points hold for both precisions; only Lut8 adds the 8-bit flag, so LittleCMS
  // writes an 8-bit lut tag instead of a 16-bit one.
  return cmsFLAGS_GRIDPOINTS(17) | (precision == Precision::Lut8 ? cmsFLAGS_8BITS_DEVICELINK : 0);
}

void saveAsLink(cmsHTRANSFORM transform, const std::string& path, Precision precision) {
  cmsHPROFILE link = cmsTransform2DeviceLink(transform, 2.1, linkFlags(precision));
  check(link, "cmsTransform2DeviceLink");
  // The result is held so that the profile is closed before check can throw.
  const bool saved = cmsSaveProfileToFile(link, path.c_str());
  cmsCloseProfile(link);
  check(saved, "cmsSaveProfileToFile");
}

// Gamma curves, tabulated: 256 entries is the only size an mft1 tag holds.
cmsStage* curveStage(int channels, double gamma, int entries = 256) {
  // Entry i is (i / (entries - 1)) raised to gamma, scaled to 65535 and rounded. With 256 entries
  // and gamma 1.0, entry 128 is 128 × 257 = 32896, so gamma 1.0 gives an exact ramp.
  std::vector<cmsUInt16Number> table(entries);
  for (int i = 0; i < entries; ++i)
    table[i] = cmsUInt16Number(std::lround(std::pow(i / double(entries - 1), gamma) * 65535.0));
  cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, entries, table.data());
  cmsToneCurve* curves[4] = {curve, curve, curve, curve};
  cmsStage* stage = cmsStageAllocToneCurves(nullptr, channels, curves);
  cmsFreeToneCurve(curve);
  return stage;
}

// Lab to CMYK of the synthetic printer: sRGB complement with half grey
// component replacement, smooth apart from the gamut clip.
struct PrinterSampler {
  cmsHTRANSFORM labToRgb;
};

// Per grid node: encoded Lab goes to float, then to sRGB doubles clamped to [0, 1]. CMY is 1 minus
// RGB, K is half the smallest CMY, and each CMY has K taken off and is rescaled by 1 − K. For sRGB
// (0.2, 0.5, 0.8): CMY (0.8, 0.5, 0.2), K 0.1, C = 0.7 / 0.9 × 65535 ≈ 50972, K 6554. Returning 1
// lets the sampling go on.
cmsInt32Number samplePrinter(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const auto* sampler = static_cast<const PrinterSampler*>(cargo);
  cmsCIELab lab;
  cmsLabEncoded2Float(&lab, in);
  double rgb[3];
  cmsDoTransform(sampler->labToRgb, &lab, rgb, 1);
  double cmy[3];
  for (int c = 0; c < 3; ++c) cmy[c] = 1.0 - std::clamp(rgb[c], 0.0, 1.0);
  const double k = 0.5 * std::min({cmy[0], cmy[1], cmy[2]});
  for (int c = 0; c < 3; ++c)
    out[c] = static_cast<cmsUInt16Number>(std::lround((cmy[c] - k) / (1.0 - k + 1e-9) * 65535.0));
  out[3] = static_cast<cmsUInt16Number>(std::lround(k * 65535.0));
  return 1;
}

cmsHPROFILE createPrinterProfile() {
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  PrinterSampler sampler{
      cmsCreateTransform(lab, TYPE_Lab_DBL, srgb, TYPE_RGB_DBL, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE)};
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  check(sampler.labToRgb, "Lab to sRGB transform");

  cmsHPROFILE printer = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(printer, 2.1);
  cmsSetDeviceClass(printer, cmsSigOutputClass);
  cmsSetColorSpace(printer, cmsSigCmykData);
  cmsSetPCS(printer, cmsSigLabData);
  cmsPipeline* toDevice = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 33, 3, 4, nullptr);
  // The grid is sampled here, which is why labToRgb is deleted only afterwards.
  check(cmsStageSampleCLut16bit(grid, samplePrinter, &sampler, 0), "sample printer grid");
  cmsPipelineInsertStage(toDevice, cmsAT_END, grid);
  // The printer's dot gain, compensated per channel after the grid.
  cmsPipelineInsertStage(toDevice, cmsAT_END, curveStage(4, 1.3, 4096));
  check(cmsWriteTag(printer, cmsSigBToA0Tag, toDevice), "write B2A0");
  cmsPipelineFree(toDevice);
  cmsDeleteTransform(sampler.labToRgb);
  return printer;
}

// A smooth device-to-CMYK mapping on [0, 1] inputs.
cmsInt32Number sampleSmooth(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const int inputs = *static_cast<const int*>(cargo);
  double v[4] = {};
  for (int c = 0; c < inputs; ++c) v[c] = in[c] / 65535.0;
  double cmyk[4];
  // For RGB, K is 0.6 of the smallest complement and CMY is reduced by it, then scaled by a factor
  // between 0.9 and 1 taken from the next channel. Black gives C, M and Y of 0.4 × 0.9 = 0.36
  // (23593) and K of 39321; white gives all zeros.
  if (inputs == 3) {
    const double k = 0.6 * std::min({1 - v[0], 1 - v[1], 1 - v[2]});
    for (int c = 0; c < 3; ++c) cmyk[c] = (1 - v[c] - k) * (0.9 + 0.1 * std::sin(3 * v[(c + 1) % 3]));
    cmyk[3] = k;
  } else {
    for (int c = 0; c < 3; ++c) cmyk[c] = v[c] * (1 - 0.3 * v[3]) + 0.05 * std::sin(4 * v[(c + 1) % 3]) * v[c];
    cmyk[3] = std::pow(v[3], 1.2);
  }
  for (int k = 0; k < 4; ++k)
    out[k] = static_cast<cmsUInt16Number>(std::lround(std::clamp(cmyk[k], 0.0, 1.0) * 65535.0));
  return 1;
}

}  // namespace

void writeRgbToCmykLink(const std::string& path, Precision precision, bool curves) {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHPROFILE printer = createPrinterProfile();
  const cmsUInt32Number flags =
      cmsFLAGS_GRIDPOINTS(17) | (curves ? cmsFLAGS_CLUT_PRE_LINEARIZATION | cmsFLAGS_CLUT_POST_LINEARIZATION : 0);
  // Precision plays no part in the transform; it takes effect only when saveAsLink writes the
  // link. With curves, the linearisation flags ask LittleCMS for its own curves before and after
  // the grid.
  cmsHTRANSFORM transform = cmsCreateTransform(srgb, TYPE_RGB_16, printer, TYPE_CMYK_16, INTENT_PERCEPTUAL, flags);
  cmsCloseProfile(srgb);
  cmsCloseProfile(printer);
  check(transform, "sRGB to printer transform");
  saveAsLink(transform, path, precision);
  cmsDeleteTransform(transform);
}

void writeInkLimitingLink(const std::string& path, Precision precision) {
  cmsHPROFILE limiting = cmsCreateInkLimitingDeviceLink(cmsSigCmykData, 300);
  cmsHTRANSFORM transform =
      cmsCreateTransform(limiting, TYPE_CMYK_16, nullptr, TYPE_CMYK_16, INTENT_PERCEPTUAL, cmsFLAGS_GRIDPOINTS(17));
  cmsCloseProfile(limiting);
  check(transform, "ink limiting transform");
  saveAsLink(transform, path, precision);
  cmsDeleteTransform(transform);
}

void writePipelineLink(const std::string& path, int inputs, Precision precision, Curves curves) {
  cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(link, 2.1);
  cmsSetDeviceClass(link, cmsSigLinkClass);
  cmsSetColorSpace(link, inputs == 4 ? cmsSigCmykData : cmsSigRgbData);
  cmsSetPCS(link, cmsSigCmykData);

  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, inputs, 4);
  // lut8 tags always carry their curves: LittleCMS cannot read back an
  // mft1 written without them.
  // lut16 tables as long as LittleCMS's own linearisation tables.
  const int entries = precision == Precision::Lut8 ? 256 : 4096;
  // The input curves have gamma 0.8 unless Curves::None, which writes an identity stage instead;
  // Curves::Input pairs them with identity output curves.
  cmsPipelineInsertStage(pipeline, cmsAT_END, curveStage(inputs, curves != Curves::None ? 0.8 : 1.0, entries));
  cmsStage* grid = cmsStageAllocCLut16bit(nullptr, 17, inputs, 4, nullptr);
  int cargo = inputs;
  check(cmsStageSampleCLut16bit(grid, sampleSmooth, &cargo, 0), "sample link grid");
  cmsPipelineInsertStage(pipeline, cmsAT_END, grid);
  cmsPipelineInsertStage(pipeline, cmsAT_END, curveStage(4, curves == Curves::InputAndOutput ? 1.25 : 1.0, entries));
  // Marks the pipeline to be saved as an 8-bit lut tag.
  if (precision == Precision::Lut8) cmsPipelineSetSaveAs8bitsFlag(pipeline, TRUE);
  check(cmsWriteTag(link, cmsSigAToB0Tag, pipeline), "write A2B0");
  cmsPipelineFree(pipeline);
  const bool saved = cmsSaveProfileToFile(link, path.c_str());
  cmsCloseProfile(link);
  check(saved, "cmsSaveProfileToFile");
}

cmsHTRANSFORM openLinkTransform(const std::string& path, int inputs, bool words, bool optimise) {
  cmsHPROFILE link = cmsOpenProfileFromFile(path.c_str(), "r");
  check(link, "open link with LittleCMS");
  const cmsUInt32Number in =
      words ? (inputs == 4 ? TYPE_CMYK_16 : TYPE_RGB_16) : (inputs == 4 ? TYPE_CMYK_8 : TYPE_RGB_8);
  const cmsUInt32Number out = words ? TYPE_CMYK_16 : TYPE_CMYK_8;
  cmsHTRANSFORM transform = cmsCreateTransform(link, in, nullptr, out, INTENT_PERCEPTUAL,
                                               optimise ? 0 : cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
  cmsCloseProfile(link);
  check(transform, "LittleCMS transform of the link");
  return transform;
}

}  // namespace tincal::test
