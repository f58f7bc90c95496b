// What getStatus says when the simulator is not there or not connected;
// broadcast answers with the same words.
#pragma once

namespace irsdk {

constexpr char kNotAvailable[] =
    "IRSDK shared memory not available. Start iRacing.";
constexpr char kNotConnected[] = "iRacing not connected.";

}  // namespace irsdk
