// "permutal --lote" against the window's save, order by order: the same changes
// on two copies of a generated database, orders per second for each.
//
//   bench_lote [ORDENES]        (10 000 by default)
#include "ado/ProveedorSqlite.h"
#include "app/CambioOC.h"
#include "app/FrmPermutal.h"
#include "app/BaseDemo.h"
#include "app/Lote.h"
#include "app/Sesion.h"
#include "companion/Operador.h"
#include "data/Sesion.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <sqlite3.h>

namespace {

// The order number as generar writes it with printf('%08d'): for example, n = 42 gives
// "000700000042A", 13 characters that main later splits as 4, 8 and 1.
QString orden(int n) { return QStringLiteral("0007%1A").arg(n, 8, 10, QLatin1Char('0')); }
// Cycles over P00001 to P00004 (n = 1 gives P00002, n = 4 gives P00001), so every order leaves
// P00009; informar's "movidas" count checks for exactly that.
QString proveedorPara(int n) { return QStringLiteral("P0000%1").arg(1 + n % 4); }

// The demo company plus `ordenes` pending orders on P00009, each with a task, an
// observation, a supply row and a receiving report of its own with two stock rows.
QString generar(const QString& carpeta, const QString& nombre, int ordenes)
{
    // The file is named after the database, because conectar takes the name back from the path
    // with completeBaseName.
    const QString ruta = carpeta + QLatin1Char('/') + nombre + QStringLiteral(".db");
    QString error;
    if (!app::crearBaseDemo(ruta, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        std::exit(1);
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(ruta).constData(), &db);
    // N holds the numbers 1 to ordenes, and each INSERT fans out over it. MV_STOCK is joined with
    // a two-row table, giving two stock rows per order that point back to it through TC_ORIGEN and
    // IDCOMPROBANTE_ORIGEN. All inserts share one transaction, and ANALYZE then refreshes the
    // planner's statistics.
    const QByteArray sql = QStringLiteral(
                               "BEGIN;"
                               "CREATE TEMP TABLE N AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) SELECT x FROM c;"
                               "INSERT INTO C_MV_CPTE (TC, IDCOMPROBANTE, FECHA, CUENTA, NOMBRE, DOMICILIO, ESTADO, TOTAL) "
                               "  SELECT 'OC', '0007' || printf('%08d', x) || 'A', '2026-10-01', 'P00009', 'Proveedor nueve', 'Calle 9', 'P', 100 FROM N;"
                               "INSERT INTO C_MV_CPTETAREAS (TC, IDCOMPROBANTE, CUENTA, RENGLON, IDTAREA) "
                               "  SELECT 'OC', '0007' || printf('%08d', x) || 'A', 'P00009', 1, 'T01' FROM N;"
                               "INSERT INTO C_MV_CPTE_OBSERV (TC, IDCOMPROBANTE, CUENTA, RENGLON, OBSERVACION) "
                               "  SELECT 'OC', '0007' || printf('%08d', x) || 'A', 'P00009', 1, 'Entrega parcial' FROM N;"
                               "INSERT INTO C_MV_CPTEINSUMOS (TC, IDCOMPROBANTE, CUENTA, RENGLON, IDARTICULO, CANTIDAD) "
                               "  SELECT 'OC', '0007' || printf('%08d', x) || 'A', 'P00009', 1, '100101', 10 FROM N;"
                               "INSERT INTO MV_STOCK (TC, IDCOMPROBANTE, RENGLON, TC_ORIGEN, IDCOMPROBANTE_ORIGEN, CUENTAPROVEEDOR, IDARTICULO, IDDEPOSITO, CANTIDAD) "
                               "  SELECT 'IR', '0008' || printf('%08d', x) || 'X', r, 'OC', '0007' || printf('%08d', x) || 'A', 'P00009', '100101', '01', 5 "
                               "  FROM N, (SELECT 1 AS r UNION ALL SELECT 2);"
                               "COMMIT; ANALYZE;")
                               .arg(ordenes)
                               .toUtf8();
    char* err = nullptr;
    // Any failed statement ends the process with SQLite's message, or "?" when there is none, so a
    // run never starts on partly generated data.
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", err ? err : "?");
        std::exit(1);
    }
    sqlite3_close(db);
    return ruta;
}

// Each call installs a fresh connection in the shared session, replacing the previous database. It
// exits if the session is not open afterwards.
void conectar(const QString& ruta)
{
    datos::DB_Dll& s = datos::gDB();
    s.fijarConexion(std::make_shared<ado::Connection>());
    s.gServidor = QStringLiteral("SQLITE");
    s.gDBName = QFileInfo(ruta).completeBaseName();
    s.gUsuario = QStringLiteral("ADMIN");
    s.gUserPassWord.clear();
    s.OpenServerADODB(false, 3, QString(), false, false);
    app::olvidarHistorial();
    if (!s.gOpenFlag) std::exit(1);
}

// Reads through a connection of its own, separate from the session's. It returns the first column
// of the first row, or -1 when the statement yields no row.
long contar(const QString& ruta, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(ruta).constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const long n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return n;
}

// Wall time, and the process's own processor time (what the disk's syncs do not blur).
void informar(const char* que, int ordenes, qint64 ms, double cpu, const QString& ruta)
{
    // Throughput is ordenes * 1000 / ms: 10 000 orders in 20 000 ms gives 500 orders/s. CPU per
    // order is cpu * 1000 / ordenes: 4 s of CPU gives 0.4 ms. Both counts are read from the file
    // after the run.
    std::printf("%-22s %6d órdenes  %7.1f s  %7.1f órdenes/s  %6.3f ms de CPU por orden  (historial: %ld filas, movidas: %ld)\n", que, ordenes, ms / 1000.0,
                ordenes * 1000.0 / ms, cpu * 1000.0 / ordenes, contar(ruta, "SELECT COUNT(*) FROM PERMUTAL_HISTORIAL"),
                contar(ruta, "SELECT COUNT(*) FROM C_MV_CPTE WHERE IDCOMPROBANTE LIKE '0007%' AND CUENTA <> 'P00009'"));
    // Flushed so each line shows as soon as its run ends, even when stdout is piped.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    ado::iniciarSqlite();   // the engine set up as the program sets it, for both sides
    // A non-numeric argument reads as 0 through atoi.
    const int ordenes = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    const QString carpeta = qEnvironmentVariableIsEmpty("PERMUTAL_BENCH_CARPETA") ? dir.path() : qEnvironmentVariable("PERMUTAL_BENCH_CARPETA");
    qputenv("PERMUTAL_CARPETA", QFile::encodeName(carpeta));
    // Whatever the program keeps under the user's data folder also lands in the bench folder.
    qputenv("XDG_DATA_HOME", QFile::encodeName(carpeta));
    app::gTopDefault = QStringLiteral("1000");
    // The scripted operator keeps a record of the questions it answered; the window loop clears it
    // after every order so it does not grow over the run.
    auto operador = std::make_shared<velmora::OperadorGuionado>();   // every question answered Yes
    velmora::instalarOperador(operador);

    // The bulk run: one file, every line checked and saved in its own transaction.
    const QString archivo = carpeta + QStringLiteral("/cambios.txt");
    {
        // One header line, then one line per order from 1 to ordenes, with the same IDs that
        // generar creates.
        QFile f(archivo);
        f.open(QIODevice::WriteOnly);
        QTextStream t(&f);
        t << "ORDEN;PROVEEDOR\n";
        for (int n = 1; n <= ordenes; ++n) t << orden(n) << ';' << proveedorPara(n) << '\n';
    }
    // Each run gets its own freshly generated database, so both start from identical data.
    const QString baseLote = generar(carpeta, QStringLiteral("BENCH_LOTE"), ordenes);
    conectar(baseLote);
    {
        QString salida, errores;
        QTextStream out(&salida), err(&errores);
        QElapsedTimer reloj;
        reloj.start();
        // std::clock counts the process's CPU time; the difference divided by CLOCKS_PER_SEC gives
        // seconds.
        const std::clock_t cpu = std::clock();
        const int estado = app::correrLote(archivo, {}, out, err);
        informar("permutal --lote", ordenes, reloj.elapsed(), double(std::clock() - cpu) / CLOCKS_PER_SEC, baseLote);
        // The run's text output is kept in strings and shown only when the exit status is not
        // zero.
        if (estado != 0) std::fprintf(stderr, "--lote terminó con %d\n%s\n", estado, qPrintable(errores));
    }

    // The same changes through the window's F2, one order after the other.
    const QString baseVentana = generar(carpeta, QStringLiteral("BENCH_VENTANA"), ordenes);
    conectar(baseVentana);
    {
        app::FrmPermutal ventana;
        ventana.show();
        QElapsedTimer reloj;
        reloj.start();
        const std::clock_t cpu = std::clock();
        for (int n = 1; n <= ordenes; ++n) {
            const QString id = orden(n);
            // Supplier in field 0, then the order ID cut into its prefix "0007", its eight digits
            // and its final letter.
            ventana.TxtFields(0)->setText(proveedorPara(n));
            ventana.TxtFields(1)->setText(id.mid(0, 4));
            ventana.TxtFields(2)->setText(id.mid(4, 8));
            ventana.TxtFields(3)->setText(id.mid(12, 1));
            ventana.Grabar();
            // Clearing here keeps the operator's record at one order's worth of calls.
            operador->llamadas.clear();
        }
        informar("F2 orden por orden", ordenes, reloj.elapsed(), double(std::clock() - cpu) / CLOCKS_PER_SEC, baseVentana);
    }
    return 0;
}
