/*
 * Starts real programs through RunProgram and checks that the result is the exit code, or one of
 * the constants for a crash, a failed start or a timeout.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace
{

TEST(RunProgram, GivesTheExitCodeOrSaysWhyThereIsNone)
{
    struct Case
    {
        std::vector<std::string> argv;
        int timeoutMs;
        int result;
    };
    const Case cases[] = {
        {{"true"}, 5000, 0},
        {{"false"}, 5000, 1},
        {{"sh", "-c", "exit 7"}, 5000, 7},
        {{"sh", "-c", "echo noise; echo more >&2; exit 0"}, 5000, 0},
        {{"sh", "-c", "kill -TERM $$"}, 5000, platform::kProgramCrashed},
        {{"vmr-no-such-program-here"}, 5000, platform::kProgramNotStarted},
        {{"/no/such/folder/program"}, 5000, platform::kProgramNotStarted},
        {{}, 5000, platform::kProgramNotStarted},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::RunProgram(c.argv, c.timeoutMs), c.result)
            << (c.argv.empty() ? std::string("<none>") : c.argv.back());
}

TEST(RunProgram, AProgramThatOutlivesItsTimeIsKilled)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::RunProgram({"sleep", "30"}, 200), platform::kProgramTimedOut);
    // Ten seconds leaves a slow machine ample room above the 200 ms limit, yet is well below the
    // 30 seconds a full sleep would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

} // namespace
