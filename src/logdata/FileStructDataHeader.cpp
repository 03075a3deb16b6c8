/*
 * Keeps a log's samples in one heap block beside a fixed header record, and moves both between
 * memory and a file stream. The capacity says how many rows the block can hold and an atomic count
 * how many are in use; the rows between are room for later appends. A bit map with one bit per
 * 16-bit id remembers which parameters have been seen. Replacing or growing the block takes the
 * lock, but an append that fits goes without it and publishes the new count last. The count at
 * offset 448 of the header is set from memory when the record is written.
 */
#include "logdata/FileStructDataHeader.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <sys/mman.h>

#include "app/UserInterface.h"
#include "logdata/FileStructLimits.h"

using namespace filestruct;

namespace
{
// Large sample blocks are asked to be backed by huge pages where the system offers them on
// request: loading a long log then takes far fewer page faults.
void AdviseLargeBlock(void* block, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    if (bytes < 4 * kHuge)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    // Only whole huge pages inside the block are advised, so the start is rounded up and the end
    // down: 9 MiB beginning 1 MiB past a boundary give the range from 2 to 10 MiB.
    const std::uintptr_t first = (start + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (start + bytes) & ~(kHuge - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
} // namespace

SingleValueRecord SingleValueRecord::FromBytes(const std::uint8_t* p)
{
    // The 12 bytes are packed without padding, so the time sits at offset 2 and is put together
    // from single bytes.
    SingleValueRecord r;
    r.size = LoadU16(p);
    r.time = LoadU32(p + 2);
    r.parameterId = LoadU16(p + 6);
    r.value = LoadF32(p + 8);
    return r;
}

void SingleValueRecord::ToBytes(std::uint8_t* p) const
{
    StoreU16(p, size);
    StoreU32(p + 2, time);
    StoreU16(p + 6, parameterId);
    StoreF32(p + 8, value);
}

CFileStruct_DataHeader::CFileStruct_DataHeader()
{
    // Made with the header, so that no two threads can race to make it.
    CreateFileStructLock(m_lock);
    ResetRecord();
}

CFileStruct_DataHeader::~CFileStruct_DataHeader()
{
    FreeSamples();
}

// Returns 0 when there is no lock object; Unlock belongs only behind a call that returned 1.
int CFileStruct_DataHeader::Lock()
{
    if (!m_lock)
        return 0;
    m_lock->lock();
    return 1;
}

void CFileStruct_DataHeader::Unlock()
{
    if (m_lock)
        m_lock->unlock();
}

// Needs the lock held unless the object is being destroyed, since it takes away the block other
// threads may be reading.
void CFileStruct_DataHeader::FreeSamples()
{
    std::free(m_samples);
    m_samples = nullptr;
    m_capacity = 0;
    m_sampleCount.store(0, std::memory_order_release);
    ClearIdMap();
}

void CFileStruct_DataHeader::ClearIdMap()
{
    for (auto& w : m_idMap)
        w.store(0, std::memory_order_relaxed);
}

int CFileStruct_DataHeader::ResetRecord()
{
    if (Lock())
    {
        FreeSamples();
        Unlock();
    }
    if (!InitZeroed(kTypeDataHeader, kFixedSize))
        return 0;
    SetU32(0, kTypeDataHeader);
    SetU16(4, kFixedSize);
    return 1;
}

// A new fixed part brings its own sample count, which need not match the samples held in memory,
// so the field is set from memory again.
void CFileStruct_DataHeader::OnFixedPartReplaced()
{
    SetU32(448, m_samples ? SampleCount() : 0);
}

// An empty text leaves the stored comment as it is.
void CFileStruct_DataHeader::SetComment(std::u16string_view comment)
{
    if (!comment.empty())
        SetText(14, 200, comment);
}

PackedDateTime CFileStruct_DataHeader::RecordingTime() const
{
    return FixedPart() ? PackedDateTime::FromBytes(FixedPart() + 420) : PackedDateTime{};
}

void CFileStruct_DataHeader::SetRecordingTime(const PackedDateTime& t)
{
    std::uint8_t b[PackedDateTime::kSize];
    t.ToBytes(b);
    for (unsigned i = 0; i < sizeof b; ++i)
        SetU8(420 + i, b[i]);
}

PackedDateTime CFileStruct_DataHeader::SecondTime() const
{
    return FixedPart() ? PackedDateTime::FromBytes(FixedPart() + 430) : PackedDateTime{};
}

void CFileStruct_DataHeader::SetSecondTime(const PackedDateTime& t)
{
    std::uint8_t b[PackedDateTime::kSize];
    t.ToBytes(b);
    for (unsigned i = 0; i < sizeof b; ++i)
        SetU8(430 + i, b[i]);
}

// The limit is the capacity, not the count, so reserved rows can be reached too: with 10 samples
// and room for 5 more, index 14 gives a row and 15 gives null. The pointer lasts only until the
// block is freed or grown.
std::uint8_t* CFileStruct_DataHeader::GetSample(std::uint32_t index)
{
    const std::uint32_t size = SampleSize();
    if (!m_samples || size == 0 || index >= m_capacity)
        return nullptr;
    return m_samples + static_cast<std::size_t>(index) * size;
}

const std::uint8_t* CFileStruct_DataHeader::GetSample(std::uint32_t index) const
{
    return const_cast<CFileStruct_DataHeader*>(this)->GetSample(index);
}

// Unlike GetSample this stops at the count, so reserved rows are not handed out as samples.
int CFileStruct_DataHeader::GetSampleRecord(std::uint32_t index, SingleValueRecord* out) const
{
    if (!out || index >= SampleCount() || SampleSize() < SingleValueRecord::kSize)
        return 0;
    const std::uint8_t* p = GetSample(index);
    if (!p)
        return 0;
    *out = SingleValueRecord::FromBytes(p);
    return 1;
}

int CFileStruct_DataHeader::ClearSamples()
{
    if (!Lock())
        return 0;
    FreeSamples();
    Unlock();
    return 1;
}

// Sets the count to 0 but keeps a block that is large enough, so refilling it needs no allocation.
// Otherwise a fresh zeroed block with that room is made, and the id map starts empty.
int CFileStruct_DataHeader::EmptySamplesKeepingRoom(std::uint32_t room)
{
    if (m_samples && room <= m_capacity)
    {
        // The ids seen stay in the map, as they do across appends.
        m_sampleCount.store(0, std::memory_order_release);
        return 1;
    }
    if (room == 0)
        return ClearSamples();
    return SetSamples(0, nullptr, room);
}

// Replaces all samples. Without a source the rows are only made available and the count stays 0,
// for the caller to fill and publish, as ReadRecord does. The source must not lie in this object's
// own block, which may be freed before the copy.
int CFileStruct_DataHeader::SetSamples(std::uint32_t count, const void* source,
                                       std::uint32_t reserve)
{
    // Summed in 64 bits so that a large count plus reserve cannot wrap and slip past the limit
    // test below.
    const std::uint64_t total = static_cast<std::uint64_t>(count) + reserve;
    const std::uint32_t size = SampleSize();
    if (total == 0 || size == 0 || !Lock())
        return 0;
    int result = 0;
    // A block that already has count rows is reused and the reserve is not looked at: with a
    // capacity of 100, a call for 80 samples and a reserve of 50 leaves the capacity at 100.
    if (count > 0 && count <= m_capacity)
    {
        m_sampleCount.store(0, std::memory_order_release);
        if (m_samples)
        {
            if (source)
            {
                std::memcpy(m_samples, source, static_cast<std::size_t>(count) * size);
                m_sampleCount.store(count, std::memory_order_release);
            }
            CountSamplesPerParameter(0);
            result = 1;
        }
    }
    else
    {
        // The old samples go first, so a failed allocation leaves the header without samples.
        FreeSamples();
        if (total <= std::numeric_limits<std::uint32_t>::max() &&
            total <= std::numeric_limits<std::size_t>::max() / size)
        {
            const std::size_t bytes = static_cast<std::size_t>(total) * size;
            auto* block = static_cast<std::uint8_t*>(source ? std::malloc(bytes)
                                                            : std::calloc(bytes ? bytes : 1, 1));
            if (block)
            {
                AdviseLargeBlock(block, bytes);
                m_samples = block;
                m_capacity = static_cast<std::uint32_t>(total);
                if (source)
                {
                    const std::size_t used = static_cast<std::size_t>(count) * size;
                    std::memcpy(block, source, used);
                    std::memset(block + used, 0, bytes - used);
                    m_sampleCount.store(count, std::memory_order_release);
                    CountSamplesPerParameter(0);
                }
                result = 1;
            }
        }
    }
    Unlock();
    return result;
}

// Adds samples behind those in use. Only one thread at a time may append, since the in-place path
// reads and sets the count without the lock. Without a source only room is made and the count
// stays.
int CFileStruct_DataHeader::AppendSamples(const void* source, std::uint32_t count,
                                          std::uint32_t reserve)
{
    const std::uint64_t total = static_cast<std::uint64_t>(count) + reserve;
    if (total == 0 || (!m_samples && !source && count == 0))
        return 1;
    const std::uint32_t size = SampleSize();
    if (size == 0)
        return 0;
    if (!m_samples)
        return SetSamples(count, source, reserve);

    const std::uint32_t old = m_sampleCount.load(std::memory_order_relaxed);
    if (source && static_cast<std::uint64_t>(old) + count <= m_capacity)
    {
        // In place: the array does not move; readers see the old or the new count.
        std::memcpy(m_samples + static_cast<std::size_t>(old) * size, source,
                    static_cast<std::size_t>(count) * size);
        AddToIdMap(old, old + count);
        m_sampleCount.store(old + count, std::memory_order_release);
        return 1;
    }

    if (!Lock())
        return 0;
    int result = 0;
    // The new capacity builds on the samples in use, not on the old capacity: 100 used, 10 added
    // and a reserve of 50 give 160 rows.
    const std::uint64_t capacity = static_cast<std::uint64_t>(old) + count + reserve;
    if (capacity <= std::numeric_limits<std::uint32_t>::max() &&
        capacity <= std::numeric_limits<std::size_t>::max() / size)
    {
        const std::size_t bytes = static_cast<std::size_t>(capacity) * size;
        // When this fails the old block is still valid and stays in m_samples, so no samples are
        // lost.
        auto* block = static_cast<std::uint8_t*>(std::realloc(m_samples, bytes));
        if (block)
        {
            m_samples = block;
            m_capacity = static_cast<std::uint32_t>(capacity);
            const std::size_t used = static_cast<std::size_t>(old) * size;
            if (source)
            {
                const std::size_t added = static_cast<std::size_t>(count) * size;
                std::memcpy(block + used, source, added);
                std::memset(block + used + added, 0, bytes - used - added);
                AddToIdMap(old, old + count);
                m_sampleCount.store(old + count, std::memory_order_release);
            }
            else
                std::memset(block + used, 0, bytes - used);
            result = 1;
        }
    }
    Unlock();
    return result;
}

void CFileStruct_DataHeader::AddToIdMap(std::uint32_t first, std::uint32_t end)
{
    const std::uint32_t size = SampleSize();
    // Offset 6 is where a sample keeps its parameter id.
    const std::uint8_t* p = m_samples + static_cast<std::size_t>(first) * size + 6;
    if (end - first < 4096)
    {
        for (std::uint32_t i = first; i < end; ++i, p += size)
        {
            // The upper ten bits of the id pick the word and the lower six the bit: id 130 is bit
            // 2 of word 2. A separate load and store are enough for one writer; two could lose
            // each other's bits.
            const std::uint16_t id = LoadU16(p);
            auto& word = m_idMap[id >> 6];
            const std::uint64_t bit = std::uint64_t{1} << (id & 63);
            const std::uint64_t w = word.load(std::memory_order_relaxed);
            if (!(w & bit))
                word.store(w | bit, std::memory_order_relaxed);
        }
        return;
    }
    // Long runs (a loaded log) are gathered in a plain bit set first and published once.
    std::array<std::uint64_t, 1024> bits{};
    for (std::uint32_t i = first; i < end; ++i, p += size)
    {
        const std::uint16_t id = LoadU16(p);
        bits[id >> 6] |= std::uint64_t{1} << (id & 63);
    }
    // Merged with the bits already there, so ids from earlier samples survive an append.
    for (std::size_t k = 0; k < bits.size(); ++k)
        if (bits[k])
            m_idMap[k].store(m_idMap[k].load(std::memory_order_relaxed) | bits[k],
                             std::memory_order_relaxed);
}

// Notes which ids occur from sample first onwards; nothing is tallied. Starting at 0 rebuilds the
// map, a later start adds to it.
int CFileStruct_DataHeader::CountSamplesPerParameter(std::uint32_t first)
{
    const std::uint32_t count = SampleCount();
    if (!m_samples || count == 0)
    {
        ClearIdMap();
        return 1;
    }
    // Only whole samples can be taken apart.
    if (SampleType() != kTypeSingleValue || SampleSize() < SingleValueRecord::kSize)
    {
        ClearIdMap();
        return 0;
    }
    if (first == 0)
        ClearIdMap();
    if (first < count)
        AddToIdMap(first, count);
    return 1;
}

// A set bit can outlast its samples, because EmptySamplesKeepingRoom may leave the map as it was.
bool CFileStruct_DataHeader::HasParameterId(std::uint16_t id) const
{
    return (m_idMap[id >> 6].load(std::memory_order_relaxed) >> (id & 63)) & 1;
}

// Adds the ids in ascending order behind what out already holds, skipping those it contains.
int CFileStruct_DataHeader::CollectParameterIds(WordArray* out) const
{
    if (!out)
        return 0;
    for (std::uint32_t word = 0; word < m_idMap.size(); ++word)
    {
        const std::uint64_t w = m_idMap[word].load(std::memory_order_relaxed);
        if (!w)
            continue;
        for (unsigned b = 0; b < 64; ++b)
            if ((w >> b) & 1)
            {
                const auto id = static_cast<std::uint16_t>(word * 64 + b);
                if (FindWord(*out, id) < 0)
                    out->push_back(id);
            }
    }
    return 1;
}

int CFileStruct_DataHeader::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !stream->IsOpen() || !stream->HasWorkBuffer())
        return 0;
    if (!ResetRecord() || !ReadHeaderPart(stream, kTypeDataHeader))
        return 0;
    SetU16(414, 0);
    const std::uint32_t count = U32(448);
    const std::uint32_t size = SampleSize();
    // The stored count stays 0 until the block exists, so an early failure leaves a header that
    // claims no samples.
    SetU32(448, 0);
    if (count == 0 || size == 0)
        return 1;
    // Samples smaller than one record cannot be taken apart; the area must be in the file.
    if (size < SingleValueRecord::kSize || !CountFits(stream, count, size))
        return 0;
    if (!SetSamples(count, nullptr, 0))
        return 0;
    m_sampleCount.store(count, std::memory_order_release);
    SetU32(448, count);

    const std::uint64_t total = static_cast<std::uint64_t>(count) * size;
    // Reads go in tenths of at least 1024 bytes, which gives the progress display its steps: 12000
    // bytes take ten reads of 1200, while 1200 bytes take one of 1024 and one of 176.
    const std::uint64_t chunk = total / 10 > 1024 ? total / 10 : 1024;
    std::uint64_t done = 0;
    IUserInterface& ui = GetUserInterface();
    while (done < total)
    {
        const std::uint64_t n = total - done < chunk ? total - done : chunk;
        if (stream->Read(m_samples + done, n) != 0)
        {
            m_sampleCount.store(0, std::memory_order_release);
            SetU32(448, 0);
            return 0;
        }
        done += n;
        if (ui.HasView())
            ui.ShowProgressStatus(
                kReadProgressStringId,
                static_cast<float>(static_cast<double>(done) * 100.0 / static_cast<double>(total)));
    }
    // A sample begins with its own size, so the first one must agree with the size given in the
    // header.
    if (LoadU16(m_samples) != size)
        return 0;
    CountSamplesPerParameter(0);
    return 1;
}

std::uint64_t CFileStruct_DataHeader::GetTreeSize() const
{
    // Multiplied in 64 bits: 400 million samples of 12 bytes are 4.8 billion bytes, more than 32
    // bits hold.
    const std::uint64_t samples =
        m_samples ? static_cast<std::uint64_t>(SampleCount()) * SampleSize() : 0;
    return GetOwnSize() + samples;
}

int CFileStruct_DataHeader::WriteRecord(CFileStructStream* stream)
{
    if (!stream)
        return 0;
    // One count serves both the header and the data, so the number in the file matches the bytes
    // behind it. Reserved rows are not written.
    const std::uint32_t count = m_samples ? SampleCount() : 0;
    SetU32(448, count);
    if (!WriteHeaderPart(stream))
        return 0;
    const std::uint64_t bytes = static_cast<std::uint64_t>(count) * SampleSize();
    if (m_samples && bytes && stream->Write(m_samples, bytes) != 0)
        return 0;
    return 1;
}
