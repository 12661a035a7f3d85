/*
 * Runs the launcher as its own process with --online values and checks its exit code, stdout and
 * stderr. A shared helper sets or clears CORVEL_ONLINE_BIND for each run. One test goes through
 * refused values: each must end the run with code 2, exactly the parser's message on stderr and an
 * empty stdout. The other goes through accepted values: each must let a later --version print the
 * version line and end with 0.
 */
#include <gtest/gtest.h>

#include "core/command_line.h"
#include "support/installed_package.h"
#include "support/temp_folder.h"

namespace tovrik::launcher {
namespace {

using tovrik::testing::TempFolder;

// The launcher run in `home`, with CORVEL_ONLINE_BIND set to `bind` (removed when none).
tovrik::testing::RunResult runLauncher(const std::vector<std::string>& arguments, const TempFolder& home,
                                       std::optional<std::string> bind = std::nullopt) {
  return tovrik::testing::runLauncherIn(home.path(), arguments, {{"CORVEL_ONLINE_BIND", bind}});
}

TEST(OnlineOptionEndToEnd, ARefusedValuePrintsTheParsersMessageAndEndsWithTwo) {
  TempFolder home;
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--online", "Host"},
       "--online takes host[:<port>], host-code[:<port>], join:<address>[:<port>] or join-code:<code>."},
      {{"--online", "host:80", "--version"},
       "The port is a number from 1024 to 65535 (the usual one is 47800); both players must use the same."},
      {{"--online", "host:"}, "--online host:<port> needs a port number, like host:47800."},
      {{"--online", "host-code:123456"}, "--online host-code:<port> needs a port number, like host-code:47800."},
      {{"--online", "join-code:192.168.1.20"},
       "--online join-code: needs the code (or the room code) the host's game showed."},
      {{"--online", "join:my-pc"},
       "Use the IP address (four numbers with dots, like 192.168.1.20 or 100.101.102.103), not a name."},
      // A later --online is read again and refused on its own.
      {{"--online", "host", "--online", "join:0.1.2.3"},
       "Nobody can be joined at that address. Use the address your friend copied in their launcher."},
  };
  // In the host:80 case --version comes after the value, yet only the refusal is printed, so the
  // refused value ends the run before --version takes effect.
  for (const Case& c : cases) {
    const auto result = runLauncher(c.arguments, home);
    // Each expectation is tagged with the --online value, arguments[1], so a failing case names
    // itself.
    EXPECT_EQ(result.exitCode, 2) << c.arguments[1];
    EXPECT_EQ(result.err, c.message + "\n") << c.arguments[1];
    EXPECT_EQ(result.out, "") << c.arguments[1];
  }
}

TEST(OnlineOptionEndToEnd, AcceptedValuesLetTheArgumentLoopGoOn) {
  TempFolder home;
  // --version after an accepted value proves the loop read on past it.
  for (const char* value : {"host", " host-code:50000 ", "join:192.168.001.020:50000", "join-code:kx7-q2m",
                            "join-code:240G-40R4-088W-CCV4-0YXB-G4Y0-N00H-9ENR-3VT0"}) {
    // The bind is left unset, set to a non-address and set to an address, and every value must be
    // accepted with each, so CORVEL_ONLINE_BIND never changes how --online is parsed.
    for (const std::optional<std::string>& bind : {std::optional<std::string>(), std::optional<std::string>("not an address"),
                                                   std::optional<std::string>("192.168.1.20")}) {
      const auto result = runLauncher({"--online", value, "--version"}, home, bind);
      EXPECT_EQ(result.exitCode, 0) << value;
      EXPECT_EQ(result.out, std::string(kVersionLine) + "\n") << value;
      EXPECT_EQ(result.err, "") << value;
    }
  }
  // Without --version the run goes on to the start-up decision, which is no command-line error.
  const auto result = runLauncher({"--online", "host"}, home);
  // Only the parser's exit code 2 and its message are ruled out; what the start-up decision then
  // does is not checked here.
  EXPECT_NE(result.exitCode, 2);
  EXPECT_EQ(result.err.find("--online takes"), std::string::npos);
}

}  // namespace
}  // namespace tovrik::launcher
