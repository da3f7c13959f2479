#pragma once

#include <QFlags>
#include <QRect>
#include <QSize>

namespace velmora {

// Which client edges a control keeps its distance to when its window is resized.
enum class Anchor { Left = 1, Top = 2, Right = 4, Bottom = 8 };
Q_DECLARE_FLAGS(Anchors, Anchor)
Q_DECLARE_OPERATORS_FOR_FLAGS(Anchors)

// A control placed at `design` in a client area of `designClient` moved/stretched for a client
// area of `client`: anchored to both edges of an axis it stretches, to the far edge only it
// moves, to the near edge only (or none) it stays.
QRect AnchoredRect(const QRect& design, const QSize& designClient, const QSize& client, Anchors anchors);

} // namespace velmora
