// The driver installer's INF reader: the model lines an INF offers for a model.
#pragma once

#include <win/cstring.h>

#include <vector>

class PInf {
 public:
  virtual ~PInf() = default;

  // For `model`, the text of its line in each models section that
  // [Manufacturer] names (the section, then "<section>.<decoration>" for each
  // further field of its line): the install section and the hardware ids,
  // separated by commas, at most 1,024 characters, each text once (compared
  // without regard to case). An INF that cannot be opened leaves the list empty.
  static void GetModelsFromInf(const CString& infPath, const CString& model, std::vector<CString>& modelLines);
};

// The hardware ids of a model line: its fields after the install section, trimmed.
std::vector<CString> HardwareIdsOfModelLine(const CString& modelLine);
