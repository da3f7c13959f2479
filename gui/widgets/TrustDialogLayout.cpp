#include "gui/widgets/TrustDialogLayout.h"

#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>

#include <algorithm>

namespace velmora {

namespace {

// Wide enough for the longest fixed line (a certificate's fingerprint, 16 pairs) beside its caption.
constexpr int kTrustDialogWidth = 600;
// Fingerprints are the widest facts: this much air between them and the dialog's edge.
constexpr int kFingerprintRoom = 12;
constexpr char kWidestFingerprintLine[] = "00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:00:";

} // namespace

void ShapeTrustDialog(QDialog& dialog, QLabel& heading, const QList<QLabel*>& wrapped,
                      const QList<QLabel*>& fingerprints)
{
    QFont bold = heading.font();
    bold.setBold(true);
    heading.setFont(bold);
    heading.setWordWrap(true);
    for (QLabel* label : wrapped) {
        label->setWordWrap(true);
        label->setStyleSheet(QString()); // no colour of its own: the heading says what is wrong
    }
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int fingerprintWidth = QFontMetrics(fixed).horizontalAdvance(QLatin1String(kWidestFingerprintLine));
    for (QLabel* label : fingerprints) {
        label->setFont(fixed);
        label->setWordWrap(false);
        label->setMinimumWidth(fingerprintWidth + kFingerprintRoom);
    }
    dialog.layout()->setSizeConstraint(QLayout::SetNoConstraint);
}

void FixTrustDialogSize(QDialog& dialog)
{
    QLayout* layout = dialog.layout();
    layout->invalidate();
    layout->activate();
    const int width = std::max(kTrustDialogWidth, layout->minimumSize().width());
    const int height = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width) : layout->sizeHint().height();
    dialog.setFixedSize(width, height);
}

} // namespace velmora
