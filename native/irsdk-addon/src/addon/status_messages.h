// What getStatus says when the simulator is not there or not connected;
// broadcast answers with the same words.
#pragma once

#include <string_view>

namespace irsdk {

constexpr std::string_view kNotAvailable =
    "IRSDK shared memory not available. Start iRacing.";
constexpr std::string_view kNotConnected = "iRacing not connected.";

}  // namespace irsdk
