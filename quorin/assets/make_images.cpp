// Draws the module's pictures into a folder (quorin/assets/images):
//   logo.png      the "Norvane" wordmark, 200 × 50, on transparent ground
//   button.png    the face of a button, a flat dark rounded rectangle
//   button_h.png  the face of a highlighted (checked) button, in the accent colour
//   button1.png   the face of a routing card
// The faces keep their corners within 8 px of the edges, so they stretch cleanly when cut into
// nine parts.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

const QColor accent(0xFFF5795E);

QImage face(QSize size, const QColor &top, const QColor &bottom, const QColor &border, qreal radius)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(image.rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    painter.setBrush(fill);
    painter.setPen(QPen(border, 1));
    painter.drawRoundedRect(area, radius, radius);
    return image;
}

QImage logo()
{
    QImage image(200, 50, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // A small level meter: five bars in the accent colour, rising and falling.
    const int heights[] = {12, 22, 32, 22, 14};
    for (int i = 0; i < 5; ++i) {
        const QRectF bar(6 + i * 7, 25 - heights[i] / 2.0, 4, heights[i]);
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(bar, 2, 2);
    }

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(46, 0, 154, 50), Qt::AlignVCenter | Qt::AlignLeft,
                     QStringLiteral("Norvane"));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    const bool written =
        logo().save(folder.filePath(QStringLiteral("logo.png"))) &&
        face({64, 32}, QColor(0xFF383A40), QColor(0xFF2C2E33), QColor(0xFF4B4E55), 6)
            .save(folder.filePath(QStringLiteral("button.png"))) &&
        face({64, 32}, accent.lighter(106), accent.darker(108), accent.lighter(120), 6)
            .save(folder.filePath(QStringLiteral("button_h.png"))) &&
        face({70, 50}, QColor(0xFF2F3136), QColor(0xFF25272B), QColor(0xFF43464D), 6)
            .save(folder.filePath(QStringLiteral("button1.png")));
    if (!written) {
        std::fprintf(stderr, "cannot write the pictures into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
