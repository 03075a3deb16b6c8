#pragma once
// Programs the characteristic of a user-input-2 preset into a device: support check (type 4
// from firmware 14), building and encoding the table, writing it in the same command mode, and
// the messages of success and failure. The application runs it for a per-device command inside
// its recording suspend guard and adds what belongs to it (the command device, the busy flag,
// the menus, the table range it keeps).
#include <cstdint>

class CDeviceCommandMode;
class CFileStruct_DeviceRecord;
struct Input2TableBuild;

// 1 programmed, 0 not. With batchResult the result is stored there and success shows no box;
// a failure always shows the failure text. `built`, when given, receives the table (its report
// holds the table's smallest and largest value).
int SetInput2SensorOnDevice(CDeviceCommandMode& mode, CFileStruct_DeviceRecord* record, int group,
                            int index, int* batchResult = nullptr,
                            Input2TableBuild* built = nullptr);
