#pragma once

#include <cstddef>
#include <string>

namespace velmora {

// Overwrites key material and plain text with zeros in a way the compiler may not drop as a
// dead store.
void SecureWipe(void* data, std::size_t size);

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
