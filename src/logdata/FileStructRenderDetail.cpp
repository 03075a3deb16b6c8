/*
 * Loads, stores, resets and deep-copies the display settings of a signal as a small tree of
 * records. A record keeps its fixed part as raw bytes reached by offset, while variable items sit
 * in a byte vector beside it. Item size and count therefore exist twice: the members describe the
 * vector, and OnFixedPartReplaced copies them back into the fixed part before writing. Reading
 * starts with a reset and then follows the stream order: fixed part, extra part, warning items,
 * ReMap, Range, Formula. Writing uses the same order, and the record methods return 1 for success
 * and 0 for failure.
 */
#include "logdata/FileStructRenderDetail.h"

#include <cstring>
#include <new>

#include "logdata/FileStructLimits.h"

using namespace filestruct;

// Decodes six 4-byte fields at offsets 0 to 20, so p must have 24 readable bytes; GetWarningItem
// checks that before calling.
WarningRangeItem WarningRangeItem::FromBytes(const std::uint8_t* p)
{
    WarningRangeItem w;
    w.size = LoadU32(p);
    w.lower = LoadF32(p + 4);
    w.upper = LoadF32(p + 8);
    w.color = LoadU32(p + 12);
    w.reserved = LoadU32(p + 16);
    w.mode = LoadU32(p + 20);
    return w;
}

// Uses the same offsets as FromBytes; the two must change together.
void WarningRangeItem::ToBytes(std::uint8_t* p) const
{
    StoreU32(p, size);
    StoreF32(p + 4, lower);
    StoreF32(p + 8, upper);
    StoreU32(p + 12, color);
    StoreU32(p + 16, reserved);
    StoreU32(p + 20, mode);
}

namespace
{
// Items behind a record: count items of size bytes, the first starting with its own size field
// (16 or 32 bits wide). Items too small to hold that field are refused.
int ReadItems(CFileStructStream* stream, std::uint32_t count, std::uint32_t size,
              unsigned sizeFieldBytes, std::vector<std::uint8_t>& out)
{
    out.clear();
    // No bytes are read when either number is zero, and that counts as success, so a nonzero count
    // with size 0 leaves out empty.
    if (count == 0 || size == 0)
        return 1;
    // Checked before allocating, so a damaged count cannot ask for more memory than the stream
    // could fill: with 100 bytes left and size 24, at most 4 items pass.
    if (size < sizeFieldBytes || !CountFits(stream, count, size))
        return 0;
    // Widened before multiplying, since 70000 items of 70000 bytes would already overflow 32 bits.
    const std::uint64_t total = static_cast<std::uint64_t>(count) * size;
    try
    {
        out.assign(static_cast<std::size_t>(total), 0);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    // Read signals success with 0, the reverse of the record methods.
    if (stream->Read(out.data(), total) != 0)
        return 0;
    // Only the first item's own size is compared with the size in the record; later items are not
    // looked at.
    const std::uint32_t first = sizeFieldBytes == 2 ? LoadU16(out.data()) : LoadU32(out.data());
    return first == size ? 1 : 0;
}

// Copies just the fixed and extra parts. A class with items or children has to add those itself,
// as the formula's Clone does. The caller owns the result.
template <class T>
T* CloneSimple(const T& source)
{
    T* copy = new (std::nothrow) T;
    if (!copy)
        return nullptr;
    if (!copy->CopyFixedPartFrom(source.FixedPart(), source.GetFixedSize()) ||
        !copy->SetExtraPart(source.ExtraPart(), source.ExtraSize()))
    {
        delete copy;
        return nullptr;
    }
    return copy;
}
} // namespace

// --- ReMap and Range ------------------------------------------------------------------------

int CFileStruct_ReMapRecord::ResetRecord()
{
    if (!InitZeroed(kTypeReMapRecord, kFixedSize))
        return 0;
    SetU32(0, kFixedSize);
    return 1;
}

int CFileStruct_ReMapRecord::ReadRecord(CFileStructStream* stream)
{
    // The reset comes first so that nothing from an earlier read survives into this one.
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    return ReadExtraPart(stream, U32(0), kFixedSize);
}

CFileStruct_ReMapRecord* CFileStruct_ReMapRecord::Clone() const
{
    return CloneSimple(*this);
}

int CFileStruct_RangeRecord::ResetRecord()
{
    if (!InitZeroed(kTypeRangeRecord, kFixedSize))
        return 0;
    SetU32(0, kFixedSize);
    return 1;
}

int CFileStruct_RangeRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    return ReadExtraPart(stream, U32(0), kFixedSize);
}

CFileStruct_RangeRecord* CFileStruct_RangeRecord::Clone() const
{
    return CloneSimple(*this);
}

// --- Formula ----------------------------------------------------------------------------------

int CFileStruct_FormulaRecord::ResetRecord()
{
    // Items and their members go together with the fixed part, otherwise the next
    // OnFixedPartReplaced would bring the old count back.
    m_items.clear();
    m_items.shrink_to_fit();
    m_itemSize = 0;
    m_itemCount = 0;
    if (!InitZeroed(kTypeFormulaRecord, kFixedSize))
        return 0;
    // The size field is 16 bits wide here, not 32 as in ReMap and Range, because the text starts
    // at offset 2.
    SetU16(0, kFixedSize);
    return 1;
}

int CFileStruct_FormulaRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    if (!ReadExtraPart(stream, U16(0), kFixedSize))
        return 0;
    // The text takes 270 two-byte units from offset 2, so it ends at 2 + 540 = 542. Zeroing the
    // unit there terminates a text that fills its field.
    SetU16(542, 0);
    const std::uint32_t count = U32(548);
    const std::uint32_t size = U32(544);
    if (!ReadItems(stream, count, size, 2, m_items))
    {
        // The count field is cleared along with the bytes so a failed read does not claim items;
        // the member count is still 0 from the reset.
        m_items.clear();
        SetU32(548, 0);
        return 0;
    }
    m_itemSize = size;
    m_itemCount = count;
    return 1;
}

int CFileStruct_FormulaRecord::WriteRecord(CFileStructStream* stream)
{
    // Brings the count field in line with the vector first, since a reader relies on it to find
    // the end of the items.
    OnFixedPartReplaced();
    if (!WriteSimpleRecord(stream, this))
        return 0;
    if (!m_items.empty() && stream->Write(m_items.data(), m_items.size()) != 0)
        return 0;
    return 1;
}

// Old items are dropped before the arguments are checked, so a refused call leaves the record
// without items. A source must not point into ItemBytes(). Without a source, items are zeroed
// except for their leading size: 3 items of 8 bytes give 24 bytes with the value 8 stored at
// offsets 0, 8 and 16.
int CFileStruct_FormulaRecord::SetItems(const void* source, std::uint32_t count,
                                        std::uint32_t itemSize)
{
    m_items.clear();
    m_itemCount = 0;
    SetU32(548, 0);
    if (count == 0 || itemSize == 0)
        return 1;
    if (itemSize < 2)
        return 0;
    try
    {
        m_items.resize(static_cast<std::size_t>(static_cast<std::uint64_t>(count) * itemSize));
    }
    catch (const std::bad_alloc&)
    {
        m_items.clear();
        return 0;
    }
    if (source)
        std::memcpy(m_items.data(), source, m_items.size());
    else
        for (std::uint32_t i = 0; i < count; ++i)
            StoreU16(m_items.data() + static_cast<std::size_t>(i) * itemSize,
                     static_cast<std::uint16_t>(itemSize));
    m_itemSize = itemSize;
    m_itemCount = count;
    SetU32(544, itemSize);
    SetU32(548, count);
    return 1;
}

// The members win over whatever the fixed part says. With no items the size field is left alone.
void CFileStruct_FormulaRecord::OnFixedPartReplaced()
{
    SetU32(548, m_itemCount);
    if (m_itemCount)
        SetU32(544, m_itemSize);
}

CFileStruct_FormulaRecord* CFileStruct_FormulaRecord::Clone() const
{
    CFileStruct_FormulaRecord* copy = CloneSimple(*this);
    if (!copy)
        return nullptr;
    try
    {
        copy->m_items = m_items;
    }
    catch (const std::bad_alloc&)
    {
        delete copy;
        return nullptr;
    }
    copy->m_itemSize = m_itemSize;
    copy->m_itemCount = m_itemCount;
    // Runs after the members are set, so the copy's fixed part states the items it really holds.
    copy->OnFixedPartReplaced();
    return copy;
}

// --- Render detail ---------------------------------------------------------------------------

CFileStruct_RenderDetailRecord::~CFileStruct_RenderDetailRecord()
{
    DeleteChildren();
}

// Nulls the pointers so a second call finds nothing to free. Afterwards WriteRecord fails until
// ResetRecord has made new children.
void CFileStruct_RenderDetailRecord::DeleteChildren()
{
    ClearWarningItems();
    DeleteSimpleRecord(m_reMap);
    DeleteSimpleRecord(m_range);
    delete m_formula;
    m_reMap = nullptr;
    m_range = nullptr;
    m_formula = nullptr;
}

int CFileStruct_RenderDetailRecord::ResetRecord()
{
    DeleteChildren();
    if (!InitZeroed(kTypeRenderDetailRecord, kFixedSize))
        return 0;
    SetU32(0, kFixedSize);
    m_reMap = new (std::nothrow) CFileStruct_ReMapRecord;
    m_range = new (std::nothrow) CFileStruct_RangeRecord;
    m_formula = new (std::nothrow) CFileStruct_FormulaRecord;
    // The constructor drops this result, which is why Clone, ReadRecord and WriteRecord test the
    // three pointers again. Children that were made stay owned and are freed by the destructor.
    return m_reMap && m_range && m_formula ? 1 : 0;
}

void CFileStruct_RenderDetailRecord::ClearWarningItems()
{
    m_warningItems.clear();
    m_warningItems.shrink_to_fit();
    m_warningCount = 0;
    SetU32(394, 0);
}

int CFileStruct_RenderDetailRecord::SetWarningItemSize(std::uint32_t size)
{
    // Existing bytes are laid out by the old size, so changing it would make the field disagree
    // with them.
    if (m_warningCount != 0)
        return 0;
    SetU32(390, size);
    return 1;
}

int CFileStruct_RenderDetailRecord::SetWarningItems(const void* source, std::uint32_t count)
{
    ClearWarningItems();
    if (count == 0)
        return 1;
    // Taken from the fixed part, not from the member. ResetRecord sets no item size, so
    // SetWarningItemSize has to come before this call on a new record.
    const std::uint32_t size = WarningItemSize();
    if (source && size != WarningRangeItem::kSize)
        return 0;
    try
    {
        m_warningItems.assign(static_cast<std::size_t>(static_cast<std::uint64_t>(count) * size),
                              0);
    }
    catch (const std::bad_alloc&)
    {
        m_warningItems.clear();
        return 0;
    }
    if (source && !m_warningItems.empty())
        std::memcpy(m_warningItems.data(), source, m_warningItems.size());
    m_warningItemSize = size;
    m_warningCount = count;
    SetU32(394, count);
    return 1;
}

int CFileStruct_RenderDetailRecord::GetWarningItem(std::uint32_t index, WarningRangeItem* out) const
{
    // Items shorter than the known layout are kept as they are but not interpreted.
    if (!out || index >= m_warningCount || m_warningItemSize < WarningRangeItem::kSize)
        return 0;
    // Steps by the stored size, which may exceed 24: item 2 of 32-byte items starts at 64, and
    // bytes 64 to 87 are decoded while the rest is ignored.
    const std::uint64_t off = static_cast<std::uint64_t>(index) * m_warningItemSize;
    if (off + WarningRangeItem::kSize > m_warningItems.size())
        return 0;
    *out = WarningRangeItem::FromBytes(m_warningItems.data() + off);
    return 1;
}

// Same rule as in the formula record, for the warning items.
void CFileStruct_RenderDetailRecord::OnFixedPartReplaced()
{
    SetU32(394, m_warningCount);
    if (m_warningCount)
        SetU32(390, m_warningItemSize);
}

int CFileStruct_RenderDetailRecord::ReadRecord(CFileStructStream* stream)
{
    if (!stream || !ResetRecord() || !ReadFixedPart(stream))
        return 0;
    if (!ReadExtraPart(stream, U32(0), kFixedSize))
        return 0;
    // The unit name's 20 two-byte units from offset 332 end at 372, so this terminates a full one.
    SetU16(372, 0);
    const std::uint32_t count = U32(394);
    const std::uint32_t size = U32(390);
    if (!ReadItems(stream, count, size, 4, m_warningItems))
    {
        m_warningItems.clear();
        SetU32(394, 0);
        return 0;
    }
    m_warningItemSize = size;
    m_warningCount = count;
    if (!m_reMap || !m_range || !m_formula)
        return 0;
    // The children follow in this fixed order without any marker between them. A failure leaves
    // the parts read so far in place, and the next read resets them.
    if (!m_reMap->ReadRecord(stream) || !m_range->ReadRecord(stream))
        return 0;
    return m_formula->ReadRecord(stream);
}

int CFileStruct_RenderDetailRecord::WriteRecord(CFileStructStream* stream)
{
    // Tested before the first byte goes out, so a missing child does not leave a partial record in
    // the stream.
    if (!m_reMap || !m_range || !m_formula)
        return 0;
    OnFixedPartReplaced();
    if (!WriteSimpleRecord(stream, this))
        return 0;
    if (!m_warningItems.empty() && stream->Write(m_warningItems.data(), m_warningItems.size()))
        return 0;
    if (!m_reMap->WriteRecord(stream) || !m_range->WriteRecord(stream))
        return 0;
    return m_formula->WriteRecord(stream);
}

// Returns 0 when a child is missing. With own sizes of 398, 304, 20 and 552 the sum is 1274, and
// three 24-byte warning items make it 1346.
std::uint64_t CFileStruct_RenderDetailRecord::GetTreeSize() const
{
    if (!m_reMap || !m_range || !m_formula)
        return 0;
    return static_cast<std::uint64_t>(GetOwnSize()) + m_warningItems.size() +
           m_reMap->GetOwnSize() + m_range->GetOwnSize() + m_formula->GetOwnSize() +
           m_formula->ItemBytesSize();
}

CFileStruct_RenderDetailRecord* CFileStruct_RenderDetailRecord::Clone() const
{
    auto* copy = new (std::nothrow) CFileStruct_RenderDetailRecord;
    if (!copy)
        return nullptr;
    // The constructor has already made default children; null ones mean it ran out of memory.
    bool ok = copy->m_reMap && copy->m_range && copy->m_formula &&
              copy->SetExtraPart(ExtraPart(), ExtraSize());
    if (ok)
    {
        try
        {
            copy->m_warningItems = m_warningItems;
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
        // Set before the fixed part is copied, so that the members already describe the copied
        // items if OnFixedPartReplaced runs.
        copy->m_warningItemSize = m_warningItemSize;
        copy->m_warningCount = m_warningCount;
        ok = ok && copy->CopyFixedPartFrom(FixedPart(), GetFixedSize());
    }
    if (ok)
    {
        // Deletes the default child only once its replacement exists. On failure the copy still
        // owns valid pointers and can be deleted as a whole.
        auto replace = [](auto*& mine, auto* theirs)
        {
            if (!theirs)
                return false;
            auto* c = theirs->Clone();
            if (!c)
                return false;
            delete mine;
            mine = c;
            return true;
        };
        ok = replace(copy->m_reMap, m_reMap) && replace(copy->m_range, m_range) &&
             replace(copy->m_formula, m_formula);
    }
    if (!ok)
    {
        delete copy;
        return nullptr;
    }
    return copy;
}

// Eight one-byte widths fill offsets 288 to 295. An index outside 0 to 7 reads as 0, and the
// setter ignores it.
std::int8_t CFileStruct_RenderDetailRecord::PenWidth(int i) const
{
    return i >= 0 && i < 8 ? static_cast<std::int8_t>(U8(288 + static_cast<std::size_t>(i))) : 0;
}

void CFileStruct_RenderDetailRecord::SetPenWidth(int i, std::int8_t w)
{
    if (i >= 0 && i < 8)
        SetU8(288 + static_cast<std::size_t>(i), static_cast<std::uint8_t>(w));
}

// Eight 4-byte colors follow the widths, the last at 296 + 28 = 324, which ends right before the
// decimals at 328.
std::uint32_t CFileStruct_RenderDetailRecord::Colors(int i) const
{
    return i >= 0 && i < 8 ? U32(296 + 4 * static_cast<std::size_t>(i)) : 0;
}

void CFileStruct_RenderDetailRecord::SetColors(int i, std::uint32_t color)
{
    if (i >= 0 && i < 8)
        SetU32(296 + 4 * static_cast<std::size_t>(i), color);
}

// Accepts null, as delete does; the visual control records free their render detail through it.
void DeleteRenderDetailRecord(CFileStruct_RenderDetailRecord* record)
{
    delete record;
}
