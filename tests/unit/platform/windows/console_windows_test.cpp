// The launcher's console on Windows: a console window of its own is let go of at once, one shared
// with the shell that started it stays, and redirected output arrives either way.
#include <gtest/gtest.h>
#include <windows.h>

#include "common/text.h"
#include "platform/process.h"
#include "support/temp_folder.h"
#include "unit/platform/windows/test_child_windows.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::readFile;
using tovrik::testing::TempFolder;
using tovrik::testing::testChild;

// Started by a program without a console for it (here: a captured run, which Windows gives a
// console of the child's own, without a window), the child lets its console go, and what it
// writes through the pipe afterwards still arrives whole.
TEST(WindowsConsole, AConsoleOfItsOwnIsLetGoWhileThePipeStillCarriesTheOutput) {
  std::string output;
  std::string error;
  ASSERT_TRUE(runCaptured(testChild("console").program, testChild("console").arguments, {}, output, error)) << error;
  EXPECT_EQ(output, "after the release\n1 -> 0, output: pipe");
}

// Started as Explorer starts a console program (a console of its own, its standard streams that
// console's), the child lets the console go, and its streams then lead to the null device, never
// through a handle of the console that is gone.
TEST(WindowsConsole, AConsoleOfItsOwnFromExplorerIsLetGoAndItsStreamsLeadNowhere) {
  TempFolder folder;
  const ChildOptions starter = testChild("new-console", {pathText(folder / "answer.txt")});
  std::string output;
  std::string error;
  ASSERT_TRUE(runCaptured(starter.program, starter.arguments, {}, output, error)) << error << output;
  EXPECT_EQ(readFile(folder / "answer.txt"), "1 -> 0, output: null device");
}

// Started from a shell, the child shares the shell's console, which it keeps. The shell here is
// a captured run of the test program (it has a console of its own), which starts the child
// sharing its streams and so its console.
TEST(WindowsConsole, AConsoleSharedWithTheStarterIsKept) {
  TempFolder folder;
  const ChildOptions shell = testChild("share-console", {pathText(folder / "answer.txt")});
  std::string output;
  std::string error;
  ASSERT_TRUE(runCaptured(shell.program, shell.arguments, {}, output, error)) << error << output;
  EXPECT_EQ(readFile(folder / "answer.txt"), "2 -> 2, output: pipe");
}

}  // namespace
}  // namespace tovrik::launcher
