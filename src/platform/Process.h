#pragma once
// Runs a helper program of the system (found on PATH) and waits for it, with a time-out, its
// output thrown away.
#include <string>
#include <vector>

namespace platform
{

// What became of a helper program.
inline constexpr int kProgramNotStarted = -1; // not found or not startable
inline constexpr int kProgramTimedOut = -2;   // still running after the time-out: killed
inline constexpr int kProgramCrashed = -3;    // ended by a signal

// Starts argv[0] with the arguments argv[1...] and waits at most timeoutMs for it to end; its
// exit code, or one of the codes above.
int RunProgram(const std::vector<std::string>& argv, int timeoutMs);

} // namespace platform
