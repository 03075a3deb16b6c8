/*
 * Reads, writes, edits and searches the records for one logged device and its signals, and maps
 * signal names to kind numbers. A device record owns a list of parameter records, and each of
 * those owns one render detail, so reading, writing and deleting run down this chain. Record
 * fields live at fixed byte offsets in the buffer of the base class, while the child list, the
 * configuration block and the port holder are plain members beside it. The count at offset 352
 * therefore has to be brought in line with the list whenever the list changes, and again before
 * writing.
 */
#include "logdata/FileStructDevice.h"

#include <cstring>
#include <new>

#include "device/PortHolder.h"
#include "logdata/FileStructLimits.h"
#include "logdata/LogFileHolder.h"

using namespace filestruct;

const char* const DeviceStateNameTable[3] = {"Hidden", "Disconnected (Off)", "Connected"};

namespace
{
char16_t FoldAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Folds only the first argument, so the second must already be in upper case: "rpm" matches
// u"RPM", but nothing matches a lower-case second argument.
bool EqualsNoCase(std::u16string_view a, std::u16string_view upper)
{
    if (a.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != upper[i])
            return false;
    return true;
}
} // namespace

bool IsNativeDeviceType(std::int32_t t)
{
    return (t >= 1 && t <= 4) || (t >= 11 && t <= 15);
}

int ParameterKindFromName(std::u16string_view name)
{
    static const struct
    {
        const char16_t* name;
        int kind;
    } kNames[] = {{u"AFR", 2}, {u"RPM", 3},  {u"MAP", 4},  {u"EGT", 5},
                  {u"TPS", 6}, {u"USER", 7}, {u"USER2", 8}};
    for (const auto& n : kNames)
        if (EqualsNoCase(name, n.name))
            return n.kind;
    return 0;
}

// *alternativeUnit is written only for "IAT", so the caller must set it beforehand to tell the two
// cases apart.
int ParameterKindFromShortName(std::u16string_view name, int* alternativeUnit)
{
    if (EqualsNoCase(name, u"TP"))
        return 6;
    if (EqualsNoCase(name, u"IAT"))
    {
        if (alternativeUnit)
            *alternativeUnit = 1;
        return 5;
    }
    return 0;
}

int NameHasModelTag(std::u16string_view name)
{
    // The length test comes first so that substr(1, 4) has four characters to give. The comparison
    // is case-sensitive, unlike the kind lookups above.
    return name.size() > 4 && name.substr(1, 4) == u"-rq7" ? 1 : 0;
}

// --- Parameter record --------------------------------------------------------------------------

CFileStruct_ParameterRecord::~CFileStruct_ParameterRecord()
{
    DeleteRenderDetailRecord(m_renderDetail);
}

int CFileStruct_ParameterRecord::ResetRecord()
{
    DeleteRenderDetailRecord(m_renderDetail);
    // Cleared before InitZeroed can fail, so that an early return leaves no pointer to the deleted
    // detail for the destructor.
    m_renderDetail = nullptr;
    if (!InitZeroed(kTypeParameterRecord, kFixedSize))
        return 0;
    SetU32(0, kFixedSize);
    m_renderDetail = new (std::nothrow) CFileStruct_RenderDetailRecord;
    return m_renderDetail ? 1 : 0;
}

void CFileStruct_ParameterRecord::SetRenderDetail(CFileStruct_RenderDetailRecord* detail)
{
    // Setting the detail that is already kept must not delete it, since the same pointer is stored
    // again below.
    if (detail != m_renderDetail)
        DeleteRenderDetailRecord(m_renderDetail);
    m_renderDetail = detail;
}

void CFileStruct_ParameterRecord::SetShortName(std::u16string_view s)
{
    if (!s.empty())
        SetText(28, 20, s);
}

void CFileStruct_ParameterRecord::SetLongName(std::u16string_view s)
{
    if (!s.empty())
        SetText(70, 120, s);
}

int CFileStruct_ParameterRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    if (!ReadExtraPart(stream, U32(0), kFixedSize))
        return 0;
    // The name at 28 has 20 two-byte characters and ends at 68; the one at 70 has 120 and ends at
    // 310. Zeroing both places after the read ends the names whatever the file held there.
    SetU16(68, 0);
    SetU16(310, 0);
    return m_renderDetail ? m_renderDetail->ReadRecord(stream) : 0;
}

int CFileStruct_ParameterRecord::WriteRecord(CFileStructStream* stream)
{
    if (!m_renderDetail || !WriteSimpleRecord(stream, this))
        return 0;
    return m_renderDetail->WriteRecord(stream);
}

int CFileStruct_ParameterRecord::GetRenderDetailCopy(CFileStruct_RenderDetailRecord** out,
                                                     int shownOnly) const
{
    if (!out)
        return 0;
    *out = nullptr;
    // A hidden parameter is a success with a null *out, so callers must test the pointer as well
    // as the result.
    if (shownOnly && !Shown())
        return 1;
    if (!m_renderDetail)
        return 0;
    *out = m_renderDetail->Clone();
    if (!*out)
        return 0;
    // Imported signals get their display settings completed from their names.
    FillImportedRenderDefaults(this, *out);
    return 1;
}

// --- Device record -----------------------------------------------------------------------------

CFileStruct_DeviceRecord::~CFileStruct_DeviceRecord()
{
    DeleteAllParameters();
    DeletePortHolder(m_portHolder);
}

int CFileStruct_DeviceRecord::ResetRecord()
{
    DeleteAllParameters();
    DeletePortHolder(m_portHolder);
    if (!InitZeroed(kTypeDeviceRecord, kFixedSize))
        return 0;
    SetU32(0, kFixedSize);
    SetI32(328, -1);
    return 1;
}

// Restores the two fields that must not come from foreign bytes: 344 stays zero and 352 follows
// the real list. WriteRecord calls it too, just before the fixed part goes out.
void CFileStruct_DeviceRecord::OnFixedPartReplaced()
{
    SetU32(344, 0);
    SetU32(352, static_cast<std::uint32_t>(m_parameters.size()));
}

void CFileStruct_DeviceRecord::SetShortName(std::u16string_view s)
{
    if (!s.empty())
        SetText(4, 20, s);
}

void CFileStruct_DeviceRecord::SetLongName(std::u16string_view s)
{
    if (!s.empty())
        SetText(46, 120, s);
}

int CFileStruct_DeviceRecord::SetTypeCode(std::int32_t code)
{
    if (code < 0 || code > 16)
        return 0;
    SetI32(320, code);
    return 1;
}

void CFileStruct_DeviceRecord::SetPortHolder(PortHolder* holder)
{
    if (holder != m_portHolder)
        DeletePortHolder(m_portHolder);
    m_portHolder = holder;
}

PortHolder* CFileStruct_DeviceRecord::ReleasePortHolder()
{
    PortHolder* h = m_portHolder;
    // Without this the destructor or the next SetPortHolder would delete a holder that now belongs
    // to the caller.
    m_portHolder = nullptr;
    return h;
}

int CFileStruct_DeviceRecord::GetConfigBlock(std::uint8_t* destination) const
{
    if (TypeCode() != 4 || !destination || m_configBlock.empty())
        return 0;
    // At most 256 bytes are copied, so the destination needs room for 256: a stored block of 300
    // bytes gives 256, one of 40 gives 40.
    const std::size_t n = m_configBlock.size() < 256 ? m_configBlock.size() : 256;
    std::memcpy(destination, m_configBlock.data(), n);
    return static_cast<int>(n);
}

int CFileStruct_DeviceRecord::SetConfigBlock(std::uint32_t size, const std::uint8_t* data)
{
    // Size 0 with a null pointer is allowed and empties the block; the result is then 0 as well.
    if (size && !data)
        return 0;
    try
    {
        m_configBlock.assign(data, data + size);
    }
    catch (const std::bad_alloc&)
    {
        m_configBlock.clear();
        return 0;
    }
    return static_cast<int>(size);
}

// The cylinder count is not stored itself but derived from the scale factor of the first kind 3
// parameter: a factor of 0.5 gives 2 / 0.5 = 4 cylinders. Without such a parameter, its detail or
// a non-zero factor the result is 0.
float CFileStruct_DeviceRecord::GetEngineCylinders() const
{
    for (const auto* p : m_parameters)
        if (p && p->Kind() == 3)
        {
            const auto* rd = p->RenderDetail();
            if (!rd || rd->ScaleFactor() == 0.0f)
                return 0.0f;
            return 2.0f / rd->ScaleFactor();
        }
    return 0.0f;
}

int CFileStruct_DeviceRecord::SetEngineCylinders(float cylinders,
                                                 CFileStruct_ParameterRecord** outParameter)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(cylinders > 0.0f))
        return 0;
    for (auto* p : m_parameters)
        if (p && p->Kind() == 3 && p->RenderDetail())
        {
            // The inverse of GetEngineCylinders: 4 cylinders store 1 / (4 * 0.5) = 0.5, and 6
            // store about 0.333.
            p->RenderDetail()->SetScaleFactor(1.0f / (cylinders * 0.5f));
            if (outParameter)
                *outParameter = p;
            return 1;
        }
    return 0;
}

int CFileStruct_DeviceRecord::IsLiveDevice() const
{
    return IsNativeDeviceType(TypeCode()) ? 1 : 0;
}

int CFileStruct_DeviceRecord::IsCommandDevice() const
{
    const std::int32_t t = TypeCode();
    return IsNativeDeviceType(t) || t == 7 || t == 8 ? 1 : 0;
}

// Adds to what the list already holds and skips ids found there, so one list can be passed through
// several devices.
int CFileStruct_DeviceRecord::CollectParameterIds(WordArray* out) const
{
    if (!out)
        return 0;
    for (const auto* p : m_parameters)
        if (p && FindWord(*out, p->ParameterId()) < 0)
            out->push_back(p->ParameterId());
    return 1;
}

// The first match in list order wins. Both outputs are optional and keep their old values when
// nothing is found.
int CFileStruct_DeviceRecord::FindParameterByKind(std::uint16_t* outId, std::int32_t kind,
                                                  int* outIndex) const
{
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i] && m_parameters[i]->Kind() == kind)
        {
            if (outId)
                *outId = m_parameters[i]->ParameterId();
            if (outIndex)
                *outIndex = static_cast<int>(i);
            return 1;
        }
    return 0;
}

int CFileStruct_DeviceRecord::FindParameterIndexById(std::uint16_t id, int* outIndex) const
{
    for (std::size_t i = 0; i < m_parameters.size(); ++i)
        if (m_parameters[i] && m_parameters[i]->ParameterId() == id)
        {
            if (outIndex)
                *outIndex = static_cast<int>(i);
            return 1;
        }
    return 0;
}

std::uint64_t CFileStruct_DeviceRecord::GetTreeSize() const
{
    std::uint64_t size = GetOwnSize();
    for (const auto* p : m_parameters)
        if (p && p->RenderDetail())
            size += p->GetOwnSize() + p->RenderDetail()->GetTreeSize();
    return size;
}

CFileStruct_ParameterRecord* CFileStruct_DeviceRecord::GetParameter(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_parameters.size())
        return nullptr;
    return m_parameters[static_cast<std::size_t>(index)];
}

// Replaces the whole list, so pointers from GetParameter are dead afterwards. A negative n is
// refused before anything is deleted.
int CFileStruct_DeviceRecord::CreateParameters(std::int64_t n)
{
    if (n < 0)
        return 0;
    DeleteAllParameters();
    if (n == 0)
        return 1;
    try
    {
        // Reserving up front means push_back in the loop cannot throw and lose a new record. The
        // handler takes std::exception because a huge n raises length_error rather than bad_alloc.
        m_parameters.reserve(static_cast<std::size_t>(n));
    }
    catch (const std::exception&)
    {
        return 0;
    }
    for (std::int64_t i = 0; i < n; ++i)
    {
        auto* p = new (std::nothrow) CFileStruct_ParameterRecord;
        if (!p)
            return 0;
        m_parameters.push_back(p);
    }
    SetU32(352, static_cast<std::uint32_t>(n));
    return 1;
}

// On 1 the list owns the parameter and will delete it; on 0 the caller still owns it.
int CFileStruct_DeviceRecord::AddParameter(CFileStruct_ParameterRecord*& parameter)
{
    if (!parameter)
        return 0;
    try
    {
        m_parameters.push_back(parameter);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    SetU32(352, static_cast<std::uint32_t>(m_parameters.size()));
    return 1;
}

int CFileStruct_DeviceRecord::DeleteAllParameters()
{
    for (auto* p : m_parameters)
        delete p;
    m_parameters.clear();
    m_parameters.shrink_to_fit();
    SetU32(352, 0);
    return 1;
}

int CFileStruct_DeviceRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    // Has to follow ReadFixedPart, which brings in the file's bytes: run-time fields saved by an
    // earlier session are put back to their idle values.
    SetU32(344, 0);
    SetI32(328, -1);
    if (!ReadExtraPart(stream, U32(0), kFixedSize))
        return 0;
    SetU16(44, 0);
    SetU16(286, 0);
    const std::uint32_t count = U32(352);
    // The count is taken out and zeroed so that the record never claims parameters before
    // CreateParameters has made them.
    SetU32(352, 0);
    if (count == 0)
        return 1;
    // The count comes from the file, so it is checked against the stream before memory is taken
    // for it.
    if (!CountFits(stream, count, kMinParameterBytes) || !CreateParameters(count))
        return 0;
    for (auto* p : m_parameters)
        if (!p->ReadRecord(stream))
            return 0;
    return 1;
}

int CFileStruct_DeviceRecord::WriteRecord(CFileStructStream* stream)
{
    if (!stream || GetOwnSize() == 0)
        return 0;
    // Looks for null entries before the first byte is written, so that such a list does not leave
    // half a device in the stream.
    for (const auto* p : m_parameters)
        if (!p)
            return 0;
    OnFixedPartReplaced();
    if (!WriteFixedPart(stream) || !WriteExtraPart(stream))
        return 0;
    for (auto* p : m_parameters)
        if (!p->WriteRecord(stream))
            return 0;
    return 1;
}
