// The main window's skin per user and database, the skin layer and the icon rule.
#include "soporte/Sesion_prueba.h"

#include "app/Apariencia.h"
#include "app/FrmPermutal.h"
#include "app/Skin.h"
#include "companion/Velmora2.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QProxyStyle>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QWidget>

using app::SkinDe;
using app::SkinFramework;

namespace {

class Apariencia : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts each test from a reset session; the tests below set gDBName themselves where the
        // base name matters to the skin choice.
        prueba::reiniciarSesion();
        // The program's skins, in the temporary application folder.
        QDir().mkpath(carpeta.archivo(QStringLiteral("Styles")));
        // PERMUTAL_FUENTES is a build-time macro naming the source tree. Every file of its
        // app/Styles folder is copied, and a failed copy ends SetUp at once through ASSERT_TRUE.
        const QDir fuentes(QStringLiteral(PERMUTAL_FUENTES "/app/Styles"));
        for (const QString& n : fuentes.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(fuentes.filePath(n), carpeta.archivo(QStringLiteral("Styles/") + n)));
    }
    void TearDown() override
    {
        // AplicaSkin also sets the application-wide style sheet (see
        // ElSkinDeLaSesionEsElDeTodasLasVentanas), so it is cleared here or it would carry into
        // the next test's widgets.
        qApp->setStyleSheet(QString());   // the next test starts with the plain look
        prueba::reiniciarSesion();
    }

    // Writes the INI under a name in another case than the one the program asks for.
    void escribirIni(const QByteArray& texto)
    {
        // WriteOnly truncates, so each call replaces the whole file and a loop case sees only the
        // section it just wrote.
        QFile f(carpeta.archivo(QStringLiteral("tq000pr.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(texto);
    }
    static QByteArray seccion(const QString& base)
    {
        // Builds the section name from the user and machine, then the base, both upper-cased, then
        // the suffix "Styles"; for a user U and base "ventas" it gives "U_VENTASStyles".
        // Upper-casing here means a lower-case base passed in still yields the section the program
        // looks up.
        return (velmora::UsuarioEquipo().toUpper() + QLatin1Char('_') + base.toUpper() + QStringLiteral("Styles")).toUtf8();
    }
    QString skinAplicado(QWidget& w)
    {
        // Returns the skin's path relative to the temporary folder, e.g. "Styles/iTunes", or an
        // empty string when no skin object is attached or its file could not be loaded, so tests
        // compare the same text wherever the folder was created.
        app::AplicaSkin(&w);
        SkinFramework* s = SkinDe(&w);
        if (!s || !s->cargado()) return QString();
        return QDir(carpeta.ruta()).relativeFilePath(s->rutaSkin());
    }

    // The temporary application folder; SetUp fills its Styles subfolder and tests remove files
    // from it to simulate a missing skin.
    prueba::CarpetaTemporal carpeta;
    // Records what the program asks the operator; tests expect llamadas to stay empty when a skin
    // is applied or missing.
    prueba::OperadorDePrueba op;
};

// With no INI file at all, the default is iTunes together with its settings file, which lives in
// the same folder as the skin.
TEST_F(Apariencia, SinEntradaSeCargaITunesConSusAjustes)
{
    datos::gDB().gDBName = QStringLiteral("Ventas");
    QWidget w;
    EXPECT_EQ(skinAplicado(w), QStringLiteral("Styles/iTunes"));
    SkinFramework* s = SkinDe(&w);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(QFileInfo(s->archivoAjustes()).fileName(), QStringLiteral("Normalitunes.ini"));
    EXPECT_EQ(QFileInfo(s->archivoAjustes()).absolutePath(), QFileInfo(s->rutaSkin()).absolutePath());   // next to the skin
    // The colours of the settings file are in the sheet the window got.
    EXPECT_EQ(w.styleSheet(), s->hojaEstilo());
    // A colour from the settings file reached the sheet, and the absence of '@' shows every named
    // colour placeholder was replaced.
    EXPECT_TRUE(w.styleSheet().contains(QLatin1String("#e2e2e2")));
    EXPECT_FALSE(w.styleSheet().contains(QLatin1Char('@')));
    EXPECT_TRUE(s->ApplyOptions() & SkinFramework::xtpSkinApplyFrame);
    EXPECT_TRUE(op->llamadas.empty());
}

// Each INI value maps to a skin: 1 to 4 name their own skins, while 9, 0, a non-number and 70000
// all fall back to Office2007; " 2 " shows spaces around the number are ignored.
TEST_F(Apariencia, NumeroDeSkin)
{
    const struct {
        const char* valor;
        const char* skin;
    } casos[] = {
        {"1", "Styles/Vista.cjstyles"},      {"2", "Styles/WinXP.Luna.cjstyles"}, {"3", "Styles/WinXP.Royale.cjstyles"},
        {"4", "Styles/iTunes"},              {"9", "Styles/Office2007.cjstyles"}, {"0", "Styles/Office2007.cjstyles"},
        {"abc", "Styles/Office2007.cjstyles"}, {"70000", "Styles/Office2007.cjstyles"}, {" 2 ", "Styles/WinXP.Luna.cjstyles"},
    };
    datos::gDB().gDBName = QStringLiteral("Stock");
    for (const auto& c : casos) {
        escribirIni("[" + seccion(QStringLiteral("Stock")) + "]\r\nStyles=" + c.valor + "\r\n");
        QWidget w;
        EXPECT_EQ(skinAplicado(w), QString::fromUtf8(c.skin)) << c.valor;
        // Only the iTunes skin ("4") comes with a settings file; for every other value
        // archivoAjustes must be empty.
        EXPECT_TRUE(SkinDe(&w)->archivoAjustes().isEmpty() == (QByteArray(c.valor) != "4")) << c.valor;
    }
}

TEST_F(Apariencia, ElMismoUsuarioVeOtroSkinEnOtraBase)
{
    // One file holds two sections; the key is written "Styles" in one and "styles" in the other,
    // so the key is matched regardless of case.
    escribirIni("[" + seccion(QStringLiteral("ventas")) + "]\r\nStyles=1\r\n[" + seccion(QStringLiteral("Compras")) + "]\r\nstyles=2\r\n");
    const struct {
        const char* base;
        const char* skin;
    } casos[] = {{"Ventas", "Styles/Vista.cjstyles"}, {"COMPRAS", "Styles/WinXP.Luna.cjstyles"}, {"Otra", "Styles/iTunes"}};
    QString hojas[3];
    int i = 0;
    for (const auto& c : casos) {
        datos::gDB().gDBName = QString::fromUtf8(c.base);
        QWidget w;
        EXPECT_EQ(skinAplicado(w), QString::fromUtf8(c.skin)) << c.base;
        hojas[i++] = w.styleSheet();
    }
    // Different skins must produce different sheets, proving the sheet really follows the per-base
    // choice.
    EXPECT_NE(hojas[0], hojas[1]);
    EXPECT_NE(hojas[1], hojas[2]);
}

TEST_F(Apariencia, SinArchivoDeSkinNadaCambia)
{
    // No INI and the default skin's file gone: the skin object is still attached but stays
    // unloaded, the window keeps no sheet and the operator is not asked anything.
    QFile::remove(carpeta.archivo(QStringLiteral("Styles/iTunes")));
    QWidget w;
    app::AplicaSkin(&w);
    EXPECT_TRUE(w.styleSheet().isEmpty());
    ASSERT_NE(SkinDe(&w), nullptr);
    EXPECT_FALSE(SkinDe(&w)->cargado());
    EXPECT_TRUE(op->llamadas.empty());
    // A skin loaded before stays when the next one cannot be read.
    SkinFramework s;
    // A failed LoadSkin must leave rutaSkin pointing at the previously loaded file.
    ASSERT_TRUE(s.LoadSkin(carpeta.archivo(QStringLiteral("Styles/Vista.cjstyles")), QString()));
    EXPECT_FALSE(s.LoadSkin(carpeta.archivo(QStringLiteral("Styles/NoEsta.cjstyles")), QString()));
    EXPECT_EQ(QFileInfo(s.rutaSkin()).fileName(), QStringLiteral("Vista.cjstyles"));
}

TEST_F(Apariencia, CadaSkinEsDistinto)
{
    QStringList hojas;
    for (int n = 1; n <= 5; ++n) {
        // ArchivoSkin gives the file and settings file for each number 1 to 5; every one must
        // load, leave no '@' placeholder, differ from all earlier sheets, and ApplyWindow must put
        // exactly that sheet on a window.
        const app::EleccionSkin e = app::ArchivoSkin(n);
        SkinFramework s;
        ASSERT_TRUE(s.LoadSkin(carpeta.archivo(e.archivo), e.ajustes)) << n;
        EXPECT_FALSE(s.hojaEstilo().contains(QLatin1Char('@'))) << n;
        EXPECT_FALSE(hojas.contains(s.hojaEstilo())) << n;
        hojas << s.hojaEstilo();
        QWidget w;
        s.ApplyWindow(&w);
        EXPECT_EQ(w.styleSheet(), s.hojaEstilo());
    }
}

TEST(ColoresDelSkin, SustitucionPorNombre)
{
    const QMap<QString, QString> colores{{QStringLiteral("fondo"), QStringLiteral("#111")}, {QStringLiteral("fondoClaro"), QStringLiteral("#eee")}};
    // The longer name must win: replacing "@fondo" first would turn "@fondoClaro" into
    // "#111Claro", which this expected text rules out.
    EXPECT_EQ(SkinFramework::SustituyeColores(QStringLiteral("a{color:@fondoClaro;background:@fondo}"), colores),
              QStringLiteral("a{color:#eee;background:#111}"));
}

TEST_F(Apariencia, UnaVentanaConIconoLoConserva)
{
    QWidget w;
    QPixmap p(16, 16);
    p.fill(Qt::red);
    const QIcon propio(p);
    w.setWindowIcon(propio);
    // cacheKey identifies the icon's data, so an unchanged key shows AplicaIcono left the window's
    // own icon in place.
    const qint64 antes = w.windowIcon().cacheKey();
    app::AplicaIcono(&w);
    EXPECT_EQ(w.windowIcon().cacheKey(), antes);
    // A window without one gets the program's icon from the resources.
    QWidget sinIcono;
    // Precondition: a fresh widget has no icon sizes, so any size afterwards comes from
    // AplicaIcono.
    ASSERT_TRUE(sinIcono.windowIcon().availableSizes().isEmpty());
    app::AplicaIcono(&sinIcono);
    EXPECT_FALSE(sinIcono.windowIcon().availableSizes().isEmpty());
    EXPECT_TRUE(op->llamadas.empty());
}

TEST_F(Apariencia, ElSkinDeLaSesionEsElDeTodasLasVentanas)
{
    datos::gDB().gDBName = QStringLiteral("Ventas");
    QWidget principal;
    app::AplicaSkin(&principal);
    SkinFramework* s = SkinDe(&principal);
    ASSERT_TRUE(s && s->cargado());
    EXPECT_EQ(principal.styleSheet(), s->hojaEstilo());
    // The session's sheet is also set on qApp, which is how windows created later get the same
    // look.
    EXPECT_EQ(qApp->styleSheet(), s->hojaEstilo());
    // Windows the session opens later (lists, dialogs, message boxes, the banner) draw with it.
    QDialog dialogo;
    QMessageBox caja;
    QTreeView lista(&dialogo);
    for (QWidget* w : std::initializer_list<QWidget*>{&dialogo, &caja, &lista}) {
        // Polishing applies the application sheet; a widget drawn with a sheet then has
        // QStyleSheetStyle as its style class.
        w->ensurePolished();
        EXPECT_STREQ(w->style()->metaObject()->className(), "QStyleSheetStyle");
    }
    // Without a skin file the program keeps the plain look.
    qApp->setStyleSheet(QString());
    QFile::remove(carpeta.archivo(QStringLiteral("Styles/iTunes")));
    QWidget otra;
    app::AplicaSkin(&otra);
    // AplicaSkin with no readable skin must not set an application sheet.
    EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(Apariencia, LosSkinsTambienJuntoAlPrograma)
{
    // The application folder first, then the program's own folder.
    const QStringList carpetas = app::CarpetasSkins();
    // Order matters: the application folder is tried before the folder of the executable.
    ASSERT_GE(carpetas.size(), 2);
    EXPECT_EQ(carpetas[0], carpeta.ruta());
    EXPECT_EQ(carpetas[1], QCoreApplication::applicationDirPath() + QLatin1Char('/'));

    prueba::CarpetaTemporal otra;   // PERMUTAL_CARPETA now names a folder without skins
    const QString sinSkins = otra.ruta();
    // CarpetaConSkins returns the first folder that holds skins, whichever position it has; with a
    // single folder that has none, that folder comes back.
    EXPECT_EQ(app::CarpetaConSkins({sinSkins, carpeta.ruta()}), carpeta.ruta());
    EXPECT_EQ(app::CarpetaConSkins({carpeta.ruta(), sinSkins}), carpeta.ruta());
    EXPECT_EQ(app::CarpetaConSkins({sinSkins}), sinSkins);
}

}  // namespace

namespace {
bool lectoresDeImagenesCargados()
{
    // Reads this process's memory map on Linux and looks for any library under an imageformats
    // folder; when the file cannot be opened the answer is false.
    QFile mapas(QStringLiteral("/proc/self/maps"));
    return mapas.open(QIODevice::ReadOnly) && mapas.readAll().contains("/imageformats/");
}
}  // namespace

// Loading the image-format plugins (to ask each whether it reads PNG) took a
// millisecond or more of the start-up; the main window needs none of them.
TEST(IconosPropios, LaVentanaPrincipalNoCargaLectoresDeImagenes)
{
    // Loaded plugins stay loaded for the rest of the process, so if an earlier test loaded them
    // the check below could not fail for this window; the test is skipped instead.
    if (lectoresDeImagenesCargados()) GTEST_SKIP() << "otro caso de este proceso ya los cargó";
    app::InstalaEstiloPrograma();
    {
        // The block destroys the window before the final check, so loading during show, painting
        // or teardown is all covered.
        app::FrmPermutal ventana;
        ventana.show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(ventana.windowIcon().isNull());
        // Every toolbar action still gets an icon without any image plugin.
        for (QAction* a : ventana.Toolbar1()->actions()) EXPECT_FALSE(a->icon().isNull()) << qPrintable(a->text());
    }
    EXPECT_FALSE(lectoresDeImagenesCargados());
}

TEST(IconosPropios, FlechasDeLaBarraEnTodosSusTamanos)
{
    app::InstalaEstiloPrograma();
    // The second install must not wrap the style again; the arrow sizes below are read from
    // QApplication::style() directly.
    app::InstalaEstiloPrograma();   // a second call keeps the one style
    QStyle* estilo = QApplication::style();
    const struct {
        QStyle::StandardPixmap cual;
        QList<QSize> tamanos;
    } casos[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, {QSize(8, 5), QSize(16, 10), QSize(32, 20)}},
        {QStyle::SP_ToolBarVerticalExtensionButton, {QSize(5, 8), QSize(10, 16), QSize(20, 32)}},
    };
    // Horizontal arrows come at 8x5, 16x10 and 32x20, the vertical ones at the same sizes with
    // width and height swapped.
    for (const auto& c : casos) EXPECT_EQ(estilo->standardIcon(c.cual).availableSizes(), c.tamanos) << c.cual;
    // Everything else is the platform style's own.
    EXPECT_FALSE(estilo->standardIcon(QStyle::SP_DialogOkButton).isNull());
    // A resource path that does not exist yields a null icon rather than an empty one with sizes.
    EXPECT_TRUE(app::IconoPng({QStringLiteral(":/permutal/iconos/no-existe.png")}).isNull());
}

TEST(IconosPropios, ElEstiloElegidoQuedaDebajo)
{
    // As "-style windows" on the command line would choose it.
    QApplication::setStyle(QStringLiteral("windows"));
    app::InstalaEstiloPrograma();
    // InstalaEstiloPrograma wraps the current style in a QProxyStyle whose base is the style
    // chosen before it.
    auto* proxy = qobject_cast<QProxyStyle*>(QApplication::style());
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->baseStyle()->name(), QStringLiteral("windows"));
    // Sets fusion afterwards so later tests in this process do not run on the windows style.
    QApplication::setStyle(QStringLiteral("fusion"));
}
