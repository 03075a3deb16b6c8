#pragma once
// The two alarm operations of the per-device commands: editing a device's alarm thresholds in
// the alarms dialog and deleting all of its alarms. Both keep the display's warnings in line
// with the device. The caller has identified the device (alarms: type 2, or type 4 from
// firmware 9) and runs them inside its recording suspend guard.
class CDeviceSettingOps;
class CFileStruct_DeviceRecord;

// Reads the device's alarms, runs the dialog on them and writes back what changed; the
// duration and the do-not-apply flag go into the preferences. 1 when the dialog was confirmed,
// 0 when it was not or the alarms could not be read (message 2608).
int EditDeviceAlarms(CDeviceSettingOps& ops, CFileStruct_DeviceRecord* record, int index);

// Clears every alarm in the device after the display's warnings went back to the defaults.
// 1 when the device confirmed, else 0.
int ClearDeviceAlarms(CDeviceSettingOps& ops, int index, CFileStruct_DeviceRecord* record);
