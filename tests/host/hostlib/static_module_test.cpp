// A module held in an object with static storage is released after main
// returns, when the platform's own tables may already be gone: FreeLibrary
// then must do no harm.  The test forks, loads the module into such an
// object in the child and lets the child exit normally.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "host/hostlib/loaded_module.h"

namespace {

std::unique_ptr<ham4q::host::LoadedModule> heldForTheWholeRun;

TEST(StaticModule, IsReleasedSafelyAtExit) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        heldForTheWholeRun = ham4q::host::LoadedModule::Load(HAM4Q_BUILD_DIR "/HAM.4QE", error);
        std::exit(heldForTheWholeRun ? 0 : 3);  // runs the static destructors
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
