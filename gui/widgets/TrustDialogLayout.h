#pragma once

#include <QList>

class QDialog;
class QLabel;

namespace velmora {

// The look the certificate and host-key questions share, so they read as one family: a bold
// heading, the warning in the text's own colour, fingerprints in a fixed-width font with room to
// their right, and one width for both. Their texts come in short lines that fit that width, so
// Qt never has to break a Japanese line inside a word.
void ShapeTrustDialog(QDialog& dialog, QLabel& heading, const QList<QLabel*>& wrapped,
                      const QList<QLabel*>& fingerprints);

// Gives the dialog its width and the height its texts need at it, fixed (before it is shown: the
// window manager then offers no resizing). Called again whenever the texts change.
void FixTrustDialogSize(QDialog& dialog);

} // namespace velmora
