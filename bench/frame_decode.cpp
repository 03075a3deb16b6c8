// Frame finding and decoding over a long recorded byte stream: frames of all three kinds mixed
// with garbage, delivered in pieces that split frames across reads. Prints frames per second
// on one core.
#include "device/RealtimeFrame.h"
#include "device/SerialPort_Velmarist.h"
#include "platform/SerialPortReplay.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

namespace
{

std::vector<std::uint8_t> RecordedStream(std::size_t frames)
{
    std::mt19937 rng(12345);
    std::vector<std::uint8_t> out;
    out.reserve(frames * 16);
    const int lengths[3] = {13, 14, 17};
    for (std::size_t i = 0; i < frames; ++i)
    {
        const int kind = (i / 1000) % 3; // runs of one kind, as one device sends
        std::uint8_t f[17] = {0x00, 0x01, 0x02};
        for (int b = 3; b < 17; ++b)
            f[b] = static_cast<std::uint8_t>(rng() % 251 + 3); // no stray syncs in the payload
        out.insert(out.end(), f, f + lengths[kind]);
        if (rng() % 200 == 0)
        {
            // Garbage between frames.
            const int n = static_cast<int>(rng() % 6) + 1;
            for (int g = 0; g < n; ++g)
                out.push_back(static_cast<std::uint8_t>(0xA0 + rng() % 16));
        }
    }
    return out;
}

} // namespace

int main()
{
    constexpr std::size_t kFrames = 4000000;
    const std::vector<std::uint8_t> stream = RecordedStream(kFrames);

    double best = 0.0;
    for (int round = 0; round < 5; ++round)
    {
        // Pieces of 997 bytes split frames at every read.
        platform::MemoryReplaySource source(stream, 997);
        SerialPort_Velmarist port;
        port.ResetReceiveBuffer();
        port.SetReplayFile(&source);
        port.SetSourceMode(SerialPort::kSourceRawFile);
        RealtimeFrame frames[128];
        float values[kDecodedValueCount];
        double checksum = 0.0;
        std::uint64_t total = 0;
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            int count = 0;
            int kind = -1;
            if (!port.ReadFrames(128, count, kind, frames))
                break;
            for (int i = 0; i < count; ++i)
            {
                DecodeRealtimeFrame(frames[i], 1.0f, values);
                checksum += values[kValueAfr] + values[kValueRpm];
            }
            total += static_cast<std::uint64_t>(count);
            if (count == 0 && source.Position() >= stream.size() && port.Fill() < 34)
                break;
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double rate = static_cast<double>(total) / seconds;
        best = std::max(best, rate);
        std::printf(
            "round %d: %llu frames of %zu sent in %.3f s: %.2f M frames/s (checksum %.1f)\n", round,
            static_cast<unsigned long long>(total), kFrames, seconds, rate / 1e6, checksum);
    }
    std::printf("best: %.2f million frames per second on one core (goal: 5)\n", best / 1e6);
    return 0;
}
