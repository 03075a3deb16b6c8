#pragma once
// A long recording of twelve simulated meters as the program makes it: the recording thread
// appends to the current log while a refresh tick, every refresh period, feeds what is new into
// a display sample table under the data header's lock, as the view does. At the end the log is
// saved and read back. The figures tell whether a frame was lost, what memory grew by against
// the samples' own bytes, how the refresh tick's cost went over the run, and whether the saved
// log is the recorded one.
#include <cstdint>
#include <string>
#include <vector>

namespace sim
{

struct RecordingSoakFigures
{
    bool started = false;
    double seconds = 0;                 // of the measured part of the recording
    // Frames each meter sent in it and those of each meter the log gained in it; it begins and
    // ends with the meters silent for a moment, so that nothing is on the line at either end.
    std::vector<std::uint64_t> sent;
    std::vector<std::uint64_t> held;
    std::uint64_t samples = 0;          // samples the log gained in it
    double residentGrowthKb = 0;        // of the process
    double sampleKb = 0;                // the samples' own bytes (12 each)
    double displayKb = 0;               // the display's values (columns, caches) and row times
    std::vector<double> tickMedianUs;   // the refresh tick's median in each tenth of the run
    std::vector<double> tickMaxUs;      // and its longest
    int ticks = 0;
    bool savedAndReadBack = false;      // the save wrote and the file read back
    bool readBackIdentical = false;     // with every sample and device as recorded
};

// The resident memory of this process in kB.
double ResidentMemoryKb();

// Records for `seconds` (after the meters are all delivering), then saves into `folder`. Without
// `feedDisplay` no refresh tick runs, so that memory shows what the recording alone grows by.
RecordingSoakFigures RunRecordingSoak(double seconds, const std::string& folder,
                                      bool feedDisplay = true);

} // namespace sim
