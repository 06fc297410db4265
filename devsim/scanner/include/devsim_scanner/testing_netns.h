// For the scanner searches' tests on a link of the test's own
// (devsim/testing_netns.h): the simulated scanners on the peer's side.
// Header-only, for test programs (GoogleTest).
#pragma once

#include <devsim/testing_netns.h>
#include <devsim_scanner/scanner.h>

#include <string>

namespace devsim::scanner::testing {

// Starts, in the peer's process of `link`, a scanner of `profile` with
// `faults` on `v4Address` and another on fe80::2 of the peer's link (an
// address the peer holds); they serve until the link is destroyed.
inline ::testing::AssertionResult StartScannersInPeer(devsim::testing::NamespaceLink& link,
                                                      const std::string& v4Address, const ScannerProfile& profile,
                                                      const ScanFaults& faults = {}) {
  return link.runInPeer([&] {
    static Scanner v4(profile), v6(profile);
    v4.SetFaults(faults);
    v6.SetFaults(faults);
    return v4.Start(v4Address, true, true) && v6.Start("fe80::2%" + link.peerIf(), true, true);
  });
}

}  // namespace devsim::scanner::testing
