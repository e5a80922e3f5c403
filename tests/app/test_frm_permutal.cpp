// The main window: its keys from every field, Enter and the tab order, the
// order and supplier checks, the exits, the lookups and the progress strip.
#include "FrmPermutal_prueba.h"

#include "app/Arranque.h"
#include "lookup/Lib_FrmCons3.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>

using namespace prueba;
using velmora::OperadorGuionado;

namespace {

// The botones value every error message in this file is expected to carry. It is compared as a
// plain number against what the operator stub recorded.
constexpr int kCriticoOK = 16;

// Test fixture that adds to VentanaPrueba a helper for lookups that open a modal list, and a
// shortcut to the recorded message texts.
class Ventana : public VentanaPrueba {
protected:
    // Runs accion while a modal window opens: cuandoAbra gets the list window.
    void conListaModal(const std::function<void()>& accion, const std::function<void(consulta::Lib_FrmCons3*)>& cuandoAbra)
    {
        bool abierta = false;
        // Declared before it is assigned, so the lambda can name itself and schedule itself again.
        std::function<void()> vigilar;
        vigilar = [&] {
            // activeModalWidget is null, or some other modal, until the list is up. In that case
            // the watcher retries every 10 ms.
            auto* lista = qobject_cast<consulta::Lib_FrmCons3*>(QApplication::activeModalWidget());
            if (!lista) {
                QTimer::singleShot(10, vigilar);
                return;
            }
            abierta = true;
            cuandoAbra(lista);
        };
        // Queued before accion runs, so it fires once accion enters the modal list's event loop.
        // cuandoAbra must close the list, or accion never returns.
        QTimer::singleShot(0, vigilar);
        accion();
        // Fails the test when no Lib_FrmCons3 became modal while accion ran.
        EXPECT_TRUE(abierta) << "no se abrió la lista";
        // Stop watching if the list never came.
        vigilar = [] {};
    }
    // The message texts the operator stub recorded, in call order.
    QStringList textos() { return op->mensajes(); }
};

// --- The window's keys from every field ---------------------------------------------------

TEST_F(Ventana, F2DesdeCadaCampoValidaAntesDeGrabar)
{
    // Covers all four fields; TxtFields(0) is the supplier field.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Cleared each pass, so the size check counts only this key's messages.
        op->llamadas.clear();
        ventana->TxtFields(i)->setFocus();
        pendientes();
        // Confirms the window tracks which field holds the focus before the key is sent.
        ASSERT_EQ(ventana->campoActual(), i);
        // F2 is the save key, as the second button's text shows.
        QTest::keyClick(ventana->TxtFields(i), Qt::Key_F2);
        // The save validates the supplier first: empty, so it stops there.
        ASSERT_EQ(op->llamadas.size(), 1u);
        // The empty-supplier check stops the save, so exactly one message is expected.
        EXPECT_EQ(op->llamadas[0].texto, QStringLiteral("Debe informar un proveedor"));
        EXPECT_EQ(op->llamadas[0].botones, kCriticoOK);
        EXPECT_EQ(op->llamadas[0].titulo, QStringLiteral("Atención"));
        // Still in the field: the key never reached it as text.
        EXPECT_TRUE(ventana->TxtFields(i)->text().isEmpty());
    }
    // No write reached the base in any of the four passes.
    EXPECT_TRUE(escrituras().empty());
}

TEST_F(Ventana, EscDesdeCadaCampoCierraSinGrabar)
{
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Shown again each pass because the previous Esc hid it.
        ventana->show();
        ventana->activateWindow();
        // The Esc is sent only once the window is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        ventana->TxtFields(i)->setFocus();
        pendientes();
        QTest::keyClick(ventana->TxtFields(i), Qt::Key_Escape);
        EXPECT_FALSE(ventana->isVisible());
    }
    // None of the four exits asked or told the operator anything.
    EXPECT_TRUE(op->llamadas.empty());
}

TEST_F(Ventana, F5DesdeCadaCampoAbreLaListaDeSuTipo)
{
    struct Caso {
        int campo;
        const char* tabla;   // the list reads from it
    };
    // Fields 1 to 3 open the list of pending orders, and field 0 opens the suppliers list. The
    // supplier case comes last.
    const Caso casos[] = {{1, "CO_OCompraPendientes"}, {2, "CO_OCompraPendientes"}, {3, "CO_OCompraPendientes"}, {0, "VT_PROVEEDORES"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.campo);
        // Cleared each pass, so the statements checked after the loop are those of the last case,
        // the suppliers list.
        vaciarTraza();
        op->llamadas.clear();
        ventana->TxtFields(c.campo)->setFocus();
        pendientes();
        QString sqlLista;
        conListaModal([&] { QTest::keyClick(ventana->TxtFields(c.campo), Qt::Key_F5); },
                      [&](consulta::Lib_FrmCons3* lista) {
                          // Read inside the callback, while the list still exists.
                          sqlLista = lista->SQL;
                          // Esc cancels the list, which ends its modal loop and lets the F5 key
                          // press return.
                          QTest::keyClick(lista, Qt::Key_Escape);
                      });
        // Only a table name is checked, not the whole query.
        EXPECT_TRUE(sqlLista.contains(QLatin1String(c.tabla))) << sqlLista.toStdString();
        // A cancelled list empties the fields and their check says so.
        if (c.campo == 0) {
            EXPECT_EQ(textos(), QStringList{QStringLiteral("Debe informar un proveedor")});
        } else {
            // The order check runs twice: once after the pick, once by the letter's Enter.
            EXPECT_EQ(textos(), QStringList(2, QStringLiteral("La OC ingresada no es válida o es inexistente")));
            // All three order parts are emptied after the cancel.
            EXPECT_TRUE(sucursal()->text().isEmpty());
            EXPECT_TRUE(numero()->text().isEmpty());
            EXPECT_TRUE(letra()->text().isEmpty());
        }
    }
    // At least one statement was traced for the last lookup.
    EXPECT_EQ(sentencias().size() > 0, true);
    EXPECT_TRUE(escrituras().empty());
}

// --- Enter, padding, tab order ----------------------------------------------------------------

TEST_F(Ventana, EnterRellenaConCerosYPasaAlSiguiente)
{
    // The branch "1" is padded to the field's width of 4 on Enter, giving "0001".
    escribir(sucursal(), QStringLiteral("1"));
    enter(sucursal());
    EXPECT_EQ(sucursal()->text(), QStringLiteral("0001"));
    EXPECT_TRUE(numero()->hasFocus());
    QTest::keyClicks(numero(), QStringLiteral("1206"));
    enter(numero());
    // The number is padded to 8: "1206" becomes "00001206".
    EXPECT_EQ(numero()->text(), QStringLiteral("00001206"));
    EXPECT_TRUE(letra()->hasFocus());
    QTest::keyClicks(letra(), QStringLiteral("A"));
    enter(letra());
    // The letter's Enter runs the order check. For 0001-00001206-A it shows the current supplier's
    // code and name.
    EXPECT_EQ(ventana->lblDatos()->text(), QStringLiteral("Proveedor Actual: (P00007) O'Brien Hnos. S.R.L."));
    EXPECT_TRUE(proveedor()->hasFocus());
    QTest::keyClicks(proveedor(), QStringLiteral("P00001"));
    // The supplier's Enter looks up the code and shows its name in lblProv.
    enter(proveedor());
    EXPECT_EQ(ventana->lblProv()->text(), QStringLiteral("Ferretería Industrial Del Plata S.A."));
    // A valid path from branch to supplier raises no message and writes nothing.
    EXPECT_TRUE(op->llamadas.empty());
    EXPECT_TRUE(escrituras().empty());
}

TEST_F(Ventana, OrdenDeTabulacion)
{
    sucursal()->setFocus();
    pendientes();
    // The focus expected after each Tab, starting at the branch. The last Tab wraps back to it.
    QLineEdit* esperado[] = {numero(), letra(), proveedor(), sucursal()};
    for (QLineEdit* e : esperado) {
        // Sent to whatever widget holds the focus at that moment.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // On failure, the field is named by its DataField property.
        EXPECT_EQ(QApplication::focusWidget(), e) << e->property("DataField").toString().toStdString();
    }
    // The supplier is the first member of the array although it comes last.
    EXPECT_EQ(proveedor()->property("DataField").toString(), QStringLiteral("PROVEEDOR"));
    // The widths match the padding widths seen in the Enter test.
    EXPECT_EQ(sucursal()->maxLength(), 4);
    EXPECT_EQ(numero()->maxLength(), 8);
    EXPECT_EQ(letra()->maxLength(), 1);
}

TEST_F(Ventana, OrdenInvalidaMuestraSuMensajeYConservaElFoco)
{
    const struct {
        const char* suc;
        const char* num;
        const char* let;
    } casos[] = {
        {"1", "1201", "A"},     // closed: exists but no longer pending
        {"9", "99999", "Z"},    // never existed
        {"1", "1206", "B"},     // right number, another letter
        {"", "", ""},
    };
    // Each case is a rejected order: closed, unknown, wrong letter or all empty.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.num);
        op->llamadas.clear();
        escribirOC(QString::fromLatin1(c.suc), QString::fromLatin1(c.num), QString::fromLatin1(c.let));
        // One message per case, because llamadas is cleared before each entry.
        ASSERT_EQ(op->llamadas.size(), 1u);
        EXPECT_EQ(op->llamadas[0].texto, QStringLiteral("La OC ingresada no es válida o es inexistente"));
        EXPECT_EQ(op->llamadas[0].botones, kCriticoOK);
        EXPECT_EQ(op->llamadas[0].titulo, QStringLiteral("Atención"));
        // The focus stays on the letter, which is where the order check runs.
        EXPECT_TRUE(letra()->hasFocus());
        // A rejected order leaves the current-supplier label at its placeholder.
        EXPECT_EQ(ventana->lblDatos()->text(), QStringLiteral("..."));
    }
}

TEST_F(Ventana, ChequeoDelProveedor)
{
    const struct {
        const char* codigo;
        const char* mensaje;    // nullptr: accepted
        const char* etiqueta;
    } casos[] = {
        {"   ", "Debe informar un proveedor", "..."},
        {"ZZZ", "El proveedor informado es inexistente", "..."},
        {"P00007", nullptr, "O'Brien Hnos. S.R.L."},
    };
    // Cases run in order, so the accepted code after two rejections also proves that hayError is
    // cleared again.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.codigo);
        op->llamadas.clear();
        // Blanks only count as no supplier at all.
        escribir(proveedor(), QString::fromLatin1(c.codigo));
        enter(proveedor());
        // Rejected codes leave lblProv at "..."; the accepted one shows the name.
        EXPECT_EQ(ventana->lblProv()->text(), QString::fromUtf8(c.etiqueta));
        if (c.mensaje) {
            EXPECT_EQ(textos(), QStringList{QString::fromUtf8(c.mensaje)});
            EXPECT_TRUE(proveedor()->hasFocus());
            EXPECT_TRUE(ventana->hayError());
        } else {
            EXPECT_TRUE(op->llamadas.empty());
            EXPECT_FALSE(ventana->hayError());
        }
    }
}

TEST_F(Ventana, TercerBotonYEscTerminanSinGrabar)
{
    // A fingerprint of the base, taken once and compared after both exits.
    const QByteArray antes = huellaBase(base());
    // forma 0 clicks the third toolbar button, and forma 1 presses Esc in the supplier field.
    for (int forma = 0; forma < 2; ++forma) {
        SCOPED_TRACE(forma);
        // Shown again for the second pass after the first exit hid it.
        ventana->show();
        ventana->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana.get()));
        escribirOC(kOcSinRecibir);
        escribir(proveedor(), QStringLiteral("P00001"));
        if (forma == 0) {
            // The toolbar's widget for the action of button 3.
            auto* boton = qobject_cast<QToolButton*>(ventana->Toolbar1()->widgetForAction(ventana->boton(3)));
            ASSERT_NE(boton, nullptr);
            EXPECT_EQ(boton->text(), QStringLiteral("[Esc] Salir"));
            QTest::mouseClick(boton, Qt::LeftButton);
        } else {
            QTest::keyClick(proveedor(), Qt::Key_Escape);
        }
        EXPECT_FALSE(ventana->isVisible());
    }
    EXPECT_TRUE(op->llamadas.empty());
    EXPECT_TRUE(escrituras().empty());
    // Both exits, even with a valid order and supplier typed in, leave the base as it was.
    EXPECT_EQ(huellaBase(base()), antes);
}

TEST_F(Ventana, BotonesYRotulos)
{
    EXPECT_EQ(ventana->windowTitle(), QStringLiteral("Cambia Proveedor de una Orden de Compra"));
    EXPECT_FALSE(ventana->windowIcon().isNull());
    // Texts for buttons 1 to 3, indexed by i - 1.
    const char* textosBotones[] = {"[F5] Consutlar", "[F2] Grabar", "[Esc] Salir"};
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ventana->boton(i)->text(), QString::fromUtf8(textosBotones[i - 1]));
        // The program's own images: a wrong resource name would leave the button bare.
        EXPECT_FALSE(ventana->boton(i)->icon().pixmap(16, 16).isNull()) << i;
    }
    // Every field has a lookup kind, so the lookup button stays enabled.
    for (int i = 0; i < 4; ++i) {
        ventana->TxtFields(i)->setFocus();
        pendientes();
        EXPECT_TRUE(ventana->boton(1)->isEnabled());
    }
    // Both labels start at the "..." placeholder.
    EXPECT_EQ(ventana->lblDatos()->text(), QStringLiteral("..."));
    EXPECT_EQ(ventana->lblProv()->text(), QStringLiteral("..."));
}

// --- Lookups -----------------------------------------------------------------------------------

TEST_F(Ventana, F5EnUnCampoDeLaOCLlenaLosTresYSigueAlProveedor)
{
    numero()->setFocus();
    pendientes();
    conListaModal([&] { QTest::keyClick(numero(), Qt::Key_F5); },
                  [&](consulta::Lib_FrmCons3* lista) {
                      // IndiceColumna's result is shifted down by one before Busqueda, and
                      // Busqueda's result down by one again. For example, a result of 3 selects
                      // row 2, and a result of 0 gives -1 and fails the assertion.
                      const int fila = static_cast<int>(lista->Busqueda(lista->IndiceColumna(QStringLiteral("IDCOMPROBANTE")) - 1, kOcRecibidaSola)) - 1;
                      ASSERT_GE(fila, 0);
                      lista->seleccionarFila(fila);
                      // Accepting the pick fills the three order fields and moves on to the
                      // supplier.
                      QTest::mouseClick(lista->botonAceptar(), Qt::LeftButton);
                  });
    pendientes();
    // The three fields joined give back the picked id.
    EXPECT_EQ(sucursal()->text() + numero()->text() + letra()->text(), kOcRecibidaSola);
    // Only the code prefix is checked, not the name.
    EXPECT_TRUE(ventana->lblDatos()->text().startsWith(QStringLiteral("Proveedor Actual: (P00025) ")));
    EXPECT_TRUE(proveedor()->hasFocus());
    EXPECT_TRUE(op->llamadas.empty());
    // The list read the pending orders with the session's row limit.
    bool leida = false;
    for (const Sentencia& s : sentencias())
        if (s.sql.contains(QLatin1String("SELECT TOP 1000 TC, IDCOMPROBANTE, CUENTA FROM CO_OCompraPendientes"))) leida = true;
    EXPECT_TRUE(leida);
}

// --- Start-up -------------------------------------------------------------------------------------

TEST(VentanaInicio, LaCargaAbreLaSesionOTerminaSinMostrarse)
{
    // Keeps the application running when iniciar's windows close.
    QApplication::setQuitOnLastWindowClosed(false);
    CarpetaTemporal carpeta;
    OperadorDePrueba op;
    // Starts from a closed session so gOpenFlag reflects only this call.
    reiniciarSesion();
    QString error;
    // Both bases must exist at their usual paths before the demo command line can open a session.
    ASSERT_TRUE(app::crearBaseDemo(app::rutaBaseDemo(), &error)) << error.toStdString();
    ASSERT_TRUE(app::crearBaseEstadisticas(app::rutaBaseEstadisticas(), &error)) << error.toStdString();
    {
        // With the demo command line, iniciar returns a window and opens the session, but does not
        // show the window.
        auto v = app::FrmPermutal::iniciar(app::lineaComandosDemo());
        ASSERT_NE(v, nullptr);
        EXPECT_TRUE(datos::gDB().gOpenFlag);
        EXPECT_FALSE(v->isVisible());
    }
    // Closed again so the second call starts without an open session.
    reiniciarSesion();
    {
        // No server and no user: the access dialog is asked for; without one it counts as cancelled.
        auto v = app::FrmPermutal::iniciar(QStringLiteral("@Caja=1;"));
        // A cancelled access dialog gives no window and leaves the session closed.
        EXPECT_EQ(v, nullptr);
        EXPECT_FALSE(datos::gDB().gOpenFlag);
    }
    // Left closed so later tests start clean.
    reiniciarSesion();
}

// --- Zero padding -------------------------------------------------------------------------------

TEST(FormatoCeros, NumerosRellenadosElRestoIntacto)
{
    // Worked cases: "12.5" rounds to "0013" and "12,4" to "0012". "-5" keeps its sign ahead of the
    // zeros, giving "-0005". "12345" and "9.5" at width 1 ("10") can come out longer than the
    // width. Text that is not a plain number, such as "1e3" or "abc", is returned unchanged.
    const struct {
        const char* entrada;
        int ancho;
        const char* salida;
    } casos[] = {
        {"1", 4, "0001"},       {"0001", 4, "0001"},   {"12345", 4, "12345"}, {"00012", 4, "0012"},
        {" 7 ", 4, "0007"},     {"12.5", 4, "0013"},   {"12,4", 4, "0012"},   {"-5", 4, "-0005"},
        {"1206", 8, "00001206"}, {"", 4, ""},          {"abc", 4, "abc"},     {"1e3", 4, "1e3"},
        {"12a", 4, "12a"},      {"inf", 4, "inf"},     {"9.5", 1, "10"},      {"'1", 4, "'1"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(app::FormatoCeros(QString::fromUtf8(c.entrada), c.ancho), QString::fromUtf8(c.salida)) << c.entrada;
}

// --- Progress strip -------------------------------------------------------------------------------

TEST(Progreso, BarraYTextoCentradoLegibleSobreLaBarra)
{
    // A 200 by 20 box, so 50% ends at x = 100.
    app::CuadroProgreso caja;
    caja.resize(200, 20);
    // A large bold font gives the text enough pixels for the colour checks below.
    caja.setFont(QFont(caja.font().family(), 12, QFont::Bold));
    // With no text, the percentage is shown alone. At 0 with a text, no number appears before the
    // "%".
    EXPECT_EQ(app::textoProgreso(QString(), 50), QStringLiteral(" 50%"));
    EXPECT_EQ(app::textoProgreso(QStringLiteral("Grabando"), 0), QStringLiteral("Grabando %"));
    // The integer's top byte becomes blue, as in a BGR colour value.
    EXPECT_EQ(app::colorClasico(0xFF0000), QColor(0, 0, 255));

    app::DibujaProgreso(&caja, 50, 0xFF0000, QString());
    EXPECT_EQ(caja.ultimoPorcentaje(), 50);
    EXPECT_EQ(caja.ultimoTexto(), QStringLiteral(" 50%"));
    const QImage& img = caja.imagen();
    // Bar up to half the width, background after it.
    EXPECT_EQ(QColor(img.pixel(5, 2)), QColor(0, 0, 255));
    EXPECT_EQ(QColor(img.pixel(195, 2)), caja.palette().color(QPalette::Window));
    // The text straddles the bar's end: its part on the bar is in the bar's inverse.
    bool inversa = false, tinta = false;
    // Scans the middle band where the centred text crosses the bar's end at x = 100.
    for (int x = 60; x < 140; ++x)
        for (int y = 0; y < 20; ++y) {
            const QColor c(img.pixel(x, y));
            // On the blue bar, the ink is expected in its inverse: high red and green, low blue.
            if (x < 100 && c.blue() < 128 && c.red() > 128 && c.green() > 128) inversa = true;
            // Past the bar, on the window background, the ink is expected to be dark.
            if (x >= 100 && c.lightness() < 100) tinta = true;
        }
    EXPECT_TRUE(inversa);
    EXPECT_TRUE(tinta);

    // At 100%, the bar reaches the far right edge.
    app::DibujaProgreso(&caja, 100, 0xFF0000, QString());
    EXPECT_EQ(QColor(caja.imagen().pixel(195, 2)), QColor(0, 0, 255));
    // registro keeps every percentage drawn, in order.
    EXPECT_EQ(caja.registro(), (QList<int>{50, 100}));
    // Cls resets the last percentage to -1 and repaints the box as plain background.
    caja.Cls();
    EXPECT_EQ(caja.ultimoPorcentaje(), -1);
    EXPECT_EQ(QColor(caja.imagen().pixel(5, 2)), caja.palette().color(QPalette::Window));
}

}  // namespace
