/*
 * Tests the release-check code. readReleaseFile turns the downloaded JSON into a ReleaseInfo: it
 * fails with a fixed message on a bad version or download page, and otherwise keeps going,
 * emptying or trimming broken optional members. cleanDisplayText, versionNumbers and
 * isNewerVersion are checked directly, as are updateUrl, which takes a test address from the
 * environment, and downloadWithCurl's refusal of addresses that are not https. The last test edits
 * a valid file at random, with a fixed seed, and asserts that whatever the reader accepts stays
 * within the bounds the earlier tests pin down.
 */
#include "update/release_check.h"

#include <gtest/gtest.h>

#include <random>

#include "common/website.h"
#include "support/environment_guard.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::EnvironmentGuard;

// A release file around the given members; the defaults make a valid one.
std::string releaseFile(const std::string& version = "\"0.3.1\"", const std::string& url = "",
                        const std::string& extra = "") {
  // An empty url selects a valid page under websiteRoot(). A non-empty one is pasted in as raw
  // JSON, so callers add their own quotes, or pass an array, to test a member that is not a
  // string.
  const std::string page = url.empty() ? "\"" + websiteRoot() + "releases/0.3.1\"" : url;
  // extra is pasted right after the url member, so it has to begin with a comma to stay valid
  // JSON.
  return "{\"version\":" + version + ",\"url\":" + page + extra + "}";
}

TEST(ReleaseFile, ReadsEveryMember) {
  // The digest is 16 hex digits plus 48 'f', 64 in all. The "linux" package, the empty note, the
  // number 3 among the notes and the unknown "extra" member are all expected to be skipped without
  // failing.
  const std::string text = releaseFile(
      "\"0.3.1\"", "",
      ",\"date\":\"2024-06-01\",\"packages\":{\"win64\":{\"file\":\"vantrel-0.3.1-win64.zip\",\"sha256\":\"" +
          std::string("0123456789abcdef") + std::string(48, 'f') +
          "\"},\"linux\":{\"file\":\"other\"}},\"notes\":[\"Faster installs.\",\"\",3,\"Fixed \\u00e9\"],\"extra\":1");
  ReleaseInfo info;
  std::string error;
  ASSERT_TRUE(readReleaseFile(text, info, error)) << error;
  EXPECT_EQ(info.version, "0.3.1");
  EXPECT_EQ(info.downloadPage, websiteRoot() + "releases/0.3.1");
  EXPECT_EQ(info.date, "2024-06-01");
  EXPECT_EQ(info.packageFile, "vantrel-0.3.1-win64.zip");
  EXPECT_EQ(info.packageDigest, "0123456789abcdef" + std::string(48, 'f'));
  EXPECT_EQ(info.notes, "- Faster installs.\n- Fixed \xC3\xA9\n");
}

TEST(ReleaseFile, RulesAndTheirMessages) {
  const std::string badVersion = "no version of the form 0.2.9";
  const std::string badPage = "the download page is not on " + websiteRoot();
  const std::string root = websiteRoot();
  struct Case {
    std::string text;
    std::string error;  // empty: the file is read
  };
  // The error text must match exactly. A page of root plus 200 - root.size() letters is 200 bytes
  // and passes, and one byte more fails. The root with its final slash swapped for
  // ".evil.example/" fails, so the check takes the whole root, slash included, not just the host
  // as a prefix.
  const std::vector<Case> cases = {
      {"", "not a JSON object"},
      {"[1]", "not a JSON object"},
      {"\"0.3.1\"", "not a JSON object"},
      {"{\"version\":", "not a JSON object"},
      {"<html>", "not a JSON object"},
      // Versions: two to four groups of one to four digits.
      {releaseFile("\"0.3\""), ""},
      {releaseFile("\"0.3.0.1\""), ""},
      {releaseFile("\"9999.9999.9999.9999\""), ""},
      {releaseFile("\"1\""), badVersion},
      {releaseFile("\"0.3.0.0.1\""), badVersion},
      {releaseFile("\"0.12345.0\""), badVersion},
      {releaseFile("\"0.3.\""), badVersion},
      {releaseFile("\"v0.3.0\""), badVersion},
      {releaseFile("\"0..3\""), badVersion},
      {releaseFile("\".0.3\""), badVersion},
      {releaseFile("\"0.3.0 \""), badVersion},
      {releaseFile("\"\""), badVersion},
      {releaseFile("0.3"), badVersion},  // a number, not a string
      {"{\"url\":\"" + root + "\"}", badVersion},
      // Download pages: on the site, at most 200 bytes, none of the unsafe bytes.
      {releaseFile("\"0.3.1\"", "\"" + root + "\""), ""},
      {releaseFile("\"0.3.1\"", "\"" + root + std::string(200 - root.size(), 'a') + "\""), ""},
      {releaseFile("\"0.3.1\"", "\"" + root + std::string(201 - root.size(), 'a') + "\""), badPage},
      {releaseFile("\"0.3.1\"", "\"https://elsewhere.example/\""), badPage},
      {releaseFile("\"0.3.1\"", "\"" + root.substr(0, root.size() - 1) + ".evil.example/\""), badPage},
      {releaseFile("\"0.3.1\"", "\"http://" + websiteHost() + "/\""), badPage},
      {releaseFile("\"0.3.1\"", "\"" + root + "a b\""), badPage},
      {releaseFile("\"0.3.1\"", "\"" + root + "a\\\"b\""), badPage},
      {releaseFile("\"0.3.1\"", "\"" + root + "<script>\""), badPage},
      {releaseFile("\"0.3.1\"", "\"" + root + "a\\\\b\""), badPage},
      {releaseFile("\"0.3.1\"", "[\"" + root + "\"]"), badPage},
      {"{\"version\":\"0.3.1\"}", badPage},
      // Broken optional members leave their fields empty without failing.
      {releaseFile("\"0.3.1\"", "", ",\"date\":5,\"packages\":[],\"notes\":{}"), ""},
      {releaseFile("\"0.3.1\"", "", ",\"packages\":{\"win64\":\"x\"}"), ""},
  };
  for (const Case& c : cases) {
    ReleaseInfo info;
    // A sentinel value: a failed read has to leave info untouched, so no field may be written
    // before every rule has passed.
    info.version = "before";
    std::string error;
    const bool ok = readReleaseFile(c.text, info, error);
    EXPECT_EQ(ok, c.error.empty()) << c.text;
    if (!ok) {
      EXPECT_EQ(error, c.error) << c.text;
      EXPECT_EQ(info.version, "before") << c.text;
    }
  }
}

TEST(ReleaseFile, OptionalMembersAreCheckedAndCleaned) {
  struct Case {
    std::string extra;
    // A pointer to member, so each case can name the one ReleaseInfo field it checks.
    std::string ReleaseInfo::*field;
    std::string expected;
  };
  // 64 'A's are hex digits but upper case, and they come out empty. The release digest is kept
  // only as exactly 64 lower-case hex digits.
  const std::string upper(64, 'A');
  const std::vector<Case> cases = {
      {",\"packages\":{\"win64\":{\"sha256\":\"" + upper + "\"}}", &ReleaseInfo::packageDigest, ""},
      {",\"packages\":{\"win64\":{\"sha256\":\"" + std::string(63, 'a') + "\"}}", &ReleaseInfo::packageDigest, ""},
      {",\"packages\":{\"win64\":{\"sha256\":\"" + std::string(65, 'a') + "\"}}", &ReleaseInfo::packageDigest, ""},
      {",\"packages\":{\"win64\":{\"sha256\":\"" + std::string(63, 'a') + "g\"}}", &ReleaseInfo::packageDigest, ""},
      {",\"packages\":{\"win64\":{\"file\":\"" + std::string(130, 'f') + "\"}}", &ReleaseInfo::packageFile,
       std::string(120, 'f')},
      {",\"date\":\"2024-06-01\\u0007 and some more words\"", &ReleaseInfo::date, "2024-06-01 and some"},
      {",\"notes\":[\"line\\nbreak\",\"\\u0001\\u0002\",\"  \",\"\\t\"]", &ReleaseInfo::notes, "- linebreak\n"},
  };
  for (const Case& c : cases) {
    ReleaseInfo info;
    std::string error;
    ASSERT_TRUE(readReleaseFile(releaseFile("\"0.3.1\"", "", c.extra), info, error)) << c.extra;
    EXPECT_EQ(info.*c.field, c.expected) << c.extra;
  }

  // 50 notes keep the first 40; a note of 500 bytes is cut without splitting a character.
  std::string notes = ",\"notes\":[";
  // Builds the array "1" to "50", with a comma before every element but the first.
  for (int i = 1; i <= 50; ++i) notes += (i > 1 ? ",\"" : "\"") + std::to_string(i) + "\"";
  notes += "]";
  ReleaseInfo info;
  std::string error;
  ASSERT_TRUE(readReleaseFile(releaseFile("\"0.3.1\"", "", notes), info, error));
  std::string expected;
  for (int i = 1; i <= 40; ++i) expected += "- " + std::to_string(i) + "\n";
  EXPECT_EQ(info.notes, expected);

  std::string longNote = "x";
  // "x" followed by 250 two-byte characters, 501 bytes in all.
  for (int i = 0; i < 250; ++i) longNote += "\xC3\xA9";  // 501 bytes
  ASSERT_TRUE(readReleaseFile(releaseFile("\"0.3.1\"", "", ",\"notes\":[\"" + longNote + "\"]"), info, error));
  // A 400-byte cut would keep "x" plus 399 bytes of the two-byte characters, ending on a lone lead
  // byte. That byte is dropped, which leaves "x" plus 398 bytes, or 199 whole characters.
  EXPECT_EQ(info.notes, "- x" + std::string(longNote.substr(1, 398)) + "\n");
}

TEST(CleanDisplayText, DropsControlsCutsWholeCharactersAndTrailingBlanks) {
  struct Case {
    std::string text;
    size_t limit;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"plain", 20, "plain"},
      {"a\tb\nc\rd\x7F" "e\x1F", 20, "abcde"},
      {"trailing   ", 20, "trailing"},
      {"  leading kept", 20, "  leading kept"},
      {"abcdef", 3, "abc"},
      {"ab\xC3\xA9", 3, "ab"},              // cut inside é: its lead byte goes too
      {"ab\xC3\xA9z", 4, "ab"},             // a cut right after é still removes it
      {"a\xE2\x82\xAC", 3, "a"},             // a cut inside €
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, "\xE2\x82\xAC"},
      {"ab c", 3, "ab"},                     // the cut leaves a blank, which goes
      {"\xFF\xFE", 20, "\xFF\xFE"},          // not cut: bytes stay as they are
      {"\x01\x02", 20, ""},
      {"", 0, ""},
      {"x", 0, ""},
  };
  // Bytes below 0x20 and 0x7F are dropped before the cut. Leading blanks stay, and trailing ones
  // go, including a blank that only the cut exposes. Bytes that are not valid UTF-8 are left alone
  // when no cut falls among them, and a limit of 0 always gives empty text.
  for (const Case& c : cases) EXPECT_EQ(cleanDisplayText(c.text, c.limit), c.expected) << c.text;
}

TEST(Versions, NumbersAndComparison) {
  // versionNumbers reads digit groups separated by dots. It skips a leading 'v', stops at the
  // first group that does not start with a digit, and saturates an overflowing group at
  // UINT64_MAX.
  EXPECT_EQ(versionNumbers("0.3.0"), (std::vector<uint64_t>{0, 3, 0}));
  EXPECT_EQ(versionNumbers("v1.2"), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(versionNumbers("1.2.x3"), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(versionNumbers("1.2."), (std::vector<uint64_t>{1, 2}));
  EXPECT_EQ(versionNumbers("1..2"), (std::vector<uint64_t>{1}));
  EXPECT_EQ(versionNumbers("release"), (std::vector<uint64_t>{}));
  EXPECT_EQ(versionNumbers("99999999999999999999999.1"), (std::vector<uint64_t>{UINT64_MAX, 1}));

  struct Case {
    const char* a;
    const char* b;
    bool newer;
  };
  // Missing groups count as zero: "0.3" and "0.3.0" are equal either way, "0.0.1" is newer than an
  // empty version, and "0.0" is not.
  const std::vector<Case> cases = {
      {"0.3.1", "0.3.0", true},  {"0.3.0", "0.3.1", false}, {"0.3", "0.3.0", false},  {"0.3.0", "0.3", false},
      {"0.3.0.1", "0.3", true},  {"0.10.0", "0.9.9", true},  {"1.0", "0.99.99", true}, {"0.3.0", "0.3.0", false},
      {"", "0.3.0", false},      {"x", "", false},          {"0.0.1", "", true},      {"0.0", "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isNewerVersion(c.a, c.b), c.newer) << c.a << " vs " << c.b;
}

TEST(UpdateUrl, TakesOnlyALocalTestAddress) {
  const std::string standard = websiteRoot() + "latest.json";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", standard},
      {"http://127.0.0.1:8080/latest.json", "http://127.0.0.1:8080/latest.json"},
      {"http://127.0.0.1:1/" + std::string(200 - 20, 'a'), "http://127.0.0.1:1/" + std::string(200 - 20, 'a')},
      {"http://127.0.0.1:1/" + std::string(200 - 19, 'a'), standard},  // 200 bytes: too long
      {"https://127.0.0.1:8080/", standard},
      {"http://localhost:8080/", standard},
      {"http://127.0.0.10:8080/", standard},
      {"http://127.0.0.1:80/a b", standard},
      {"http://127.0.0.1:80/a\"b", standard},
      {"http://127.0.0.1:80/<a>", standard},
      {"http://127.0.0.1:80/a\\b", standard},
  };
  for (const auto& [value, expected] : cases) {
    EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_UPDATE_URL", value}};
    EXPECT_EQ(updateUrl(), expected) << value;
  }
  // With the variable unset, the standard address is used as well.
  EnvironmentGuard env{{"CORVEL_LAUNCHER_TEST_UPDATE_URL", std::nullopt}};
  EXPECT_EQ(updateUrl(), standard);
}

// Each refused address must also clear body and set the fixed error. The list covers other
// schemes, a blank or quote in the host, an empty address, one beginning with '-', and the local
// test address that updateUrl accepts for plain http.
TEST(DownloadWithCurl, RefusesAddressesThatAreNotHttps) {
  for (const std::string address : {"http://example.com/latest.json", "ftp://x/", "file:///etc/passwd",
                                    "https://a b/", "https://a\"b/", "-o/tmp/x", "", "http://127.0.0.2:80/"}) {
    std::string body = "left from before";
    std::string error;
    EXPECT_FALSE(downloadWithCurl(address, body, error)) << address;
    EXPECT_EQ(error, "only https") << address;
    EXPECT_EQ(body, "") << address;
  }
}

// Hostile release files never crash the reader, and whatever it accepts is clean and bounded.
TEST(ReleaseFile, HostileFilesOnlyFailOrComeOutClean) {
  const std::string seed = releaseFile(
      "\"0.3.1\"", "",
      ",\"date\":\"2024-06-01\",\"packages\":{\"win64\":{\"file\":\"a.zip\",\"sha256\":\"" + std::string(64, 'b') +
          "\"}},\"notes\":[\"one\",\"two\\u0000\",\"\\ud800\"]");
  // A fixed seed makes every run apply the same edits, so a failure can be reproduced.
  std::mt19937 random(424242);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed;
    // Each round makes one to six edits: replacing a byte with any value, inserting a run of up to
    // 599 copies of one of the seven bytes in the string, or erasing up to 7 bytes.
    for (int e = 0, edits = 1 + static_cast<int>(random() % 6); e < edits; ++e) {
      const size_t at = random() % text.size();
      switch (random() % 3) {
        case 0:
          text[at] = static_cast<char>(random() % 256);
          break;
        case 1:
          text.insert(at, std::string(random() % 600, "x\x01\xC3\x7F\\n "[random() % 7]));
          break;
        default:
          text.erase(at, random() % 8);
          break;
      }
    }
    ReleaseInfo info;
    std::string error;
    if (!readReleaseFile(text, info, error)) {
      // A refusal must always come with a message.
      ASSERT_FALSE(error.empty());
      continue;
    }
    ++accepted;
    // These bounds match the earlier tests: a 20-byte date, a 120-byte file name, a 200-byte page,
    // and a digest that is either absent or 64 characters.
    ASSERT_LE(info.date.size(), 20u);
    ASSERT_LE(info.packageFile.size(), 120u);
    ASSERT_LE(info.downloadPage.size(), 200u);
    ASSERT_TRUE(info.packageDigest.empty() || info.packageDigest.size() == 64);
    size_t lines = 0;
    for (const char c : info.date + info.packageFile + info.downloadPage)
      ASSERT_GE(static_cast<unsigned char>(c), 0x20u) << text;
    // Every note must end in a newline and be at most 402 bytes, which is "- " plus the 400-byte
    // cut, with no more than 40 lines.
    for (size_t start = 0; start < info.notes.size(); ++lines) {
      const size_t end = info.notes.find('\n', start);
      ASSERT_NE(end, std::string::npos);
      ASSERT_LE(end - start, 402u);
      start = end + 1;
    }
    ASSERT_LE(lines, 40u);
  }
  // At least one accepted round shows that the edits do not break every file, so the checks above
  // were actually exercised.
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace tovrik::launcher
