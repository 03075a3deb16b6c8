#pragma once
// The settings block that the whole program reads at run time: start flags, the preferences,
// the display's live and refresh state, the two shared images, the marker list and the placer
// of the plots' marker labels.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/AppPreferences.h"
#include "common/LabelPlacer.h"

class CPreferencesSection;

// An image that the user interface makes once and shares through the settings block (the gauge
// face, the dashboard background). The user interface derives from it to hold the pixels.
class CSharedImage
{
public:
    virtual ~CSharedImage() = default;
};

class CAppSettings
{
public:
    // Handed to the splash window at start-up.
    std::int32_t showSplash = 1;
    // When nonzero, markers, recorded samples, the comment and the connection settings mark the
    // document modified.
    std::int32_t changesMarkDocument = 1;
    // Set when a log file is opened or the connection settings run; cleared when a recording
    // starts. While set, the view neither starts the port scanner nor detects devices.
    std::int32_t autoDetectSuspended = 0;
    CAppPreferences prefs;
    // The display follows the newest data.
    std::int32_t live = 1;
    // Period of the view's refresh timer while recording, in ms.
    std::int32_t refreshPeriod = CAppPreferences::kDefaultRefreshPeriod;
    // Made once by the view from their bitmap resources; drawn by the gauges and the dashboard.
    std::unique_ptr<CSharedImage> gaugeFaceImage;
    std::unique_ptr<CSharedImage> dashboardImage;
    // Rows of the display sample table that carry a marker, without duplicates.
    std::vector<std::uint32_t> markerList;
    CLabelPlacer labelPlacer;

    // Members are destroyed in reverse order: the placed label points, the marker list, the
    // images, then the preferences.
    CAppSettings() = default;
    CAppSettings(const CAppSettings&) = delete;
    CAppSettings& operator=(const CAppSettings&) = delete;

    // Reads the preferences and applies their limits (refresh period included); 1.
    int LoadPreferences(CPreferencesSection& section);
    // Writes the preferences; 1, or 0 when the store refused a value.
    int SavePreferences(CPreferencesSection& section) const;

    // Whether a row carries a marker.
    bool HasMarker(std::uint32_t row) const;
    // Adds a marker at a row unless there is one; 1 added, 0 already there.
    int AddMarker(std::uint32_t row);
    // Removes the marker at a row; 1 removed, 0 there was none.
    int RemoveMarker(std::uint32_t row);
};
