#pragma once
// The headers of a log: the file header with its five child headers (feature, marker, device
// list, visualisation, data), and the whole-log reader and writer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ArraySearch.h"
#include "logdata/FileStructDataHeader.h"
#include "logdata/FileStructDevice.h"
#include "logdata/FileStructScreen.h"

class CFileStruct_FeatureHeader : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 14;
    CFileStruct_FeatureHeader() { ResetRecord(); }
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream) { return WriteHeaderPart(stream); }
    std::uint32_t TotalSize() const { return U32(6); }
    void SetTotalSize(std::uint32_t v) { SetU32(6, v); }
};

class CFileStruct_MarkerHeader : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 2014;
    static constexpr int kSlotCount = 500;
    CFileStruct_MarkerHeader() { ResetRecord(); }
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream) { return WriteHeaderPart(stream); }
    std::uint32_t TotalSize() const { return U32(6); }
    void SetTotalSize(std::uint32_t v) { SetU32(6, v); }

    // Sample index of the marker in slot i; -1 a free slot (also for slots out of range).
    std::int32_t Marker(int slot) const;
    int SetMarker(int slot, std::int32_t sampleIndex);
};

class CFileStruct_DeviceTemplateHeader : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 80;
    CFileStruct_DeviceTemplateHeader() { ResetRecord(); }
    ~CFileStruct_DeviceTemplateHeader() override;
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    std::uint32_t TotalSize() const { return U32(6); }
    void SetTotalSize(std::uint32_t v) { SetU32(6, v); }
    std::uint64_t GetTreeSize() const;

    std::u16string Name() const { return Text(14, 20); }
    void SetName(std::u16string_view s) { SetText(14, 20, s); }
    std::int32_t RunState() const { return I32(72); }
    void SetRunState(std::int32_t v) { SetI32(72, v); }
    std::uint32_t DeviceCount() const { return U32(76); }

    // Device list.
    CFileStruct_DeviceRecord* GetDevice(int index) const;
    int CreateDevices(std::int64_t n);
    int AddDevice(CFileStruct_DeviceRecord*& device);
    int RemoveDevice(int index);
    int DeleteAllDevices();

    int CountConnectedDevices(WordArray* outIndexes = nullptr) const;
    int CollectDevices(std::vector<CFileStruct_DeviceRecord*>* outRecords, WordArray* outIndexes,
                       const WordArray* typeCodes, const WordArray* states) const;
    int FindParameterById(std::uint16_t id, CFileStruct_ParameterRecord** out) const;
    int FindDeviceByParameterId(std::uint16_t id, CFileStruct_DeviceRecord** out,
                                int* outIndex = nullptr) const;
    // Ids of the maker's own signals into known, all others into others; returns the size of
    // others.
    int ClassifyParameterIds(WordArray* known, WordArray* others) const;
    int ReopenDevicePorts();
    int CloseDevicePorts();
    int FindOtherDeviceOnPort(int excludedIndex, std::int32_t comPort) const;

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<CFileStruct_DeviceRecord*> m_devices;
};

class CFileStruct_VisHeader : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 26;
    CFileStruct_VisHeader() { ResetRecord(); }
    ~CFileStruct_VisHeader() override;
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    std::uint32_t TotalSize() const { return U32(6); }
    void SetTotalSize(std::uint32_t v) { SetU32(6, v); }
    std::uint64_t GetTreeSize() const;

    std::uint32_t ScreenCount() const { return U32(14); }
    std::int32_t CurrentScreen() const { return I32(18); }
    void SetCurrentScreen(std::int32_t v) { SetI32(18, v); }

    // Screen list.
    CFileStruct_ScreenRecord* GetScreen(int index) const;
    int CreateScreens(std::int64_t n);
    int AddScreen(CFileStruct_ScreenRecord*& screen);
    int DeleteAllScreens();
    // Exchanges the screens at two positions; 0 when either is out of range.
    int SwapScreens(int a, int b);

    int CollectScreensOfType(WordArray* out, std::int32_t screenType) const;
    int CollectParameterIds(WordArray* out) const;

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<CFileStruct_ScreenRecord*> m_screens;
};

class CFileStruct_FileHeader : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 128;
    static constexpr const char16_t* kHeaderText =
        u"Velmarist, Inc. Datalogger (VMR) 3.0 File (3.3.0)";

    CFileStruct_FileHeader() { ResetRecord(); }
    ~CFileStruct_FileHeader() override;

    int ResetRecord();
    void DeleteChildHeaders();
    int EnsureFeatureHeader();
    int EnsureMarkerHeader();
    int EnsureDeviceTemplateHeader();
    int EnsureVisHeader();
    int EnsureDataHeader();

    // Fills every header's total, the configuration size and the file size; returns the
    // file size.
    std::uint64_t ComputeSizes();
    // Reads a whole log. On failure the header is reset to an empty log and 0 returned.
    int ReadLog(CFileStructStream* stream);
    int WriteLog(CFileStructStream* stream);
    // Writes the log as a configuration: an empty marker header and an empty data header stand
    // in for the log's own, which stay as they are in memory. 1 or 0.
    int WriteConfiguration(CFileStructStream* stream);
    // Sets the header text and the format numbers that this program writes.
    void StampCurrentFormat();

    std::u16string HeaderText() const { return Text(14, 50); }
    std::uint32_t FormatNumber() const { return U32(116); }
    std::uint32_t FormatSubNumber() const { return U32(120); }
    std::uint32_t ConfigurationSize() const { return U32(124); }
    std::uint32_t TotalSize() const { return U32(6); }

    CFileStruct_FeatureHeader* FeatureHeader() const { return m_feature; }
    CFileStruct_MarkerHeader* MarkerHeader() const { return m_marker; }
    CFileStruct_DeviceTemplateHeader* DeviceTemplateHeader() const { return m_devices; }
    CFileStruct_VisHeader* VisHeader() const { return m_vis; }
    CFileStruct_DataHeader* DataHeader() const { return m_data; }

private:
    int ReadLogParts(CFileStructStream* stream);

    CFileStruct_FeatureHeader* m_feature = nullptr;
    CFileStruct_MarkerHeader* m_marker = nullptr;
    CFileStruct_DeviceTemplateHeader* m_devices = nullptr;
    CFileStruct_VisHeader* m_vis = nullptr;
    CFileStruct_DataHeader* m_data = nullptr;
};

// Reads a log file; 1 or 0 (the header is then an empty log).
int ReadLogFile(CFileStruct_FileHeader& log, const std::string& path);
// Saves a log: the bytes go to a temporary file in the same folder, which replaces the file at
// path only when everything was written and flushed. 1 or 0 (the old file is then untouched).
int WriteLogFile(CFileStruct_FileHeader& log, const std::string& path);

extern const char* const DeviceRunStateNameTable[5];
