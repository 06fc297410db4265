// The setup library's result codes, as its exports answer them.
#pragma once

enum SetupResultCode : int {
  kSuccess = 0,
  kNoDeviceToAsk = 2,
  kStepFailed = 5,  // installer not started, install step failed, or the installer's own 5
  kUninstallFailed = 10,
  kBadParameter = 12,  // also: the printer list is unreadable (PrintTestPage)
  kNoAnswer = 51,
  kMacAllZero = 53,
  kNoUsbInterface = 60,
};
