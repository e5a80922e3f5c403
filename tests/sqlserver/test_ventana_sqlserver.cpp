// The main window on the demo company held by the TDS test server (SQL Server
// through FreeTDS): a whole operator session, and the server going away and
// coming back under a check, a list and the save.
#include "VentanaSqlServer_prueba.h"

#include "app/Inicio.h"
#include "data/Guiones.h"
#include "lookup/Lib_FrmCons3.h"

#include <QComboBox>
#include <QTimer>
#include <QTreeView>

using namespace prueba;

namespace {

// Compared with the buttons of the finishing message in SesionCompletaEnElServidor.
constexpr int kInformacionOK = 64;


TEST_F(VentanaSqlServer, SesionCompletaEnElServidor)
{
    const QString id = kOcRecibidaSola;
    // A whole order number typed in moves the focus to the supplier field and shows the current
    // supplier.
    escribirOC(id);
    ASSERT_TRUE(proveedor()->hasFocus());
    EXPECT_EQ(ventana->lblDatos()->text(), QStringLiteral("Proveedor Actual: (P00025) Vidriería Tucumana S.R.L."));
    // F5 in the supplier field: the list from the server, searched by name.
    conLista([&] { QTest::keyClick(proveedor(), Qt::Key_F5); },
             [](consulta::Lib_FrmCons3* lista) {
                 QComboBox* caja = lista->caja(0);
                 caja->setFocus();
                 // The search text holds an apostrophe, so the lookup must still find the supplier
                 // through a quote.
                 QTest::keyClicks(caja, QStringLiteral("O'Brien"));
                 QTest::keyClick(caja, Qt::Key_Return);
             });
    EXPECT_EQ(proveedor()->text(), QStringLiteral("P00007"));
    EXPECT_EQ(ventana->lblProv()->text(), QStringLiteral("O'Brien Hnos. S.R.L."));
    // F2 goes to whichever widget holds the focus once the list has closed.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    pendientes();
    // Exactly two messages, and the second must be the finishing one.
    ASSERT_EQ(tds->mensajes().size(), 2) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tds->llamadas[1].texto, QStringLiteral("Proceso Finalizado"));
    EXPECT_EQ(tds->llamadas[1].botones, kInformacionOK);
    // The header carries the new supplier's account, name and address, with their apostrophes
    // stored intact.
    EXPECT_EQ(enServidor(QStringLiteral("SELECT CUENTA || '|' || NOMBRE || '|' || DOMICILIO FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"), {id}),
              QStringLiteral("P00007|O'Brien Hnos. S.R.L.|Av. O'Higgins 1450 2 A"));
    // The receipt's stock rows that come from this order now name the new supplier too.
    EXPECT_EQ(enServidor(QStringLiteral("SELECT DISTINCT CUENTAPROVEEDOR FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE=? AND IDCOMPROBANTE_ORIGEN=?"),
                         {kIrSolo, id}),
              QStringLiteral("P00007"));
    // A single successful BEGIN TRANSACTION: the save ran as one transaction.
    EXPECT_EQ(ejecucionesCorrectas(QStringLiteral("BEGIN TRANSACTION")), 1);
}

// --- The server goes away and comes back while the window is open ---------------------------

TEST_F(VentanaSqlServer, ConexionPerdidaEnUnaComprobacionUnaListaYLaGrabacion)
{
    // Each case prepares the window while the server is up, takes one step that meets the lost
    // link, and checks that the step still did its work.
    struct Caso {
        const char* que;
        std::function<void()> antes;    // with the server there
        std::function<void()> paso;     // meets the lost link
        std::function<void()> despues;  // what the step must have done
    };
    const QString id = kOcSinRecibir;
    const Caso casos[] = {
        {"Enter en la letra",
         [&] { escribirOC(id.mid(0, 4), id.mid(4, 8), QString()); },
         [&] {
             // The letter is the id's thirteenth character. The setup filled the first two fields
             // with characters 0 to 3 and 4 to 11, so Enter here is the first thing to query the
             // server.
             escribir(letra(), id.mid(12, 1));
             enter(letra());
         },
         [&] {
             // After the reconnection, the label and the focus are the same as they would be with
             // no loss.
             EXPECT_EQ(ventana->lblDatos()->text(), QStringLiteral("Proveedor Actual: (P00007) O'Brien Hnos. S.R.L."));
             EXPECT_TRUE(proveedor()->hasFocus());
         }},
        {"F5 en la lista de proveedores",
         [&] { escribirOC(id); },
         [&] {
             conLista([&] { QTest::keyClick(proveedor(), Qt::Key_F5); },
                      [](consulta::Lib_FrmCons3* lista) {
                          QComboBox* caja = lista->caja(0);
                          caja->setFocus();
                          // Searching by part of the name picks P00025.
                          QTest::keyClicks(caja, QStringLiteral("Vidrier"));
                          QTest::keyClick(caja, Qt::Key_Return);
                      });
         },
         [&] { EXPECT_EQ(proveedor()->text(), QStringLiteral("P00025")); }},
        {"F2 al grabar",
         [&] {
             escribirOC(id);
             escribir(proveedor(), QStringLiteral("P00003"));
             enter(proveedor());
         },
         [&] {
             QTest::keyClick(proveedor(), Qt::Key_F2);
             pendientes();
         },
         [&] {
             // One "Aviso al Usuario" message, and the header is saved on the server.
             EXPECT_EQ(tds->conTitulo(QStringLiteral("Aviso al Usuario")).size(), 1u);
             EXPECT_EQ(enServidor(QStringLiteral("SELECT CUENTA FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"), {id}), QStringLiteral("P00003"));
             // One successful BEGIN TRANSACTION: the save did not run twice because of the
             // reconnection.
             EXPECT_EQ(ejecucionesCorrectas(QStringLiteral("BEGIN TRANSACTION")), 1);
         }},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.que);
        // All four fields are cleared so each case starts from an empty window.
        for (QLineEdit* c : {proveedor(), sucursal(), numero(), letra()}) c->clear();
        k.antes();
        // Calls and trace are cleared so the checks below count only this case's step.
        tds->llamadas.clear();
        vaciarTraza();
        perderServidorHastaLaPregunta();
        k.paso();
        k.despues();
        // Asked once, with the classic text; no driver's "Unknown error" anywhere.
        const auto preguntas = tds->conTitulo(kPerdida);
        // The loss question is asked exactly once.
        ASSERT_EQ(preguntas.size(), 1u);
        EXPECT_EQ(preguntas[0].texto, textoPerdida(servidor.base(), datos::gDB().gServidor));
        // The buttons value is Yes/No plus the critical mark.
        EXPECT_EQ(preguntas[0].botones, velmora::botones::SiNo + velmora::botones::Critico);
        for (const QString& m : tds->mensajes()) EXPECT_FALSE(m.contains(QLatin1String("Unknown error"))) << m.toStdString();
        // An empty action list shows the question was reached and its action, which accepts links
        // again, has run.
        EXPECT_TRUE(tds->acciones.empty());
    }
}

TEST_F(VentanaSqlServer, ElLoteQueEncuentraLaConexionPerdidaSeEnviaUnaSolaVez)
{
    // The link drops while the operator reads the second question: the batch is the step that meets it.
    const QString id = kOcCompartida1;
    escribirOC(id);
    escribir(proveedor(), QStringLiteral("P00003"));
    enter(proveedor());
    // Three Yes answers, one for each question the save may ask.
    tds->respuestas = {velmora::respuesta::Si, velmora::respuesta::Si, velmora::respuesta::Si};
    // Per the comment above, this action cuts the link on the second "Atención" question, not the
    // first.
    tds->acciones.push_back({QStringLiteral("Atención"),
                             [this] {
                                 EXPECT_TRUE(servidor.cortar());
                                 EXPECT_TRUE(servidor.rechazar());
                             },
                             1});
    // Answering the loss question lets the server take links again.
    tds->acciones.push_back({kPerdida, [this] { EXPECT_TRUE(servidor.aceptar()); }});
    vaciarTraza();
    QTest::keyClick(proveedor(), Qt::Key_F2);
    pendientes();
    EXPECT_EQ(tds->conTitulo(kPerdida).size(), 1u);
    EXPECT_EQ(tds->conTitulo(QStringLiteral("Aviso al Usuario")).size(), 1u) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    // One successful BEGIN and one successful COMMIT: the batch that met the lost link went to the
    // server only once.
    EXPECT_EQ(ejecucionesCorrectas(QStringLiteral("BEGIN TRANSACTION")), 1);
    EXPECT_EQ(ejecucionesCorrectas(QStringLiteral("COMMIT TRANSACTION")), 1);
    // The article rows and the receipt's stock rows both carry the new supplier.
    EXPECT_EQ(enServidor(QStringLiteral("SELECT DISTINCT CUENTA FROM C_MV_CPTEINSUMOS WHERE TC='OC' AND IDCOMPROBANTE=?"), {id}), QStringLiteral("P00003"));
    EXPECT_EQ(enServidor(QStringLiteral("SELECT DISTINCT CUENTAPROVEEDOR FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE=? AND IDCOMPROBANTE_ORIGEN=?"),
                         {kIrCompartido, id}),
              QStringLiteral("P00003"));
}

TEST_F(VentanaSqlServer, NoCierraElPrograma)
{
    escribirOC(kOcSinRecibir.mid(0, 4), kOcSinRecibir.mid(4, 8), QString());
    // "A" is typed as the letter, so Enter queries the server with the link already gone.
    escribir(letra(), QStringLiteral("A"));
    ASSERT_TRUE(servidor.cortar());
    ASSERT_TRUE(servidor.rechazar());
    // No to the loss question takes the program's real ending.
    tds->respuestas = {velmora::respuesta::No};
    // The real ending: the process stops at once with code 0.
    velmora::fijarTerminacion({});
    // The block runs in a child process. If Enter returns normally, _Exit(7) ends the child with
    // code 7, so only an ending with code 0 passes.
    EXPECT_EXIT(
        {
            QTest::keyClick(letra(), Qt::Key_Return);
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent's server takes links again after the child is gone.
    EXPECT_TRUE(servidor.aceptar());
}

// --- The usage log: the start's row, as the server stores it ---------------------------------

TEST_F(VentanaSqlServer, RegistroDeUsoEnElServidor)
{
    const QString antes = enServidor(QStringLiteral("SELECT count(*) FROM Control_Acceso"));
    QString tarea = QStringLiteral("Permutal.exe");
    // RegistraIngreso must add exactly one row to Control_Acceso.
    app::RegistraIngreso(tarea);
    EXPECT_EQ(enServidor(QStringLiteral("SELECT count(*) FROM Control_Acceso")).toInt(), antes.toInt() + 1);
    const QString fila = enServidor(QStringLiteral("SELECT Usuario || '|' || Formulario FROM Control_Acceso ORDER BY ID DESC LIMIT 1"));
    // Both the user and the form name are stored in upper case.
    EXPECT_EQ(fila, servidor.usuario().toUpper() + QStringLiteral("|PERMUTAL.EXE"));
    // A text column keeps the regional text the operator reads.
    const QString ingreso = enServidor(QStringLiteral("SELECT Ingreso FROM Control_Acceso ORDER BY ID DESC LIMIT 1"));
    const QString formato = datos::FormatoFecha() + QStringLiteral(" ") + datos::FormatoHora();
    const QDateTime ahora = QDateTime::currentDateTime();
    // Either the current minute or the one before is accepted, so a row written at 10:59:59 and
    // read at 11:00:00 still passes.
    EXPECT_TRUE(ingreso == ahora.toString(formato) || ingreso == ahora.addSecs(-60).toString(formato)) << ingreso.toStdString();
    // Logging the start raises no message.
    EXPECT_TRUE(tds->llamadas.empty()) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
}

// --- F12 in an article list: the shortage row's date as the server reads it -----------------

TEST_F(VentanaSqlServer, FaltanteConLaFechaDeHoy)
{
    // The list is built directly, without a window opening it.
    auto w = std::make_unique<consulta::Lib_FrmCons3>();
    w->SQL = QStringLiteral("SELECT IDARTICULO, DESCRIPCION FROM V_MA_ARTICULOS ORDER BY IDARTICULO");
    w->cargar();
    ASSERT_GT(w->modelo().filas(), 0);
    w->seleccionarFila(0);
    // Yes to the question that F12 raises.
    tds->respuestas = {velmora::respuesta::Si};
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    QTest::keyClick(w->lista(), Qt::Key_F12);
    const QString guardado = enServidor(QStringLiteral("SELECT FechaHora FROM V_MV_FALTANTES ORDER BY ID DESC LIMIT 1"));
    // The server stores datetime in this single shape, so any other text fails to parse here.
    const QDateTime f = QDateTime::fromString(guardado, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    ASSERT_TRUE(f.isValid()) << guardado.toStdString();
    // The stored time must fall between one second before the keypress and one second after the
    // read.
    EXPECT_GE(f, antes);
    EXPECT_LE(f, QDateTime::currentDateTime().addSecs(1));
}

}  // namespace
