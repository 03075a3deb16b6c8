#pragma once
// What adding or editing a control needs beyond the screen: the signal editor dialog and
// bringing the device in line with how the user chose to show its signal. The application
// installs its own; the default has no editor, so adding and editing end as if cancelled.
#include <cstdint>

class CDisplaySampleTable;
class CLogFileHolder;
class CFileStruct_RenderDetailRecord;

// One run of the signal editor.
struct ControlEditRequest
{
    CDisplaySampleTable* sampleTable = nullptr;
    CLogFileHolder* logHolder = nullptr;
    unsigned captionStringId = 0;
    // 1: the control is or will be a plot (its display range can be typed).
    int plotFlag = 0;
    // In: the signal shown; after OK: the signal chosen.
    int parameterId = -1;
    // After OK: the user-input-2 preset code (4 to 22) to program; -1 none.
    int input2Preset = -1;
    // The display settings, edited in place.
    CFileStruct_RenderDetailRecord* record = nullptr;
};

class IControlEditor
{
public:
    virtual ~IControlEditor() = default;
    // Runs the editor on the request; 1 for OK, 0 cancelled (or no editor).
    virtual int RunSignalEditor(ControlEditRequest& /*request*/) { return 0; }
    // Whether the application's document shows a log that was not opened from a file.
    virtual bool DocumentShowsLiveLog() { return false; }
    // Brings the device that holds the signal in line with the settings (preset group and
    // index -1 for none). 1 done or nothing to do; 0 failed.
    virtual int ApplySignalSettingsToDevice(int /*presetGroup*/, int /*presetIndex*/,
                                            const CFileStruct_RenderDetailRecord* /*detail*/,
                                            std::uint16_t /*parameterId*/)
    {
        return 1;
    }
};

// The do-nothing editor used while none is installed.
IControlEditor& NoControlEditor();
