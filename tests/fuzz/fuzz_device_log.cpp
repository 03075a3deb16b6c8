// Feeds arbitrary bytes to the device-log importers from memory: the first byte picks the SD-card
// stream (".sdl"), the older device log (".rqo") with its header test, or its raw records. An
// import either fails or leaves one device of type 4 whose samples all carry known parameter
// ids, finite values and times that never run backwards, no more of them than the input holds.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "logdata/FileStructHeaders.h"
#include "logdata/ImportDeviceLog.h"
#include "logdata/LogFileHolder.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    platform::File file;
    if (!file.OpenMemory(data + 1, size - 1))
        return 0;
    CLogFileHolder log;
    if (!log.CreateHeader())
        return 0;
    int ok = 0;
    if (mode == 0)
        ok = ImportDeviceStreamLog(&file, &log, kImportKindDeviceStream);
    else if (mode == 1)
        ok = ImportOldDeviceLog(&log, &file);
    else
        ok = ImportDeviceStreamLog(&file, &log, kImportKindOldDeviceLog);
    if (!ok)
        return 0;
    CFileStruct_DeviceTemplateHeader* devices = log.Header()->DeviceTemplateHeader();
    if (devices->DeviceCount() != 1 || devices->GetDevice(0)->TypeCode() != 4)
        std::abort();
    WordArray known;
    devices->GetDevice(0)->CollectParameterIds(&known);
    CFileStruct_DataHeader* samples = log.Header()->DataHeader();
    // A frame is at least 13 bytes and gives at most 8 values.
    if (samples->SampleCount() > size)
        std::abort();
    std::uint32_t lastTime = 0;
    for (std::uint32_t i = 0; i < samples->SampleCount(); ++i)
    {
        SingleValueRecord r;
        if (!samples->GetSampleRecord(i, &r) || r.size != SingleValueRecord::kSize ||
            !std::isfinite(r.value) || r.time < lastTime)
            std::abort();
        bool found = false;
        for (std::uint16_t id : known)
            found = found || id == r.parameterId;
        if (!found)
            std::abort();
        lastTime = r.time;
    }
    log.Header()->ComputeSizes();
    return 0;
}
