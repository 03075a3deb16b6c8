#pragma once
// The operations behind the per-device commands that read or change a setting kept inside one
// device: finding the command's device with a working port, the live configuration byte, the
// one-shot commands of the device's own display, the pressure-sensor calibration, the
// narrowband switch point, the option flags (wire 9, pressure range and unit, user-input-2
// sensor), the factory image, the display follow-up of a pressure or user-input-2 change and
// the check marks of the per-device menus. Each operation runs inside a recording suspend
// guard and shows its messages through the user interface seam.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>

class CDeviceCommandMode;
class CFileStruct_DeviceRecord;
class CVMRAppCore;
class SerialPort_Velmarist;

namespace platform
{
class SettingsStore;
}

// Menu command bases that the operations check.
namespace DeviceMenuBase
{
constexpr int kPressure50Psi = 3801;
constexpr int kPressure3p5Bar = 3851;
constexpr int kPressure75Psi = 4101;
constexpr int kPressure5Bar = 4151;
constexpr int kPressure150Psi = 4201;
constexpr int kPressure10Bar = 4251;
constexpr int kCalibrationReset = 4501;
constexpr int kCalibrate = 4601;
constexpr int kSwitchPointReset = 5101;
constexpr int kSwitchPointShift = 5201;
constexpr int kWire9Narrowband = 5401;
constexpr int kWire9LinearWideband = 5501;
constexpr int kSingleItem = 6101;
} // namespace DeviceMenuBase

// The standard narrowband switch point: 14.7 AFR (1.0 lambda) as AFR x 10.
constexpr std::uint8_t kStandardSwitchPoint = 0x93;
// The configuration byte when no frame told it.
constexpr std::int32_t kConfigByteUnknown = 255;

// The 128 bytes that the factory reset writes as bytes 0-127 of a type-4 device's block.
const std::array<std::uint8_t, 128>& FactoryDefaultImage();

// Reads live frames and stores the configuration byte of the newest one in the record (255
// when no frame came or it carries none); a 17-byte frame also updates the record's
// user-input-2 decimals. With discard the frames already waiting are thrown away first.
// 1, or 0 without a port.
int ReadLiveConfigByte(CFileStruct_DeviceRecord* record, int discard);

// Contact, the command bytes, with a reply buffer 500 ms and one read into it, then the end
// byte ('0' for a type-4 device, '7' for the others) and its pause. The end byte's write
// result; 0 without a port.
int SendOneShotCommand(CFileStruct_DeviceRecord* record, const std::uint8_t* bytes, int count,
                       std::uint8_t* reply = nullptr, int replySize = 0);

// Contact, then the option-flag register ('B', query 0x0E, '\t') and '1'. 1 when contact was
// made (replied then says whether the flags byte came), else 0.
int ReadDeviceOptionFlags(SerialPort_Velmarist* port, int& replied, std::uint8_t& flags);

// The range code of an option-flag byte: 2 for the 150 psi / 10 bar sensor, 1 for 75 psi /
// 5 bar, 0 for 50 psi / 3.5 bar.
int OptionFlagsRangeCode(std::uint8_t flags);

class CDeviceSettingOps
{
public:
    // The application's core and device command mode object, and the settings store that
    // mirrors the alarm exchanges; all outlive this object.
    CDeviceSettingOps(CVMRAppCore& app, CDeviceCommandMode& mode, platform::SettingsStore& store);

    CVMRAppCore& App() const { return m_app; }
    CDeviceCommandMode& CommandMode() const { return m_mode; }
    platform::SettingsStore& Store() const { return m_store; }

    // The device record of a command (entry index of the current log) with an open port: a
    // record without a working port has it opened again. Null after message 2608 (no such
    // device) or 2609 (the port cannot be opened).
    CFileStruct_DeviceRecord* GetCommandDevice(int index);

    // Calibrates the pressure sensor to ambient pressure (calibrate 1) or resets the
    // calibration (0). 1 done, 0 not.
    int CalibratePressureSensor(int index, int calibrate);
    // Resets the narrowband switch point to its standard value (shift 0) or shifts it with the
    // dialog (1). 1 done (also when the dialog is cancelled or nothing changed), 0 failed.
    int SetSwitchPoint(int index, int shift);
    // Changes the option flags: every choice is -1 (keep), 0 or 1; a pressure unit of 0 (psi)
    // or 1 (bar) is also sent to the device's display. With inCommandMode the caller has made
    // sure of the device and no support check runs. 1 done, 0 failed or nothing to do.
    int SetDeviceOptions(int index, int inCommandMode, int wire9, int unit, int bit75,
                         int sensorType, int bit150, int rawBit, int characteristicBit);
    // Writes the factory image into a type-4 device (its own bytes 128-255 are kept) and
    // resets the display's warnings of the device to the default alarms. 1 done, 0 not.
    int WriteFactoryDefaults(int index, CFileStruct_DeviceRecord* record);
    // The display of the device's boost signal after a pressure change: unit 6 (psi/inHg) or 7
    // (bar/mmHg) and the default range of the range code. 1 applied, 0 not.
    int ApplyPressureDisplay(int index, int unit, int rangeCode);
    // The display of the device's user-input-2 signal after a preset was programmed: unit and
    // range by the preset's command base, unit and variant. 1 applied, 0 not.
    int ApplyInput2Display(int base, int index, int unit, int variant);
    // Sets the check mark of base + index (and of its partner or group); 0 without a menu.
    int CheckDeviceMenuItem(int base, int checked, int index);
    // Device records of the current log whose state is 1.
    int CountConnectedDevices() const;
    // Programs a user-input-2 preset (group, preset index) into the device of index. 1 done.
    int SetInput2Sensor(int group, int index, int presetIndex);

    // Shows a message box of a string id with an icon.
    static void ShowMessage(unsigned id, unsigned icon);

private:
    // The support check of a command on the application's command mode object; marks the
    // menus dirty when it fails. With keepOpen the device stays in command mode.
    int CheckSupport(CFileStruct_DeviceRecord* record, int messageId, int keepOpen,
                     std::initializer_list<std::pair<int, int>> pairs);
    int StoreBatch(int result);

    CVMRAppCore& m_app;
    CDeviceCommandMode& m_mode;
    platform::SettingsStore& m_store;
};
