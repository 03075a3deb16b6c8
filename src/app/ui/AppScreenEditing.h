#pragma once
// The application's side of editing screens: the edits that the view's input asks of the visual
// manager, and the signal editor with the device follow-up that adding and editing run.
#include <cstdint>
#include <vector>

#include "app/ui/ViewInterfaces.h"
#include "display/ui/ControlEditor.h"

class CVMRApp;

class CAppScreenEditing : public IViewScreenEditing
{
public:
    int RunPadOperation(CVisMgr& mgr, int operation, int screen, int control) override;
    int ToggleScreenUnits(CVisMgr& mgr) override;
    int ToggleControlUnits(CVisMgr& mgr, int screen, int control) override;
    int EditControl(CVisMgr& mgr, int screen, int control) override;
    int ApplySettingToControls(CVisMgr& mgr, int settingKind, std::int32_t unitCode,
                               std::int32_t rangeCode, int parameterId, int mode) override;
    int PopulateFromDevices(CVisMgr& mgr, const std::vector<int>& devices) override;
};

class CAppControlEditor : public IControlEditor
{
public:
    explicit CAppControlEditor(CVMRApp& app) : m_app(app) {}
    int RunSignalEditor(ControlEditRequest& request) override;
    bool DocumentShowsLiveLog() override;
    int ApplySignalSettingsToDevice(int presetGroup, int presetIndex,
                                    const CFileStruct_RenderDetailRecord* detail,
                                    std::uint16_t parameterId) override;

private:
    CVMRApp& m_app;
};
