#pragma once
// One device slot of a log with its parameters (signals), and the name functions used with
// device and parameter names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ArraySearch.h"
#include "logdata/FileStructRenderDetail.h"

struct PortHolder;

// One signal of a device, type 11, 320 bytes; owns one render detail.
class CFileStruct_ParameterRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 320;
    CFileStruct_ParameterRecord() { ResetRecord(); }
    ~CFileStruct_ParameterRecord() override;

    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);

    std::int32_t Kind() const { return I32(20); }
    void SetKind(std::int32_t kind) { SetI32(20, kind); }
    std::uint16_t ParameterId() const { return U16(24); }
    void SetParameterId(std::uint16_t id) { SetU16(24, id); }
    std::u16string ShortName() const { return Text(28, 20); }
    std::u16string LongName() const { return Text(70, 120); }
    // Empty strings leave the name as it was.
    void SetShortName(std::u16string_view s);
    void SetLongName(std::u16string_view s);
    std::int32_t Shown() const { return I32(312); }
    void SetShown(std::int32_t shown) { SetI32(312, shown); }

    CFileStruct_RenderDetailRecord* RenderDetail() const { return m_renderDetail; }
    // Gives the parameter its display settings; the parameter owns them from now on.
    void SetRenderDetail(CFileStruct_RenderDetailRecord* detail);
    // A deep copy of the render detail for the caller to own; with shownOnly and a hidden
    // parameter nothing is given (still 1).
    int GetRenderDetailCopy(CFileStruct_RenderDetailRecord** out, int shownOnly) const;

private:
    CFileStruct_RenderDetailRecord* m_renderDetail = nullptr;
};

// One device slot, type 10, 356 bytes; owns its parameters and, while connected, its port.
class CFileStruct_DeviceRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 356;
    CFileStruct_DeviceRecord() { ResetRecord(); }
    ~CFileStruct_DeviceRecord() override;

    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    std::uint64_t GetTreeSize() const;

    std::u16string ShortName() const { return Text(4, 20); }
    std::u16string LongName() const { return Text(46, 120); }
    void SetShortName(std::u16string_view s);
    void SetLongName(std::u16string_view s);
    std::int32_t TypeCode() const { return I32(320); }
    // Codes 0 to 16; 0 (nothing stored) for others.
    int SetTypeCode(std::int32_t code);
    std::int16_t Version() const { return static_cast<std::int16_t>(U16(324)); }
    void SetVersion(std::int16_t v) { SetU16(324, static_cast<std::uint16_t>(v)); }
    std::int16_t Revision() const { return static_cast<std::int16_t>(U16(326)); }
    void SetRevision(std::int16_t v) { SetU16(326, static_cast<std::uint16_t>(v)); }
    std::int32_t ConfigByte() const { return I32(328); }
    void SetConfigByte(std::int32_t v) { SetI32(328, v); }
    std::int32_t State() const { return I32(332); }
    void SetState(std::int32_t v) { SetI32(332, v); }
    std::int32_t PortStatus() const { return I32(336); }
    void SetPortStatus(std::int32_t v) { SetI32(336, v); }
    std::int32_t ComPort() const { return I32(340); }
    void SetComPort(std::int32_t v) { SetI32(340, v); }
    std::int32_t PollMode() const { return I32(348); }
    void SetPollMode(std::int32_t v) { SetI32(348, v); }
    std::uint32_t ParameterCount() const { return U32(352); }

    // The live connection (never stored; the file field is always 0).
    PortHolder* GetPortHolder() const { return m_portHolder; }
    // Takes ownership; a holder already kept is deleted first.
    void SetPortHolder(PortHolder* holder);
    // Gives the holder away without deleting it.
    PortHolder* ReleasePortHolder();

    // The device's configuration block kept in memory (not stored in the file).
    int GetConfigBlock(std::uint8_t* destination) const;
    int SetConfigBlock(std::uint32_t size, const std::uint8_t* data);
    const std::vector<std::uint8_t>& ConfigBlock() const { return m_configBlock; }

    float GetEngineCylinders() const;
    int SetEngineCylinders(float cylinders, CFileStruct_ParameterRecord** outParameter = nullptr);
    int IsLiveDevice() const;
    int IsCommandDevice() const;
    int CollectParameterIds(WordArray* out) const;
    int FindParameterByKind(std::uint16_t* outId, std::int32_t kind, int* outIndex) const;
    int FindParameterIndexById(std::uint16_t id, int* outIndex) const;

    // Parameter list.
    CFileStruct_ParameterRecord* GetParameter(int index) const;
    int CreateParameters(std::int64_t n);
    int AddParameter(CFileStruct_ParameterRecord*& parameter);
    int DeleteAllParameters();

    // Run-time values of the sample collector.
    std::int8_t Input2DecimalsNegative = 0;
    std::int8_t Input2DecimalsPositive = 0;
    std::int32_t Input2DecimalsChanged = 0;

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<CFileStruct_ParameterRecord*> m_parameters;
    std::vector<std::uint8_t> m_configBlock;
    PortHolder* m_portHolder = nullptr;
};

// Whether a device type code is one of the maker's connectable devices (1-4, 11-15).
bool IsNativeDeviceType(std::int32_t typeCode);

// Parameter kind by its name: "AFR" 2, "RPM" 3, "MAP" 4, "EGT" 5, "TPS" 6, "USER" 7, "USER2" 8,
// case-insensitive; 0 for others.
int ParameterKindFromName(std::u16string_view name);
// "TP" 6; "IAT" 5 and sets *alternativeUnit; 0 for others.
int ParameterKindFromShortName(std::u16string_view name, int* alternativeUnit);
// 1 when characters 1-4 are "-rq7" and the name is longer than 4 characters.
int NameHasModelTag(std::u16string_view name);

extern const char* const DeviceStateNameTable[3];
