// The nineteen variables of getSnapshot, by group; each name is both the
// variable looked up and the property set. The views of these literals end
// at their zero bytes, so .data() serves as a C string too.
#pragma once

#include <string_view>

namespace irsdk {

// Always present while attached: a number, or null when not read.
constexpr std::string_view kCarValues[] = {"Speed", "Lap", "RPM", "Gear",
                                           "FuelLevel"};
// Present only when read.
constexpr std::string_view kSessionAndWeatherValues[] = {
    "SessionTime", "SessionLapsTotal", "SessionState", "AirTemp",
    "TrackTemp",   "WindVel",          "WindDir",      "Skies"};
// Present only when the variable is an array of more than one element.
constexpr std::string_view kPerCarArrays[] = {
    "CarIdxOnPitRoad",    "CarIdxBestLapTime", "CarIdxLastLapTime",
    "CarIdxLapCompleted", "CarIdxPosition",    "CarIdxClassPosition"};

}  // namespace irsdk
