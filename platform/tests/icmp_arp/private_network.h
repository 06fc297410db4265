// A network of the calling process's own, for a real echo where the machine's
// settings refuse one: a new network namespace whose loopback is up and whose
// ICMP sockets are open to every group.
#pragma once

// True when the calling process now lives in such a namespace (it needs the
// right to create one: root, as in CI). Call it only in a forked child.
bool enterPrivateNetwork();
