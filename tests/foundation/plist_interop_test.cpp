// Checks the property-list formats against an independent implementation: Python's standard
// plistlib reads what we write and writes lists that we read. Skipped without python3.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

#include "platform/foundation/foundation.h"
#include "tests/support/support.h"

using ns::Array;
using ns::Data;
using ns::Dictionary;
using ns::PropertyListFormat;
using ns::Value;

namespace {

// The same list as SAMPLE in the script below.
Value sample(bool withUid) {
  // Forty bytes repeating 00 01 FE FF, matching the script's pattern repeated ten times.
  Data blob;
  for (int i = 0; i < 10; ++i) blob.insert(blob.end(), {0x00, 0x01, 0xFE, 0xFF});
  Dictionary d{
      {"text", "秘密 😀 <&>\ttab"},
      {"empty", ""},
      {"ints", Array{0, 255, 256, 65536, int64_t{4294967296}, -1, std::numeric_limits<int64_t>::min(),
                     std::numeric_limits<int64_t>::max()}},
      {"big", std::numeric_limits<uint64_t>::max()},
      {"reals", Array{1.5, -0.25, 1e300}},
      {"flags", Array{true, false}},
      {"data", blob},
      {"date", ns::Date{1400000000}},
      {"nested", Dictionary{{"list", Array{Array{}, Dictionary{}}}, {"k", "v"}}},
  };
  // Only the binary sample carries a UID; the script compares the XML file against SAMPLE, which
  // has none.
  if (withUid) d.set("uid", ns::UID::make(7));
  return d;
}

// Run by python3 with the temporary folder as its argument. It loads ours.bplist and ours.xml and
// compares them, kinds included, with its own copy of the sample. It then follows UIDs through the
// keyed archive's $objects table to rebuild the archived dictionary. Finally it writes
// theirs.bplist, theirs.xml and a hand-built keyed archive of an NSMutableDictionary for the C++
// side to read. Each mismatch is printed and makes the exit status 1.
const char* kScript = R"PY(
import datetime, os, plistlib, sys

folder = sys.argv[1]
SAMPLE = {
    "text": "秘密 😀 <&>\ttab",
    "empty": "",
    "ints": [0, 255, 256, 65536, 4294967296, -1, -9223372036854775808, 9223372036854775807],
    "big": 18446744073709551615,
    "reals": [1.5, -0.25, 1e300],
    "flags": [True, False],
    "data": b"\x00\x01\xfe\xff" * 10,
    "date": datetime.datetime(2014, 5, 13, 16, 53, 20),
    "nested": {"list": [[], {}], "k": "v"},
}
WITH_UID = dict(SAMPLE, uid=plistlib.UID(7))
failures = []

def path(name):
    return os.path.join(folder, name)

def check(name, expected):
    with open(path(name), "rb") as f:
        got = plistlib.load(f)
    if got != expected:
        failures.append("%s: %r != %r" % (name, got, expected))
    # Kinds matter as much as values: True is not 1.
    if got.get("flags") != [True, False] or not all(type(x) is bool for x in got["flags"]):
        failures.append("%s: flags lost their kind" % name)
    if not all(type(x) is float for x in got["reals"]):
        failures.append("%s: reals lost their kind" % name)

check("ours.bplist", WITH_UID)
check("ours.xml", SAMPLE)

with open(path("archive.bin"), "rb") as f:
    archive = plistlib.load(f)
objects = archive["$objects"]

def resolve(ref):
    value = objects[ref.data]
    if isinstance(value, dict) and "$class" in value:
        name = objects[value["$class"].data]["$classname"]
        if name == "NSDictionary":
            return {resolve(k): resolve(v) for k, v in zip(value["NS.keys"], value["NS.objects"])}
        if name == "NSArray":
            return [resolve(v) for v in value["NS.objects"]]
        return ("object", name)
    return value

if archive.get("$archiver") != "NSKeyedArchiver" or archive.get("$version") != 100000 or objects[0] != "$null":
    failures.append("archive layout: %r" % archive)
elif resolve(archive["$top"]["root"]) != {"a": 1, "b": ["x", 2.5]}:
    failures.append("archive content: %r" % resolve(archive["$top"]["root"]))

with open(path("theirs.bplist"), "wb") as f:
    plistlib.dump(WITH_UID, f, fmt=plistlib.FMT_BINARY, sort_keys=False)
with open(path("theirs.xml"), "wb") as f:
    plistlib.dump(SAMPLE, f, fmt=plistlib.FMT_XML, sort_keys=False)
with open(path("theirs-archive.bin"), "wb") as f:
    plistlib.dump({
        "$version": 100000,
        "$archiver": "NSKeyedArchiver",
        "$top": {"root": plistlib.UID(1)},
        "$objects": ["$null",
                     {"NS.keys": [plistlib.UID(2)], "NS.objects": [plistlib.UID(3)], "$class": plistlib.UID(4)},
                     "key", "value",
                     {"$classname": "NSMutableDictionary",
                      "$classes": ["NSMutableDictionary", "NSDictionary", "NSObject"]}],
    }, f, fmt=plistlib.FMT_BINARY)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
)PY";

// Writes the bytes as they are, in binary mode; failures to open or write are not reported.
void writeFile(const std::string& path, const Data& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Reads the script's captured output, so a failing status comes with its messages.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class PlistInteropTest : public qmtest::HomeTest {};

}  // namespace

TEST_F(PlistInteropTest, PythonPlistlibReadsOursAndWeReadItsLists) {
  // Checks for both python3 and plistlib.UID, which the script needs for the uid entry and the
  // archive references.
  if (std::system("python3 -c 'import plistlib; plistlib.UID' >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "python3 with plistlib is not available";
  }
  const std::string dir = ns::paths::temporary();
  auto bplist = ns::PropertyListSerialization::dataWithPropertyList(sample(true), PropertyListFormat::Binary);
  auto xml = ns::PropertyListSerialization::dataWithPropertyList(sample(false), PropertyListFormat::XML);
  // The script expects this archive to resolve to a dictionary with a mapped to 1 and b mapped to
  // the list x, 2.5.
  auto archive = ns::KeyedArchiver::archivedDataWithRootObject(Dictionary{{"a", 1}, {"b", Array{"x", 2.5}}});
  ASSERT_TRUE(bplist && xml && archive);
  writeFile(dir + "/ours.bplist", *bplist);
  writeFile(dir + "/ours.xml", *xml);
  writeFile(dir + "/archive.bin", *archive);
  writeFile(dir + "/check.py", ns::dataFromString(kScript));

  // Standard output and errors go to out.txt, which the assertion prints when the script fails.
  const std::string command = "python3 '" + dir + "/check.py' '" + dir + "' > '" + dir + "/out.txt' 2>&1";
  int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << readText(dir + "/out.txt");

  // Python wrote the same sample, so reading it back must give a Value equal to the one built
  // here, UID included for the binary file.
  EXPECT_EQ(ns::propertyListWithContentsOfFile(dir + "/theirs.bplist"), sample(true));
  EXPECT_EQ(ns::propertyListWithContentsOfFile(dir + "/theirs.xml"), sample(false));
  std::ifstream in(dir + "/theirs-archive.bin", std::ios::binary);
  Data theirs((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ns::ErrorPtr error;
  // The archive names NSMutableDictionary, yet unarchiving must give a plain dictionary mapping
  // key to value; the error's description is printed if it does not.
  EXPECT_EQ(ns::KeyedUnarchiver::unarchiveObjectWithData(theirs, &error), Value(Dictionary{{"key", "value"}}))
      << (error ? error->description() : "");
}
