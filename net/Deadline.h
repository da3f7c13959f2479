#pragma once

#include <chrono>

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

} // namespace velmora
