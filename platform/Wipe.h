#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Overwrites key material and plain text with zeros in a way the compiler may not drop as a
// dead store.
void SecureWipe(void* data, std::size_t size);

// Wipes every byte a string owns, up to its capacity, and empties it: a shorter value stored
// over a longer one leaves the longer one's tail in the buffer, and the short-string buffer
// inside the object outlives any value put there. Call before a string holding a secret is
// given a new value or goes away.
inline void SecureWipeCapacity(std::string& text)
{
    text.resize(text.capacity()); // within the buffer: never reallocates
    SecureWipe(text.data(), text.size());
    text.clear();
}

// Wipes a string's bytes when the scope ends, also by an exception: for a plain credential that
// is needed only for a moment.
class WipeOnExit {
public:
    explicit WipeOnExit(std::string& text) : m_text(text) {}
    ~WipeOnExit() { SecureWipe(m_text.data(), m_text.size()); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    std::string& m_text;
};

} // namespace velmora
