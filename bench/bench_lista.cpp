// The list lookup window with many rows: loading a statement (open, rows,
// sort, first paint) and find-as-you-type in a search box.
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DPERMUTAL_BENCH=ON
//   cmake --build build-bench --target bench_lista && QT_QPA_PLATFORM=offscreen build-bench/bench/bench_lista
#include "ado/ProveedorSqlite.h"
#include "data/Sesion.h"
#include "lookup/Lib_FrmCons3.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace {

QString carpeta;

QByteArray rutaBase(int n) { return QFile::encodeName(carpeta + QStringLiteral("/lista%1.db").arg(n)); }

// A database of n rows, created once per size (kept in PERMUTAL_BENCH_CARPETA
// when it is set, so a measuring process need not make it).
void prepararBase(int n)
{
    static std::map<int, bool> hechas;
    const QString nombre = QStringLiteral("lista%1").arg(n);
    if (!hechas[n] && !QFile::exists(QString::fromLocal8Bit(rutaBase(n)))) {
        sqlite3* db = nullptr;
        const QByteArray ruta = rutaBase(n);
        QFile::remove(QString::fromLocal8Bit(ruta));
        sqlite3_open(ruta.constData(), &db);
        sqlite3_exec(db,
                     "CREATE TABLE T (NOMBRE VARCHAR(60) COLLATE NOCASE, CODIGO VARCHAR(10) COLLATE NOCASE,"
                     " ZONA VARCHAR(20) COLLATE NOCASE, IMPORTE MONEY);"
                     "BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO T VALUES (?, ?, ?, ?)", -1, &st, nullptr);
        for (int i = 0; i < n; ++i) {
            // Names in a scrambled order, so the list's sort has work to do.
            const QByteArray nombreFila = QByteArray("Cliente ") + QByteArray::number((i * 7919) % n).rightJustified(6, '0');
            const QByteArray codigo = QByteArray("C") + QByteArray::number(i);
            sqlite3_bind_text(st, 1, nombreFila.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 2, codigo.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, i % 2 ? "norte" : "sur", -1, SQLITE_STATIC);
            sqlite3_bind_double(st, 4, i * 1.25);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        hechas[n] = true;
    }
    datos::DB_Dll& s = datos::gDB();
    if (s.gDBName != nombre) {
        s.fijarConexion(std::make_shared<ado::Connection>());
        s.gServidor = QStringLiteral("SQLITE");
        s.gDBName = nombre;
        s.gUsuario = QStringLiteral("BENCH");
        s.gUserPassWord = QStringLiteral("x");
        s.OpenServerADODB(false, 3, QString(), false, false);
    }
}

// The list as the lookup opens it: loaded, sorted, shown and painted once.
void abrirLista(consulta::Lib_FrmCons3& w)
{
    w.SQL = QStringLiteral("SELECT NOMBRE, CODIGO, ZONA, IMPORTE FROM T");
    w.OrdenarPorLwv = true;
    w.cargar();
    w.show();
    QCoreApplication::processEvents();
}

void BM_ListaCarga(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    prepararBase(n);
    for (auto _ : state) {
        consulta::Lib_FrmCons3 w;
        abrirLista(w);
        if (w.modelo().filas() != n) state.SkipWithError("filas de menos");
        benchmark::DoNotOptimize(w.modelo().filas());
        w.hide();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_ListaCarga)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_BuscarAlEscribir(benchmark::State& state)
{
    const int n = 100000;
    prepararBase(n);
    consulta::Lib_FrmCons3 w;
    abrirLista(w);
    // Worst cases of a keystroke: a row near the end, and no row at all (a full scan).
    const QString textos[] = {QStringLiteral("Cliente 09999"), QStringLiteral("Cliente 0999"), QStringLiteral("zz"), QStringLiteral("z")};
    const int caja = static_cast<int>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        w.caja(caja)->setEditText(textos[i++ % 4]);
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(w.filaSeleccionada());
    }
}
BENCHMARK(BM_BuscarAlEscribir)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

// The bare engine reading the same rows: every column of every row as text.
void BM_LecturaCruda(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    prepararBase(n);
    sqlite3* db = nullptr;
    sqlite3_open(rutaBase(n).constData(), &db);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT NOMBRE, CODIGO, ZONA, IMPORTE FROM T", -1, &st, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int k = 0; k < 4; ++k) {
                benchmark::DoNotOptimize(sqlite3_column_text(st, k));
                bytes += static_cast<size_t>(sqlite3_column_bytes(st, k));
            }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(bytes);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_LecturaCruda)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Closing a list of n rows: the window and its rows let go of.
void BM_ListaCierre(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    prepararBase(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto w = std::make_unique<consulta::Lib_FrmCons3>();
        abrirLista(*w);
        state.ResumeTiming();
        w->hide();
        w.reset();
    }
}
BENCHMARK(BM_ListaCierre)->Arg(100000)->Unit(benchmark::kMillisecond);

long kilobytes(const char* clave)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(clave)) return l.mid(static_cast<int>(strlen(clave))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int memoria(int n)
{
    prepararBase(n);
    const long antes = kilobytes("VmHWM:");
    QElapsedTimer t;
    {
        consulta::Lib_FrmCons3 w;
        abrirLista(w);
        w.hide();
        t.start();
    }
    const double cierre = static_cast<double>(t.nsecsElapsed()) / 1e6;
    printf("filas %d: pico %ld KiB (antes de la lista %ld KiB), cierre %.1f ms\n", n, kilobytes("VmHWM:"), antes, cierre);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ado::iniciarSqlite();   // the engine set up as the program sets it, for both sides
    QTemporaryDir dir;
    carpeta = qEnvironmentVariableIsEmpty("PERMUTAL_BENCH_CARPETA") ? dir.path() : qEnvironmentVariable("PERMUTAL_BENCH_CARPETA");
    qputenv("PERMUTAL_CARPETA", QFile::encodeName(carpeta));
    // bench_lista --memoria N: one list of N rows shown and closed, then the
    // process's peak resident size (VmHWM) and the closing time; run it in a
    // process of its own, after the database exists.
    if (argc == 3 && QLatin1String(argv[1]) == QLatin1String("--memoria")) return memoria(atoi(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
