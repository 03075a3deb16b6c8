#pragma once
// The importers of device logs: SD-card logs (".sdl", the raw real-time byte stream a device
// wrote to its card) and older device logs (".rqo", 32-byte records behind an optional 80-byte
// header). Both replay the file through a serial port object, so that the live frame reader
// and decoder make the samples.
#include <cstdint>

class CLogFileHolder;

namespace platform
{
class File;
}

// Import kinds of the document that name the device logs.
constexpr int kImportKindOldDeviceLog = 2;
constexpr int kImportKindDeviceStream = 3;

// Sample time steps per frame kind (13-, 14- and 17-byte frames), in milliseconds.
constexpr float kReplayStepShortMs = 2.55864f;
constexpr float kReplayStepMediumMs = 2.75441f;
constexpr float kReplayStepLongMs = 2.85633f;

// An older device log: the records start at byte 0 when the file begins with 00 01 02, else at
// byte 80. Files shorter than 64 bytes are refused. 1 imported, 0 failed.
int ImportOldDeviceLog(CLogFileHolder* log, platform::File* file);

// Replays the file from its current position as an SD-card stream (import kind 3) or as older
// 32-byte records (kind 2) into a new device of type 4 of the holder's log. 1 imported (also
// when the stream holds no frame), 0 failed.
int ImportDeviceStreamLog(platform::File* file, CLogFileHolder* log, int importKind);
