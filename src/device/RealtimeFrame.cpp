/*
 * Turns the byte stream of a meter into fixed records and the records into physical values.
 * ReadFrames appends what the port delivers to a buffer, finds a sync with FindFrameSync, lets
 * ClassifyFrame derive each frame's length from the next sync, and carries the unused tail over to
 * the next call. DecodeRealtimeFrame then computes the values of one record, with the format byte
 * helpers scaling user input 2. The remaining functions test and build single configuration bits.
 */
#include "device/RealtimeFrame.h"

#include "device/SerialPort_Velmarist.h"
#include "platform/Clock.h"

#include <cstring>

namespace
{

inline bool IsSync(const std::uint8_t* p)
{
    return p[0] == 0x00 && p[1] == 0x01 && p[2] == 0x02;
}

constexpr int kClassifyBytes = 20;
// Indexed by frame kind, so the order must match the kFrameKind constants.
constexpr int kFrameLength[3] = {13, 14, 17};

} // namespace

int FindFrameSync(int count, const std::uint8_t* bytes)
{
    if (!bytes || count < 3)
        return -1;
    const std::uint8_t* p = bytes;
    // The search stops two bytes early so that p[1] and p[2] stay inside the data. In 05 00 00 01
    // 02 the zero at 1 fails the test and the one at 2 is returned.
    const std::uint8_t* end = bytes + count - 2;
    while (p < end)
    {
        const void* hit = std::memchr(p, 0x00, static_cast<std::size_t>(end - p));
        if (!hit)
            return -1;
        p = static_cast<const std::uint8_t*>(hit);
        if (p[1] == 0x01 && p[2] == 0x02)
            return static_cast<int>(p - bytes);
        ++p;
    }
    return -1;
}

int ClassifyFrame(int count, const std::uint8_t* bytes, int& kind)
{
    // The furthest sync tested covers bytes 17 to 19, hence the 20 bytes needed. On failure kind
    // keeps its old value.
    if (!bytes || count < kClassifyBytes || !IsSync(bytes))
        return 0;
    // The longest length is tried first, so it wins when the bytes show a sync at more than one of
    // the three places.
    if (IsSync(bytes + 17))
        kind = kFrameKindLong;
    else if (IsSync(bytes + 14))
        kind = kFrameKindMedium;
    else if (IsSync(bytes + 13))
        kind = kFrameKindShort;
    else
        return 0;
    return 1;
}

int SerialPort_Velmarist::ReadFrames(int maxFrames, int& frameCount, int& kind,
                                     RealtimeFrame* frames)
{
    frameCount = 0;
    m_bytesConsumed = 0;
    if (!m_buffer)
        return 0; // a closed port has nothing to read into
    std::uint8_t* buf = m_buffer.get();

    int got = 0;
    // New bytes go behind the tail left by the previous call, so a frame split between two reads
    // is completed here.
    if (Read(buf + m_fill, m_capacity - m_fill, got))
    {
        m_fill += got;
        m_bytesConsumed = got;
        if (got > 0)
            m_lastReceiveTick = platform::TickCount();
    }
    else
    {
        // After a failed read the call still goes on if enough bytes are buffered, and reports the
        // buffered count as consumed.
        if (m_fill < 34)
            return 0;
        m_bytesConsumed = m_fill;
    }

    for (;;)
    {
        if (m_fill < kClassifyBytes)
            return 1;
        const int sync = FindFrameSync(m_fill, buf);
        if (sync < 0)
        {
            // The end of the buffer may hold the start of a sync, such as 00 01, whose rest comes
            // with the next read.
            std::memmove(buf, buf + m_fill - 3, 3);
            m_fill = 3;
            return 1;
        }
        if (m_fill - sync < kClassifyBytes)
        {
            // Too little follows the sync to classify the frame, so it moves to the front and
            // waits for more bytes.
            std::memmove(buf, buf + sync, static_cast<std::size_t>(m_fill - sync));
            m_fill -= sync;
            return 1;
        }
        int offset = sync;
        bool lostSync = false;
        // With no frames array or maxFrames 0 nothing is extracted, and the complete frames stay
        // buffered for a later call.
        while (m_fill - offset > kClassifyBytes && frames && frameCount < maxFrames)
        {
            int k = 0;
            if (!ClassifyFrame(m_fill - offset, buf + offset, k))
            {
                // Drop through the first byte of the false start and search again.
                const int drop = offset + 1;
                // Frames before the false start are already copied out, so they go too; frameCount
                // stays, and later frames are added behind them.
                std::memmove(buf, buf + drop, static_cast<std::size_t>(m_fill - drop));
                m_fill -= drop;
                lostSync = true;
                break;
            }
            std::uint8_t* out = frames[frameCount].bytes;
            // The copy is always 17 bytes, so for a shorter frame it also takes in the start of
            // the next one, which is cleared below.
            std::memcpy(out, buf + offset, kRealtimeFrameSize);
            if (k == kFrameKindLong)
                out[FrameOffset::kConfigBits] &= 0x03;
            else if (k == kFrameKindMedium)
            {
                out[FrameOffset::kConfigBits] &= 0x03;
                out[14] = out[15] = out[16] = 0;
            }
            else
                out[13] = out[14] = out[15] = out[16] = 0;
            offset += kFrameLength[k];
            ++frameCount;
            kind = k;
            if (frameCount == maxFrames)
                m_bytesConsumed = offset;
        }
        if (lostSync)
            continue;
        // The unread rest moves to the front, where the next call expects it.
        std::memmove(buf, buf + offset, static_cast<std::size_t>(m_fill - offset));
        m_fill -= offset;
        return 1;
    }
}

int Input2FormatDivisor(std::uint8_t format)
{
    switch (format & 0x0F)
    {
    case 0:
    case 1:
        return 1;
    case 2:
        return 10;
    case 3:
        return 100;
    default:
        return 1000;
    }
}

int Input2FormatDecimals(std::uint8_t format)
{
    const int code = format & 0x0F;
    if (code <= 1)
        return 0;
    // Matches Input2FormatDivisor: code 3 means divisor 100 and 2 decimals, and codes from 4 up
    // stay at 1000 and 3.
    return code >= 4 ? 3 : code - 1;
}

int Input2FormatMultiplier(std::uint8_t format)
{
    static const int kFactor[4] = {1, 10, 100, 1000};
    // The mask limits the index to 0 to 3; format 0x23 gives index 1 and so 10.
    return kFactor[(format >> 5) & 0x03];
}

float DecodeInput2Value(const std::uint8_t* input2)
{
    const std::uint8_t low = input2[0];
    const std::uint8_t high = input2[1];
    float value;
    // The value is sign and magnitude, not two's complement. Bytes 2C 81 23 give -(256 + 44) =
    // -300, divided by 100 and multiplied by 10 to -30.
    if (high & 0x80)
        value = -static_cast<float>(256 * (high & 0x7F) + low);
    else
        value = static_cast<float>(256 * high + low);
    const int divisor = Input2FormatDivisor(input2[2]);
    if (divisor != 1)
        value = static_cast<float>(static_cast<double>(value) / divisor);
    return static_cast<float>(static_cast<double>(value) * Input2FormatMultiplier(input2[2]));
}

int GetInput2Divisor(const std::uint8_t* input2)
{
    return Input2FormatDivisor(input2[2]);
}

int GetInput2Decimals(const std::uint8_t* input2)
{
    return Input2FormatDecimals(input2[2]);
}

int GetInput2TableDivisor(const std::uint8_t* configBlock)
{
    // Only the low four bits count, coded as in a frame's format byte.
    return Input2FormatDivisor(configBlock[80]);
}

int GetInput2TableDivisor2(const std::uint8_t* configBlock)
{
    return Input2FormatDivisor(configBlock[81]);
}

int DecodeRealtimeFrame(RealtimeFrame& frame, float rpmFactor, float* values)
{
    std::uint8_t* b = frame.bytes;
    values[kValueAfr] = static_cast<float>(b[FrameOffset::kAfr] / 10.0);
    // An AFR byte of 147 gives 14.7 and so lambda 1.0.
    values[kValueLambda] = static_cast<float>(static_cast<double>(values[kValueAfr]) / 14.7);
    values[kValueEgt] = static_cast<float>(b[4] + 256 * b[5]);
    values[kValueTps] = static_cast<float>(b[FrameOffset::kTps]);
    values[kValueInput1] = static_cast<float>(b[FrameOffset::kInput1] / 255.0 * 5.0);
    values[kValueInput2] = DecodeInput2Value(b + FrameOffset::kInput2Low);

    // The marker is changed in the caller's record, so one test for 0x80 below covers both forms.
    if (b[FrameOffset::kMapHigh] == 0xFF)
        b[FrameOffset::kMapHigh] = 0x80;
    const std::uint8_t mapLow = b[FrameOffset::kMapLow];
    const std::uint8_t mapHigh = b[FrameOffset::kMapHigh];
    // Under vacuum only the low byte counts: 50 gives -5.0. Otherwise high 3 and low 232 give 1000
    // / 10 = 100.0.
    if (mapHigh == 0x80)
        values[kValueMap] = static_cast<float>(-mapLow / 10.0);
    else
        values[kValueMap] = static_cast<float>((256 * mapHigh + mapLow) / 10.0);

    const auto period = static_cast<std::int16_t>(b[6] | (b[7] << 8));
    // A zero period would divide by zero, so it reads as 0 RPM. With factor 1 a period of 768
    // gives about 0.02 and so about 3000 RPM.
    if (period == 0)
        values[kValueRpm] = 0.0f;
    else
    {
        const auto q = static_cast<float>(period * static_cast<double>(rpmFactor) * 0.0000260416);
        values[kValueRpm] = static_cast<float>(60.0 / static_cast<double>(q));
    }
    return 1;
}

float PeriodToRpm(float period, float factor)
{
    if (period == 0.0f)
        return 0.0f;
    // The product stays in double here, while DecodeRealtimeFrame rounds it to float first, so the
    // last digits can differ.
    return static_cast<float>(60.0 / (static_cast<double>(period) * factor * 0.0000260416));
}

int GetFlagBit(std::uint8_t value, int bit)
{
    // A bit number outside the byte reads as clear, which also avoids an invalid shift.
    if (bit < 0 || bit > 7)
        return 0;
    return (value >> bit) & 1;
}

int TestConfigByteBits(std::uint8_t configByte, int test)
{
    switch (test)
    {
    case 0:
        return GetFlagBit(configByte, 0);
    case 1:
        return GetFlagBit(configByte, 0) ? 0 : 1;
    case 2:
        return GetFlagBit(configByte, 1) ? 0 : 1;
    case 3:
        return GetFlagBit(configByte, 1);
    default:
        return 0;
    }
}

namespace
{
std::uint8_t ApplyBit(std::uint8_t value, int bit, int state)
{
    if (state == 0)
        return static_cast<std::uint8_t>(value & ~(1u << bit));
    if (state == 1)
        return static_cast<std::uint8_t>(value | (1u << bit));
    // Any state other than 0 and 1 leaves the bit alone, not just -1.
    return value;
}
} // namespace

std::uint8_t BuildOptionFlags(std::uint8_t old, int pressureRangeA, int outputWireMode,
                              int input2SensorType, int pressureRangeB, int input2RawData, int bit4)
{
    // Starting from the old byte keeps whatever no argument changes: 0xE2 with pressureRangeA 0,
    // input2RawData 1 and the rest -1 becomes 0xE0, then 0xE8.
    std::uint8_t v = old;
    v = ApplyBit(v, 1, pressureRangeA);
    v = ApplyBit(v, 0, outputWireMode);
    v = ApplyBit(v, 0, input2SensorType);
    v = ApplyBit(v, 2, pressureRangeB);
    v = ApplyBit(v, 3, input2RawData);
    v = ApplyBit(v, 4, bit4);
    return v;
}
