// Many orders at once: the file's forms, "permutal --lote" as a process over
// fifty orders with three bad lines, --simular, and the shared report's option.
#include "FrmPermutal_prueba.h"

#include "app/Lote.h"
#include "banner/Lbf_CtrlDisplay.h"
#include "companion/Cp1252.h"

#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTextStream>

using namespace prueba;

namespace {

// The orders the fixture adds and the file changes; with the three bad lines of archivoCincuenta
// the file holds the 50 changes the summaries report.
constexpr int kOrdenesNuevas = 47;

// Order n of the ones this fixture adds: pending, on P00001, one task row each.
QString ordenNueva(int n) { return QStringLiteral("0009%1A").arg(n, 8, 10, QLatin1Char('0')); }

// Window fixture whose database gets kOrdenesNuevas extra pending orders, all on P00001, and a
// Windows-1252 file that moves them to other suppliers.
class Lote : public VentanaPrueba {
protected:
    void prepararBase() override
    {
        // The recursive CTE counts x from 1 to 47 and builds the same IDs as ordenNueva, e.g. x=5
        // gives 000900000005A; the second insert copies one task row per new order, so each has
        // exactly one task to move.
        ejecutarSqlite(base(), QStringLiteral("INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, NOMBRE, ESTADO) "
                                              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                                              "SELECT 'OC', '0009' || printf('%08d', x) || 'A', '2026-11-02', 'P00001', 'Proveedor uno', 'P' FROM c;"
                                              "INSERT INTO C_MV_CPTETAREAS (TC, IDCOMPROBANTE, CUENTA, RENGLON) "
                                              "SELECT TC, IDCOMPROBANTE, CUENTA, 1 FROM C_MV_CPTE WHERE IDCOMPROBANTE LIKE '0009%';")
                                   .arg(kOrdenesNuevas));
    }
    // Fifty changes in every form a file may bring them, three of them bad;
    // written in Windows-1252.
    QString archivoCincuenta()
    {
        // An accented heading and a blank line; neither becomes an output line, since the program
        // prints 51 lines: the 50 changes and the summary.
        QStringList l{QStringLiteral("ÓRDEN;PROVEEDOR"), QString()};
        for (int n = 1; n <= kOrdenesNuevas; ++n) {
            // n % 3 picks both the supplier and the line's form: n=1 gives P00003 after a tab, n=2
            // gives P00004 after " ; ", n=3 gives P00002 in the dashed form "9-3-A" with a comma.
            const QString codigo = QStringLiteral("P0000%1").arg(2 + n % 3);
            if (n % 3 == 0) l << QStringLiteral("9-%1-A,%2").arg(n).arg(codigo);
            else if (n % 3 == 1) l << ordenNueva(n) + QLatin1Char('\t') + codigo;
            else l << ordenNueva(n) + QStringLiteral(" ; ") + codigo;
            // The bad lines follow orders 10, 20 and 30, so they land at output indices 10, 21 and
            // 32: an order that does not exist, order 20 again with a supplier that does not
            // exist, and a closed order.
            if (n == 10) l << QStringLiteral("000999999999Z;P00002") << QString();
            // Its Ñ is matched in the output only if the file is read as Windows-1252.
            if (n == 20) l << ordenNueva(20) + QStringLiteral(";PÑ999");
            if (n == 30) l << kOcCerrada + QStringLiteral(";P00002");
        }
        const QString ruta = carpeta.archivo(QStringLiteral("cambios.csv"));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Every line ends in CRLF, the last one too.
        f.write(velmora::aCp1252(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        return ruta;
    }
    QString historial(const QString& sql) const { return columna(sql); }
};

TEST_F(Lote, FormasDeLasLineas)
{
    struct Caso {
        QByteArray contenido;
        QStringList esperadas;   // "line:order:supplier:error?"
    };
    const Caso casos[] = {
        {"ORDEN;PROVEEDOR\r\n\r\n000100001204A;P00007\r\n", {QStringLiteral("3:000100001204A:P00007:")}},
        {"1-1204-A,P00007\n 0001-00001206-A\tP00001 \n", {QStringLiteral("1:000100001204A:P00007:"), QStringLiteral("2:000100001206A:P00001:")}},
        {"\xEF\xBB\xBFOrden\tProveedor\n000100001204A;P\xC3\x91" "01\n", {QStringLiteral("2:000100001204A:PÑ01:")}},
        {"000100001204A;P\xD1" "01\n", {QStringLiteral("1:000100001204A:PÑ01:")}},
        {"000100001204A\n000100001204A;P1;P2\n", {QStringLiteral("1:000100001204A::x"), QStringLiteral("2:000100001204A:P1:x")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.contenido.toStdString());
        const QString ruta = carpeta.archivo(QStringLiteral("formas.txt"));
        QFile f(ruta);
        // Truncate keeps a shorter case from inheriting the tail of the one before.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.contenido);
        f.close();
        const auto lineas = app::leerLote(ruta);
        ASSERT_TRUE(lineas.has_value());
        QStringList vistas;
        for (const app::LineaLote& l : *lineas)
            vistas << QStringLiteral("%1:%2:%3:%4").arg(l.numero).arg(l.orden, l.proveedor, l.error.isEmpty() ? QString() : QStringLiteral("x"));
        EXPECT_EQ(vistas.join(QLatin1Char('|')).toStdString(), c.esperadas.join(QLatin1Char('|')).toStdString());
    }
    QString error;
    // An unreadable file gives no lines at all, only the reason in the error.
    EXPECT_FALSE(app::leerLote(carpeta.archivo(QStringLiteral("no_existe.txt")), &error).has_value());
    EXPECT_TRUE(error.startsWith(QStringLiteral("No se pudo leer el archivo "))) << error.toStdString();
}

TEST_F(Lote, CincuentaOrdenesConTresMalasComoProceso)
{
    const QString ruta = archivoCincuenta();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PERMUTAL_CARPETA"), carpeta.ruta());
    env.remove(QStringLiteral("PERMUTAL_TRAZA_SQL"));
    // With these display variables gone, the batch run still has to finish and print its lines.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(PERMUTAL_PROGRAMA), {QStringLiteral("--lote"), ruta, QStringLiteral("--demo")});
    // Two minutes at most for the whole run.
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    // Exit code 1 because some lines failed; the program's error output is shown when it differs.
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    const QStringList salida = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(salida.size(), 51) << salida.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(salida.filter(QRegularExpression(QStringLiteral(";OK$"))).size(), kOrdenesNuevas);
    EXPECT_EQ(salida[10], QStringLiteral("000999999999Z;P00002;La OC ingresada no es válida o es inexistente"));
    EXPECT_EQ(salida[21], ordenNueva(20) + QStringLiteral(";PÑ999;El proveedor informado es inexistente"));
    EXPECT_EQ(salida[32], kOcCerrada + QStringLiteral(";P00002;La OC ingresada no es válida o es inexistente"));
    EXPECT_EQ(salida[50], QStringLiteral("Órdenes: 50. Cambiadas: 47. Con error: 3."));

    EXPECT_EQ(historial(QStringLiteral("SELECT COUNT(*) FROM PERMUTAL_HISTORIAL")), QString::number(kOrdenesNuevas));
    // No new order is left on P00001, and each of their task rows has moved.
    EXPECT_EQ(historial(QStringLiteral("SELECT COUNT(*) FROM C_MV_CPTE WHERE IDCOMPROBANTE LIKE '0009%' AND CUENTA='P00001'")), QStringLiteral("0"));
    EXPECT_EQ(historial(QStringLiteral("SELECT COUNT(*) FROM C_MV_CPTETAREAS WHERE IDCOMPROBANTE LIKE '0009%' AND CUENTA<>'P00001'")),
              QString::number(kOrdenesNuevas));
    // The refused line for order 20 wrote nothing: only its good line is in the history.
    EXPECT_EQ(columna(QStringLiteral("SELECT PROVEEDOR_NUEVO FROM PERMUTAL_HISTORIAL WHERE ORDEN=?"), {ordenNueva(20)}), QStringLiteral("P00004"));
}

TEST_F(Lote, SimularNoCambiaNada)
{
    const QString ruta = archivoCincuenta();
    // A fingerprint of the database taken before the simulation must match the one taken after.
    const QByteArray antes = huellaBase(base());
    QString salida, errores;
    QTextStream out(&salida), err(&errores);
    app::OpcionesLote o;
    o.simular = true;
    // Still 1: the three bad lines fail in a simulation too.
    EXPECT_EQ(app::correrLote(ruta, o, out, err), 1);
    const QStringList l = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(l.size(), 51);
    // Order 1 takes P00003 (2 + 1 % 3), and the forecast counts the one task row prepararBase gave
    // it.
    EXPECT_EQ(l[0], ordenNueva(1) + QStringLiteral(";P00003;Se cambiarán: cabecera, 1 tareas, 0 observaciones, 0 insumos"));
    EXPECT_EQ(l.filter(QStringLiteral(";Se cambiarán: ")).size(), kOrdenesNuevas);
    EXPECT_EQ(l[50], QStringLiteral("Órdenes: 50. Se cambiarían: 47. Con error: 3. Simulación: no se cambió nada."));
    EXPECT_EQ(huellaBase(base()), antes);
    // Every traced statement must be of the "open" kind, with none of any other kind.
    for (const Sentencia& s : sentencias()) EXPECT_EQ(s.op, QStringLiteral("open")) << s.sql.toStdString();
}

TEST_F(Lote, ElIRCompartidoSigueLaOpcion)
{
    // Each pass uses its own supplier so its history row can be found by PROVEEDOR_NUEVO; the
    // second pass runs on the order the first one already changed.
    for (bool si : {false, true}) {
        SCOPED_TRACE(si);
        const QString codigo = si ? QStringLiteral("P00004") : QStringLiteral("P00003");
        app::OpcionesLote o;
        o.irCompartido = si;
        const QString stockAntes = columna(QStringLiteral("SELECT DISTINCT CUENTAPROVEEDOR FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE_ORIGEN=?"), {kOcCompartida1});
        // The line's fields: number 1, the order, the supplier and no error.
        const app::ResultadoLote r = app::procesarLinea(datos::gDB(), {1, kOcCompartida1, codigo, {}}, o);
        EXPECT_TRUE(r.ok) << r.texto.toStdString();
        EXPECT_EQ(r.texto, QStringLiteral("OK"));
        EXPECT_EQ(columna(QStringLiteral("SELECT DISTINCT CUENTAPROVEEDOR FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE_ORIGEN=?"), {kOcCompartida1}),
                  si ? codigo : stockAntes);
        EXPECT_EQ(columna(QStringLiteral("SELECT STOCK_MOVIDO FROM PERMUTAL_HISTORIAL WHERE PROVEEDOR_NUEVO=?"), {codigo}), si ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // Nobody was asked anything.
    EXPECT_TRUE(op->llamadas.empty()) << op->mensajes().join(QLatin1Char('\n')).toStdString();
}

// The first visible banner window, or null when none is open.
cartel::Lbf_CtrlDisplay* cartelAbierto()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<cartel::Lbf_CtrlDisplay*>(w); c && c->isVisible()) return c;
    return nullptr;
}

TEST_F(Lote, CtrlLConCancelarSeDetieneEntreOrdenes)
{
    QStringList lineas;
    for (int n = 1; n <= kOrdenesNuevas; ++n) lineas << ordenNueva(n) + QStringLiteral(";P00002");
    const QString ruta = carpeta.archivo(QStringLiteral("lote.txt"));
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lineas.join(QLatin1Char('\n')).toUtf8());
    }
    // The file dialog answers with the batch file; the two questions after it get No and then Si,
    // the last one being whether to save the results, which is why the results file exists below.
    op->archivos = {ruta};
    op->respuestas = {velmora::respuesta::No, velmora::respuesta::Si};
    // Cancelar pressed while the banner shows the first order.
    QString titulo, primeraLinea;
    // Polls through zero-delay timers until the batch banner is on screen, then records its title
    // and first line and clicks its Cancelar button.
    std::function<void()> cancelar = [&] {
        cartel::Lbf_CtrlDisplay* c = cartelAbierto();
        if (!c) {
            QTimer::singleShot(0, cancelar);
            return;
        }
        titulo = c->windowTitle();
        primeraLinea = c->LblCtrol(0)->text();
        QTest::mouseClick(c->CmdDisplayCancelar(), Qt::LeftButton);
    };
    QTimer::singleShot(0, cancelar);
    // Ctrl+L on the branch field starts the batch; the timer fires while it runs.
    QTest::keyClick(sucursal(), Qt::Key_L, Qt::ControlModifier);
    pendientes();
    cancelar = [] {};

    EXPECT_EQ(titulo, QStringLiteral("Cambio de proveedor por lote"));
    EXPECT_EQ(primeraLinea, QStringLiteral("OC ") + ordenNueva(1));
    EXPECT_EQ(cartelAbierto(), nullptr);
    ASSERT_EQ(op->llamadas.size(), 3u) << op->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(op->llamadas[0].tipo, velmora::OperadorGuionado::Llamada::Tipo::Archivo);
    // One changed plus 46 never processed makes the 47 lines of the file.
    EXPECT_EQ(op->llamadas[2].texto, QStringLiteral("Órdenes: 47. Cambiadas: 1. Con error: 0. Sin procesar: 46.\r\n¿Guarda el resultado de cada línea en ")
                                         + app::rutaResultados(ruta) + QStringLiteral("?"));
    // The order in progress was finished whole; none after it was touched.
    EXPECT_EQ(columna(QStringLiteral("SELECT IDCOMPROBANTE || CUENTA FROM C_MV_CPTE WHERE IDCOMPROBANTE LIKE '0009%' AND CUENTA <> 'P00001'")),
              ordenNueva(1) + QStringLiteral("P00002"));
    EXPECT_EQ(columna(QStringLiteral("SELECT CUENTA FROM C_MV_CPTETAREAS WHERE IDCOMPROBANTE=?"), {ordenNueva(1)}), QStringLiteral("P00002"));
    EXPECT_EQ(columna(QStringLiteral("SELECT COUNT(*) FROM PERMUTAL_HISTORIAL")), QStringLiteral("1"));
    // The results file holds only the processed line and the summary, both ending in CRLF.
    QFile resultado(app::rutaResultados(ruta));
    ASSERT_TRUE(resultado.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(resultado.readAll()),
              ordenNueva(1) + QStringLiteral(";P00002;OK\r\nÓrdenes: 47. Cambiadas: 1. Con error: 0. Sin procesar: 46.\r\n"));
}

}  // namespace
