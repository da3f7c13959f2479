#include "gui/widgets/Anchors.h"

namespace velmora {

namespace {

// One axis: start and length of the control for a client length that grew by `delta`.
void Place(int& start, int& length, int delta, bool nearEdge, bool farEdge)
{
    if (nearEdge && farEdge)
        length += delta;
    else if (farEdge)
        start += delta;
    else if (!nearEdge)
        start += delta / 2; // neither edge: keeps its relative place, as the original frames do
}

} // namespace

QRect AnchoredRect(const QRect& design, const QSize& designClient, const QSize& client, Anchors anchors)
{
    int x = design.x(), w = design.width(), y = design.y(), h = design.height();
    Place(x, w, client.width() - designClient.width(), anchors.testFlag(Anchor::Left), anchors.testFlag(Anchor::Right));
    Place(y, h, client.height() - designClient.height(), anchors.testFlag(Anchor::Top),
          anchors.testFlag(Anchor::Bottom));
    return QRect(x, y, qMax(0, w), qMax(0, h));
}

} // namespace velmora
