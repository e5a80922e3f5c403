/*
 * Keeps a progress box's drawing in an off-screen image the size of the widget, which paintEvent
 * copies to the screen before adding a border. DibujaProgreso redraws that whole image for each
 * step: background, centred text, bar, then the same text again in the bar's inverse colour,
 * clipped to the bar. Rendered texts are cached per colour and font by textoPintado, and anotar
 * records the last percentage, its text and a log of every percentage. Resizing keeps what was
 * drawn, copied into the new size.
 */
#include "Progreso.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace app {

CuadroProgreso::CuadroProgreso(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Picture1"));
    setMinimumHeight(18);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // paintEvent covers every pixel with the image, which imagen() always keeps at the widget's
    // size, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage& CuadroProgreso::imagen()
{
    // A zero-sized box still gets a 1x1 image; on any size change the old drawing is copied to the
    // top-left of a background-filled image, cropped when the box shrinks.
    const QSize s = size().expandedTo(QSize(1, 1));
    if (imagen_.size() != s) {
        QImage nueva(s, QImage::Format_RGB32);
        nueva.fill(palette().color(QPalette::Window));
        if (!imagen_.isNull()) {
            QPainter p(&nueva);
            p.drawImage(0, 0, imagen_);
        }
        imagen_ = nueva;
    }
    return imagen_;
}

void CuadroProgreso::Cls()
{
    imagen().fill(palette().color(QPalette::Window));
    // Marks the box as clear; the percentage log is not emptied here.
    ultimo_ = -1;
    texto_.clear();
    update();
}

void CuadroProgreso::anotar(int porcentaje, const QString& texto)
{
    ultimo_ = porcentaje;
    texto_ = texto;
    registro_.append(porcentaje);
}

const QImage& CuadroProgreso::textoPintado(const QString& texto, const QColor& color)
{
    // A font change or more than 64 entries empties the cache, so it never holds texts in a stale
    // font and does not grow without bound.
    if (fuenteTextos_ != font() || textos_.size() > 64) {
        textos_.clear();
        fuenteTextos_ = font();
    }
    // The colour's ARGB name comes first in the key, so the same text in the normal and the
    // inverse colour gets two entries.
    const QString clave = color.name(QColor::HexArgb) + texto;
    auto it = textos_.find(clave);
    if (it == textos_.end()) {
        // At the persistent drawing's own resolution, where it is drawn.
        const QFontMetrics m(font());
        QImage img(QSize(m.horizontalAdvance(texto) + 2, m.height()).expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setFont(font());
        p.setPen(color);
        p.drawText(img.rect(), Qt::AlignCenter, texto);
        p.end();
        it = textos_.insert(clave, img);
    }
    return it.value();
}

void CuadroProgreso::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, imagen());
    // The box's sunken border, over the drawing and not part of it.
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void CuadroProgreso::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Adapts the buffer as soon as the size changes, so the kept drawing follows the box before
    // the next paint.
    imagen();
}

QColor colorClasico(long valor)
{
    // Example: 0xFF0000 gives red 0, green 0 and blue 255, since the high byte is blue.
    return QColor(static_cast<int>(valor & 0xFF), static_cast<int>((valor >> 8) & 0xFF), static_cast<int>((valor >> 16) & 0xFF));
}

QString textoProgreso(const QString& titulo, int porcentaje)
{
    // "###" writes no digit for zero.
    const QString numero = porcentaje == 0 ? QString() : QString::number(porcentaje);
    // Example: an empty title with 25 gives " 25%"; with 0 it gives " %".
    return titulo + QStringLiteral(" ") + numero + QStringLiteral("%");
}

void DibujaProgreso(CuadroProgreso* caja, int porcentaje, long color, const QString& titulo)
{
    if (!caja) return;
    // Only the bar width is clamped; the text uses the percentage as given, so 120 draws a full
    // bar labelled "120%".
    const int pct = std::clamp(porcentaje, 0, 100);
    QImage& img = caja->imagen();
    const QColor fondo = caja->palette().color(QPalette::Window);
    const QColor tinta = caja->palette().color(QPalette::WindowText);
    const QColor barra = colorClasico(color);
    const QColor inversa(255 - barra.red(), 255 - barra.green(), 255 - barra.blue());
    img.fill(fondo);

    const QString texto = textoProgreso(titulo, porcentaje);
    const QRect todo(QPoint(0, 0), img.size());
    // The box is 100 units wide: the bar ends at pct units.
    const QRect rectBarra(0, 0, (img.width() * pct + 50) / 100, img.height());

    const QImage& normal = caja->textoPintado(texto, tinta);
    const QImage& sobreBarra = caja->textoPintado(texto, inversa);
    // A text wider than the box gets a negative x and is cropped equally on both sides.
    const QPoint origen((todo.width() - normal.width()) / 2, (todo.height() - normal.height()) / 2);
    QPainter p(&img);
    p.drawImage(origen, normal);
    // The bar covers the normal text; the inverse text is then drawn only inside the bar through
    // the clip, so each part of the text contrasts with what is under it.
    p.fillRect(rectBarra, barra);
    p.setClipRect(rectBarra);
    p.drawImage(origen, sobreBarra);
    p.end();

    caja->anotar(porcentaje, texto);
    // The save runs without returning to the event loop: paint now.
    caja->repaint();
}

}  // namespace app
