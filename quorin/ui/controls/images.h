#pragma once

#include <QString>

class QPainter;
class QPixmap;
class QRectF;

// The module's pictures, compiled into the Qt resources of quorin_controls.
namespace quorin::images {

inline constexpr char logo[] = ":/assets/images/logo.png";     // 200 × 50
inline constexpr char button[] = ":/assets/images/button.png"; // button face
inline constexpr char buttonHighlighted[] = ":/assets/images/button_h.png";
inline constexpr char card[] = ":/assets/images/button1.png"; // card face

// The picture at a resource path, loaded once.
QPixmap pixmap(const QString &path);

// Draws a button or card picture stretched over a rectangle. Its rounded corners keep their
// size (the picture is cut into nine parts), so any width and height look clean.
void paintStretched(QPainter &painter, const QRectF &target, const QString &path);

} // namespace quorin::images
