// The standalone installer window, opened in this process: under the test's X display when there
// is one (xvfb-run), else with SDL's offscreen video driver. Clicks are pushed into SDL's event
// queue at window pixels, so they pass through the renderer's conversion to canvas units as real
// ones do. Message boxes would block with a display: they are only reached with the dummy driver
// and no display, where SDL cannot show them.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/text.h"
#include "manage/folder_rules.h"
#include "platform/interrupt.h"
#include "support/environment_guard.h"
#include "support/system.h"
#include "support/temp_folder.h"
#include "ui/installer_window.h"

namespace tovrik::launcher {
namespace {

namespace fs = std::filesystem;
using testing::EnvironmentGuard;
using testing::TempFolder;
using testing::writeFile;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << "(" << c.r << ", " << c.g << ", " << c.b << ")"; }

const Rgb kBackground{10, 16, 31};
const Rgb kHeader{24, 42, 75};
const Rgb kStripe{116, 185, 92};
const Rgb kFieldFill{238, 242, 246};
const Rgb kButtonFill{91, 161, 76};
const Rgb kButtonGreyed{56, 65, 78};
const Rgb kTrack{36, 50, 70};

// A key press (down only: the form acts on it) with the given modifiers.
void pushKey(SDL_Keycode code, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = code;
  event.key.keysym.mod = modifiers;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

// A game controller's button press, as an open controller sends it.
void pushPad(SDL_GameControllerButton button) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERBUTTONDOWN;
  event.cbutton.button = static_cast<Uint8>(button);
  event.cbutton.state = SDL_PRESSED;
  ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

class InstallerWindowTest : public ::testing::TestWithParam<float> {
 protected:
  // The suite keeps SDL's video subsystem (and so one connection to the X server) for its whole
  // run: Xvfb resets itself when its last client leaves, and a window opened during that reset
  // cannot reach the display.
  static void SetUpTestSuite() {
    suiteEnvironment_ = new EnvironmentGuard();
    suiteEnvironment_->set("SDL_VIDEODRIVER", testing::windowTestVideoDriver());
    suiteEnvironment_->set("CORVEL_LAUNCHER_TEST_DISPLAY", std::nullopt);
    // Mesa would keep its shader cache in the real home folder.
    suiteEnvironment_->set("MESA_SHADER_CACHE_DISABLE", "true");
    for (int attempt = 0; attempt < 10 && !videoHeld_; ++attempt) {
      videoHeld_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      if (!videoHeld_) SDL_Delay(200);
    }
  }

  static void TearDownTestSuite() {
    if (videoHeld_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoHeld_ = false;
    delete suiteEnvironment_;
    suiteEnvironment_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(videoHeld_) << SDL_GetError();
    environment_.set("CORVEL_LAUNCHER_UI_SCALE", std::to_string(scale()));
    std::string error;
    ASSERT_TRUE(window_.open(error)) << error;
  }

  float scale() const { return GetParam(); }

  // A left-button release at canvas position (x, y), given in window pixels as the system would.
  void click(int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONUP;
    event.button.windowID = SDL_GetWindowID(window_.sdlWindow());
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = static_cast<int>(x * scale() + 0.5f);
    event.button.y = static_cast<int>(y * scale() + 0.5f);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  void quit() {
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }

  DecodedImage capture() { return captureOf(window_); }

  static DecodedImage captureOf(InstallerWindow& window) {
    DecodedImage image;
    std::string error;
    EXPECT_TRUE(window.capture(image, error)) << error;
    return image;
  }

  // The colour at canvas position (x, y).
  Rgb at(const DecodedImage& image, int x, int y) const {
    const int px = static_cast<int>((x + 0.5f) * scale());
    const int py = static_cast<int>((y + 0.5f) * scale());
    if (px >= image.width || py >= image.height) return {-1, -1, -1};
    const size_t index = (static_cast<size_t>(py) * image.width + px) * 4;
    return {image.pixels[index], image.pixels[index + 1], image.pixels[index + 2]};
  }

  static inline EnvironmentGuard* suiteEnvironment_ = nullptr;
  static inline bool videoHeld_ = false;
  EnvironmentGuard environment_;
  InstallerWindow window_;
  TempFolder temp_;
};

TEST_P(InstallerWindowTest, OpensAtTheScaleWithTheFormDrawn) {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_.sdlWindow(), &width, &height);
  EXPECT_EQ(width, static_cast<int>(760 * scale() + 0.5f));
  EXPECT_EQ(height, static_cast<int>(430 * scale() + 0.5f));
  EXPECT_STREQ(SDL_GetWindowTitle(window_.sdlWindow()), "Project Vantrel Installer");

  const DecodedImage image = capture();
  EXPECT_EQ(image.width, width);
  EXPECT_EQ(image.height, height);
  EXPECT_EQ(at(image, 5, 420), kBackground);
  EXPECT_EQ(at(image, 5, 40), kHeader);
  EXPECT_EQ(at(image, 5, 80), kStripe);
  EXPECT_EQ(at(image, 300, 140), kFieldFill);  // right of "No disc image chosen"
  EXPECT_EQ(at(image, 270, 305), kButtonGreyed);  // no paths yet
  EXPECT_EQ(at(image, 585, 130), kButtonFill);
  EXPECT_EQ(at(image, 100, 379), kBackground);  // no progress track while choosing

  // The pointer over the disc's Browse button lights it up, and only it.
  for (int i = 0; i < 20; ++i) {
    SDL_PumpEvents();  // what the display has to say about the new window comes first
    SDL_Delay(5);
  }
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.windowID = SDL_GetWindowID(window_.sdlWindow());
  motion.motion.x = static_cast<int>(600 * scale());
  motion.motion.y = static_cast<int>(140 * scale());
  ASSERT_EQ(SDL_PushEvent(&motion), 1) << SDL_GetError();
  quit();
  std::string disc, folder;
  EXPECT_FALSE(window_.chooseInstall({}, {}, disc, folder));
  const DecodedImage hovered = capture();
  EXPECT_EQ(at(hovered, 585, 130), (Rgb{137, 205, 106}));
  EXPECT_EQ(at(hovered, 585, 223), kButtonFill);

  // The title's "P" starts at (760 - 18 x 25) / 2 = 155 with its top row at 29.
  EXPECT_EQ(at(image, 156, 30), (Rgb{235, 244, 238}));
  EXPECT_EQ(at(image, 152, 30), kHeader);
}

TEST_P(InstallerWindowTest, ClicksPickThePathsAndInstall) {
  const std::string disc = pathText(temp_ / "games" / "disc.iso");
  writeFile(temp_ / "target" / "music.txt", "someone's files");  // not empty: the subfolder is used
  int discPicks = 0, folderPicks = 0;
  const auto pickDisc = [&] { ++discPicks; return disc; };
  const auto pickFolder = [&] { ++folderPicks; return pathText(temp_ / "target"); };
  std::string chosenDisc = "untouched", chosenFolder = "untouched";

  // Install without paths only says so; closing the window stops.
  click(300, 320);
  quit();
  EXPECT_FALSE(window_.chooseInstall(pickDisc, pickFolder, chosenDisc, chosenFolder));
  EXPECT_EQ(window_.statusText(), "Choose a disc image and a folder first");
  EXPECT_EQ(discPicks + folderPicks, 0);
  EXPECT_EQ(chosenDisc, "untouched");

  // Both browse buttons near their far corners; a click beside a button does nothing.
  click(714, 168);
  click(581, 219);
  click(575, 240);
  quit();
  EXPECT_FALSE(window_.chooseInstall(pickDisc, pickFolder, chosenDisc, chosenFolder));
  EXPECT_EQ(discPicks, 1);
  EXPECT_EQ(folderPicks, 1);
  EXPECT_EQ(window_.statusText(), "Choose your disc image and where to install");
  DecodedImage image = capture();
  EXPECT_EQ(at(image, 270, 305), kButtonFill);  // both paths set

  click(494, 353);
  EXPECT_TRUE(window_.chooseInstall(pickDisc, pickFolder, chosenDisc, chosenFolder));
  EXPECT_EQ(chosenDisc, disc);
  EXPECT_EQ(chosenFolder, pathText(temp_ / "target" / "Project Vantrel"));
  EXPECT_EQ(window_.statusText(), "Preparing...");
  image = capture();
  EXPECT_EQ(at(image, 270, 305), kButtonGreyed);  // busy
  EXPECT_EQ(at(image, 46, 374), kTrack);          // the track at 0 %
}

// The focus ring: 2 units wide, 3 to 4 units outside the focused button, in the title's colour.
const Rgb kFocusRing{235, 244, 238};

TEST_P(InstallerWindowTest, KeysOrAControllerAloneChooseThePathsAndInstall) {
  struct Case {
    const char* name;
    std::function<void()> next, previous, press;
  };
  const Case cases[] = {
      {"keyboard", [] { pushKey(SDLK_TAB); }, [] { pushKey(SDLK_TAB, KMOD_LSHIFT); }, [] { pushKey(SDLK_RETURN); }},
      {"arrows and space", [] { pushKey(SDLK_DOWN); }, [] { pushKey(SDLK_UP); }, [] { pushKey(SDLK_SPACE); }},
      {"controller", [] { pushPad(SDL_CONTROLLER_BUTTON_DPAD_DOWN); }, [] { pushPad(SDL_CONTROLLER_BUTTON_DPAD_UP); },
       [] { pushPad(SDL_CONTROLLER_BUTTON_A); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A window of its own for each case, with the focus where a new window has it.
    InstallerWindow window;
    std::string error;
    ASSERT_TRUE(window.open(error)) << error;
    const std::string disc = pathText(temp_ / "games" / "disc.iso");
    int discPicks = 0, folderPicks = 0;
    const auto pickDisc = [&] { ++discPicks; return disc; };
    const auto pickFolder = [&] { ++folderPicks; return pathText(temp_ / c.name); };
    std::string chosenDisc, chosenFolder;

    // The ring starts on the disc's Browse; a step moves it to the folder's.
    DecodedImage image = captureOf(window);
    EXPECT_EQ(at(image, 577, 140), kFocusRing);
    EXPECT_EQ(at(image, 577, 233), kBackground);
    c.next();
    quit();
    EXPECT_FALSE(window.chooseInstall(pickDisc, pickFolder, chosenDisc, chosenFolder));
    image = captureOf(window);
    EXPECT_EQ(at(image, 577, 140), kBackground);
    EXPECT_EQ(at(image, 577, 233), kFocusRing);

    // Back to the disc, press: the disc is picked and the ring goes on to the folder's Browse;
    // press: the folder is picked and the ring is on Install; press: the install starts.
    c.previous();
    c.press();
    c.press();
    c.press();
    EXPECT_TRUE(window.chooseInstall(pickDisc, pickFolder, chosenDisc, chosenFolder));
    EXPECT_EQ(discPicks, 1);
    EXPECT_EQ(folderPicks, 1);
    EXPECT_EQ(chosenDisc, disc);
    EXPECT_EQ(chosenFolder, pathText(temp_ / c.name));
    EXPECT_EQ(window.statusText(), "Preparing...");
  }
}

TEST_P(InstallerWindowTest, RefusedFolderAndCancelledPicksKeepTheForm) {
  writeFile(temp_ / "full" / "other.txt", "x");
  writeFile(temp_ / "full" / "Project Vantrel" / "notes.txt", "not an installation");
  fs::path ignored;
  std::string refusal;
  ASSERT_FALSE(resolveInstallFolder(temp_ / "full", ignored, refusal));

  std::string chosenDisc, chosenFolder;
  click(600, 140);  // the disc picker is cancelled
  click(600, 240);  // the folder is refused
  quit();
  EXPECT_FALSE(window_.chooseInstall([] { return std::string(); }, [&] { return pathText(temp_ / "full"); },
                                     chosenDisc, chosenFolder));
  EXPECT_EQ(window_.statusText(), refusal);
  const DecodedImage image = capture();
  EXPECT_EQ(at(image, 270, 305), kButtonGreyed);
}

TEST_P(InstallerWindowTest, ProgressFillsTheTrackAndTurnsClosingIntoACancel) {
  window_.progress(50, "files/a.bin", "Extracting");
  EXPECT_EQ(window_.statusText(), "Extracting (50%): files/a.bin");
  EXPECT_FALSE(interruptRequested());
  quit();
  click(600, 140);
  window_.progress(50, "files/a.bin", "Extracting");
  EXPECT_EQ(SDL_PeepEvents(nullptr, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT), 0);  // drained
  // The close asks the work under way to stop; the window stays to report it.
  EXPECT_TRUE(interruptRequested());
  clearInterrupt();
  EXPECT_EQ(window_.statusText(), "Extracting (50%): files/a.bin");
  DecodedImage image = capture();
  EXPECT_EQ(at(image, 46, 378), kStripe);
  EXPECT_EQ(at(image, 45 + 330, 378), kStripe);
  EXPECT_EQ(at(image, 45 + 340, 378), kTrack);
  EXPECT_EQ(at(image, 714, 378), kTrack);
  EXPECT_EQ(at(image, 270, 305), kButtonGreyed);

  // No percentage: a block 100 wide slides along the track.
  window_.progress(101, "", "Converting disc");
  EXPECT_EQ(window_.statusText(), "Converting disc...");
  image = capture();
  int stripeColumns = 0, trackColumns = 0;
  for (int x = 45; x < 715; ++x) {
    const Rgb colour = at(image, x, 378);
    if (colour == kStripe) ++stripeColumns;
    if (colour == kTrack) ++trackColumns;
  }
  EXPECT_NEAR(stripeColumns, 100, 1);
  EXPECT_NEAR(trackColumns, 570, 1);
}

TEST_P(InstallerWindowTest, PathsKeepTheirCaseAndQuotesAndTheStatusAndBrowseAreAsLargeAsTheLabels) {
  // A disc path with lower case and both quotes, chosen through the disc's Browse.
  const std::string disc = "/home/Ann/\"Tovrik\" 'USA'.iso";
  std::string chosenDisc, chosenFolder;
  click(600, 140);
  quit();
  EXPECT_FALSE(window_.chooseInstall([&] { return disc; }, {}, chosenDisc, chosenFolder));
  const DecodedImage image = capture();
  if (const char* keep = std::getenv("VANTREL_KEEP_SNAPSHOTS")) {
    std::string ppm = "P6\n" + std::to_string(image.width) + " " + std::to_string(image.height) + "\n255\n";
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) ppm.append(reinterpret_cast<const char*>(&image.pixels[i]), 3);
    writeFile(fs::path(keep) / ("installer-" + std::to_string(scale()) + ".ppm"), ppm);
  }
  const Rgb fieldText{28, 37, 49};
  const Rgb footerText{180, 197, 214};
  const Rgb buttonText{8, 24, 12};
  // Font pixel (column, row) of the character at `index` of a text drawn at (x, y), `size` screen
  // pixels per font pixel: its centre.
  const auto fontPixel = [&](int x, int y, int size, int index, int column, int row) {
    return at(image, x + (index * 6 + column) * size + size / 2, y + row * size + size / 2);
  };
  struct Case {
    const char* what;
    int x, y, size, index, column, row;
    Rgb expected;
  };
  const Case cases[] = {
      // The field's text at (55, 139): "o" of "/home" is lower case, its top rows empty ("O" has
      // its bar there); its body starts two rows down.
      {"o's top row", 55, 139, 2, 2, 1, 0, kFieldFill},
      {"o's body", 55, 139, 2, 2, 1, 2, fieldText},
      // The double quote (index 10): two strokes with a gap, where "?" has its bar.
      {"quote's left stroke", 55, 139, 2, 10, 1, 0, fieldText},
      {"quote's gap", 55, 139, 2, 10, 2, 0, kFieldFill},
      {"quote's right stroke", 55, 139, 2, 10, 3, 0, fieldText},
      // The apostrophe (index 19) has no dot at its foot, where "?" has one.
      {"apostrophe's stroke", 55, 139, 2, 19, 2, 0, fieldText},
      {"apostrophe's foot", 55, 139, 2, 19, 2, 6, kFieldFill},
      // The status line "Choose your disc ..." at (45, 400) at 2 pixels per font pixel: "C".
      {"status C's top bar", 45, 400, 2, 0, 1, 0, footerText},
      {"status C's stem", 45, 400, 2, 0, 0, 3, footerText},
      {"status C's opening", 45, 400, 2, 0, 4, 3, kBackground},
      // "Browse" centred on its 135 x 44 button at 2 pixels: from (611, 140); "B"'s stem.
      {"Browse's B", 611, 140, 2, 0, 0, 0, buttonText},
      {"Browse's B, lower", 611, 140, 2, 0, 0, 5, buttonText},
      {"beside Browse's B", 611, 140, 2, 0, 4, 0, kButtonFill},
  };
  for (const Case& c : cases) EXPECT_EQ(fontPixel(c.x, c.y, c.size, c.index, c.column, c.row), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Scales, InstallerWindowTest, ::testing::Values(1.0f, 1.5f));

// With SDL's dummy video driver and no display: a window that needs no screen.
class InstallerWindowHeadless : public ::testing::Test {
 protected:
  TempFolder noPrograms_;
  EnvironmentGuard environment_{{"SDL_VIDEODRIVER", "dummy"},
                                {"DISPLAY", std::nullopt},
                                {"WAYLAND_DISPLAY", std::nullopt},
                                {"PATH", pathText(noPrograms_.path())},  // no zenity to show a box either
                                {"CORVEL_LAUNCHER_UI_SCALE", std::nullopt},
                                {"CORVEL_LAUNCHER_TEST_DISPLAY", std::nullopt}};
};

// No message box shows here: the tests' hidden mode never shows one, and where boxes need a
// display, SDL cannot show one without it either. The window still reports the failure in its
// status line, the text reaches standard error, and "Back to setup" is never taken as chosen.
TEST_F(InstallerWindowHeadless, WithoutMessageBoxesNothingIsChosenAndTheTextIsNotLost) {
  std::vector<std::optional<std::string>> hiddenModes = {"1"};
  if (testing::messageBoxesNeedADisplay()) hiddenModes.push_back(std::nullopt);
  for (const std::optional<std::string>& hidden : hiddenModes) {
    SCOPED_TRACE("TOVRIK_TEST_HIDDEN=" + hidden.value_or("(unset)"));
    EnvironmentGuard mode{{"TOVRIK_TEST_HIDDEN", hidden}};
    InstallerWindow window;
    std::string error;
    ASSERT_TRUE(window.open(error)) << error;

    window.progress(30, "", "Extracting");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(window.askBackToSetup("The disc could not be read."));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Project Vantrel Installer\n\nThe disc could not be read.\n");
    EXPECT_EQ(window.statusText(), "Installation did not finish");

    window.progress(30, "", "Extracting");
    ::testing::internal::CaptureStderr();
    window.showError("No space left.");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Project Vantrel Installer\n\nNo space left.\n");
    EXPECT_EQ(window.statusText(), "Installation did not finish");

    window.offeredShortcuts.push_back({"Add a desktop shortcut", true, 1});
    window.shortcutsAccepted = true;
    window.setNote("A note.");
    EXPECT_EQ(window.note, "A note.");
    ::testing::internal::CaptureStderr();
    window.showComplete("/games/Project Vantrel", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Installation complete\n\n" + installerCompletionMessage("/games/Project Vantrel", "A note.", true) + "\n");
    EXPECT_EQ(window.statusText(), "Installation complete");
    EXPECT_FALSE(window.shortcutsAccepted);
  }
}

// The window follows the display-scale rule with its own 760 x 430 layout (the hub's 1180 x 780
// would give 0.86 on this display).
TEST_F(InstallerWindowHeadless, ScalesForTheTestDisplayWithItsOwnLayout) {
  environment_.set("CORVEL_LAUNCHER_TEST_DISPLAY", "1280x800@1.5");
  InstallerWindow window;
  std::string error;
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(window.open(error)) << error;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "launcher scale 1.50: display 1280x800 at 150%, usable 1280x728\n");
  int width = 0, height = 0;
  SDL_GetWindowSize(window.sdlWindow(), &width, &height);
  EXPECT_EQ(width, 1140);
  EXPECT_EQ(height, 645);
}

}  // namespace
}  // namespace tovrik::launcher
