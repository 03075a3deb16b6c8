#pragma once
// Brings a connected device in line with how the user chose to show one of its signals: the
// pressure unit and sensor range of a boost signal, the temperature unit of the device's
// display, the sensor preset of user input 2. Silent: no question and no support message; the
// setting operations show their own.
#include <cstdint>

class CDeviceSettingOps;
class CLogFileHolder;
class CFileStruct_RenderDetailRecord;

// 0 when the device was not found or reached, is not supported or did not take a unit change;
// 1 in every other case (also nothing to do).
int ApplySignalSettingsToDevice(CDeviceSettingOps& ops, CLogFileHolder* log, int presetGroup,
                                int presetIndex, const CFileStruct_RenderDetailRecord* detail,
                                std::uint16_t parameterId);
