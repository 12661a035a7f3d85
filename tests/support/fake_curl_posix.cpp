/*
 * Writes a shell script named curl into folder, makes it runnable by its owner, and puts folder
 * ahead of /usr/bin and /bin on PATH through env, so the guard restores PATH afterwards.
 */
#include "support/fake_curl.h"

#include "support/temp_folder.h"

namespace tovrik::testing {

void useFakeCurl(EnvironmentGuard& env, const std::filesystem::path& folder, const FakeCurl& fake) {
  std::string script = "#!/bin/sh\n";
  // exec replaces the shell with sleep, so with hang set none of the later lines ever run.
  if (fake.hang) script += "exec sleep 60\n";
  if (!fake.argumentsFile.empty())
    script += "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + fake.argumentsFile.string() + "'\n";
  // The loop stops at one argument left so $2 exists; the last -o seen wins.
  script += "out=; while [ $# -gt 1 ]; do [ \"$1\" = -o ] && out=\"$2\"; shift; done\n";
  script += "[ \"$out\" = - ] && out=/dev/stdout\n";
  if (fake.body) script += "printf '%s' '" + *fake.body + "' > \"$out\"\n";
  script += "exit " + std::to_string(fake.exitCode) + "\n";
  writeFile(folder / "curl", script);
  std::filesystem::permissions(folder / "curl", std::filesystem::perms::owner_all);
  env.set("PATH", folder.string() + ":/usr/bin:/bin");
}

}  // namespace tovrik::testing
