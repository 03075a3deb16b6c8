#pragma once
// Shared pieces of the main frame tests: a command target that records what reaches it, and a
// small log with devices and screens built in memory.
#include "app/AppCore.h"
#include "app/ui/MainFrame.h"
#include "logdata/LogFileHolder.h"

#include <map>
#include <set>
#include <vector>

namespace frame_test
{

class RecordingTarget : public ICommandTarget
{
public:
    bool OnCommand(int id) override
    {
        commands.push_back(id);
        return true;
    }
    bool UpdateCommand(ui::CommandUI& state) override
    {
        if (disabled.count(state.id))
            state.Enable(false);
        if (auto it = checks.find(state.id); it != checks.end())
            state.SetCheck(it->second);
        return true;
    }
    bool CanCloseFrame() override
    {
        ++closeQueries;
        return allowClose;
    }

    std::vector<int> commands;
    std::set<int> disabled;
    std::map<int, int> checks;
    bool allowClose = true;
    int closeQueries = 0;
};

// A log installed as the core's current log (the core frees it).
inline CLogFileHolder& InstallLog(CVMRAppCore& core)
{
    delete core.currentLog;
    core.currentLog = new CLogFileHolder;
    core.currentLog->CreateHeader();
    return *core.currentLog;
}

// Adds a device of a type in a slot state on a COM port; the record stays owned by the log.
inline CFileStruct_DeviceRecord* AddDevice(CLogFileHolder& log, int type, int state, int com)
{
    CFileStruct_DeviceRecord* d = IsNativeDeviceType(type)
                                      ? log.CreateDeviceRecord(type)
                                      : CLogFileHolder::CreateImportDeviceRecord();
    if (!d)
        return nullptr;
    if (!IsNativeDeviceType(type))
        d->SetTypeCode(type);
    d->SetState(state);
    d->SetComPort(com);
    CFileStruct_DeviceRecord* kept = d;
    if (!log.Header()->DeviceTemplateHeader()->AddDevice(d))
    {
        delete d;
        return nullptr;
    }
    return kept;
}

struct ControlSetup
{
    std::int32_t type;
    std::uint16_t parameterId; // 0xFFFF: no item
    const char16_t* ownName;   // null: no display settings of its own
};

// Adds a screen of a type with controls; the screen stays owned by the log.
inline CFileStruct_ScreenRecord* AddScreen(CLogFileHolder& log, int screenType,
                                           const std::vector<ControlSetup>& controls)
{
    log.Header()->EnsureVisHeader();
    CFileStruct_ScreenRecord* screen = CreateScreenRecord();
    screen->SetScreenType(screenType);
    for (const ControlSetup& setup : controls)
    {
        auto* control = new CFileStruct_VisCtrlRecord;
        CFileStruct_VisCtrlRecord* kept = control;
        screen->AddControl(control);
        kept->SetControlType(setup.type);
        if (setup.parameterId != 0xFFFF)
        {
            kept->SetItemSize(VisCtrlParameterItem::kSize);
            VisCtrlParameterItem item;
            item.parameterId = setup.parameterId;
            kept->AddItem(&item);
        }
        if (setup.ownName)
        {
            kept->SetRenderDetailFlag(1);
            kept->RenderDetail()->SetShortName(setup.ownName);
        }
    }
    CFileStruct_ScreenRecord* kept = screen;
    log.Header()->VisHeader()->AddScreen(screen);
    return kept;
}

// The first parameter id of a device record.
inline std::uint16_t FirstParameterId(const CFileStruct_DeviceRecord* d)
{
    const CFileStruct_ParameterRecord* p = d ? d->GetParameter(0) : nullptr;
    return p ? p->ParameterId() : 0xFFFF;
}

} // namespace frame_test
