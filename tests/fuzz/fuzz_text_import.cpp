// Feeds arbitrary bytes to the text, CSV and DIF importer from memory. An import either fails
// or leaves a log whose samples all carry a defined time, id and finite value, whose devices
// each hold the parameters they were given, and which is no bigger than the input allows.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "logdata/FileStructHeaders.h"
#include "logdata/ImportText.h"
#include "logdata/LogFileHolder.h"
#include "platform/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The first byte picks the read piece size, so that lines split at every place.
    const std::size_t piece = size > 0 ? 1 + data[0] % 16 : 1;
    platform::File file;
    if (!file.OpenMemory(data, size))
        return 0;
    CLogFileHolder log;
    if (!log.CreateHeader())
        return 0;
    const int ok = ImportTextLog(&log, &file, piece == 16 ? 4096 : piece);
    CFileStruct_DataHeader* samples = log.Header()->DataHeader();
    CFileStruct_DeviceTemplateHeader* devices = log.Header()->DeviceTemplateHeader();
    if (!ok)
        return 0;
    // Every sample comes from a data line of at least two bytes per value.
    if (samples->SampleCount() > size)
        std::abort();
    for (std::uint32_t i = 0; i < samples->SampleCount(); ++i)
    {
        SingleValueRecord r;
        if (!samples->GetSampleRecord(i, &r) || r.size != SingleValueRecord::kSize ||
            !std::isfinite(r.value) || r.parameterId > kMaxParameterId)
            std::abort();
    }
    // At most one parameter per id 0-9.
    std::uint32_t parameters = 0;
    for (std::uint32_t d = 0; d < devices->DeviceCount(); ++d)
    {
        const CFileStruct_DeviceRecord* device = devices->GetDevice(static_cast<int>(d));
        if (!device || device->ParameterCount() == 0 || device->TypeCode() != 10)
            std::abort();
        parameters += device->ParameterCount();
    }
    if (parameters > 10)
        std::abort();
    samples->CountSamplesPerParameter(0);
    log.Header()->ComputeSizes();
    return 0;
}
