#pragma once
// The display settings of one signal (render detail) with its warning items and its ReMap,
// Range and Formula records.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logdata/FileStructHierarchy.h"

// One warning range as stored behind a render detail (24 bytes).
struct WarningRangeItem
{
    static constexpr std::uint32_t kSize = 24;
    std::uint32_t size = kSize;
    float lower = 0.0f;
    float upper = 0.0f;
    std::uint32_t color = 0xFFFFFF;
    std::uint32_t reserved = 1000;
    std::uint32_t mode = 0; // 1 above, 2 below, 4 outside, 8 inside; above 15 not taken

    static WarningRangeItem FromBytes(const std::uint8_t* p);
    void ToBytes(std::uint8_t* p) const;
};

// Linear two-point conversion of a signal, type 14, 304 bytes.
class CFileStruct_ReMapRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 304;
    CFileStruct_ReMapRecord() { ResetRecord(); }
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream) { return WriteSimpleRecord(stream, this); }
    CFileStruct_ReMapRecord* Clone() const;

    float InputMin() const { return F32(4); }
    float OutputMin() const { return F32(8); }
    float InputMax() const { return F32(12); }
    float OutputMax() const { return F32(16); }
    void SetInputMin(float v) { SetF32(4, v); }
    void SetOutputMin(float v) { SetF32(8, v); }
    void SetInputMax(float v) { SetF32(12, v); }
    void SetOutputMax(float v) { SetF32(16, v); }
    // 21 and 121 slots, the terminator included.
    std::u16string ShortName() const { return Text(20, 21); }
    std::u16string LongName() const { return Text(62, 121); }
    void SetShortName(std::u16string_view s) { SetText(20, 20, s); }
    void SetLongName(std::u16string_view s) { SetText(62, 120, s); }
};

// Display range of a signal, type 15, 20 bytes.
class CFileStruct_RangeRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 20;
    CFileStruct_RangeRecord() { ResetRecord(); }
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream) { return WriteSimpleRecord(stream, this); }
    CFileStruct_RangeRecord* Clone() const;

    float Min() const { return F32(4); }
    float Max() const { return F32(8); }
    void SetMin(float v) { SetF32(4, v); }
    void SetMax(float v) { SetF32(8, v); }
};

// Formula text and uninterpreted items, type 16, 552 bytes plus items.
class CFileStruct_FormulaRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 552;
    CFileStruct_FormulaRecord() { ResetRecord(); }
    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    CFileStruct_FormulaRecord* Clone() const;

    std::u16string FormulaText() const { return Text(2, 270); }
    void SetFormulaText(std::u16string_view s) { SetText(2, 270, s); }
    std::uint32_t ItemSize() const { return U32(544); }
    std::uint32_t ItemCount() const { return U32(548); }
    const std::vector<std::uint8_t>& ItemBytes() const { return m_items; }
    // Replaces the items by count items of itemSize bytes; each begins with its 16-bit size.
    int SetItems(const void* source, std::uint32_t count, std::uint32_t itemSize);
    std::uint64_t ItemBytesSize() const { return m_items.size(); }

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<std::uint8_t> m_items;
    std::uint32_t m_itemSize = 0;
    std::uint32_t m_itemCount = 0;
};

class CFileStruct_RenderDetailRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 398;
    CFileStruct_RenderDetailRecord() { ResetRecord(); }
    ~CFileStruct_RenderDetailRecord() override;

    int ResetRecord();
    void DeleteChildren();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    // Deep copy: fixed part, tail, warning items and the three child records. Null when short
    // of memory.
    CFileStruct_RenderDetailRecord* Clone() const;
    std::uint64_t GetTreeSize() const;

    std::u16string ShortName() const { return Text(4, 20); }
    std::u16string LongName() const { return Text(46, 120); }
    std::u16string UnitName() const { return Text(332, 20); }
    // Empty strings clear the field.
    void SetShortName(std::u16string_view s) { SetText(4, 20, s); }
    void SetLongName(std::u16string_view s) { SetText(46, 120, s); }
    void SetUnitName(std::u16string_view s) { SetText(332, 20, s); }

    std::int8_t PenWidth(int i) const;
    void SetPenWidth(int i, std::int8_t w);
    std::uint32_t Colors(int i) const;
    void SetColors(int i, std::uint32_t color);
    std::int8_t DecimalsPositive() const { return static_cast<std::int8_t>(U8(328)); }
    std::int8_t DecimalsNegative() const { return static_cast<std::int8_t>(U8(329)); }
    std::int8_t CurveNumber() const { return static_cast<std::int8_t>(U8(330)); }
    std::uint8_t RangeLockBits() const { return U8(331); }
    void SetDecimalsPositive(std::int8_t v) { SetU8(328, static_cast<std::uint8_t>(v)); }
    void SetDecimalsNegative(std::int8_t v) { SetU8(329, static_cast<std::uint8_t>(v)); }
    void SetCurveNumber(std::int8_t v) { SetU8(330, static_cast<std::uint8_t>(v)); }
    void SetRangeLockBits(std::uint8_t v) { SetU8(331, v); }
    std::int32_t UnitCode() const { return I32(374); }
    void SetUnitCode(std::int32_t v) { SetI32(374, v); }
    std::int32_t ConversionFlags() const { return I32(378); }
    void SetConversionFlags(std::int32_t v) { SetI32(378, v); }
    float ScaleFactor() const { return F32(382); }
    void SetScaleFactor(float v) { SetF32(382, v); }
    std::int32_t SmoothingCount() const { return I32(386); }
    void SetSmoothingCount(std::int32_t v) { SetI32(386, v); }
    std::uint32_t WarningItemSize() const { return U32(390); }
    // The item size may only change while there are no items.
    int SetWarningItemSize(std::uint32_t size);
    std::uint32_t WarningItemCount() const { return U32(394); }

    // Frees the items and makes count new ones (copied from source, count x item size bytes,
    // or zeroed); with a source the item size must be 24.
    int SetWarningItems(const void* source, std::uint32_t count);
    void ClearWarningItems();
    const std::vector<std::uint8_t>& WarningItemBytes() const { return m_warningItems; }
    // Item i decoded; 0 when there is none or the stored items are too short to hold the fields.
    int GetWarningItem(std::uint32_t index, WarningRangeItem* out) const;

    CFileStruct_ReMapRecord* ReMap() const { return m_reMap; }
    CFileStruct_RangeRecord* Range() const { return m_range; }
    CFileStruct_FormulaRecord* Formula() const { return m_formula; }

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<std::uint8_t> m_warningItems;
    std::uint32_t m_warningItemSize = 0; // size the items were made with
    std::uint32_t m_warningCount = 0;
    CFileStruct_ReMapRecord* m_reMap = nullptr;
    CFileStruct_RangeRecord* m_range = nullptr;
    CFileStruct_FormulaRecord* m_formula = nullptr;
};

void DeleteRenderDetailRecord(CFileStruct_RenderDetailRecord* record);
