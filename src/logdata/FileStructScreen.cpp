/*
 * Stores screens as lists of visual controls, and controls with their parameter items and an
 * optional render detail. Reading a screen takes its fixed and extra parts, creates as many
 * controls as the count field states and lets them read themselves in order. A control reads its
 * items next and its render detail last, if its flag is set. Writing follows the same order. The
 * screen owns its controls and a control owns its render detail, both through raw pointers. Count
 * fields in the fixed parts mirror the vectors and are refreshed before writing.
 */
#include "logdata/FileStructScreen.h"

#include <cstring>
#include <new>

#include "logdata/FileStructLimits.h"

using namespace filestruct;

const char* const ScreenTypeNameTable[7] = {"None",        "Plot",       "Dashboard", "Comparitor",
                                            "Spreadsheet", "3-D Matrix", "Unknown"};

// Indexed by control type, so the order is part of the meaning and the Reserved entries keep later
// names in place: 11 is Plot, 16 Horizontal Bar, 21 Matrix.
const char* const VisCtrlTypeNameTable[26] = {
    "none",     "Text",           "Digital Text",   "Reserved",       "Reserved",
    "Reserved", "Gauge",          "GaugeReversed",  "GaugeReversed2", "Reserved",
    "Reserved", "Plot",           "Overlayed Plot", "Reserved",       "Reserved",
    "Reserved", "Horizontal Bar", "Verticle Bar",   "Reserved",       "Reserved",
    "Reserved", "Matrix",         "Reserved",       "Reserved",       "Reserved",
    "Unknown"};

// Takes values straight from a file: anything outside 0 to 25 gives the same text as entry 25,
// never null.
const char* VisCtrlTypeName(std::int32_t type)
{
    return type >= 0 && type < 26 ? VisCtrlTypeNameTable[type] : "Unknown";
}

namespace
{
// The types that survive a write and a read unchanged; these are the ones EncodeControlType does
// not turn into a gauge.
bool IsKeptType(std::int32_t t)
{
    return t == 1 || t == 6 || t == 11 || t == 12 || t == 16 || t == 17;
}
} // namespace

// --- Visual control ----------------------------------------------------------------------------

CFileStruct_VisCtrlRecord::~CFileStruct_VisCtrlRecord()
{
    DeleteRenderDetailRecord(m_renderDetail);
}

int CFileStruct_VisCtrlRecord::ResetRecord()
{
    m_items.clear();
    m_items.shrink_to_fit();
    m_itemSize = 0;
    m_itemCount = 0;
    DeleteRenderDetailRecord(m_renderDetail);
    // Nulled before InitZeroed can fail, so the destructor does not delete the old detail twice.
    m_renderDetail = nullptr;
    if (!InitZeroed(kTypeVisCtrlRecord, kFixedSize))
        return 0;
    SetU16(0, kFixedSize);
    // A detail is made even though the flag may stay unset; the flag alone decides whether it is
    // read, written or counted.
    m_renderDetail = new (std::nothrow) CFileStruct_RenderDetailRecord;
    return m_renderDetail ? 1 : 0;
}

// The vector's count and size override the fixed part. Without items the size field keeps its
// value, so a size chosen through SetItemSize is not lost.
void CFileStruct_VisCtrlRecord::OnFixedPartReplaced()
{
    SetU32(34, m_itemCount);
    if (m_itemCount)
        SetU32(30, m_itemSize);
}

// On a reset record this has to come before AddItem, which demands the parameter item size and
// does not set the field at 30 itself.
int CFileStruct_VisCtrlRecord::SetItemSize(std::uint32_t size)
{
    if (m_itemCount != 0)
        return 0;
    SetU32(30, size);
    return 1;
}

// The pointer refers to the vector's memory and is good only until the items change.
const std::uint8_t* CFileStruct_VisCtrlRecord::GetItems() const
{
    return m_itemCount != 0 && !m_items.empty() ? m_items.data() : nullptr;
}

int CFileStruct_VisCtrlRecord::GetItem(std::uint32_t index, VisCtrlParameterItem* out) const
{
    if (!out || index >= m_itemCount || m_itemSize < VisCtrlParameterItem::kSize)
        return 0;
    // Steps by the stored size: with 4-byte items, item 1 has its size at offset 4 and its
    // parameter id at offset 6. Longer items are accepted and their extra bytes ignored.
    const std::uint64_t off = static_cast<std::uint64_t>(index) * m_itemSize;
    if (off + VisCtrlParameterItem::kSize > m_items.size())
        return 0;
    out->size = LoadU16(m_items.data() + off);
    out->parameterId = LoadU16(m_items.data() + off + 2);
    return 1;
}

int CFileStruct_VisCtrlRecord::AddItem(const VisCtrlParameterItem* item)
{
    if (!item || ItemSize() != VisCtrlParameterItem::kSize)
        return 0;
    // The size field alone does not tell how existing items were laid out, and mixing sizes would
    // break the index times size lookup in GetItem.
    if (m_itemCount != 0 && m_itemSize != VisCtrlParameterItem::kSize)
        return 0;
    std::uint8_t bytes[4];
    StoreU16(bytes, item->size);
    StoreU16(bytes + 2, item->parameterId);
    // The count changes only after the insert succeeded, so running out of memory leaves the items
    // as they were.
    try
    {
        m_items.insert(m_items.end(), bytes, bytes + 4);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    m_itemSize = VisCtrlParameterItem::kSize;
    ++m_itemCount;
    SetU32(34, m_itemCount);
    return 1;
}

// Leaves the item size field alone, so AddItem can be used again right away.
void CFileStruct_VisCtrlRecord::ClearItems()
{
    m_items.clear();
    m_itemCount = 0;
    SetU32(34, 0);
}

// Takes ownership of detail and frees the previous one. Passing the current pointer only sets the
// flag, and null clears it, so the control is then written without a detail.
void CFileStruct_VisCtrlRecord::SetRenderDetail(CFileStruct_RenderDetailRecord* detail)
{
    if (detail != m_renderDetail)
        DeleteRenderDetailRecord(m_renderDetail);
    m_renderDetail = detail;
    SetRenderDetailFlag(detail ? 1 : 0);
}

// Splits a type into a basic value and an extension byte. Type 12 becomes 11 with extension 12 and
// is read back as 12; type 21 becomes 6 with extension 21 and is read back as a plain gauge.
void CFileStruct_VisCtrlRecord::EncodeControlType(std::int32_t type, std::int32_t* stored,
                                                  std::uint8_t* extended)
{
    if (type == 1 || type == 6 || type == 11 || type == 16 || type == 17)
    {
        *stored = type;
        *extended = 0;
    }
    else if (type == 12)
    {
        *stored = 11;
        *extended = 12;
    }
    else
    {
        *stored = 6;
        *extended = static_cast<std::uint8_t>(type);
    }
}

// Undoes EncodeControlType after a read: a nonzero extension byte takes precedence over the stored
// type. Types that are not kept become gauges, and bytes 24 and 25 are cleared with them.
void CFileStruct_VisCtrlRecord::NormalizeControlType()
{
    const std::uint8_t ext = U8(23);
    const std::int32_t t = ext != 0 ? ext : I32(2);
    if (IsKeptType(t))
        SetI32(2, t);
    else
    {
        SetI32(2, kVisCtrlGauge);
        SetU8(24, 0);
        SetU8(25, 0);
    }
}

int CFileStruct_VisCtrlRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    if (!ReadExtraPart(stream, U16(0), kFixedSize))
        return 0;
    NormalizeControlType();
    const std::uint32_t count = U32(34);
    const std::uint32_t size = U32(30);
    if (count != 0 && size != 0)
    {
        // Each item starts with its 16-bit size: smaller items cannot be taken apart.
        if (size < 2 || !CountFits(stream, count, size))
            return 0;
        try
        {
            m_items.assign(static_cast<std::size_t>(static_cast<std::uint64_t>(count) * size), 0);
        }
        catch (const std::bad_alloc&)
        {
            return 0;
        }
        if (stream->Read(m_items.data(), m_items.size()) != 0)
            return 0;
        // The first item must repeat the size given in the record, which catches a stream that is
        // out of step.
        if (LoadU16(m_items.data()) != size)
            return 0;
    }
    // Set only after the items are in, so after a failed read the count is still 0 and GetItem
    // finds nothing.
    m_itemSize = size;
    m_itemCount = count;
    // Without the flag no detail follows in the stream, and the default one from ResetRecord stays
    // in place.
    if (RenderDetailFlag() != 0)
        return m_renderDetail ? m_renderDetail->ReadRecord(stream) : 0;
    return 1;
}

int CFileStruct_VisCtrlRecord::WriteRecord(CFileStructStream* stream)
{
    if (!stream || GetOwnSize() == 0 || !FixedPart())
        return 0;
    // Items of another size can be read and kept but not written. These tests come before the
    // first Write, so a refusal leaves the stream untouched.
    if (!m_items.empty() && m_itemSize != VisCtrlParameterItem::kSize)
        return 0;
    if (RenderDetailFlag() != 0 && !m_renderDetail)
        return 0;
    OnFixedPartReplaced();
    // The type is encoded in a local copy, so the record in memory keeps its real type and can be
    // written again.
    std::uint8_t bytes[kFixedSize];
    std::memcpy(bytes, FixedPart(), kFixedSize);
    std::int32_t stored = 0;
    std::uint8_t extended = 0;
    EncodeControlType(ControlType(), &stored, &extended);
    StoreU32(bytes + 2, static_cast<std::uint32_t>(stored));
    bytes[23] = extended;
    if (stream->Write(bytes, kFixedSize) != 0 || !WriteExtraPart(stream))
        return 0;
    if (!m_items.empty() && stream->Write(m_items.data(), m_items.size()) != 0)
        return 0;
    if (RenderDetailFlag() != 0)
        return m_renderDetail->WriteRecord(stream);
    return 1;
}

// Counts what WriteRecord puts out: an own size of 38, two 4-byte items and a detail tree of 1274
// bytes make 1320.
std::uint64_t CFileStruct_VisCtrlRecord::GetTreeSize() const
{
    std::uint64_t size = static_cast<std::uint64_t>(GetOwnSize()) + m_items.size();
    if (RenderDetailFlag() != 0 && m_renderDetail)
        size += m_renderDetail->GetTreeSize();
    return size;
}

// --- Screen ------------------------------------------------------------------------------------

CFileStruct_ScreenRecord::~CFileStruct_ScreenRecord()
{
    DeleteAllControls();
}

int CFileStruct_ScreenRecord::ResetRecord()
{
    DeleteAllControls();
    if (!InitZeroed(kTypeScreenRecord, kFixedSize))
        return 0;
    SetU16(0, kFixedSize);
    return 1;
}

void CFileStruct_ScreenRecord::OnFixedPartReplaced()
{
    SetU32(92, static_cast<std::uint32_t>(m_controls.size()));
}

// Looks at the first item of a control only and appends ids not yet in out, without clearing it.
// First ids 5, 9, 5 add 5 and 9 to an empty array.
int CFileStruct_ScreenRecord::CollectParameterIds(WordArray* out) const
{
    if (!out)
        return 0;
    for (const auto* c : m_controls)
    {
        VisCtrlParameterItem item;
        if (c && c->GetItem(0, &item) && FindWord(*out, item.parameterId) < 0)
            out->push_back(item.parameterId);
    }
    return 1;
}

// The screen keeps ownership. Null means a bad index or a slot that SetControl emptied.
CFileStruct_VisCtrlRecord* CFileStruct_ScreenRecord::GetControl(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_controls.size())
        return nullptr;
    return m_controls[static_cast<std::size_t>(index)];
}

int CFileStruct_ScreenRecord::CreateControls(std::int64_t n)
{
    if (n < 0)
        return 0;
    DeleteAllControls();
    if (n == 0)
        return 1;
    try
    {
        // Reserving up front means push_back below does not have to allocate, so no new control
        // can be lost to an exception. An excessive n throws length_error, hence the wider catch.
        m_controls.reserve(static_cast<std::size_t>(n));
    }
    catch (const std::exception&)
    {
        return 0;
    }
    for (std::int64_t i = 0; i < n; ++i)
    {
        auto* c = new (std::nothrow) CFileStruct_VisCtrlRecord;
        // Controls made so far stay in the list and are freed with it, while the count field is
        // still 0 from DeleteAllControls.
        if (!c)
            return 0;
        m_controls.push_back(c);
    }
    SetU32(92, static_cast<std::uint32_t>(n));
    return 1;
}

// On success the screen owns the control and will delete it; on 0 it still belongs to the caller.
int CFileStruct_ScreenRecord::AddControl(CFileStruct_VisCtrlRecord*& control)
{
    if (!control)
        return 0;
    try
    {
        m_controls.push_back(control);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    SetU32(92, static_cast<std::uint32_t>(m_controls.size()));
    return 1;
}

// Deletes the control and moves the later ones down, so their indices drop by one.
int CFileStruct_ScreenRecord::RemoveControl(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_controls.size())
        return 0;
    delete m_controls[static_cast<std::size_t>(index)];
    m_controls.erase(m_controls.begin() + index);
    SetU32(92, static_cast<std::uint32_t>(m_controls.size()));
    return 1;
}

int CFileStruct_ScreenRecord::DeleteAllControls()
{
    for (auto* c : m_controls)
        delete c;
    m_controls.clear();
    m_controls.shrink_to_fit();
    SetU32(92, 0);
    return 1;
}

// The control that was in the slot is not deleted, so fetch it with GetControl first if it must be
// freed. Null is accepted, but WriteRecord then refuses the screen.
int CFileStruct_ScreenRecord::SetControl(int index, CFileStruct_VisCtrlRecord* control)
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_controls.size())
        return 0;
    m_controls[static_cast<std::size_t>(index)] = control;
    return 1;
}

int CFileStruct_ScreenRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    if (!ReadExtraPart(stream, U16(0), kFixedSize))
        return 0;
    SetU16(66, 0);
    const std::uint32_t count = U32(92);
    // Cleared until the controls exist, so a refused count does not stay in the record;
    // CreateControls sets it again.
    SetU32(92, 0);
    if (count == 0)
        return 1;
    // The division by the least control size runs before allocating: 380 bytes left allow at most
    // 10 controls of 38 bytes.
    if (!CountFits(stream, count, kMinControlBytes) || !CreateControls(count))
        return 0;
    for (auto* c : m_controls)
        if (!c->ReadRecord(stream))
            return 0;
    return 1;
}

int CFileStruct_ScreenRecord::WriteRecord(CFileStructStream* stream)
{
    if (!stream || GetOwnSize() == 0)
        return 0;
    // All slots are checked before writing, because a gap would leave fewer controls in the stream
    // than the count states.
    for (const auto* c : m_controls)
        if (!c)
            return 0;
    OnFixedPartReplaced();
    if (!WriteFixedPart(stream) || !WriteExtraPart(stream))
        return 0;
    for (auto* c : m_controls)
        if (!c->WriteRecord(stream))
            return 0;
    return 1;
}

// Skips empty slots, where WriteRecord would refuse the screen.
std::uint64_t CFileStruct_ScreenRecord::GetTreeSize() const
{
    std::uint64_t size = GetOwnSize();
    for (const auto* c : m_controls)
        if (c)
            size += c->GetTreeSize();
    return size;
}
