/*
 * Tests ZipArchiver, which unpacks zip archives into a destination folder and writes new archives.
 * writeZip uses minizip's writer to build each input entry by entry, with exact names, dates,
 * external attributes and methods, so tests can feed backslash names, parent steps, absolute
 * paths, links and invalid UTF-8. Each test gets a fresh temporary root holding a dest folder,
 * removed again in the destructor. ICU's default time zone is set to Asia/Shanghai for the test,
 * so MS-DOS dates map to fixed epoch seconds, and the previous zone is restored afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unicode/timezone.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/paths.h"
#include "src/sdk/pemo/package/zip_archiver.h"

namespace fs = std::filesystem;

namespace {

// An entry defaults to deflate. Method 0 stores the data uncompressed. The upper 16 bits of
// externalAttributes carry a Unix mode, as the tests show by shifting modes left 16.
struct Entry {
  std::string name;
  std::string data;
  uint32_t dosDate = 0x4A2C6ACD;  // 2017-01-12 13:26:26
  uint32_t externalAttributes = 0;
  int method = Z_DEFLATED;
};

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A zip written entry by entry as given, names and attributes untouched. An entry dated 0 gets
// date 0 in both of its headers (minizip would date it otherwise).
void writeZip(const std::string& path, const std::vector<Entry>& entries) {
  // APPEND_STATUS_CREATE starts a new archive. The ASSERT below returns only from writeZip,
  // leaving no file for the test to open.
  zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(zip, nullptr);
  for (const auto& e : entries) {
    zip_fileinfo info{};
    // An entry meant to be dated 0 is written with 0x12345678. Every occurrence of that value's
    // little-endian bytes is zeroed after the archive is closed.
    info.dosDate = e.dosDate == 0 ? 0x12345678 : e.dosDate;
    info.external_fa = e.externalAttributes;
    zipOpenNewFileInZip(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                        e.method == 0 ? 0 : Z_DEFAULT_COMPRESSION);
    zipWriteInFileInZip(zip, e.data.data(), static_cast<unsigned>(e.data.size()));
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::string bytes = readFile(path);
  // The date appears in both the local and the central header, so every match is replaced. The
  // replacement has the same length, so no offset in the file moves.
  for (size_t at = 0; (at = bytes.find("\x78\x56\x34\x12", at)) != std::string::npos; at += 4) {
    bytes.replace(at, 4, std::string(4, '\0'));
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class ZipArchiverTest : public ::testing::Test {
 protected:
  // createDefault returns a copy owned here; adoptDefault takes ownership of the Shanghai zone.
  ZipArchiverTest() : previousZone_(icu::TimeZone::createDefault()) {
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("Asia/Shanghai"));
    fs::create_directories(destination_);
  }
  ~ZipArchiverTest() override {
    // release hands ownership of the saved zone back to ICU.
    icu::TimeZone::adoptDefault(previousZone_.release());
    fs::remove_all(root_);
  }

  std::string archive(const std::vector<Entry>& entries, const std::string& name = "a.zip") {
    const std::string path = root_ + "/" + name;
    writeZip(path, entries);
    return path;
  }

  // Only whole seconds are kept, so results compare exactly with MS-DOS times, which have
  // whole-second values.
  static double modificationTime(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return static_cast<double>(st.st_mtim.tv_sec);
  }

  std::unique_ptr<icu::TimeZone> previousZone_;
  // root_ is declared before destination_, so it is initialized first; destination_ is built from
  // it.
  std::string root_ = ns::paths::makeTemporaryDirectory("zip-test");
  std::string destination_ = root_ + "/dest";
};

// 2017-01-12 13:26:52 in Shanghai.
constexpr double kJanuaryTwelfth = 1484198812;
// MS-DOS fields, from high bits to low: year since 1980 (37 gives 2017), month 1, day 12, hour 13,
// minute 26, and seconds halved (26 gives 52).
constexpr uint32_t kJanuaryTwelfthMSDOS = (37u << 25) | (1u << 21) | (12u << 16) | (13u << 11) | (26u << 5) | 26u;

TEST_F(ZipArchiverTest, BackslashNamesLandInTheSameFoldersAsSlashNames) {
  // Records each delegate call in order, so the expected list fixes both the number of calls and
  // their sequence.
  struct Recorder : ZipArchiverDelegate {
    std::vector<std::string> events;
    void zipArchiveWillUnzipArchiveAtPath(const std::string&, const ZipGlobalInfo& info) override {
      events.push_back("will archive " + std::to_string(info.numberEntry));
    }
    void zipArchiveDidUnzipFileAtIndex(int64_t index, int64_t total, const std::string&, const ZipFileInfo&) override {
      events.push_back("did " + std::to_string(index) + "/" + std::to_string(total));
    }
    void zipArchiveDidUnzipArchiveAtPath(const std::string&, const ZipGlobalInfo&, const std::string&) override {
      events.push_back("did archive");
    }
  } recorder;
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(
      archive({{"js\\", ""}, {"js\\sub\\a.js", "back"}}, "back.zip"), destination_ + "/back", &recorder));
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(archive({{"js/", ""}, {"js/sub/a.js", "slash"}}, "slash.zip"),
                                           destination_ + "/slash"));
  EXPECT_EQ(readFile(destination_ + "/back/js/sub/a.js"), "back");
  EXPECT_EQ(readFile(destination_ + "/slash/js/sub/a.js"), "slash");
  // One start event, one event per entry with zero-based indexes that include the folder entry,
  // then one finish event.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"will archive 2", "did 0/2", "did 1/2", "did archive"}));
}

TEST_F(ZipArchiverTest, OverwriteOffKeepsAnExistingFileAndGoesOn) {
  const std::string path = archive({{"a.txt", "new"}, {"b.txt", "b"}});
  writeFile(destination_ + "/a.txt", "old");
  // With overwrite off and an empty password, a.txt keeps its old content but the run still goes
  // on to write b.txt and report success.
  EXPECT_TRUE(ZipArchiver::unzipFileAtPath(path, destination_, false, "", nullptr));
  EXPECT_EQ(readFile(destination_ + "/a.txt"), "old");
  EXPECT_EQ(readFile(destination_ + "/b.txt"), "b");
  // The short overload overwrites, so a second run replaces the old content.
  EXPECT_TRUE(ZipArchiver::unzipFileAtPath(path, destination_));
  EXPECT_EQ(readFile(destination_ + "/a.txt"), "new");
}

TEST_F(ZipArchiverTest, DatesComeFromTheMSDOSFieldsUnlessTheFieldIsZero) {
  EXPECT_EQ(ZipArchiver::dateWithMSDOSFormat(kJanuaryTwelfthMSDOS).secondsSince1970, kJanuaryTwelfth);
  writeFile(destination_ + "/undated.txt", "x");
  // undated.txt exists before unpacking; its date-0 entry must leave it with the time of writing,
  // which is no earlier than this.
  const double before = modificationTime(destination_ + "/undated.txt");
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(
      archive({{"dir/", "", kJanuaryTwelfthMSDOS}, {"dir/dated.txt", "d", kJanuaryTwelfthMSDOS},
               {"undated.txt", "u", 0}}),
      destination_));
  EXPECT_EQ(modificationTime(destination_ + "/dir/dated.txt"), kJanuaryTwelfth);
  // Writing dir/dated.txt changes dir's own time, so the folder date holds only if it is set after
  // the folder's files are written.
  EXPECT_EQ(modificationTime(destination_ + "/dir"), kJanuaryTwelfth) << "the final pass puts folder dates back";
  EXPECT_GE(modificationTime(destination_ + "/undated.txt"), before);
  EXPECT_EQ(readFile(destination_ + "/undated.txt"), "u");
}

TEST_F(ZipArchiverTest, UnixModesKeepOnlyPermissionBits) {
  // Modes 0100644 and 0104755 are shifted into the upper 16 bits. The second also sets the setuid
  // bit, which must not survive unpacking.
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(
      archive({{"plain", "p", kJanuaryTwelfthMSDOS, 0100644u << 16}, {"setid", "s", kJanuaryTwelfthMSDOS, 0104755u << 16}}),
      destination_));
  struct stat st {};
  ::stat((destination_ + "/plain").c_str(), &st);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  ::stat((destination_ + "/setid").c_str(), &st);
  // The setuid bit is dropped; the 0755 permission bits remain.
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// Code -1 means the archive could not be opened at all, whether missing or not a zip. Code -2
// means it opened but had no first entry.
TEST_F(ZipArchiverTest, ArchivesThatCannotBeOpenedSayWhy) {
  struct Case {
    const char* name;
    std::string path;
    int64_t code;
    const char* text;
  };
  const std::string empty = archive({}, "empty.zip");
  const std::string commented = root_ + "/commented.zip";
  // Closing a freshly created archive with a comment leaves a valid zip that has no entries.
  zipClose(zipOpen(commented.c_str(), APPEND_STATUS_CREATE), "nothing but a comment");
  writeFile(root_ + "/garbage.zip", "not a zip at all");
  for (const auto& c : std::vector<Case>{{"missing", root_ + "/none.zip", -1, "failed to open zip file"},
                                         {"garbage", root_ + "/garbage.zip", -1, "failed to open zip file"},
                                         {"empty", empty, -2, "failed to open first file in zip file"},
                                         {"empty with comment", commented, -2, "failed to open first file in zip file"}}) {
    SCOPED_TRACE(c.name);
    ns::ErrorPtr error;
    EXPECT_FALSE(ZipArchiver::unzipFileAtPath(c.path, destination_, true, "", &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), ZipArchiverErrorDomain);
    EXPECT_EQ(error->code(), c.code);
    EXPECT_EQ(error->localizedDescription(), c.text);
  }
}

// Nothing an archive says may write outside the destination or plant a link in it.
TEST_F(ZipArchiverTest, EntriesThatWouldLeaveTheDestinationWriteNothing) {
  // 0120777 is a symbolic-link file type with full permissions, shifted into the upper 16 bits.
  const uint32_t linkMode = 0120777u << 16;
  // Every entry here except "a/../inside" is skipped, yet the run still returns true.
  // "a/../inside" resolves inside the destination and is written as "inside".
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(archive({{"../x", "up"},
                                                     {"/x", "absolute"},
                                                     {"a/../../x", "climb"},
                                                     {"..\\y", "back up"},
                                                     {"link", "../outside", kJanuaryTwelfthMSDOS, linkMode, 0},
                                                     {"stored-link", "../outside", kJanuaryTwelfthMSDOS, 0x4000, 0},
                                                     {"bad\xff", "not UTF-8"},
                                                     {"a/../inside", "kept"}}),
                                           destination_));
  std::vector<std::string> outside;
  for (const auto& e : fs::directory_iterator(root_)) outside.push_back(e.path().filename().string());
  std::sort(outside.begin(), outside.end());
  // Nothing new appeared next to dest in the temporary root, so no entry climbed out of the
  // destination.
  EXPECT_EQ(outside, (std::vector<std::string>{"a.zip", "dest"}));
  std::vector<std::string> inside;
  for (const auto& e : fs::recursive_directory_iterator(destination_)) {
    // Neither entry carrying link data may become a symbolic link; only the single file "inside"
    // may exist.
    EXPECT_FALSE(e.is_symlink()) << e.path();
    inside.push_back(e.path().lexically_relative(destination_).string());
  }
  std::sort(inside.begin(), inside.end());
  EXPECT_EQ(inside, (std::vector<std::string>{"inside"}));
}

// A link the destination already holds does not carry an entry out of it either.
TEST_F(ZipArchiverTest, EntriesThroughALinkInTheDestinationWriteNothing) {
  fs::create_directories(root_ + "/elsewhere");
  // dest/out is a real link to a folder outside the destination, made before unpacking.
  fs::create_directory_symlink(root_ + "/elsewhere", destination_ + "/out");
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(archive({{"out/x", "through"}, {"out/sub/y", "deeper"}, {"in/z", "kept"}}),
                                           destination_));
  // Both entries under out/ are skipped, while in/z is still written.
  EXPECT_TRUE(fs::is_empty(root_ + "/elsewhere"));
  EXPECT_EQ(readFile(destination_ + "/in/z"), "kept");
}

// Bytes are counted as they inflate, whatever an entry declares; the run stops at the limit.
TEST_F(ZipArchiverTest, LimitsStopTheRun) {
  // The three entries total 6001 bytes: 3000, 3000 and 1.
  const std::string path = archive({{"a", std::string(3000, 'a')}, {"b", std::string(3000, 'b')}, {"c", "c"}});
  auto written = [&] {
    uintmax_t bytes = 0;
    // Each case removes the destination first, and a run that stops early may never recreate it.
    if (!fs::exists(destination_)) return bytes;
    for (const auto& e : fs::recursive_directory_iterator(destination_)) bytes += e.is_regular_file() ? e.file_size() : 0;
    return bytes;
  };
  struct Case {
    const char* name;
    ZipLimits limits;
    bool unpacks;
  };
  // The first limit counts entries, the second counts bytes, and both limits are inclusive. With
  // 6000 bytes, a and b fit exactly and c would exceed the limit. With 2 entries, or with 0, the
  // run stops before c or before a, so c is never written in any failing case.
  for (const auto& c : std::vector<Case>{{"within both", {3, 6001}, true},
                                         {"one byte short", {3, 6000}, false},
                                         {"one entry short", {2, 1 << 20}, false},
                                         {"no entries", {0, 1 << 20}, false}}) {
    SCOPED_TRACE(c.name);
    fs::remove_all(destination_);
    ns::ErrorPtr error;
    EXPECT_EQ(ZipArchiver::unzipFileAtPath(path, destination_, c.limits, &error), c.unpacks);
    // Even a failed run leaves no more bytes on disk than the byte limit.
    EXPECT_LE(written(), c.limits.maxBytes);
    if (c.unpacks) {
      EXPECT_EQ(readFile(destination_ + "/c"), "c");
    } else {
      ASSERT_TRUE(error);
      EXPECT_EQ(error->code(), -3);
      EXPECT_EQ(error->localizedDescription(), "zip file exceeds the unpacking limits");
      EXPECT_NE(readFile(destination_ + "/c"), "c");
    }
  }
}

TEST_F(ZipArchiverTest, WrittenArchivesUnpackToTheSameTree) {
  writeFile(root_ + "/src/config.json", "{}");
  writeFile(root_ + "/src/js/init.js", std::string(40000, 'i'));
  // Entries are named relative to src, so config.json unpacks at the top of the destination. The
  // 40000 repeated bytes give deflate real work.
  ASSERT_TRUE(ZipArchiver::createZipFileAtPath(root_ + "/out.zip", root_ + "/src"));
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(root_ + "/out.zip", destination_));
  EXPECT_EQ(readFile(destination_ + "/config.json"), "{}");
  EXPECT_EQ(readFile(destination_ + "/js/init.js"), std::string(40000, 'i'));

  ZipArchiver writer(root_ + "/data.zip");
  // writeData before open fails with false rather than throwing.
  EXPECT_FALSE(writer.writeData(ns::dataFromString("x"), "x")) << "no archive open yet";
  ASSERT_TRUE(writer.open());
  // A second open throws std::logic_error, while a missing source file makes writeFile return
  // false without ending the archive.
  EXPECT_THROW(writer.open(), std::logic_error);
  EXPECT_TRUE(writer.writeData(ns::dataFromString("data"), "d.txt"));
  EXPECT_FALSE(writer.writeFile(root_ + "/missing"));
  EXPECT_TRUE(writer.close());
  // The second close throws; the test checks the exact message.
  try {
    writer.close();
    ADD_FAILURE() << "closing twice must throw";
  } catch (const std::logic_error& e) {
    EXPECT_STREQ(e.what(), "[ZipArchiver] Attempting to close an archive which was never opened");
  }
  // The archive closed above holds d.txt, and it unpacks to the same content.
  ASSERT_TRUE(ZipArchiver::unzipFileAtPath(root_ + "/data.zip", destination_ + "/data"));
  EXPECT_EQ(readFile(destination_ + "/data/d.txt"), "data");
}

}  // namespace
