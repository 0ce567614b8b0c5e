// KaloApiUtil: the probes the Kalo kit shares between its record and its transport.
//
// Class-level state, main thread only, as the rest of the kit.
#pragma once

class KaloApiUtil {
 public:
  // Whether the system version is above 6.9, which decides where an exchange record's bytes
  // travel: inside the record on the general pasteboard (7.0 and later) or on the named file
  // pasteboard. The version text is read once from ui::Device and parsed as a leading number,
  // so "6.1.3" is 6.1 and a text that holds no number is 0.
  static bool isiOS7plus();

  // Forgets the version read, so a test can change the device's version.
  static void resetForTesting();
};
