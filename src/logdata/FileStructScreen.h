#pragma once
// One screen of the display with its visual controls; each control names the signals it shows
// in parameter items and may carry display settings of its own.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/ArraySearch.h"
#include "logdata/FileStructRenderDetail.h"

// One parameter item of a control (4 bytes).
struct VisCtrlParameterItem
{
    static constexpr std::uint16_t kSize = 4;
    std::uint16_t size = kSize;
    std::uint16_t parameterId = 0;
};

// Control types.
enum VisCtrlType : std::int32_t
{
    kVisCtrlNone = 0,
    kVisCtrlText = 1,
    kVisCtrlDigitalText = 2,
    kVisCtrlGauge = 6,
    kVisCtrlGaugeReversed = 7,
    kVisCtrlGaugeReversed2 = 8,
    kVisCtrlPlot = 11,
    kVisCtrlOverlayedPlot = 12,
    kVisCtrlHorizontalBar = 16,
    kVisCtrlVerticalBar = 17,
};

// One visual control, type 22, 38 bytes, then its items and (flag set) a render detail.
class CFileStruct_VisCtrlRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 38;
    CFileStruct_VisCtrlRecord() { ResetRecord(); }
    ~CFileStruct_VisCtrlRecord() override;

    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    // Own size, items and (flag set) the render detail subtree.
    std::uint64_t GetTreeSize() const;

    std::int32_t ControlType() const { return I32(2); }
    void SetControlType(std::int32_t t) { SetI32(2, t); }
    std::uint8_t ExtendedControlType() const { return U8(23); }
    std::uint8_t OverlayIndex() const { return U8(24); }
    std::uint8_t OverlayCount() const { return U8(25); }
    void SetOverlayIndex(std::uint8_t v) { SetU8(24, v); }
    void SetOverlayCount(std::uint8_t v) { SetU8(25, v); }
    std::int32_t RenderDetailFlag() const { return I32(26); }
    void SetRenderDetailFlag(std::int32_t v) { SetI32(26, v); }
    std::uint32_t ItemSize() const { return U32(30); }
    // The item size may only change while there are no items.
    int SetItemSize(std::uint32_t size);
    std::uint32_t ItemCount() const { return U32(34); }

    // The stored item bytes, null when there are none.
    const std::uint8_t* GetItems() const;
    // Item i; 0 when there is none or the stored items are too short to hold a parameter id.
    int GetItem(std::uint32_t index, VisCtrlParameterItem* out) const;
    int AddItem(const VisCtrlParameterItem* item);
    // Removes every item (the item size may then change again).
    void ClearItems();

    // Stored type (and extended byte) -> the real control type; unknown types become gauges.
    void NormalizeControlType();
    // The type as stored for readers that know only types 1, 6, 11, 16 and 17, and the extended
    // byte that carries the real one.
    static void EncodeControlType(std::int32_t type, std::int32_t* stored, std::uint8_t* extended);

    CFileStruct_RenderDetailRecord* RenderDetail() const { return m_renderDetail; }
    // The record owns detail from now on (the previous one is freed unless it is the same
    // object); the render-detail flag says whether there is one.
    void SetRenderDetail(CFileStruct_RenderDetailRecord* detail);

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<std::uint8_t> m_items;
    std::uint32_t m_itemSize = 0;
    std::uint32_t m_itemCount = 0;
    CFileStruct_RenderDetailRecord* m_renderDetail = nullptr;
};

// One screen, type 21, 96 bytes, followed by its controls.
class CFileStruct_ScreenRecord : public CFileStructHierarchy
{
public:
    static constexpr std::uint16_t kFixedSize = 96;
    CFileStruct_ScreenRecord() { ResetRecord(); }
    ~CFileStruct_ScreenRecord() override;

    int ResetRecord();
    int ReadRecord(CFileStructStream* stream);
    int WriteRecord(CFileStructStream* stream);
    std::uint64_t GetTreeSize() const;

    std::u16string ScreenName() const { return Text(2, 32); }
    void SetScreenName(std::u16string_view s) { SetText(2, 32, s); }
    std::int32_t ScreenType() const { return I32(68); }
    void SetScreenType(std::int32_t t) { SetI32(68, t); }
    std::uint32_t ControlCount() const { return U32(92); }
    int CollectParameterIds(WordArray* out) const;

    // Control list.
    CFileStruct_VisCtrlRecord* GetControl(int index) const;
    int CreateControls(std::int64_t n);
    int AddControl(CFileStruct_VisCtrlRecord*& control);
    int RemoveControl(int index);
    int DeleteAllControls();
    // Stores the pointer without deleting the one that was there (reordering).
    int SetControl(int index, CFileStruct_VisCtrlRecord* control);

protected:
    void OnFixedPartReplaced() override;

private:
    std::vector<CFileStruct_VisCtrlRecord*> m_controls;
};

extern const char* const ScreenTypeNameTable[7];
// Names of the control types, index = type ("Reserved" for the unnamed ones).
extern const char* const VisCtrlTypeNameTable[26];
// Name of a control type from the table; "Unknown" for a type beyond it.
const char* VisCtrlTypeName(std::int32_t type);
