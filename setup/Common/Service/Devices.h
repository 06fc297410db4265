// The device tree as the setup library and the driver installer ask for it.
#pragma once

// Asks the configuration manager to re-enumerate the whole device tree: 1
// done, 0 failed (traced with the configuration manager's result).
int ReenumerateDevices();
