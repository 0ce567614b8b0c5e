// QMServerHosts: where the operator's servers are. Compiled defaults name reserved hosts that
// resolve nowhere; the application host and the tests point them at their own servers before the
// first call. Threads: any; a change reaches the calls made after it.
#pragma once

#include <string>

struct QMServerHosts {
  // The MRP endpoint: a plain "http" URL of the server's host, no path.
  std::string mrpEndpoint = "http://mrp.quillmere.invalid";
  // The form API base, without a trailing "/".
  std::string formAPIBase = "http://api.quillmere.invalid";
  // The image-storage host of number n (1...5): "%d" in it is replaced by n.
  std::string storageHostPattern = "http://img%d.quillmere.invalid";

  static QMServerHosts current();
  static void set(QMServerHosts hosts);
  // Back to the compiled defaults.
  static void reset();
};
