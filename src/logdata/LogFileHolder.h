#pragma once
// One open log and the operations on its tree that the rest of the system calls: making an empty
// log, stripping markers and samples, the factories for device, parameter and screen records
// with their display defaults, parameter id allocation, the default screens, device groups and
// the stretching of slowly sampled imported signals after a load.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/ArraySearch.h"
#include "logdata/FileStructHeaders.h"

class CFileStructStream;

// Highest parameter id a signal may carry.
constexpr std::uint16_t kMaxParameterId = 8101;
constexpr std::uint16_t kNoParameterId = 0xFFFF;

class CLogFileHolder
{
public:
    // The most samples the post-processing of a loaded log may produce. A log whose stretched
    // samples would exceed it is left as loaded (about 240 MB of samples).
    static constexpr std::uint64_t kMaxResampledSamples = 20'000'000;

    CLogFileHolder() = default;
    ~CLogFileHolder();
    CLogFileHolder(const CLogFileHolder&) = delete;
    CLogFileHolder& operator=(const CLogFileHolder&) = delete;

    CFileStruct_FileHeader* Header() const { return m_header.get(); }
    // Takes ownership of a header (the old one is freed); null empties the holder.
    void SetHeader(CFileStruct_FileHeader* header) { m_header.reset(header); }
    // Gives the header away without freeing it.
    CFileStruct_FileHeader* ReleaseHeader() { return m_header.release(); }
    CFileStructStream* Stream() const { return m_stream; }
    // Set by the document for the length of one load or save (not owned).
    void SetStream(CFileStructStream* stream) { m_stream = stream; }

    // A new empty log with its five child headers; 0 when the holder has a header already or
    // memory is short.
    int CreateHeader();
    // Fresh marker header (when there is one) and fresh data header; 1 (0 without a header).
    int StripMarkersAndData();
    int FindParameterById(CFileStruct_ParameterRecord** out, std::uint16_t id) const;
    // Connected devices (state 1) of group 1 (types 2, 4), 2 (2, 3, 4, 11-15) or 3 (1-4,
    // 11-15); 0 for an unknown group or a missing header, device list or array.
    int CollectDevicesOfGroup(WordArray* outIndexes,
                              std::vector<CFileStruct_DeviceRecord*>* outRecords, int group) const;
    int CloseDevicePorts();
    // The id for a new parameter: the smallest free id from the number of ids in use up to
    // 8101; 0xFFFF when there is none or the log has no device list.
    std::uint16_t GetFreeParameterId() const;
    // Seven distinct ids for a new device's parameters: the run b..b+6 from the free id b when
    // it is wholly free, else the next free ids from b on (then from 0). 0 when fewer than seven
    // ids are free.
    int AllocateDeviceParameterIds(std::uint16_t ids[7]) const;
    // 1 when the log holds 12-byte samples of which at least one carries an imported
    // (foreign) parameter id; the ids are classified into known and foreign.
    int HasForeignSamples(WordArray* knownIds, WordArray* foreignIds) const;
    // Repeats the samples of slowly sampled foreign stretches until they run at about 60
    // samples per second. 1; 0 (samples untouched) when the result would exceed
    // kMaxResampledSamples or memory is short.
    int ResampleForeignSamples();
    // A plot screen first and a dashboard screen second, filled with controls for the devices;
    // mode 2 also prepares the devices for recording. 0 without a device list or a slot in use.
    int CreateDefaultScreens(int mode);
    // One control per shown parameter of the device (gauges on a dashboard, plots elsewhere),
    // up to `limit` controls on the screen (0: no limit); with samplesOnly only parameters that
    // have samples in the log. 0 for a null device or screen or when memory ran short.
    int AddDeviceControlsToScreen(const CFileStruct_DeviceRecord* device,
                                  CFileStruct_ScreenRecord* screen, int limit,
                                  int samplesOnly) const;

    // A connected device of the type with its seven standard signals (kinds 2-8), or null.
    CFileStruct_DeviceRecord* CreateDeviceRecord(std::int32_t typeCode) const;
    // A device slot of type 10 for imported data (state -1, no parameters), or null.
    static CFileStruct_DeviceRecord* CreateImportDeviceRecord();

private:
    std::unique_ptr<CFileStruct_FileHeader> m_header;
    CFileStructStream* m_stream = nullptr;
};

// A shown parameter of the kind with the display defaults of the kind; null for an id above
// 8101 or when memory is short.
CFileStruct_ParameterRecord* CreateParameterRecord(std::uint16_t id, std::int32_t kind, int metric);
// An empty screen record (type 0, no controls), or null.
CFileStruct_ScreenRecord* CreateScreenRecord();
// Writes the default display settings of a kind into a render detail; 0 for null.
int FillRenderDetailDefaults(std::int32_t kind, int metric, CFileStruct_RenderDetailRecord* detail);
// Completes the render detail of an imported parameter (kinds other than 2-8) from its name;
// 1 at once for kinds 2-8, 0 when either argument is null.
int FillImportedRenderDefaults(const CFileStruct_ParameterRecord* parameter,
                               CFileStruct_RenderDetailRecord* detail);
// count ids set to 0xFFFF, then the ids of the device's first parameters of kinds 2, 3, ..., 8
// in this order (at most count); 1 when every requested kind was found, 0 for count <= 0, a
// null device or as soon as a kind is missing.
int GetChannelParameterIds(std::uint16_t* outIds, const CFileStruct_DeviceRecord* device,
                           int count);
// The first colour of a kind's render detail (0x00BBGGRR).
std::uint32_t DefaultKindColor(std::int32_t kind);
