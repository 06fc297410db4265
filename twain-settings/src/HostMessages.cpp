/*
 * A single HostLink for the process, made on the first call.
 */
#include "HostMessages.h"

HostLink& Host() {
  static HostLink link;
  return link;
}
