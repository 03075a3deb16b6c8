/*
 * Holds the header records of a log and reads and writes the whole log through them. The file
 * header owns five child headers (feature, marker, devices, visualisation, data), and the device
 * and visualisation headers own lists of records that carry the work further down. Writing first
 * computes the sizes of the whole tree, because they are stored in headers that precede the data
 * they describe, and then writes the parts in one fixed order that reading repeats. Each list
 * header keeps a count field in its fixed bytes that must match its vector, so the methods that
 * change the list's length also update the count. Failures are reported by 0 and end the read or
 * write at once.
 */
#include "logdata/FileStructHeaders.h"

#include <new>
#include <utility>

#include "device/PortHolder.h"
#include "logdata/FileStructLimits.h"

using namespace filestruct;

const char* const DeviceRunStateNameTable[5] = {"None", "Run", "Pause", "Shutdown", "AutoInitRun"};

namespace
{
template <class List>
void DeleteList(List& list)
{
    for (auto* p : list)
        delete p;
    list.clear();
    list.shrink_to_fit();
}

// Replaces the list by n default-constructed children. A negative n leaves the old list alone,
// while 0 empties it and counts as success.
template <class Child>
int CreateList(std::vector<Child*>& list, std::int64_t n)
{
    if (n < 0)
        return 0;
    DeleteList(list);
    if (n == 0)
        return 1;
    try
    {
        // With the room reserved, the push_back calls below cannot throw, so no new child is lost
        // between new and the list.
        list.reserve(static_cast<std::size_t>(n));
    }
    catch (const std::exception&)
    {
        return 0;
    }
    for (std::int64_t i = 0; i < n; ++i)
    {
        auto* c = new (std::nothrow) Child;
        if (!c)
            return 0;
        list.push_back(c);
    }
    return 1;
}

// Ownership passes to the list only on 1. When push_back throws, the vector is unchanged and the
// child still belongs to the caller.
template <class Child>
int AppendToList(std::vector<Child*>& list, Child* child)
{
    if (!child)
        return 0;
    try
    {
        list.push_back(child);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return 1;
}
} // namespace

// --- Feature and marker headers ------------------------------------------------------------------

int CFileStruct_FeatureHeader::ResetRecord()
{
    if (!InitZeroed(kTypeFeatureHeader, kFixedSize))
        return 0;
    // The start is common to the headers here: type at 0 (32 bits), fixed size at 4 (16 bits).
    // InitZeroed has cleared the rest.
    SetU32(0, kTypeFeatureHeader);
    SetU16(4, kFixedSize);
    return 1;
}

int CFileStruct_FeatureHeader::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord())
        return 0;
    return ReadHeaderPart(stream, kTypeFeatureHeader);
}

int CFileStruct_MarkerHeader::ResetRecord()
{
    if (!InitZeroed(kTypeMarkerHeader, kFixedSize))
        return 0;
    SetU32(0, kTypeMarkerHeader);
    SetU16(4, kFixedSize);
    // Zero would be a valid sample index, so unused slots need -1. Slot i lies at 14 + 4 * i, for
    // example slot 2 at 22.
    for (int i = 0; i < kSlotCount; ++i)
        SetI32(14 + 4 * static_cast<std::size_t>(i), -1);
    return 1;
}

int CFileStruct_MarkerHeader::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord())
        return 0;
    return ReadHeaderPart(stream, kTypeMarkerHeader);
}

// An out-of-range slot gives the same -1 as an unset one.
std::int32_t CFileStruct_MarkerHeader::Marker(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return -1;
    return I32(14 + 4 * static_cast<std::size_t>(slot));
}

// Only the slot is checked; the sample index is stored as given, and -1 clears the slot.
int CFileStruct_MarkerHeader::SetMarker(int slot, std::int32_t sampleIndex)
{
    if (slot < 0 || slot >= kSlotCount)
        return 0;
    SetI32(14 + 4 * static_cast<std::size_t>(slot), sampleIndex);
    return 1;
}

// --- Device list header
// ----------------------------------------------------------------------------

CFileStruct_DeviceTemplateHeader::~CFileStruct_DeviceTemplateHeader()
{
    DeleteList(m_devices);
}

int CFileStruct_DeviceTemplateHeader::ResetRecord()
{
    DeleteList(m_devices);
    if (!InitZeroed(kTypeDeviceHeader, kFixedSize))
        return 0;
    SetU32(0, kTypeDeviceHeader);
    SetU16(4, kFixedSize);
    return 1;
}

// The count at 76 is taken from the vector, never from replaced bytes. WriteRecord relies on this
// to store the true number of devices.
void CFileStruct_DeviceTemplateHeader::OnFixedPartReplaced()
{
    SetU32(76, static_cast<std::uint32_t>(m_devices.size()));
}

CFileStruct_DeviceRecord* CFileStruct_DeviceTemplateHeader::GetDevice(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return nullptr;
    return m_devices[static_cast<std::size_t>(index)];
}

int CFileStruct_DeviceTemplateHeader::CreateDevices(std::int64_t n)
{
    if (n < 0)
        return 0;
    // Zeroed first and set again only after all devices exist, so a failed creation does not leave
    // the old count behind.
    SetU32(76, 0);
    if (!CreateList(m_devices, n))
        return 0;
    SetU32(76, static_cast<std::uint32_t>(n));
    return 1;
}

int CFileStruct_DeviceTemplateHeader::AddDevice(CFileStruct_DeviceRecord*& device)
{
    if (!AppendToList(m_devices, device))
        return 0;
    SetU32(76, static_cast<std::uint32_t>(m_devices.size()));
    return 1;
}

// Later devices move down by one: after removing index 1 of three, the former device 2 is device
// 1. Indexes collected earlier must be fetched again, and pointers to the removed device are dead.
int CFileStruct_DeviceTemplateHeader::RemoveDevice(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_devices.size())
        return 0;
    delete m_devices[static_cast<std::size_t>(index)];
    m_devices.erase(m_devices.begin() + index);
    SetU32(76, static_cast<std::uint32_t>(m_devices.size()));
    return 1;
}

int CFileStruct_DeviceTemplateHeader::DeleteAllDevices()
{
    DeleteList(m_devices);
    SetU32(76, 0);
    return 1;
}

std::uint64_t CFileStruct_DeviceTemplateHeader::GetTreeSize() const
{
    std::uint64_t size = GetOwnSize();
    for (const auto* d : m_devices)
        if (d)
            size += d->GetTreeSize();
    return size;
}

// Counts the devices whose state is 1. The indexes are appended to the optional list without
// clearing it, so the result is the number of devices found here, not the length of the list.
int CFileStruct_DeviceTemplateHeader::CountConnectedDevices(WordArray* outIndexes) const
{
    int n = 0;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i] && m_devices[i]->State() == 1)
        {
            ++n;
            if (outIndexes)
                outIndexes->push_back(static_cast<std::uint16_t>(i));
        }
    return n;
}

// A device is taken only if its state and its type code both occur in the given lists, so an empty
// filter list selects nothing. The two outputs are filled in step, and entry k of both means the
// same device if they had equal length before. The records stay owned by this header.
int CFileStruct_DeviceTemplateHeader::CollectDevices(
    std::vector<CFileStruct_DeviceRecord*>* outRecords, WordArray* outIndexes,
    const WordArray* typeCodes, const WordArray* states) const
{
    if (!outRecords || !outIndexes || !typeCodes || !states)
        return 0;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
    {
        CFileStruct_DeviceRecord* d = m_devices[i];
        if (!d)
            continue;
        // Both values are compared as 16-bit words, so a state of -1 is matched by 65535 in the
        // list.
        if (FindWord(*states, static_cast<std::uint16_t>(d->State())) < 0 ||
            FindWord(*typeCodes, static_cast<std::uint16_t>(d->TypeCode())) < 0)
            continue;
        outRecords->push_back(d);
        outIndexes->push_back(static_cast<std::uint16_t>(i));
    }
    return 1;
}

// Devices are searched in list order and the first that has the id wins. *out and *outIndex stay
// untouched when none has it, so they should be read only after a result of 1.
int CFileStruct_DeviceTemplateHeader::FindDeviceByParameterId(std::uint16_t id,
                                                              CFileStruct_DeviceRecord** out,
                                                              int* outIndex) const
{
    if (!out)
        return 0;
    for (std::size_t i = 0; i < m_devices.size(); ++i)
        if (m_devices[i] && m_devices[i]->FindParameterIndexById(id, nullptr))
        {
            *out = m_devices[i];
            if (outIndex)
                *outIndex = static_cast<int>(i);
            return 1;
        }
    return 0;
}

int CFileStruct_DeviceTemplateHeader::FindParameterById(std::uint16_t id,
                                                        CFileStruct_ParameterRecord** out) const
{
    if (!out)
        return 0;
    for (const auto* d : m_devices)
    {
        int index = -1;
        if (d && d->FindParameterIndexById(id, &index))
        {
            *out = d->GetParameter(index);
            return 1;
        }
    }
    return 0;
}

// Sorts the ids of all devices' parameters into two lists, which are emptied first, and returns
// how many ended up in others. Duplicates are removed within each list only: an id used by two
// devices can appear in both lists if the devices are judged differently.
int CFileStruct_DeviceTemplateHeader::ClassifyParameterIds(WordArray* known,
                                                           WordArray* others) const
{
    if (!known || !others)
        return 0;
    known->clear();
    others->clear();
    for (const auto* d : m_devices)
    {
        if (!d)
            continue;
        const bool native = IsNativeDeviceType(d->TypeCode());
        const bool tagged = NameHasModelTag(d->ShortName()) != 0;
        for (int i = 0; i < static_cast<int>(d->ParameterCount()); ++i)
        {
            const CFileStruct_ParameterRecord* p = d->GetParameter(i);
            if (!p)
                continue;
            const std::int32_t kind = p->Kind();
            const int nameKind = ParameterKindFromName(p->ShortName());
            // Three ways to be known: a native device type, a kind from 2 to 8, or a tagged device
            // whose parameter name maps to such a kind. For example, a type 7 device with a kind 0
            // parameter named "rpm" maps to 3, which counts only if the device name carries the
            // tag.
            const bool isKnown =
                native || (kind >= 2 && kind <= 8) || (tagged && nameKind >= 2 && nameKind <= 8);
            WordArray* target = isKnown ? known : others;
            if (FindWord(*target, p->ParameterId()) < 0)
                target->push_back(p->ParameterId());
        }
    }
    return static_cast<int>(others->size());
}

int CFileStruct_DeviceTemplateHeader::ReopenDevicePorts()
{
    // The type is taken from the holder, not from the device record, so the two may differ without
    // effect here. The result is 1 however the single ports fare.
    for (auto* d : m_devices)
        if (d && d->GetPortHolder() && IsNativeDeviceType(d->GetPortHolder()->deviceType))
            ReopenHolderPort(*d->GetPortHolder());
    return 1;
}

int CFileStruct_DeviceTemplateHeader::CloseDevicePorts()
{
    for (auto* d : m_devices)
        if (d && d->GetPortHolder() && IsNativeDeviceType(d->GetPortHolder()->deviceType))
            CloseHolderPort(*d->GetPortHolder());
    return 1;
}

// Gives the index of the first other device that has this port number and an open connection, or
// -1. A stored port number alone does not count as use. An excludedIndex of -1 leaves no device
// out.
int CFileStruct_DeviceTemplateHeader::FindOtherDeviceOnPort(int excludedIndex,
                                                            std::int32_t comPort) const
{
    for (std::size_t i = 0; i < m_devices.size(); ++i)
    {
        const CFileStruct_DeviceRecord* d = m_devices[i];
        if (static_cast<int>(i) == excludedIndex || !d || d->ComPort() != comPort)
            continue;
        if (d->GetPortHolder() && HolderPortIsOpen(*d->GetPortHolder()))
            return static_cast<int>(i);
    }
    return -1;
}

int CFileStruct_DeviceTemplateHeader::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadHeaderPart(stream, kTypeDeviceHeader))
        return 0;
    SetU16(54, 0);
    // The file's count is kept aside and the field zeroed until CreateDevices has built the list;
    // CountFits tests it against the stream before any device is allocated.
    const std::uint32_t count = U32(76);
    SetU32(76, 0);
    if (count == 0)
        return 1;
    if (!CountFits(stream, count, kMinDeviceBytes) || !CreateDevices(count))
        return 0;
    for (auto* d : m_devices)
        if (!d->ReadRecord(stream))
            return 0;
    return 1;
}

int CFileStruct_DeviceTemplateHeader::WriteRecord(CFileStructStream* stream)
{
    if (!stream)
        return 0;
    // Null entries are refused before the header goes out, so the loop at the end can call each
    // device without a test.
    for (const auto* d : m_devices)
        if (!d)
            return 0;
    OnFixedPartReplaced();
    if (!WriteHeaderPart(stream))
        return 0;
    for (auto* d : m_devices)
        if (!d->WriteRecord(stream))
            return 0;
    return 1;
}

// --- Visualisation header
// ----------------------------------------------------------------------------

CFileStruct_VisHeader::~CFileStruct_VisHeader()
{
    DeleteList(m_screens);
}

int CFileStruct_VisHeader::ResetRecord()
{
    DeleteList(m_screens);
    if (!InitZeroed(kTypeVisHeader, kFixedSize))
        return 0;
    SetU32(0, kTypeVisHeader);
    SetU16(4, kFixedSize);
    return 1;
}

// The same rule as in the device header, with the count at 14.
void CFileStruct_VisHeader::OnFixedPartReplaced()
{
    SetU32(14, static_cast<std::uint32_t>(m_screens.size()));
}

CFileStruct_ScreenRecord* CFileStruct_VisHeader::GetScreen(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_screens.size())
        return nullptr;
    return m_screens[static_cast<std::size_t>(index)];
}

// Existing screens are deleted first, so pointers from GetScreen do not survive this call. The
// count reads 0 until all new screens exist.
int CFileStruct_VisHeader::CreateScreens(std::int64_t n)
{
    if (n < 0)
        return 0;
    SetU32(14, 0);
    if (!CreateList(m_screens, n))
        return 0;
    SetU32(14, static_cast<std::uint32_t>(n));
    return 1;
}

int CFileStruct_VisHeader::AddScreen(CFileStruct_ScreenRecord*& screen)
{
    if (!AppendToList(m_screens, screen))
        return 0;
    SetU32(14, static_cast<std::uint32_t>(m_screens.size()));
    return 1;
}

int CFileStruct_VisHeader::DeleteAllScreens()
{
    DeleteList(m_screens);
    SetU32(14, 0);
    return 1;
}

// Only the pointers change places, so screen pointers held elsewhere stay valid while their
// indexes change. Equal indexes are allowed and change nothing.
int CFileStruct_VisHeader::SwapScreens(int a, int b)
{
    const auto n = static_cast<int>(m_screens.size());
    if (a < 0 || b < 0 || a >= n || b >= n)
        return 0;
    std::swap(m_screens[static_cast<std::size_t>(a)], m_screens[static_cast<std::size_t>(b)]);
    return 1;
}

std::uint64_t CFileStruct_VisHeader::GetTreeSize() const
{
    std::uint64_t size = GetOwnSize();
    for (const auto* s : m_screens)
        if (s)
            size += s->GetTreeSize();
    return size;
}

// Appends the matching indexes and returns the resulting length of the list. Entries already there
// are counted too: a list that held 2 and gains 1 gives 3, so pass an empty one to get the number
// of matches.
int CFileStruct_VisHeader::CollectScreensOfType(WordArray* out, std::int32_t screenType) const
{
    if (!out || m_screens.empty())
        return 0;
    for (std::size_t i = 0; i < m_screens.size(); ++i)
        if (m_screens[i] && m_screens[i]->ScreenType() == screenType)
            out->push_back(static_cast<std::uint16_t>(i));
    return static_cast<int>(out->size());
}

int CFileStruct_VisHeader::CollectParameterIds(WordArray* out) const
{
    if (!out)
        return 0;
    for (const auto* s : m_screens)
        if (s)
            s->CollectParameterIds(out);
    return 1;
}

int CFileStruct_VisHeader::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadHeaderPart(stream, kTypeVisHeader))
        return 0;
    // Same order as for devices: take the count, zero the field, check it against the stream, then
    // create and read the screens.
    const std::uint32_t count = U32(14);
    SetU32(14, 0);
    if (count == 0)
        return 1;
    if (!CountFits(stream, count, kMinScreenBytes) || !CreateScreens(count))
        return 0;
    for (auto* s : m_screens)
        if (!s->ReadRecord(stream))
            return 0;
    return 1;
}

int CFileStruct_VisHeader::WriteRecord(CFileStructStream* stream)
{
    if (!stream)
        return 0;
    for (const auto* s : m_screens)
        if (!s)
            return 0;
    OnFixedPartReplaced();
    if (!WriteHeaderPart(stream))
        return 0;
    for (auto* s : m_screens)
        if (!s->WriteRecord(stream))
            return 0;
    return 1;
}

// --- File header
// ----------------------------------------------------------------------------------

CFileStruct_FileHeader::~CFileStruct_FileHeader()
{
    DeleteChildHeaders();
}

void CFileStruct_FileHeader::DeleteChildHeaders()
{
    delete m_feature;
    delete m_marker;
    delete m_devices;
    delete m_vis;
    delete m_data;
    // The pointers must be cleared because the Ensure functions create a header only where the
    // pointer is null; ResetRecord depends on that to get fresh ones.
    m_feature = nullptr;
    m_marker = nullptr;
    m_devices = nullptr;
    m_vis = nullptr;
    m_data = nullptr;
}

int CFileStruct_FileHeader::ResetRecord()
{
    DeleteChildHeaders();
    if (!InitZeroed(kTypeFileHeader, kFixedSize))
        return 0;
    SetU32(0, kTypeFileHeader);
    SetU16(4, kFixedSize);
    SetText(14, 49, kHeaderText);
    SetU32(116, 3);
    SetU32(120, 1);
    // Stops at the first header that cannot be made. After a result of 1 all five pointers are
    // set, which ReadLogParts relies on.
    return EnsureFeatureHeader() && EnsureMarkerHeader() && EnsureDeviceTemplateHeader() &&
                   EnsureVisHeader() && EnsureDataHeader()
               ? 1
               : 0;
}

int CFileStruct_FileHeader::EnsureFeatureHeader()
{
    if (!m_feature)
        m_feature = new (std::nothrow) CFileStruct_FeatureHeader;
    return m_feature ? 1 : 0;
}

int CFileStruct_FileHeader::EnsureMarkerHeader()
{
    if (!m_marker)
        m_marker = new (std::nothrow) CFileStruct_MarkerHeader;
    return m_marker ? 1 : 0;
}

int CFileStruct_FileHeader::EnsureDeviceTemplateHeader()
{
    if (!m_devices)
        m_devices = new (std::nothrow) CFileStruct_DeviceTemplateHeader;
    return m_devices ? 1 : 0;
}

int CFileStruct_FileHeader::EnsureVisHeader()
{
    if (!m_vis)
        m_vis = new (std::nothrow) CFileStruct_VisHeader;
    return m_vis ? 1 : 0;
}

int CFileStruct_FileHeader::EnsureDataHeader()
{
    if (!m_data)
        m_data = new (std::nothrow) CFileStruct_DataHeader;
    return m_data ? 1 : 0;
}

// Refreshes every size field from the leaves up and returns the full 64-bit total; the fields
// themselves hold 32 bits. Must run after the last change to the tree and before the file header
// is written.
std::uint64_t CFileStruct_FileHeader::ComputeSizes()
{
    std::uint64_t sum = GetOwnSize();
    if (m_feature)
    {
        m_feature->SetTotalSize(m_feature->GetOwnSize());
        sum += m_feature->GetOwnSize();
    }
    if (m_marker)
    {
        m_marker->SetTotalSize(m_marker->GetOwnSize());
        sum += m_marker->GetOwnSize();
    }
    if (m_devices)
    {
        const std::uint64_t total = m_devices->GetTreeSize();
        m_devices->SetTotalSize(static_cast<std::uint32_t>(total));
        sum += total;
    }
    if (m_vis)
    {
        const std::uint64_t total = m_vis->GetTreeSize();
        m_vis->SetTotalSize(static_cast<std::uint32_t>(total));
        sum += total;
    }
    // Taken before the data header is added, so it is the number of bytes ahead of it, which is
    // where it starts in the file. With 1000 bytes ahead and a data header of 452 bytes plus 10
    // samples of 12, this field gets 1000 and the total at 6 gets 1572.
    SetU32(124, static_cast<std::uint32_t>(sum));
    if (m_data)
    {
        const std::uint64_t total = m_data->GetTreeSize();
        m_data->SetTotalSize(static_cast<std::uint32_t>(total));
        sum += total;
    }
    SetU32(6, static_cast<std::uint32_t>(sum));
    return sum;
}

int CFileStruct_FileHeader::WriteLog(CFileStructStream* stream)
{
    if (!stream)
        return 0;
    ComputeSizes();
    // The file header goes first and already carries the totals, hence ComputeSizes above. The
    // order of the parts below must stay the same as in ReadLogParts and must keep the data last,
    // as the field at 124 counts everything before it.
    if (GetOwnSize() == 0 || !WriteHeaderPart(stream))
        return 0;
    if (m_feature && !m_feature->WriteRecord(stream))
        return 0;
    if (m_marker && !m_marker->WriteRecord(stream))
        return 0;
    if (m_devices && !m_devices->WriteRecord(stream))
        return 0;
    if (m_vis && !m_vis->WriteRecord(stream))
        return 0;
    if (m_data && !m_data->WriteRecord(stream))
        return 0;
    return 1;
}

// Writes the log with its settings but without markers and samples, by lending WriteLog two empty
// headers in place of the real ones.
int CFileStruct_FileHeader::WriteConfiguration(CFileStructStream* stream)
{
    CFileStruct_MarkerHeader emptyMarkers;
    CFileStruct_DataHeader emptyData;
    CFileStruct_MarkerHeader* ownMarkers = m_marker;
    CFileStruct_DataHeader* ownData = m_data;
    if (m_marker)
        m_marker = &emptyMarkers;
    m_data = &emptyData;
    const int result = WriteLog(stream);
    m_marker = ownMarkers;
    m_data = ownData;
    // WriteLog left the sizes of the empty headers in the file header, so they are computed again
    // for the real content.
    ComputeSizes();
    return result;
}

void CFileStruct_FileHeader::StampCurrentFormat()
{
    SetText(14, 49, kHeaderText);
    SetU32(116, 3);
    SetU32(120, 1);
}

int CFileStruct_FileHeader::ReadLogParts(CFileStructStream* stream)
{
    // ResetRecord discards the present content and creates all five child headers, which is why
    // they are used below without null tests. The && chain reads them in file order and stops at
    // the first failure.
    if (!ResetRecord() || !ReadHeaderPart(stream, kTypeFileHeader))
        return 0;
    SetU16(114, 0);
    return m_feature->ReadRecord(stream) && m_marker->ReadRecord(stream) &&
                   m_devices->ReadRecord(stream) && m_vis->ReadRecord(stream) &&
                   m_data->ReadRecord(stream)
               ? 1
               : 0;
}

int CFileStruct_FileHeader::ReadLog(CFileStructStream* stream)
{
    // A stream that is not ready is refused before anything is touched, so the log keeps its
    // content in this case; later failures empty it.
    if (!stream || !stream->IsOpen() || !stream->HasWorkBuffer())
        return 0;
    if (ReadLogParts(stream))
        return 1;
    // Nothing half-read survives: the holder is an empty log again.
    ResetRecord();
    return 0;
}

int ReadLogFile(CFileStruct_FileHeader& log, const std::string& path)
{
    CFileStructStream stream;
    // If the file cannot be opened the log stays as it was, whereas a failed read leaves it empty.
    if (stream.Open(path.c_str(), platform::File::kOpenReadOnly) != 0)
        return 0;
    const int result = log.ReadLog(&stream);
    stream.Close();
    return result;
}

// Takes the log as non-const because writing updates its size fields.
int WriteLogFile(CFileStruct_FileHeader& log, const std::string& path)
{
    CFileStructStream stream;
    if (stream.Open(path.c_str(),
                    platform::File::kOpenCreateReadWrite | platform::File::kModeReplaceSafely) != 0)
        return 0;
    if (!log.WriteLog(&stream))
    {
        stream.Close();
        return 0;
    }
    // Commit is reached only when every part was written; the failure path above closes the stream
    // without it. A failing Commit makes the whole save fail.
    return stream.Commit() == 0 ? 1 : 0;
}
