// Helpers shared by the engine's tests: a private folder per test, machine
// state of its own, and JPEG files read back as libjpeg sees them.
#pragma once

#include "jpeg_errors.h"

#include <platform/files.h>
#include <platform/machine.h>
#include <platform/test_folder.h>
#include <win/files.h>

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <opencv2/core.hpp>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pellam::test {

using TempFolder = platform::testing::TempFolder;

inline std::vector<uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A library call that fails for real and throws: the size of a file that is a
// folder.
inline void SizeOfAFolder(const std::filesystem::path& folder) {
  static_cast<void>(std::filesystem::file_size(folder));
}

inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// A JPEG decoded by libjpeg (colour as blue, green, red), with what it had to
// say about the file; an empty image when it gave up.
struct DecodedJpeg {
  cv::Mat image;
  long warnings = -1;
  unsigned restartInterval = 0;
};

inline DecodedJpeg DecodeJpeg(const std::vector<uint8_t>& file) {
  DecodedJpeg decoded;
  jpeg_decompress_struct cinfo{};
  JumpingJpegErrors errors;
  cinfo.err = InstallJumpingErrors(errors);
  bool ok = CallJpeg(errors, [&] {
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.num_components == 3) cinfo.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&cinfo);
    return true;
  });
  if (ok)
    decoded.image.create(static_cast<int>(cinfo.output_height), static_cast<int>(cinfo.output_width),
                         CV_8UC(cinfo.output_components));
  ok = ok && CallJpeg(errors, [&] {
         while (cinfo.output_scanline < cinfo.output_height) {
           JSAMPROW row = decoded.image.ptr<uint8_t>(static_cast<int>(cinfo.output_scanline));
           jpeg_read_scanlines(&cinfo, &row, 1);
         }
         jpeg_finish_decompress(&cinfo);
         return true;
       });
  decoded.warnings = cinfo.err->num_warnings;
  decoded.restartInterval = cinfo.restart_interval;
  jpeg_destroy_decompress(&cinfo);
  if (!ok) decoded.image = cv::Mat();
  return decoded;
}

// The restart markers in a JPEG: 0xFF then RST0 to RST7 (a 0xFF of the coded
// data itself is followed by a stuffed zero, and the engine's headers hold no
// such pair).
inline int RestartMarkers(const std::vector<uint8_t>& file) {
  int markers = 0;
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] >= JPEG_RST0 && file[i + 1] <= JPEG_RST0 + 7) ++markers;
  return markers;
}

}  // namespace pellam::test
