#pragma once
// The data header of a log: comment, recording time and the sample store. The recording thread
// appends while the UI thread reads under the lock: an append that fits the capacity copies
// behind the valid samples without the lock and then publishes the new count (release); an
// append that must grow the array takes the lock. Readers take the lock and read the count
// (acquire) before the samples.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "common/ArraySearch.h"
#include "logdata/FileStructHierarchy.h"
#include "logdata/PackedDateTime.h"

// One sample, 12 bytes on disk and in memory.
struct SingleValueRecord
{
    static constexpr std::uint16_t kSize = 12;
    std::uint16_t size = kSize;
    std::uint32_t time = 0; // ms since the recording start
    std::uint16_t parameterId = 0;
    float value = 0.0f;

    static SingleValueRecord FromBytes(const std::uint8_t* p);
    void ToBytes(std::uint8_t* p) const;
};

class CFileStruct_DataHeader : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 452;
    static constexpr unsigned kReadProgressStringId = 23501;

    CFileStruct_DataHeader();
    ~CFileStruct_DataHeader() override;

    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    std::uint32_t TotalSize() const { return U32(6); }
    void SetTotalSize(std::uint32_t v) { SetU32(6, v); }
    // Own size plus the sample bytes.
    std::uint64_t GetTreeSize() const;

    // Enters the lock (re-entrant); 0 when it could not be made.
    int Lock();
    void Unlock();

    std::u16string Comment() const { return Text(14, 200); }
    // Keeps the first 200 characters; an empty string leaves the comment as it was.
    void SetComment(std::u16string_view comment);
    PackedDateTime RecordingTime() const;
    void SetRecordingTime(const PackedDateTime& t);
    PackedDateTime SecondTime() const;
    void SetSecondTime(const PackedDateTime& t);
    std::uint32_t SampleType() const { return U32(440); }
    void SetSampleType(std::uint32_t t) { SetU32(440, t); }
    std::uint32_t SampleSize() const { return U32(444); }
    void SetSampleSize(std::uint32_t s) { SetU32(444, s); }

    // Number of valid samples (acquire: the samples below it are complete).
    std::uint32_t SampleCount() const { return m_sampleCount.load(std::memory_order_acquire); }
    std::uint32_t Capacity() const { return m_capacity; }
    // Address of slot index (valid or reserve); null at or past the capacity.
    std::uint8_t* GetSample(std::uint32_t index);
    const std::uint8_t* GetSample(std::uint32_t index) const;
    // Sample index decoded; 0 past the valid samples or for samples too small to hold one.
    int GetSampleRecord(std::uint32_t index, SingleValueRecord* out) const;

    int SetSamples(std::uint32_t count, const void* source, std::uint32_t reserve);
    int AppendSamples(const void* source, std::uint32_t count, std::uint32_t reserve);
    int ClearSamples();
    // Empties the samples for a list that is rebuilt again and again: an array that already has
    // room for `room` samples is kept (no allocation, no lock; the ids seen stay in the id map),
    // else one of that size is made. 1, or 0 when no array could be made (the list is then
    // empty all the same).
    int EmptySamplesKeepingRoom(std::uint32_t room);

    int CollectParameterIds(WordArray* out) const;
    int CountSamplesPerParameter(std::uint32_t first);
    // Whether a parameter id occurs in the samples (safe from any thread).
    bool HasParameterId(std::uint16_t id) const;

protected:
    void OnFixedPartReplaced() override;

private:
    void FreeSamples();
    void ClearIdMap();
    void AddToIdMap(std::uint32_t first, std::uint32_t end);

    std::uint8_t* m_samples = nullptr; // C heap, grown by realloc
    std::uint32_t m_capacity = 0;
    std::atomic<std::uint32_t> m_sampleCount{0};
    // Which parameter ids occur: one bit per id, written by the appending thread only.
    std::array<std::atomic<std::uint64_t>, 1024> m_idMap{};
    std::unique_ptr<std::recursive_mutex> m_lock;
};
