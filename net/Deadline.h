#pragma once

#include <chrono>
#include <string>

namespace velmora {

// A point in time a wait must not pass. Waits that make progress move it forward again
// (`Extend`), so a limit bounds the time without progress, not the whole transfer.
class Deadline {
public:
    using Clock = std::chrono::steady_clock;

    explicit Deadline(std::chrono::milliseconds limit) : m_limit(limit), m_at(Clock::now() + limit) {}

    void Extend() { m_at = Clock::now() + m_limit; }
    bool Passed() const { return Clock::now() >= m_at; }
    std::chrono::milliseconds Limit() const { return m_limit; }

    // Milliseconds left, rounded up, for poll().
    int RemainingMs() const
    {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(m_at - Clock::now()).count();
        return left <= 0 ? 0 : (left > 0x7fffffff ? 0x7fffffff : static_cast<int>(left));
    }

private:
    std::chrono::milliseconds m_limit;
    Clock::time_point m_at;
};

// A time limit as messages give it: "60 秒", or "1500 ミリ秒" when it is no whole number of seconds.
inline std::string LimitText(std::chrono::milliseconds limit)
{
    const auto ms = limit.count();
    if (ms % 1000 == 0)
        return std::to_string(ms / 1000) + " 秒";
    return std::to_string(ms) + " ミリ秒";
}

} // namespace velmora
