/*
 * Starts a program with its standard streams tied to /dev/null, then checks every 5 ms whether it
 * has ended, until the deadline passes and it is killed.
 */
#include "platform/Process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform
{

int RunProgram(const std::vector<std::string>& argv, int timeoutMs)
{
    if (argv.empty() || argv.front().empty())
        return kProgramNotStarted;
    // posix_spawnp wants a null-terminated array of pointers; these point into argv, which
    // outlives the call.
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return kProgramNotStarted;
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args.front(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0 || pid <= 0)
        return kProgramNotStarted;

    using Clock = std::chrono::steady_clock;
    // A steady clock keeps the deadline clear of changes to the system time. A negative time-out
    // counts as 0: one check, then the kill.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    int status = 0;
    for (;;)
    {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            return kProgramNotStarted;
        if (Clock::now() >= deadline)
        {
            ::kill(pid, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR)
            {
            }
            return kProgramTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // An exit code lies between 0 and 255, so it cannot be mistaken for the negative result codes.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return kProgramCrashed;
}

} // namespace platform
