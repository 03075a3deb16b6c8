/*
 * Passes the preferences to and from their section, handing Load the refresh period that is kept
 * beside them, and keeps the marker rows as an unsorted list searched from the front.
 */
#include "app/AppSettings.h"

#include <algorithm>

int CAppSettings::LoadPreferences(CPreferencesSection& section)
{
    return prefs.Load(section, refreshPeriod);
}

int CAppSettings::SavePreferences(CPreferencesSection& section) const
{
    return prefs.Save(section);
}

bool CAppSettings::HasMarker(std::uint32_t row) const
{
    return std::find(markerList.begin(), markerList.end(), row) != markerList.end();
}

int CAppSettings::AddMarker(std::uint32_t row)
{
    if (HasMarker(row))
        return 0;
    markerList.push_back(row);
    return 1;
}

int CAppSettings::RemoveMarker(std::uint32_t row)
{
    const auto it = std::find(markerList.begin(), markerList.end(), row);
    if (it == markerList.end())
        return 0;
    // One erase is enough, because AddMarker refuses a row that is already listed.
    markerList.erase(it);
    return 1;
}
