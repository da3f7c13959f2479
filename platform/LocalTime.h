#pragma once

#include <ctime>

namespace velmora {

// A moment as the user's clock shows it.
struct LocalTime {
    int year = 0;
    int month = 0; // 1..12
    int day = 0;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The local time of a moment, in the user's time zone.
LocalTime ToLocalTime(std::time_t moment);

} // namespace velmora
