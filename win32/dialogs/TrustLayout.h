#pragma once

#include <windows.h>

#include <utility>
#include <vector>

namespace velmora::win32 {

// The trust questions' shape, decided when their texts are known: the heading in bold, the texts
// above and below the facts as wide as the dialog, the facts as caption-value rows, fingerprints
// in a fixed-width font, the trusting button and Cancel at the bottom right. Hidden controls take
// no room. Owns the two fonts it gives the controls.
struct TrustRows {
    int heading = 0;                        // the problem
    std::vector<int> above;                 // the warning
    std::vector<std::pair<int, int>> facts; // caption, value (or a combo box)
    std::vector<int> fingerprints;          // values shown in the fixed-width font
    std::vector<int> below;                 // the advice
    std::vector<int> buttons;               // left to right
};

class TrustLayout {
public:
    TrustLayout() = default;
    ~TrustLayout();
    TrustLayout(const TrustLayout&) = delete;
    TrustLayout& operator=(const TrustLayout&) = delete;

    // Gives the heading and the fingerprints their fonts; before the texts are set.
    void Prepare(HWND dialog, const TrustRows& rows);
    // Places every shown control and sizes the dialog around them.
    void Apply(HWND dialog, const TrustRows& rows) const;

private:
    HFONT m_bold = nullptr;
    HFONT m_fixed = nullptr;
};

} // namespace velmora::win32
