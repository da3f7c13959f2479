#include "platform/LocalTime.h"

namespace velmora {

LocalTime ToLocalTime(std::time_t moment)
{
    std::tm parts{};
    localtime_s(&parts, &moment); // the thread-safe form: uploads run on a worker thread
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec};
}

} // namespace velmora
