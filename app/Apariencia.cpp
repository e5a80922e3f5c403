#include "Apariencia.h"

#include "Skin.h"

#include "ado/TextoConexion.h"
#include "companion/Velmora2.h"
#include "data/Sesion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QProxyStyle>
#include <QStyleOption>
#include <QWidget>
#include <cmath>
#include <cstdint>
#include <limits>

namespace app {

int NumeroSkin()
{
    return NumeroSkin(datos::gDB().gDBName);
}

int NumeroSkin(const QString& base)
{
    const QString ini = ado::carpetaAplicacion() + QStringLiteral("TQ000pr.INI");
    const QString seccion = velmora::UsuarioEquipo().toUpper() + QStringLiteral("_") + base.toUpper() + QStringLiteral("Styles");
    const QString valor = velmora::LeeIni(ini, seccion, QStringLiteral("Styles"), QStringLiteral("4"));
    // A value that is not a number, or does not fit the classic Integer, counts as 0.
    const double n = std::round(velmora::TextoANumero(valor));
    if (n < std::numeric_limits<int16_t>::min() || n > std::numeric_limits<int16_t>::max()) return 0;
    return static_cast<int>(n);
}

EleccionSkin ArchivoSkin(int numero)
{
    switch (numero) {
    case 1: return {QStringLiteral("Styles/Vista.cjstyles"), QString()};
    case 2: return {QStringLiteral("Styles/WinXP.Luna.cjstyles"), QString()};
    case 3: return {QStringLiteral("Styles/WinXP.Royale.cjstyles"), QString()};
    case 4: return {QStringLiteral("Styles/iTunes"), QStringLiteral("Normalitunes.ini")};
    default: return {QStringLiteral("Styles/Office2007.cjstyles"), QString()};
    }
}

SkinFramework* SkinDe(QWidget* ventana)
{
    return ventana ? ventana->findChild<SkinFramework*>(QStringLiteral("SkinFramework1"), Qt::FindDirectChildrenOnly) : nullptr;
}

QStringList CarpetasSkins()
{
    QStringList carpetas{velmora::CompletaRuta(ado::carpetaAplicacion())};
    // A folder named by PERMUTAL_CARPETA may hold no skins: the built program
    // keeps a copy beside it, an installed one in the shared data folder.
    if (QCoreApplication::instance()) {
        const QString programa = QCoreApplication::applicationDirPath();
        carpetas << velmora::CompletaRuta(programa);
#ifdef PERMUTAL_DATOS_RELATIVOS
        carpetas << velmora::CompletaRuta(QDir::cleanPath(programa + QStringLiteral("/" PERMUTAL_DATOS_RELATIVOS)));
#endif
    }
    carpetas.removeDuplicates();
    return carpetas;
}

QString CarpetaConSkins(const QStringList& carpetas)
{
    for (const QString& c : carpetas)
        if (QFileInfo(c + QStringLiteral("Styles")).isDir()) return c;
    return carpetas.value(0);
}

namespace {
// Setting a sheet repolishes every widget, even when it is the same sheet.
void fijarHojaAplicacion(const QString& hoja)
{
    auto* aplicacion = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (aplicacion && aplicacion->styleSheet() != hoja) aplicacion->setStyleSheet(hoja);
}

bool cargarSkinElegido(SkinFramework& skin, const QString& base)
{
    const EleccionSkin e = ArchivoSkin(NumeroSkin(base));
    return skin.LoadSkin(CarpetaConSkins(CarpetasSkins()) + e.archivo, e.ajustes);
}
}  // namespace

void AplicaSkin(QWidget* ventana)
{
    if (!ventana) return;
    SkinFramework* skin = SkinDe(ventana);
    if (!skin) {
        skin = new SkinFramework(ventana);
        skin->setObjectName(QStringLiteral("SkinFramework1"));
    }
    cargarSkinElegido(*skin, datos::gDB().gDBName);
    // One look: the lists, the tree, the dialogs, the banner and the message
    // boxes the session opens take the same skin. The application's sheet
    // goes first, so the window's own copy finds its widgets already polished.
    if (skin->cargado()) fijarHojaAplicacion(skin->hojaEstilo());
    skin->ApplyWindow(ventana);
    skin->setApplyOptions(skin->ApplyOptions() | SkinFramework::xtpSkinApplyFrame);
}

void AplicaSkinAplicacion(const QString& base)
{
    SkinFramework skin;
    if (cargarSkinElegido(skin, base)) fijarHojaAplicacion(skin.hojaEstilo());
}

QIcon IconoPng(std::initializer_list<QString> recursos)
{
    QIcon icono;
    for (const QString& r : recursos) {
        QImageReader lector(r, "png");
        lector.setAutoDetectImageFormat(false);
        const QImage imagen = lector.read();
        if (!imagen.isNull()) icono.addPixmap(QPixmap::fromImage(imagen));
    }
    return icono;
}

namespace {
class EstiloPrograma final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QIcon standardIcon(StandardPixmap cual, const QStyleOption* opcion, const QWidget* widget) const override
    {
        // Every QToolBar asks for its overflow arrow when it is built.
        const QString carpeta = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
        if (cual == SP_ToolBarHorizontalExtensionButton) {
            const bool rtl = (opcion ? opcion->direction : QGuiApplication::layoutDirection()) == Qt::RightToLeft;
            const QString h = carpeta + (rtl ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-"));
            const QIcon i = IconoPng({h + QStringLiteral("8.png"), h + QStringLiteral("16.png"), h + QStringLiteral("32.png")});
            if (!i.isNull()) return i;
        } else if (cual == SP_ToolBarVerticalExtensionButton) {
            const QString v = carpeta + QStringLiteral("toolbar-ext-v-");
            const QIcon i = IconoPng({v + QStringLiteral("5.png"), v + QStringLiteral("10.png"), v + QStringLiteral("20.png")});
            if (!i.isNull()) return i;
        }
        return QProxyStyle::standardIcon(cual, opcion, widget);
    }
};
}  // namespace

void InstalaEstiloPrograma()
{
    QStyle* actual = QApplication::style();
    // Under a style sheet the style is the sheet's own: it is left as it is.
    if (dynamic_cast<EstiloPrograma*>(actual) || actual->inherits("QStyleSheetStyle")) return;
    // The current style (the platform's, or the one -style names) goes inside.
    QApplication::setStyle(new EstiloPrograma(actual));
}

void AplicaIcono(QWidget* ventana)
{
    if (!ventana) return;
    // A window designed with its own icon keeps it.
    if (!ventana->windowIcon().isNull()) return;
    for (const QString& recurso : {QStringLiteral(":/permutal/ICONQUENLOR"), QStringLiteral(":/ICONQUENLOR"),
                                   QStringLiteral(":/permutal/iconos/permutal.png")}) {
        const QIcon icono(recurso);
        if (!icono.isNull() && !icono.availableSizes().isEmpty()) {
            ventana->setWindowIcon(icono);
            return;
        }
    }
    const QString archivo = QDir::current().filePath(QStringLiteral("quenlor.ico"));
    if (!QFileInfo::exists(archivo)) return;
    const QIcon icono(archivo);
    if (!icono.isNull()) ventana->setWindowIcon(icono);
}

}  // namespace app
