// QMServerHosts: where the operator's servers are. Compiled defaults name reserved hosts that
// resolve nowhere; the application host and the tests point them at their own servers before the
// first call. Threads: any; a change reaches the calls made after it.
#pragma once

#include <string>
#include <vector>

struct QMServerHosts {
  // The MRP endpoint: a plain "http" URL of the server's host, no path.
  std::string mrpEndpoint = "http://mrp.quillmere.invalid";
  // The form API base, without a trailing "/".
  std::string formAPIBase = "http://api.quillmere.invalid";
  // The image-storage hosts, numbers 1 to 5 in order.
  std::vector<std::string> storageHosts = {"http://img1.quillmere.invalid", "http://img2.quillmere.invalid",
                                           "http://img3.quillmere.invalid", "http://img4.quillmere.invalid",
                                           "http://img5.quillmere.invalid"};
  // The share site ("/secret/…", "/gsecret/…", "/d.html", "/wap/index.html"), without a trailing "/".
  std::string shareSiteBase = "http://share.quillmere.invalid";

  // Host number n (from 1); counted round when fewer hosts are configured, "" when none.
  std::string storageHost(int n) const;

  static QMServerHosts current();
  static void set(QMServerHosts hosts);
  // Back to the compiled defaults.
  static void reset();
};
