/*
 * Holds a record as one block of raw bytes plus an optional tail, and moves both between memory
 * and a stream. A derived class sizes the block through InitZeroed or InitFixedPart, then reaches
 * its fields by byte offset through the bounds-checked accessors. On reading, the fixed part must
 * come first, since a header's type and stored size are taken from those bytes and decide whether
 * a tail follows. Writing keeps the same order. The stream calls report success as 0, while the
 * operations here return 1 for success and 0 for failure.
 */
#include "logdata/FileStructHierarchy.h"

#include <cstring>
#include <new>

using namespace filestruct;

// Position is the code, so entries can't be moved or dropped: codes without an enum constant, such
// as 7 to 9 and 13, still need their place for kTypeScreenRecord to land on index 21.
const char* const RecordTypeNameTable[25] = {
    "none",
    "File Header",
    "Feature Header",
    "Marker Header",
    "Device Header",
    "Visualization Header",
    "Data Header",
    "Reserved1 Header",
    "Reserved2 Header",
    "Reserved3 Header",
    "Device Record",
    "Parameter Record",
    "Render Detail Record",
    "Warning Range Record",
    "ReMap Record",
    "Range Record",
    "Formula Record",
    "Param List Record",
    "Reserved1 Record",
    "Reserved2 Record",
    "Reserved3 Record",
    "Screen Record",
    "Visual Control Record",
    "Data Record Type [Single Value]",
    "unknown",
};

CFileStructHierarchy::~CFileStructHierarchy()
{
    // Derived destructors have already run here, so children they own must be freed there.
    FreeBase();
}

void CFileStructHierarchy::FreeBase()
{
    m_fixed.reset();
    m_extra.reset();
    m_typeCode = 0;
    m_fixedSize = 0;
    m_extraSize = 0;
}

// Leaves the tail alone. A size of 0 is valid and gives a record without a buffer; if memory is
// short, the new type code stays but the size is 0, so the accessors see no fields.
int CFileStructHierarchy::InitFixedPart(std::int32_t typeCode, std::uint16_t fixedSize,
                                        std::uint8_t** view)
{
    m_fixed.reset();
    m_typeCode = typeCode;
    m_fixedSize = 0;
    if (view)
        *view = nullptr;
    if (fixedSize == 0)
        return 1;
    m_fixed.reset(new (std::nothrow) std::uint8_t[fixedSize]);
    if (!m_fixed)
        return 0;
    m_fixedSize = fixedSize;
    if (view)
        *view = m_fixed.get();
    return 1;
}

int CFileStructHierarchy::InitZeroed(std::int32_t typeCode, std::uint16_t fixedSize)
{
    // InitFixedPart keeps the tail, so a reset has to drop it here or old bytes would be written
    // behind the new record.
    m_extra.reset();
    m_extraSize = 0;
    std::uint8_t* view = nullptr;
    if (!InitFixedPart(typeCode, fixedSize, &view))
        return 0;
    if (view)
        std::memset(view, 0, fixedSize);
    return 1;
}

int CFileStructHierarchy::CopyFixedPartTo(void* destination, std::size_t destinationSize) const
{
    if (!destination || !m_fixed || m_fixedSize == 0 || destinationSize < m_fixedSize)
        return 0;
    std::memcpy(destination, m_fixed.get(), m_fixedSize);
    return 1;
}

int CFileStructHierarchy::CopyFixedPartFrom(const void* source, std::size_t sourceSize)
{
    if (!source || !m_fixed || m_fixedSize == 0 || sourceSize < m_fixedSize)
        return 0;
    // memmove allows a source that overlaps this record's own block. Bytes of a longer source
    // beyond the fixed size are ignored.
    std::memmove(m_fixed.get(), source, m_fixedSize);
    // The copied bytes carry the source's child counts, which need not match the children held
    // here.
    OnFixedPartReplaced();
    return 1;
}

int CFileStructHierarchy::ReadFixedPart(CFileStructStream* stream)
{
    if (!stream || (m_fixedSize != 0 && !m_fixed))
        return 0;
    if (m_fixedSize == 0)
        return 1;
    return stream->Read(m_fixed.get(), m_fixedSize) == 0 ? 1 : 0;
}

int CFileStructHierarchy::WriteFixedPart(CFileStructStream* stream)
{
    if (!stream || (m_fixedSize != 0 && !m_fixed))
        return 0;
    if (m_fixedSize == 0)
        return 1;
    return stream->Write(m_fixed.get(), m_fixedSize) == 0 ? 1 : 0;
}

int CFileStructHierarchy::ReadExtraPart(CFileStructStream* stream, std::uint32_t storedSize,
                                        std::uint32_t knownSize)
{
    m_extra.reset();
    m_extraSize = 0;
    // A stored record may be longer than the known layout but not shorter. With a known size of
    // 14, a stored size of 20 gives a tail of 6 bytes, 14 gives none, and 12 fails.
    if (storedSize == 0 || storedSize < knownSize)
        return 0;
    if (storedSize == knownSize)
        return 1;
    if (!stream)
        return 0;
    const std::uint32_t extra = storedSize - knownSize;
    // A tail longer than what is left in the stream cannot be read: refuse before allocating.
    if (extra > stream->Remaining())
        return 0;
    m_extra.reset(new (std::nothrow) std::uint8_t[extra]);
    if (!m_extra)
        return 0;
    m_extraSize = extra;
    if (stream->Read(m_extra.get(), extra) != 0)
        return 0;
    return 1;
}

int CFileStructHierarchy::WriteExtraPart(CFileStructStream* stream)
{
    if (m_extraSize == 0 || !m_extra)
        return 1;
    if (!stream)
        return 0;
    return stream->Write(m_extra.get(), m_extraSize) == 0 ? 1 : 0;
}

// The old tail is freed first, so data must not point into it. The size field inside a header's
// fixed part is not adjusted.
int CFileStructHierarchy::SetExtraPart(const void* data, std::uint32_t size)
{
    m_extra.reset();
    m_extraSize = 0;
    if (!data || size == 0)
        return 1;
    m_extra.reset(new (std::nothrow) std::uint8_t[size]);
    if (!m_extra)
        return 0;
    std::memcpy(m_extra.get(), data, size);
    m_extraSize = size;
    return 1;
}

std::uint8_t CFileStructHierarchy::U8(std::size_t off) const
{
    // The whole field must fit, not just its first byte: in a 14-byte block a four-byte read works
    // at offset 10 but gives 0 at 11.
    return m_fixed && off + 1 <= m_fixedSize ? m_fixed[off] : 0;
}
std::uint16_t CFileStructHierarchy::U16(std::size_t off) const
{
    return m_fixed && off + 2 <= m_fixedSize ? LoadU16(m_fixed.get() + off) : 0;
}
std::uint32_t CFileStructHierarchy::U32(std::size_t off) const
{
    return m_fixed && off + 4 <= m_fixedSize ? LoadU32(m_fixed.get() + off) : 0;
}
float CFileStructHierarchy::F32(std::size_t off) const
{
    return m_fixed && off + 4 <= m_fixedSize ? LoadF32(m_fixed.get() + off) : 0.0f;
}
void CFileStructHierarchy::SetU8(std::size_t off, std::uint8_t v)
{
    if (m_fixed && off + 1 <= m_fixedSize)
        m_fixed[off] = v;
}
void CFileStructHierarchy::SetU16(std::size_t off, std::uint16_t v)
{
    if (m_fixed && off + 2 <= m_fixedSize)
        StoreU16(m_fixed.get() + off, v);
}
void CFileStructHierarchy::SetU32(std::size_t off, std::uint32_t v)
{
    if (m_fixed && off + 4 <= m_fixedSize)
        StoreU32(m_fixed.get() + off, v);
}
void CFileStructHierarchy::SetF32(std::size_t off, float v)
{
    if (m_fixed && off + 4 <= m_fixedSize)
        StoreF32(m_fixed.get() + off, v);
}

std::u16string CFileStructHierarchy::Text(std::size_t off, std::size_t chars) const
{
    if (!m_fixed || off + 2 * chars > m_fixedSize)
        return {};
    return LoadText(m_fixed.get() + off, chars);
}

void CFileStructHierarchy::SetText(std::size_t off, std::size_t chars, std::u16string_view text)
{
    // Needs one unit more than Text does, for the terminator. The file header's 50 units at offset
    // 14 take 102 bytes and end at 116, exactly where its format number starts.
    if (!m_fixed || off + 2 * (chars + 1) > m_fixedSize)
        return;
    StoreText(m_fixed.get() + off, chars, chars + 1, text);
}

int CFileStructHierarchy::ReadHeaderPart(CFileStructStream* stream, std::uint32_t expectedType)
{
    if (!ReadFixedPart(stream))
        return 0;
    // Cleared before the type check, so the field is 0 even when the type is refused.
    SetU32(10, 0);
    if (U32(0) != expectedType)
        return 0;
    return ReadExtraPart(stream, U16(4), m_fixedSize);
}

int CFileStructHierarchy::WriteHeaderPart(CFileStructStream* stream)
{
    if (!stream || GetOwnSize() == 0 || m_fixedSize < 14 || !m_fixed)
        return 0;
    // The reserved framing field goes out as 0 whatever the header holds.
    std::uint8_t framing[14];
    // Patching a copy keeps the header in memory unchanged by a write. The rest follows from
    // offset 14, which is zero bytes long for a 14-byte header.
    std::memcpy(framing, m_fixed.get(), sizeof framing);
    StoreU32(framing + 10, 0);
    if (stream->Write(framing, sizeof framing) != 0)
        return 0;
    if (stream->Write(m_fixed.get() + 14, m_fixedSize - 14u) != 0)
        return 0;
    return WriteExtraPart(stream);
}

int WriteSimpleRecord(CFileStructStream* stream, CFileStructHierarchy* record)
{
    // A record with neither fixed part nor tail counts as a failure here, although WriteFixedPart
    // alone would accept it.
    if (!stream || !record || record->GetOwnSize() == 0)
        return 0;
    if (!record->WriteFixedPart(stream))
        return 0;
    return record->WriteExtraPart(stream);
}

void DeleteSimpleRecord(CFileStructHierarchy* record)
{
    // The virtual destructor makes deletion through the base pointer release the derived record;
    // null is allowed.
    delete record;
}

void CreateFileStructLock(std::unique_ptr<std::recursive_mutex>& out)
{
    // Any mutex already in out is destroyed, so no thread may hold it at this point.
    out.reset(new (std::nothrow) std::recursive_mutex);
}
