#pragma once
// The base of every record of a log: type code, the fixed part (exactly the record's bytes in the
// file, read and written by offset), an optional extra tail (the bytes by which a stored record
// is longer than this version knows) and the transfer operations every record shares.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "logdata/FileStructBytes.h"
#include "logdata/FileStructStream.h"

class CFileStructHierarchy
{
public:
    CFileStructHierarchy() = default;
    virtual ~CFileStructHierarchy();
    CFileStructHierarchy(const CFileStructHierarchy&) = delete;
    CFileStructHierarchy& operator=(const CFileStructHierarchy&) = delete;

    // Frees the old fixed part and makes a new one of fixedSize bytes (contents not set).
    virtual int InitFixedPart(std::int32_t typeCode, std::uint16_t fixedSize, std::uint8_t** view);
    virtual int CopyFixedPartTo(void* destination, std::size_t destinationSize) const;
    // Overwrites the fixed part; the counts of owned children are then taken from the children.
    virtual int CopyFixedPartFrom(const void* source, std::size_t sourceSize);
    virtual std::int32_t GetTypeCode() const { return m_typeCode; }
    virtual std::uint16_t GetFixedSize() const { return m_fixedSize; }
    // Fixed size plus extra tail (children not included).
    virtual std::uint32_t GetOwnSize() const { return m_fixedSize + m_extraSize; }
    virtual int ReadFixedPart(CFileStructStream* stream);
    virtual int WriteFixedPart(CFileStructStream* stream);
    virtual int ReadExtraPart(CFileStructStream* stream, std::uint32_t storedSize,
                              std::uint32_t knownSize);
    virtual int WriteExtraPart(CFileStructStream* stream);

    const std::uint8_t* FixedPart() const { return m_fixed.get(); }
    const std::uint8_t* ExtraPart() const { return m_extra.get(); }
    std::uint32_t ExtraSize() const { return m_extraSize; }
    // Replaces the extra tail by a copy (clones keep the tail of their source).
    int SetExtraPart(const void* data, std::uint32_t size);

protected:
    // Frees fixed part and tail; type code and sizes 0.
    void FreeBase();
    // Called after CopyFixedPartFrom: records with children rewrite their count fields.
    virtual void OnFixedPartReplaced() {}
    // Reset helper: new zeroed fixed part of the class's size.
    int InitZeroed(std::int32_t typeCode, std::uint16_t fixedSize);

    // Field access by offset; out-of-range offsets read 0 and store nothing.
    std::uint8_t U8(std::size_t off) const;
    std::uint16_t U16(std::size_t off) const;
    std::uint32_t U32(std::size_t off) const;
    std::int32_t I32(std::size_t off) const { return static_cast<std::int32_t>(U32(off)); }
    float F32(std::size_t off) const;
    void SetU8(std::size_t off, std::uint8_t v);
    void SetU16(std::size_t off, std::uint16_t v);
    void SetU32(std::size_t off, std::uint32_t v);
    void SetI32(std::size_t off, std::int32_t v) { SetU32(off, static_cast<std::uint32_t>(v)); }
    void SetF32(std::size_t off, float v);
    std::u16string Text(std::size_t off, std::size_t chars) const;
    // chars units of text and one terminator slot behind them.
    void SetText(std::size_t off, std::size_t chars, std::u16string_view text);

    // Header transfer: fixed part with the type check and the reserved framing field cleared on
    // reading and written as 0, then the extra tail against the stored size at offset 4.
    int ReadHeaderPart(CFileStructStream* stream, std::uint32_t expectedType);
    int WriteHeaderPart(CFileStructStream* stream);

private:
    std::int32_t m_typeCode = 0;
    std::uint16_t m_fixedSize = 0;
    std::unique_ptr<std::uint8_t[]> m_fixed;
    std::unique_ptr<std::uint8_t[]> m_extra;
    std::uint32_t m_extraSize = 0;
};

// Fixed part and tail of a record without children; 1 or 0.
int WriteSimpleRecord(CFileStructStream* stream, CFileStructHierarchy* record);
// Frees a record without children.
void DeleteSimpleRecord(CFileStructHierarchy* record);

// The data header's lock; re-entrant for the thread that holds it. Null when memory is short.
void CreateFileStructLock(std::unique_ptr<std::recursive_mutex>& out);

// Record type codes and their display names (index = code, 0-24).
enum FileStructType : std::int32_t
{
    kTypeFileHeader = 1,
    kTypeFeatureHeader = 2,
    kTypeMarkerHeader = 3,
    kTypeDeviceHeader = 4,
    kTypeVisHeader = 5,
    kTypeDataHeader = 6,
    kTypeDeviceRecord = 10,
    kTypeParameterRecord = 11,
    kTypeRenderDetailRecord = 12,
    kTypeReMapRecord = 14,
    kTypeRangeRecord = 15,
    kTypeFormulaRecord = 16,
    kTypeScreenRecord = 21,
    kTypeVisCtrlRecord = 22,
    kTypeSingleValue = 23,
};
extern const char* const RecordTypeNameTable[25];
