/*
 * Lays out a trust question from top to bottom once its texts are known, in a client area of fixed
 * width and computed height. Prepare creates the two fonts and hands them to the controls; Apply
 * then measures every text with its control's own font and moves a running y down the dialog.
 * Prepare must therefore run before Apply, and texts and visibility must be final by then. The
 * object has to outlive the dialog, whose controls go on using its fonts.
 */
#include "win32/dialogs/TrustLayout.h"

#include <algorithm>
#include <string>

namespace velmora::win32 {

namespace {

// Wide enough for the longest fixed line (a certificate's fingerprint, 16 pairs) beside its caption.
constexpr int kWidth = 600;
constexpr int kMargin = 11;
constexpr int kSpacing = 6;
constexpr int kButtonHeight = 25;
constexpr int kButtonWidth = 75;

// Reads the control's own style bit. IsWindowVisible would also ask the parent, which is still
// hidden during WM_INITDIALOG, and so would report every control as hidden. Id 0 stands for no
// control.
bool Shown(HWND dialog, int id) { return id && (GetWindowLongPtrW(GetDlgItem(dialog, id), GWL_STYLE) & WS_VISIBLE); }

// The size the control's text takes at most `width` wide (wrapped at words where it must).
SIZE TextSize(HWND control, int width)
{
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(length));
    const HDC dc = GetDC(control);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT r{0, 0, width, 0};
    // DT_CALCRECT only measures and draws nothing. An empty text is measured as one space, so that
    // its row keeps the height of a line.
    DrawTextW(dc, text.empty() ? L" " : text.c_str(), -1, &r,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {r.right - r.left, r.bottom - r.top};
}

void Put(HWND dialog, int id, int x, int y, int width, int height)
{
    MoveWindow(GetDlgItem(dialog, id), x, y, width, height, FALSE);
}

} // namespace

// WM_SETFONT does not pass ownership to the control, so the fonts are deleted here.
TrustLayout::~TrustLayout()
{
    if (m_bold)
        DeleteObject(m_bold);
    if (m_fixed)
        DeleteObject(m_fixed);
}

// Call it once per object: a second call would overwrite the font handles without deleting the
// first pair.
void TrustLayout::Prepare(HWND dialog, const TrustRows& rows)
{
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(dialog, WM_GETFONT, 0, 0)), sizeof font, &font);
    LOGFONTW bold = font;
    bold.lfWeight = FW_BOLD;
    m_bold = CreateFontIndirectW(&bold);
    LOGFONTW fixed{};
    fixed.lfHeight = font.lfHeight;
    fixed.lfCharSet = DEFAULT_CHARSET;
    fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy(fixed.lfFaceName, L"Courier New");
    m_fixed = CreateFontIndirectW(&fixed);
    SendDlgItemMessageW(dialog, rows.heading, WM_SETFONT, reinterpret_cast<WPARAM>(m_bold), FALSE);
    for (const int id : rows.fingerprints)
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(m_fixed), FALSE);
}

void TrustLayout::Apply(HWND dialog, const TrustRows& rows) const
{
    const int inner = kWidth - 2 * kMargin;
    int y = kMargin;
    const auto wide = [&](int id) {
        if (!Shown(dialog, id))
            return;
        const int height = TextSize(GetDlgItem(dialog, id), inner).cy;
        Put(dialog, id, kMargin, y, inner, height);
        y += height + kSpacing;
    };
    wide(rows.heading);
    for (const int id : rows.above)
        wide(id);

    int captionWidth = 0;
    for (const auto& [caption, value] : rows.facts)
        if (Shown(dialog, caption))
            captionWidth = std::max<int>(captionWidth, TextSize(GetDlgItem(dialog, caption), inner).cx);
    // With a widest caption of 100, values start at 11 + 100 + 6 = 117 and are 600 - 11 - 117 =
    // 472 wide, ending at the right margin.
    const int valueLeft = kMargin + captionWidth + kSpacing;
    const int valueWidth = kWidth - kMargin - valueLeft;
    for (const auto& [caption, value] : rows.facts) {
        if (!Shown(dialog, caption))
            continue;
        const HWND control = GetDlgItem(dialog, value);
        wchar_t kind[16] = {};
        GetClassNameW(control, kind, 16);
        int height;
        if (lstrcmpiW(kind, L"ComboBox") == 0) {
            RECT r;
            GetWindowRect(control, &r);
            // The height of the closed box. MoveWindow takes a combo box's height with its list,
            // hence the extra 120 below, while y moves on by the closed height alone.
            height = r.bottom - r.top;
            MoveWindow(control, valueLeft, y, valueWidth, height + 120, FALSE); // the list drops below
        } else {
            height = TextSize(control, valueWidth).cy;
            Put(dialog, value, valueLeft, y, valueWidth, height);
        }
        Put(dialog, caption, kMargin, y, captionWidth, height);
        y += height + kSpacing;
    }
    for (const int id : rows.below)
        wide(id);

    y += kSpacing;
    int buttonsWidth = 0;
    std::vector<int> widths;
    for (const int id : rows.buttons) {
        widths.push_back(std::max(kButtonWidth, static_cast<int>(TextSize(GetDlgItem(dialog, id), inner).cx) + 24));
        buttonsWidth += widths.back() + kSpacing;
    }
    // The sum holds one spacing too many, taken off here. Widths 75 and 120 add up to 207, so x
    // starts at 600 - 11 - 201 = 388 and the last button ends at 589, the right margin.
    int x = kWidth - kMargin - (buttonsWidth - kSpacing);
    for (std::size_t i = 0; i < rows.buttons.size(); ++i) {
        Put(dialog, rows.buttons[i], x, y, widths[i], kButtonHeight);
        x += widths[i] + kSpacing;
    }
    // This is the client area; AdjustWindowRectEx adds the caption and borders. Its left and top
    // become negative, so the window's size is taken from the differences.
    RECT frame{0, 0, kWidth, y + kButtonHeight + kMargin};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
    SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER);
}

} // namespace velmora::win32
