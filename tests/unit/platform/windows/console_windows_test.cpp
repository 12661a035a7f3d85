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
  EXPECT_EQ(output, "no console");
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
  EXPECT_EQ(readFile(folder / "answer.txt"), "console kept");
}

}  // namespace
}  // namespace tovrik::launcher
