// The snapshots window tests take of the launcher's window (a binary PPM of one frame, written by
// the snapshot hook) and bounds-checked reading of their pixels.
//
// A failed snapshot stops the test where it happens, as a failed ASSERT would, also from inside a
// helper that returns the picture: snapshotOfRun and Picture::at throw, and GoogleTest ends the
// test with the exception's message ("C++ exception with description ... thrown in the test
// body"). So no test goes on to read the pixels of a picture that is not there.
#pragma once

#include <cstddef>
#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>

#include "support/run_program.h"

namespace tovrik::testing {

// Why a snapshot could not be taken or a pixel read.
class SnapshotFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A rectangle of a picture in pixels: from (x0, y0) up to, not including, (x1, y1).
struct Box {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool overlaps(const Box& other) const { return x0 < other.x1 && other.x0 < x1 && y0 < other.y1 && other.y0 < y1; }
};

inline std::ostream& operator<<(std::ostream& out, const Box& box) {
  return out << "(" << box.x0 << "," << box.y0 << ")-(" << box.x1 << "," << box.y1 << ")";
}

// A colour by its channels, from 0 to 255.
struct Rgb {
  int r, g, b;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::string pixels;  // RGB, rows from the top

  // Channel 0 (red), 1 (green) or 2 (blue) of the pixel at (x, y), from 0 to 255. A position or
  // channel outside the picture throws SnapshotFailure naming it.
  int at(int x, int y, int channel) const;

  // How many pixels of the rectangle from (x0, y0) up to, not including, (x1, y1) pass
  // test(red, green, blue). Every pixel is read through at(), so the rectangle must lie inside.
  template <typename Test>
  int count(int x0, int y0, int x1, int y1, Test test) const {
    int found = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) found += test(at(x, y, 0), at(x, y, 1), at(x, y, 2)) ? 1 : 0;
    }
    return found;
  }
};

// The hub's orange of headings, tabs, labels and the banner's title, at full strength.
inline bool isHubOrange(int r, int g, int b) { return r > 200 && g > 90 && g < 200 && b < 100; }

// How many pixels of the rectangle (as Picture::count) are the hub's orange.
inline int hubOrangeIn(const Picture& picture, int x0, int y0, int x1, int y1) {
  return picture.count(x0, y0, x1, y1, isHubOrange);
}

// Reads a binary PPM as the snapshot hook writes it: "P6\n<width> <height>\n255\n" and the pixels.
// False, with `why` saying what is wrong, for a missing file or anything but one whole picture.
bool readPpm(const std::filesystem::path& path, Picture& picture, std::string& why);

// The picture a snapshot run of the launcher's window left at `path`. Throws SnapshotFailure (the
// test stops) unless the run ended with 0, printed "launcher snapshot: PATH" and wrote one whole
// picture there; the message holds the run's output.
Picture snapshotOfRun(const RunResult& run, const std::filesystem::path& path);

}  // namespace tovrik::testing
