#pragma once

#include <QLineEdit>

namespace velmora {

// A password field that shows one "*" per character instead of the style's bullet, at once
// (no last-character preview). text() stays the text typed; copying out of it stays disabled.
class PasswordEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordEdit(QWidget* parent = nullptr);
};

} // namespace velmora
