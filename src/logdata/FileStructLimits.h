#pragma once
// Checks that counts read from a file can be backed by the bytes left in the stream before
// anything is allocated for them.
#include <cstdint>

#include "logdata/FileStructStream.h"

namespace filestruct
{

// Whether count items of at least unitSize bytes each can still follow in the stream.
inline bool CountFits(const CFileStructStream* stream, std::uint64_t count, std::uint64_t unitSize)
{
    if (!stream)
        return false;
    if (count == 0)
        return true;
    if (unitSize == 0)
        return false;
    return count <= stream->Remaining() / unitSize;
}

// The least bytes each child subtree takes in a file (its fixed parts).
constexpr std::uint64_t kMinParameterBytes = 320 + 398 + 304 + 20 + 552;
constexpr std::uint64_t kMinDeviceBytes = 356;
constexpr std::uint64_t kMinScreenBytes = 96;
constexpr std::uint64_t kMinControlBytes = 38;

} // namespace filestruct
