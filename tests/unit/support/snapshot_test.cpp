/*
 * Tests the snapshot support for end-to-end runs. readPpm loads a binary P6 picture into a
 * Picture, or returns false with a reason. Picture's at and count throw SnapshotFailure for
 * anything outside the picture. snapshotOfRun turns a finished RunResult and a path into a
 * Picture, or throws SnapshotFailure naming the cause. Each case rewrites the same file in a
 * TempFolder.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/snapshot.h"
#include "support/temp_folder.h"

namespace tovrik::testing {
namespace {

// A 2 x 1 picture: a red pixel, then a blue one.
const std::string kTwoPixels = std::string("P6\n2 1\n255\n") + std::string("\xff\x00\x00\x00\x00\xff", 6);

// Only an exact P6 header followed by exactly width x height x 3 bytes is accepted; for the 2 x 1
// picture that is 6 pixel bytes, so one byte fewer or one more fails. A 0 x 0 size is refused too.
TEST(SnapshotPicture, ReadsOnlyWholePictures) {
  TempFolder temp;
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
  };
  const Case cases[] = {
      {"a whole picture", kTwoPixels, true},
      {"an empty file", "", false},
      {"another format", "P3\n2 1\n255\n1 2 3 4 5 6\n", false},
      {"a pixel cut short", kTwoPixels.substr(0, kTwoPixels.size() - 1), false},
      {"a byte too many", kTwoPixels + "x", false},
      {"no pixels at all", "P6\n0 0\n255\n", false},
  };
  for (const Case& c : cases) {
    writeFile(temp / "picture.ppm", c.bytes);
    Picture picture;
    std::string why;
    EXPECT_EQ(readPpm(temp / "picture.ppm", picture, why), c.whole) << c.what;
    // The reason must be empty exactly when the read succeeds, and filled otherwise.
    EXPECT_EQ(why.empty(), c.whole) << c.what << ": " << why;
  }
  Picture picture;
  std::string why;
  EXPECT_FALSE(readPpm(temp / "missing.ppm", picture, why));
  // For a file that is not there, the reason names the file.
  EXPECT_NE(why.find("missing.ppm"), std::string::npos) << why;
}

TEST(SnapshotPicture, PixelsOutsideThePictureStopTheTest) {
  TempFolder temp;
  writeFile(temp / "picture.ppm", kTwoPixels);
  Picture picture;
  std::string why;
  ASSERT_TRUE(readPpm(temp / "picture.ppm", picture, why)) << why;
  // Channel 0 of pixel (0,0) is the red of the first pixel; channel 2 of pixel (1,0) is the blue
  // of the second.
  EXPECT_EQ(picture.at(0, 0, 0), 255);
  EXPECT_EQ(picture.at(1, 0, 2), 255);
  EXPECT_EQ(picture.at(1, 0, 0), 0);
  // Over the whole 2 x 1 area, only the red pixel has a red value above 200.
  EXPECT_EQ(picture.count(0, 0, 2, 1, [](int r, int, int) { return r > 200; }), 1);

  for (const auto& [x, y, channel] : {std::tuple{-1, 0, 0}, std::tuple{2, 0, 0}, std::tuple{0, 1, 0},
                                      std::tuple{0, -1, 0}, std::tuple{0, 0, 3}, std::tuple{0, 0, -1}}) {
    // Each of x, y and channel is tried just past both ends: width 2, height 1, channels 0..2.
    EXPECT_THROW(picture.at(x, y, channel), SnapshotFailure) << x << "," << y << " channel " << channel;
  }
  // An area 3 pixels wide reaches past the width of 2, so count throws as well.
  EXPECT_THROW(picture.count(0, 0, 3, 1, [](int, int, int) { return true; }), SnapshotFailure);
  // A default Picture has no pixels, so even (0,0,0) lies outside it.
  EXPECT_THROW(Picture{}.at(0, 0, 0), SnapshotFailure);
}

TEST(SnapshotPicture, ARunThatTookNoSnapshotStopsTheTest) {
  TempFolder temp;
  const auto path = temp / "hub.ppm";
  // The line snapshotOfRun looks for in the run's printed output; it names the picture path and
  // its size.
  const std::string printed = "launcher snapshot: " + path.string() + " (2x1)\n";
  writeFile(path, kTwoPixels);

  // Exit code 0, the snapshot line and a false last field make the run that succeeds.
  RunResult good{0, printed, "", false};
  const Picture picture = snapshotOfRun(good, path);
  EXPECT_EQ(picture.width, 2);
  EXPECT_EQ(picture.height, 1);

  struct Case {
    const char* what;
    RunResult run;
    bool fileThere;
    const char* message;
  };
  const Case cases[] = {
      {"a failed run", {1, printed, "could not open the window", false}, true, "could not open the window"},
      {"a run that timed out", {137, printed, "", true}, true, "did not end in time"},
      {"no snapshot line", {0, "hub: home\n", "", false}, true, "did not print"},
      {"no picture", {0, printed, "", false}, false, "is not a picture"},
  };
  for (const Case& c : cases) {
    // The file is set up afresh for each case, because the case before may have removed it.
    if (c.fileThere) writeFile(path, kTwoPixels);
    else std::filesystem::remove(path);
    try {
      snapshotOfRun(c.run, path);
      // Reached only if snapshotOfRun returned instead of throwing.
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const SnapshotFailure& failure) {
      // Each message must contain its cause: the failed run's own error text, the timeout, the
      // missing line, or the unreadable picture.
      EXPECT_NE(std::string(failure.what()).find(c.message), std::string::npos) << c.what << ": " << failure.what();
    }
  }
}

}  // namespace
}  // namespace tovrik::testing
