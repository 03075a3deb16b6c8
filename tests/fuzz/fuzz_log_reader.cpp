// Feeds arbitrary bytes to the whole-log reader from memory. A read either succeeds, and the tree
// then answers its queries and size computation, or fails and leaves an empty log behind.
#include <cstdint>
#include <cstdlib>

#include "logdata/FileStructHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CFileStructStream stream;
    if (stream.OpenMemory(data, size) != 0)
        return 0;
    CFileStruct_FileHeader log;
    const int ok = log.ReadLog(&stream);
    stream.Close();
    if (!ok)
    {
        if (log.DeviceTemplateHeader()->DeviceCount() != 0 || log.VisHeader()->ScreenCount() != 0 ||
            log.DataHeader()->SampleCount() != 0)
            std::abort();
        return 0;
    }
    WordArray ids;
    WordArray known;
    WordArray others;
    log.DataHeader()->CollectParameterIds(&ids);
    log.VisHeader()->CollectParameterIds(&ids);
    log.DeviceTemplateHeader()->ClassifyParameterIds(&known, &others);
    for (int i = 0; i < static_cast<int>(log.DeviceTemplateHeader()->DeviceCount()); ++i)
    {
        CFileStruct_DeviceRecord* d = log.DeviceTemplateHeader()->GetDevice(i);
        d->GetEngineCylinders();
        d->CollectParameterIds(&ids);
        for (int p = 0; p < static_cast<int>(d->ParameterCount()); ++p)
        {
            CFileStruct_RenderDetailRecord* copy = nullptr;
            d->GetParameter(p)->GetRenderDetailCopy(&copy, 0);
            WarningRangeItem w;
            if (copy)
                copy->GetWarningItem(0, &w);
            delete copy;
        }
    }
    // Everything in the tree was read from the input, so the sizes cannot exceed it.
    if (log.ComputeSizes() > size)
        std::abort();
    return 0;
}
