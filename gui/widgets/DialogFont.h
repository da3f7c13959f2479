#pragma once

#include <QFont>

namespace velmora {

// The dialogs' font: "ＭＳ Ｐゴシック", 12 pixels high. Where that family is missing Qt would pick
// a fixed-width Gothic; IPA P Gothic, the proportional one, is mapped in its place.
QFont DialogFont();

} // namespace velmora
