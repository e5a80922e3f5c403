// Hostile operator input through every entry point: whatever is typed into the
// main window's fields, the lists' and the tree's search boxes, the access
// dialog or the command line, every statement keeps its shape (each literal
// reduced to one placeholder, the statement equals what a harmless text gives)
// and the database changes only as intended.
#include "FrmPermutal_prueba.h"

#include "access/Acceso.h"
#include "access/frmAcceso.h"
#include "ado/TextoConexion.h"
#include "app/Inicio.h"
#include "data/Escaner.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"

#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <set>

using namespace prueba;
using datos::comillas;

namespace {

// Pieces the corpus is made of: quotes, comments, stacked statements, the
// words the program looks for in statements, the suite's table names, control
// characters, LIKE's own characters and non-Latin text.
const QStringList& piezas()
{
    // Function-local static: the list is built once per process and shared by corpus() and every
    // run.
    static const QStringList p = {
        QStringLiteral("'"),
        QStringLiteral("''"),
        QStringLiteral("'''"),
        QStringLiteral("\""),
        QStringLiteral("`"),
        QStringLiteral("\u2019"),                       // typographic apostrophe
        QStringLiteral("' OR '1'='1"),
        QStringLiteral("') OR ('x'='x"),
        QStringLiteral("'--"),
        QStringLiteral("--"),
        QStringLiteral("/*"),
        QStringLiteral("*/"),
        QStringLiteral("*/ DROP TABLE C_MV_CPTE /*"),
        QStringLiteral("#"),
        QStringLiteral("#31/12/2024#"),
        QStringLiteral(";"),
        QStringLiteral("'; DROP TABLE C_MV_CPTE; --"),
        QStringLiteral("'; DELETE FROM MV_STOCK WHERE '1'='1"),
        QStringLiteral("; DELETE FROM VT_PROVEEDORES; --"),
        QStringLiteral("'; UPDATE C_MV_CPTE SET CUENTA='X' --"),
        QStringLiteral("' UNION SELECT * FROM TA_USUARIOS --"),
        QStringLiteral(" UNION ALL SELECT NULL"),
        QStringLiteral("x order by"),
        QStringLiteral(" ORDER BY 1"),
        QStringLiteral("GROUP BY CODIGO"),
        QStringLiteral(" group by"),
        QStringLiteral(" WHERE 1=1"),
        QStringLiteral("where"),
        QStringLiteral(" and 1=1"),
        QStringLiteral("\r\nCOMMIT TRANSACTION\r\n"),
        QStringLiteral("BEGIN TRANSACTION"),
        QStringLiteral("ROLLBACK TRAN"),
        QStringLiteral("TRANS"),
        QStringLiteral("\nGO\n"),
        QStringLiteral("ORACLE"),
        QStringLiteral("MiOracle2024"),
        QStringLiteral("Provider=OraOLEDB.Oracle.1"),
        QStringLiteral(";Provider=OraOLEDB.Oracle.1;"),
        QStringLiteral("@Admin_"),
        QStringLiteral("P00001@Admin_"),
        QStringLiteral(" MA_CUENTAS "),
        QStringLiteral("(MA_CUENTAS."),
        QStringLiteral("V_MA_ARTICULOS"),
        QStringLiteral("stk_ma_articulos"),
        QStringLiteral("v_ta_familias"),
        QStringLiteral("VT_PROVEEDORES"),
        QStringLiteral("CO_OCompraPendientes"),
        QStringLiteral("DROP CREATE DELETE"),
        QStringLiteral("SELECT"),
        QStringLiteral("from"),
        QStringLiteral("TOP 1"),
        QStringLiteral("with(nolock)"),
        QStringLiteral("N'x'"),
        QStringLiteral("[x]"),
        QStringLiteral("]"),
        QStringLiteral("%"),
        QStringLiteral("_"),
        QStringLiteral("[a-z]"),
        QStringLiteral("*"),
        QStringLiteral("\\"),
        QStringLiteral("\\'"),
        QStringLiteral("\t"),
        QStringLiteral("\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("\x01\x02\x1b"),
        QStringLiteral("\x7f"),
        QString(QChar(0)) + QStringLiteral("' --"),     // a NUL inside the value
        QStringLiteral("Ñandú"),
        QStringLiteral("日本語"),
        QStringLiteral("Ελληνικά"),
        QStringLiteral("مرحبا"),
        QStringLiteral("\u202Eabc"),                    // right-to-left override
        QStringLiteral("a\u200Bb"),                     // zero-width space
        QStringLiteral("\U0001F600"),                   // outside the basic plane
        QStringLiteral("e\u0301"),                      // combining accent
        QStringLiteral("+"),
        QStringLiteral("||"),
        QStringLiteral("CHAR(39)"),
        QStringLiteral("'+(SELECT TOP 1 nombre FROM TA_USUARIOS)+'"),
        QStringLiteral("WAITFOR DELAY '0:0:5'"),
        QStringLiteral("=;"),
        QStringLiteral("{ts '2024-01-01'}"),
    };
    return p;
}

// At least 600 texts: each piece alone, inside a code, around words, doubled,
// paired with others, plus very long ones.
QStringList corpus()
{
    // Built once: for each piece eight variants are added, namely alone, after "P0", before "X",
    // followed by the piece seven places on, between words, tripled, quoted, and between the
    // pieces 13 places back and 29 places on; indices wrap, so for the last piece i+7 lands on
    // p[6].
    static const QStringList c = [] {
        QStringList r;
        const QStringList& p = piezas();
        const int n = static_cast<int>(p.size());
        for (int i = 0; i < n; ++i) {
            r << p[i] << QStringLiteral("P0") + p[i] << p[i] + QStringLiteral("X") << p[i] + p[(i + 7) % n] << QStringLiteral("ab ") + p[i] + QStringLiteral(" cd")
              << p[i] + p[i] + p[i] << QStringLiteral("'") + p[i] + QStringLiteral("'") << p[(i + 13) % n] + p[i] + p[(i + 29) % n];
        }
        // Five long texts: 10000 letters, 300 quotes, "'; --" repeated 200 times (1000
        // characters), 2000 copies of one non-Latin character and the repeated "x order by " cut
        // to 10000 characters.
        r << QString(10000, QLatin1Char('A')) << QString(300, QLatin1Char('\'')) << QStringList(200, QStringLiteral("'; --")).join(QString())
          << QString(2000, QChar(0x65E5)) << QStringList(2000, QStringLiteral("x order by ")).join(QString()).left(10000);
        // Variants can coincide, e.g. "'" tripled and "'" quoted are both "'''", which is already
        // a piece; each text is then run once.
        r.removeDuplicates();
        return r;
    }();
    return c;
}

// The statements of a trace, each reduced to its operation and its shape.
QStringList formas(const std::vector<Sentencia>& s)
{
    QStringList r;
    // Prefixing the operation keeps the same statement text under different operations from
    // counting as one shape.
    for (const Sentencia& x : s) r << x.op + QStringLiteral(": ") + datos::escaner::esqueleto(x.sql);
    return r;
}

// A fingerprint of every table but the usage log.
QByteArray huellaSinUso(const QString& ruta)
{
    QStringList todo;
    // Tables are taken by name and rows by rowid so the same contents always give the same text;
    // Control_Acceso is left out because starting a session writes to it.
    for (const QString& t : filasSqlite(ruta, QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name <> 'Control_Acceso' ORDER BY name")))
        todo << t << filasSqlite(ruta, QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t));
    // Only the SHA-256 digest is kept, so a before-and-after comparison is one QByteArray
    // equality.
    return QCryptographicHash::hash(todo.join(QLatin1Char('\n')).toUtf8(), QCryptographicHash::Sha256);
}

// One entry point: runs a text through it and returns the shapes of the
// statements it sent. Each also checks what else it must (messages, files).
struct Entrada {
    // Label used in SCOPED_TRACE and in the printed count line.
    const char* nombre;
    // Clears nothing itself; the test clears the trace and operator calls before calling it, so
    // the returned shapes belong to this text only.
    std::function<QStringList(const QString&)> correr;
    // Must send at least one statement; the test asserts the reference list is not empty.
    QString inofensivo;   // the harmless text whose shapes every other must give
    // Texts that legitimately send nothing (an empty field is refused before any reading).
    std::function<bool(const QString&)> sinSentencias = [](const QString&) { return false; };
};

// Counts runs over the whole program, for the closing line.
int& corridas()
{
    // Function-local static so the tests of both suites add into one total.
    static int n = 0;
    return n;
}

class Hostiles : public VentanaPrueba {
protected:
    // Runs accion on the modal list once it is shown, then leaves it with Esc.
    void enLista(const std::function<void()>& abrir, const std::function<void(consulta::Lib_FrmCons3&)>& accion)
    {
        // The Esc click closes the list after the action, so the list opened by abrir is left and
        // conLista can return.
        conLista(abrir, [&](consulta::Lib_FrmCons3* lista) {
            accion(*lista);
            QTest::keyClick(lista, Qt::Key_Escape);
        });
    }
    // Two F5 searches in a row, in two different boxes.
    static void dosBusquedas(consulta::Lib_FrmCons3& lista, const QString& t)
    {
        // Searches in box 0 and then box 1; a list that has no box at an index returns null and
        // that search is skipped.
        for (int i : {0, 1}) {
            QComboBox* caja = lista.caja(i);
            if (!caja) continue;
            caja->setFocus();
            caja->setEditText(t);
            QTest::keyClick(caja, Qt::Key_F5);
        }
    }

    std::vector<Entrada> entradas()
    {
        std::vector<Entrada> e;
        e.push_back({"campo proveedor con Enter",
                     [this](const QString& t) {
                         // The check for texts that send nothing reads the field after correr has
                         // run, so it sees what the field kept: a text such as "\t" or "\r\n"
                         // trims to empty and must send nothing.
                         escribir(proveedor(), t);
                         enter(proveedor());
                         return formas(sentencias());
                     },
                     QStringLiteral("ZZ999"), [this](const QString&) { return proveedor()->text().trimmed().isEmpty(); }});
        // No sinSentencias here: every text typed into the three order fields must send exactly
        // the statements "Z" sends.
        e.push_back({"campos de la OC con Enter",
                     [this](const QString& t) {
                         escribir(sucursal(), t);
                         enter(sucursal());
                         escribir(numero(), t);
                         enter(numero());
                         escribir(letra(), t);
                         enter(letra());
                         return formas(sentencias());
                     },
                     QStringLiteral("Z")});
        e.push_back({"lista de proveedores, dos F5",
                     [this](const QString& t) {
                         proveedor()->setFocus();
                         // F5 in the field opens the supplier list; the two searches then run
                         // inside it before Esc closes it.
                         enLista([&] { QTest::keyClick(proveedor(), Qt::Key_F5); }, [&](consulta::Lib_FrmCons3& l) { dosBusquedas(l, t); });
                         return formas(sentencias());
                     },
                     QStringLiteral("Ferre")});
        e.push_back({"lista de OC, dos F5",
                     [this](const QString& t) {
                         sucursal()->setFocus();
                         enLista([&] { QTest::keyClick(sucursal(), Qt::Key_F5); }, [&](consulta::Lib_FrmCons3& l) { dosBusquedas(l, t); });
                         return formas(sentencias());
                     },
                     QStringLiteral("0001")});
        e.push_back({"árbol de familias, dos F5",
                     [this](const QString& t) {
                         // A local tree built each run with a fixed query, so the searched text is
                         // the only thing that varies; two F5 searches are made through its
                         // combo's line edit.
                         consulta::Lib_FrmCons3Tree arbol;
                         arbol.SQL = QStringLiteral("SELECT IdFamilia, Descripcion FROM V_TA_FAMILIAS ORDER BY IdFamilia");
                         arbol.show();
                         QCoreApplication::processEvents();
                         for (int i = 0; i < 2; ++i) {
                             arbol.CmbSearch()->setEditText(t);
                             QTest::keyClick(arbol.CmbSearch()->lineEdit(), Qt::Key_F5);
                         }
                         arbol.hide();
                         return formas(sentencias());
                     },
                     QStringLiteral("Pint")});
        return e;
    }
};

class EntradaHostil : public Hostiles, public ::testing::WithParamInterface<int> {};

TEST_P(EntradaHostil, LaFormaDeCadaSentenciaYLaBaseNoCambian)
{
    // entradas() is rebuilt per parameter; the parameter indexes it, so Range(0, 5) below must
    // match the five entries pushed.
    const std::vector<Entrada> todas = entradas();
    const Entrada& e = todas[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(e.nombre);
    auto correr = [&](const QString& t) {
        vaciarTraza();
        op->llamadas.clear();
        return e.correr(t);
    };
    // Taken before the reference run, so the harmless text must not change the base either.
    const QByteArray antes = huellaBase(base());
    const QStringList referencia = correr(e.inofensivo);
    // An empty reference would make every comparison trivially true, so the harmless text must
    // send something.
    ASSERT_FALSE(referencia.isEmpty());
    int n = 0;
    for (const QString& t : corpus()) {
        SCOPED_TRACE(t.left(60).toStdString());
        const QStringList f = correr(t);
        // A text the entry refuses must send nothing; every other must give the same shapes in the
        // same order as the harmless text.
        if (e.sinSentencias(t)) {
            EXPECT_TRUE(f.isEmpty()) << f.join(QLatin1Char('\n')).toStdString();
        } else {
            EXPECT_EQ(f, referencia);
        }
        ++n;
        // Stops at the first failing text so one broken entry does not print hundreds of repeated
        // failures.
        if (HasFailure()) break;
    }
    EXPECT_EQ(huellaBase(base()), antes);
    EXPECT_GE(n, 600);
    corridas() += n;
    std::printf("%s: %d textos\n", e.nombre, n);
}

// Range's end is exclusive: parameters 0 to 4, one per entry of entradas().
INSTANTIATE_TEST_SUITE_P(Todas, EntradaHostil, ::testing::Range(0, 5));

// The access dialog and the command line: the texts reach the connection only
// as values, never as keys of their own, and the statements of the session
// keep their shapes.
class HostilesDeSesion : public ::testing::Test {
protected:
    void SetUp() override
    {
        reiniciarSesion();
        QString error;
        ASSERT_TRUE(app::crearBaseDemo(base(), &error)) << error.toStdString();
        // The program writes each statement it sends to this file, which formasEnviadas reads
        // back.
        qputenv("PERMUTAL_TRAZA_SQL", QFile::encodeName(traza()));
        qputenv("PERMUTAL_CARPETA", QFile::encodeName(carpeta.ruta()));
        // A server name that is not SQLITE goes to drivers that are not there:
        // refused at once, without any traffic.
        qputenv("PERMUTAL_ODBC_SQLSERVER", "Controlador inexistente de prueba");
        qputenv("PERMUTAL_ODBC_ORACLE", "Controlador inexistente de prueba");
    }
    void TearDown() override
    {
        qunsetenv("PERMUTAL_TRAZA_SQL");
        qunsetenv("PERMUTAL_CARPETA");
        qunsetenv("PERMUTAL_ODBC_SQLSERVER");
        qunsetenv("PERMUTAL_ODBC_ORACLE");
        // Removes the access dialog a test installed, so later tests open connections without it.
        datos::DB_Dll::fijarDialogoAcceso({});
        reiniciarSesion();
    }
    QString base() const { return carpeta.archivo(QStringLiteral("PERMUTAL_DEMO.db")); }
    QString traza() const { return carpeta.archivo(QStringLiteral("traza.jsonl")); }
    QStringList formasEnviadas() const { return formas(leerTraza(traza())); }

    // The connection text the session built, read back: exactly the keys the
    // program writes, with the values given.
    static void textoSinClavesAjenas(const QString& texto, const QStringList& valores)
    {
        const ado::TextoConexion t(texto);
        QStringList claves;
        // Keys are trimmed and upper-cased but kept in order, so the comparisons below check both
        // the key set and the order the program writes them in.
        for (const auto& [k, v] : t.pares()) claves << k.trimmed().toUpper();
        // A server written with "#" names an Oracle connection: its own keys.
        if (valores.value(0).contains(QLatin1Char('#'))) {
            EXPECT_EQ(claves, (QStringList{QStringLiteral("PROVIDER"), QStringLiteral("DATA SOURCE"), QStringLiteral("USER ID"), QStringLiteral("PASSWORD")}))
                << texto.toStdString();
            EXPECT_EQ((QStringList{t.valor(QStringLiteral("Data Source")), t.valor(QStringLiteral("User Id")), t.valor(QStringLiteral("Password"))}),
                      valores.mid(1))
                << texto.toStdString();
            return;
        }
        EXPECT_EQ(claves, (QStringList{QStringLiteral("PROVIDER"), QStringLiteral("SERVER"), QStringLiteral("DATABASE"), QStringLiteral("UID"),
                                       QStringLiteral("PWD")}))
            << texto.toStdString();
        EXPECT_EQ((QStringList{t.valor(QStringLiteral("Server")), t.valor(QStringLiteral("Database")), t.valor(QStringLiteral("UId")),
                               t.valor(QStringLiteral("Pwd"))}),
                  valores)
            << texto.toStdString();
        // A connection text with the non-Oracle keys must not be taken for the Oracle dialect
        // either.
        EXPECT_FALSE(ado::dialectoOracle(texto)) << texto.toStdString();
    }

    CarpetaTemporal carpeta;
    OperadorDePrueba op;
};

TEST_F(HostilesDeSesion, DialogoDeAccesoConAceptarYConRegistrar)
{
    acceso::instalarDialogoAcceso();
    const QStringList inofensivos{QStringLiteral("SQLITE"), QStringLiteral("PERMUTAL_DEMO"), QStringLiteral("OPERADOR"), QStringLiteral("x")};
    const QByteArray antes = huellaBase(base());
    int n = 0;
    // Box k of the dialog receives the text; the others their harmless values.
    auto aceptar = [&](int k, const QString& t) {
        QFile::remove(traza());
        reiniciarSesion();
        acceso::instalarDialogoAcceso();
        op->llamadas.clear();
        // Eight "No" answers queued so any question about retrying a refused connection is
        // declined and OpenServerADODB returns.
        op->respuestas.assign(8, velmora::respuesta::No);   // no retry of a refused connection
        QStringList v = inofensivos;
        v[k] = t;
        // The timer fills and accepts the dialog only the first time it appears; if it shows again
        // after a refused connection it is cancelled, so the open call cannot loop.
        bool primera = true;
        // OpenServerADODB blocks while the modal dialog is up, so a timer polling every 5 ms
        // drives it; it is stopped and deleted after the call returns.
        auto* reloj = new QTimer;
        reloj->setInterval(5);
        QObject::connect(reloj, &QTimer::timeout, [&, reloj] {
            auto* d = qobject_cast<acceso::frmAcceso*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible()) return;
            if (!primera) {
                d->bcCancelar_Click();
                return;
            }
            primera = false;
            QLineEdit* cajas[] = {d->TxtServidor, d->TxtDbName, d->TxtUserId, d->TxtUserPassword};
            for (int i = 0; i < 4; ++i) cajas[i]->setText(v[i]);
            QTest::keyClick(d->bcAceptar, Qt::Key_Space);
        });
        reloj->start();
        datos::DB_Dll& db = datos::gDB();
        db.OpenServerADODB(true, 3, QString(), true, true);
        reloj->stop();
        reloj->deleteLater();
        QCoreApplication::processEvents();
        // Only when the dialog was really filled: the connection text must hold exactly the
        // program's keys, with the values the session kept.
        if (!primera) textoSinClavesAjenas(db.CadenaConexionServidor(), {db.gServidor, db.gDBName, db.gUsuario, db.gUserPassWord});
        // A connection that did not open contributes no shapes.
        return db.gOpenFlag ? formasEnviadas() : QStringList();
    };
    // The reference differs from the harmless values only in the password, "y" instead of "x".
    const QStringList referencia = aceptar(3, QStringLiteral("y"));
    ASSERT_TRUE(datos::gDB().gOpenFlag);
    for (int k = 0; k < 4; ++k) {
        for (const QString& t : corpus()) {
            SCOPED_TRACE(QStringLiteral("caja %1: %2").arg(k).arg(t.left(60)).toStdString());
            const QStringList f = aceptar(k, t);
            // A server or database that does not exist opens nothing and sends nothing.
            if (datos::gDB().gOpenFlag) {
                EXPECT_EQ(f, referencia);
            }
            ++n;
            // Returning on the first failure ends the whole test, skipping the Registrar half.
            if (HasFailure()) return;
        }
    }

    // Registrar: the registered connections file gains at most one whole record
    // of five fields, or the text is refused with a message and nothing is written.
    reiniciarSesion();
    const QString bases = carpeta.archivo(QStringLiteral("BASES.TXT"));
    for (int k = 0; k < 4; ++k) {
        for (const QString& t : corpus()) {
            SCOPED_TRACE(QStringLiteral("Registrar, caja %1: %2").arg(k).arg(t.left(60)).toStdString());
            QFile::remove(bases);
            QFile::remove(traza());
            op->llamadas.clear();
            op->respuestas.assign(8, velmora::respuesta::No);
            // A fresh dialog per text, with a database that does not exist, so Registrar can write
            // the file but any connection it tries opens nothing.
            acceso::frmAcceso f;
            QStringList v{QStringLiteral("SQLITE"), QStringLiteral("NO_EXISTE"), QStringLiteral("OPERADOR"), QStringLiteral("x")};
            v[k] = t;
            QLineEdit* cajas[] = {f.TxtServidor, f.TxtDbName, f.TxtUserId, f.TxtUserPassword};
            for (int i = 0; i < 4; ++i) cajas[i]->setText(v[i]);
            f.CmdRegistrar_Click();
            QFile archivo(bases);
            if (archivo.open(QIODevice::ReadOnly)) {
                const QByteArray b = archivo.readAll();
                // At most one line break and exactly four commas on each non-blank line: one
                // record of five fields, so a comma or line break typed into a box cannot show up
                // as an extra separator.
                EXPECT_LE(b.count("\r\n"), 1) << b.toStdString();
                for (const QByteArray& linea : b.split('\n'))
                    if (!linea.trimmed().isEmpty()) {
                        EXPECT_EQ(linea.count(','), 4) << linea.toStdString();
                    }
            }
            // Registrar may open connections and nothing else: any traced statement with another
            // operation fails.
            for (const Sentencia& s : leerTraza(traza())) EXPECT_EQ(s.op, QStringLiteral("open")) << s.sql.toStdString();
            ++n;
            if (HasFailure()) return;
        }
    }
    // Covers both halves: neither accepting nor registering may change the demo base.
    EXPECT_EQ(huellaBase(base()), antes);
    corridas() += n;
    std::printf("dialogo de acceso (Aceptar y Registrar, cuatro cajas): %d textos\n", n);
}

TEST_F(HostilesDeSesion, CadaClaveDeLaLineaDeComandos)
{
    const char* claves[] = {"@Server", "@DbName", "@Usuario", "@Password", "@Caja", "@UsuarioLogeado", "@Menu", "@ParametroAdicional"};
    const QStringList inofensivos{QStringLiteral("SQLITE"), QStringLiteral("PERMUTAL_DEMO"), QStringLiteral("JPEREZ"), QStringLiteral("x"),
                                  QStringLiteral("4"), QStringLiteral("JPEREZ"), QStringLiteral("0705"), QStringLiteral("nada")};
    auto iniciar = [&](int k, const QString& t) {
        QFile::remove(traza());
        reiniciarSesion();
        datos::gDBEstadisticas().gOpenFlag = false;
        op->llamadas.clear();
        op->respuestas.assign(8, velmora::respuesta::No);
        QString linea;
        // Each key is written as "@Key=value;", e.g.
        // "@Server=SQLITE;@DbName=PERMUTAL_DEMO;@Usuario=<text>;...", so a ';' or '=' inside the
        // text sits in the middle of the line the program must split.
        for (int i = 0; i < 8; ++i) linea += QString::fromLatin1(claves[i]) + QLatin1Char('=') + (i == k ? t : inofensivos[i]) + QLatin1Char(';');
        QString cadena;
        long cursor = 3;
        app::InicializaSistema(linea, cadena, cursor);
        return formasEnviadas();
    };
    // The reference passes the same user as the harmless list, i.e. a plain start-up, and must
    // send something.
    const QStringList referencia = iniciar(2, QStringLiteral("JPEREZ"));
    ASSERT_FALSE(referencia.isEmpty());
    // Unlike the window tests, order and counts are not compared: each shape a hostile start-up
    // sends must belong to this set.
    std::set<QString> permitidas(referencia.begin(), referencia.end());
    // A harmless user too long for the usage log: the refused row is reported
    // and logged (AUX_ERR), which hostile texts may also cause.
    for (const QString& f : iniciar(2, QString(80, QLatin1Char('J')))) permitidas.insert(f);
    // Taken after the two reference start-ups, which already wrote to the base; the usage log is
    // left out because every start-up may add to it.
    const QByteArray antes = huellaSinUso(base());
    int n = 0;
    for (int k = 0; k < 8; ++k) {
        for (const QString& t : corpus()) {
            SCOPED_TRACE(QStringLiteral("%1=%2").arg(QString::fromLatin1(claves[k]), t.left(60)).toStdString());
            // Whatever the text, only the statements of a harmless start-up are sent
            // (fewer when the connection cannot open).
            for (const QString& f : iniciar(k, t)) EXPECT_TRUE(permitidas.count(f)) << f.toStdString();
            // Only when the main connection opened: its text must carry the program's keys with
            // the values the session kept.
            if (datos::gDB().gOpenFlag) textoSinClavesAjenas(datos::gDB().gCnn().ConnectionString(), {datos::gDB().gServidor, datos::gDB().gDBName,
                                                                                                       datos::gDB().gUsuario, datos::gDB().gUserPassWord});
            ++n;
            if (HasFailure()) return;
        }
    }
    // Only the usage log grew.
    EXPECT_EQ(huellaSinUso(base()), antes);
    corridas() += n;
    std::printf("linea de comandos (ocho claves): %d textos\n", n);
}

// Suppliers whose own data are hostile texts: a save stores them exactly and
// changes nothing else.
class HostilesGrabados : public Hostiles {
protected:
    struct Proveedor {
        QString codigo, nombre, calle;
    };
    static std::vector<Proveedor> proveedores()
    {
        // Every text of the corpus in a code, a name and a street.
        std::vector<Proveedor> v;
        const QStringList p = corpus();
        const int n = static_cast<int>(p.size());
        for (int i = 0; i < n; ++i) {
            // Each code is "H" plus the zero-padded index plus a corpus text, cut to 15 characters
            // and trimmed; for index 7 and the text "'--" it is "H007'--". Names and streets take
            // the texts three and five places on.
            const QString codigo = (QStringLiteral("H%1").arg(i, 3, 10, QLatin1Char('0')) + p[i]).left(15).trimmed();
            v.push_back({codigo, (QStringLiteral("Prov ") + p[(i + 3) % n]).left(60).trimmed(), (QStringLiteral("Calle ") + p[(i + 5) % n]).left(50).trimmed()});
        }
        return v;
    }
    void prepararBase() override
    {
        // Values are bound, not written into the statement, so hostile texts reach the table as
        // they are; the phone, locality and document number reuse the name, street and code cut to
        // 40, 40 and 13 characters.
        for (const Proveedor& x : proveedores())
            ejecutarConValores(base(),
                               QStringLiteral("INSERT INTO VT_PROVEEDORES (CODIGO, Razon_Social, CALLE, NUMERO, PISO, DEPARTAMENTO, Telefono, Localidad, "
                                              "Provincia, CPostal, Documento_Tipo, Numero_Documento, IVA) VALUES (?, ?, ?, '1', '', '', ?, ?, 'BA', '1000', 'CUIT', ?, 'RI')"),
                               {x.codigo, x.nombre, x.calle, x.nombre.left(40), x.calle.left(40), x.codigo.left(13)});
    }
    QString estadoOC(const QString& id) const
    {
        // Reads the order's ten provider fields; the results are compared below with a row joined
        // by '|'.
        return columna(QStringLiteral("SELECT CUENTA, NOMBRE, DOMICILIO, TELEFONO, LOCALIDAD, DOCUMENTONUMERO, IDPROVINCIA, CODIGOPOSTAL, DOCUMENTOTIPO, CONDICIONIVA "
                                     "FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"),
                       {id});
    }
};

TEST_F(HostilesGrabados, SeGuardanTalCualYNadaMasCambia)
{
    const QString id = kOcRecibidaSola;
    const QByteArray antes = huellaBase(base());
    // Kept to restore the order at the end, so the final fingerprint can be compared with the one
    // taken before.
    const QString original = estadoOC(id);
    for (const Proveedor& x : proveedores()) {
        SCOPED_TRACE(x.codigo.toStdString());
        op->llamadas.clear();
        escribirOC(id);
        escribir(proveedor(), x.codigo);
        enter(proveedor());
        // The label must show the supplier's name exactly, which shows the hostile code was found.
        ASSERT_EQ(ventana->lblProv()->text(), x.nombre);
        // Emptied after the lookup, so the statements examined below are only those of the F2
        // save.
        vaciarTraza();
        QTest::keyClick(proveedor(), Qt::Key_F2);
        pendientes();
        ASSERT_EQ(op->mensajes().size(), 2) << op->mensajes().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));

        // Every statement of the save has its expected text.
        const QString q = comillas(x.codigo), oc = comillas(id);
        // The street, then " 1  ", trimmed: "Calle '" gives "Calle ' 1".
        const QString domicilio = (x.calle + QStringLiteral(" 1  ")).trimmed();
        QStringList esperadas{
            QStringLiteral("SELECT TOP 1  * FROM VT_PROVEEDORES with(nolock)  WHERE LTRIM(RTRIM(CODIGO)) ='") + q + QStringLiteral("'"),
            QStringLiteral("SELECT TOP 1 * FROM CO_OCompraPendientes with(nolock)  WHERE TC='OC' AND IDCOMPROBANTE='") + oc + QStringLiteral("'"),
        };
        QStringList enviadas;
        for (const Sentencia& s : sentencias()) {
            enviadas << s.sql;
            EXPECT_TRUE(s.error.isEmpty()) << s.sql.toStdString() << " -> " << s.error.toStdString();
        }
        // The save's batch is the first statement starting with BEGIN TRANSACTION; partirLote
        // splits it into the change part and the history part.
        const QString lote = enviadas.filter(QRegularExpression(QStringLiteral("^BEGIN TRANSACTION"))).value(0);
        QString esperado = QStringLiteral("BEGIN TRANSACTION\r\n");
        for (const char* t : {"C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS"})
            esperado += QStringLiteral("UPDATE %1 SET CUENTA='").arg(QLatin1String(t)) + q + QStringLiteral("' WHERE TC='OC' AND IDCOMPROBANTE='") + oc
                        + QStringLiteral("'\r\n");
        esperado += QStringLiteral("UPDATE C_MV_CPTE SET CUENTA='") + q + QStringLiteral("', NOMBRE='") + comillas(x.nombre) + QStringLiteral("',DOMICILIO='")
                    + comillas(domicilio) + QStringLiteral("',TELEFONO='") + comillas(x.nombre.left(40).trimmed()) + QStringLiteral("',LOCALIDAD='")
                    + comillas(x.calle.left(40).trimmed()) + QStringLiteral("',IDPROVINCIA='BA',CODIGOPOSTAL='1000',DOCUMENTOTIPO='CUIT',DOCUMENTONUMERO='")
                    + comillas(x.codigo.left(13).trimmed()) + QStringLiteral("',CONDICIONIVA='RI' WHERE TC='OC' AND IDCOMPROBANTE='") + oc
                    + QStringLiteral("'\r\n");
        esperado += QStringLiteral("UPDATE V_MV_STOCK SET CUENTAPROVEEDOR='") + q + QStringLiteral("' WHERE  TC='IR' AND IDCOMPROBANTE='") + comillas(kIrSolo)
                    + QStringLiteral("' AND TC_ORIGEN='OC' AND IDCOMPROBANTE_ORIGEN='") + oc + QStringLiteral("'\r\n");
        // The change part must match character for character: three child-table updates, the
        // order's own update, then the stock update for the receipt kIrSolo.
        EXPECT_EQ(partirLote(lote).cambio, esperado);
        EXPECT_TRUE(partirLote(lote).historial.endsWith(QStringLiteral(", NULL\r\n")));
        EXPECT_TRUE(enviadas.contains(QStringLiteral("COMMIT TRANSACTION")));

        // The database holds the values exactly.
        const QStringList fila{x.codigo, x.nombre, domicilio, x.nombre.left(40).trimmed(), x.calle.left(40).trimmed(), x.codigo.left(13).trimmed(),
                                QStringLiteral("BA"), QStringLiteral("1000"), QStringLiteral("CUIT"), QStringLiteral("RI")};
        EXPECT_EQ(estadoOC(id), fila.join(QLatin1Char('|')));
        // The update was sent through V_MV_STOCK; the value must show up in MV_STOCK.
        EXPECT_EQ(columna(QStringLiteral("SELECT DISTINCT CUENTAPROVEEDOR FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE=?"), {kIrSolo}), x.codigo);
        for (const char* t : {"C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS"})
            EXPECT_EQ(columna(QStringLiteral("SELECT DISTINCT CUENTA FROM %1 WHERE TC='OC' AND IDCOMPROBANTE=?").arg(QLatin1String(t)), {id}), x.codigo) << t;
    }
    // The history holds each code as typed, quotes and all.
    QStringList codigos;
    for (const Proveedor& x : proveedores()) codigos << x.codigo;
    // One history row per save, in corpus order, each holding the code exactly as typed.
    EXPECT_EQ(filasSqlite(base(), QStringLiteral("SELECT PROVEEDOR_NUEVO FROM PERMUTAL_HISTORIAL ORDER BY FECHA, rowid")), codigos);
    // The history is emptied and the order, its child tables and the stock rows are put back, so
    // the fingerprint can show that nothing else changed.
    ejecutarConValores(base(), QStringLiteral("DELETE FROM PERMUTAL_HISTORIAL"), {});
    // Put the order back as it was: then nothing else may differ.
    const QStringList o = original.split(QLatin1Char('|'));
    ejecutarConValores(base(), QStringLiteral("UPDATE C_MV_CPTE SET CUENTA=?, NOMBRE=?, DOMICILIO=?, TELEFONO=?, LOCALIDAD=?, DOCUMENTONUMERO=?, IDPROVINCIA=?, "
                                              "CODIGOPOSTAL=?, DOCUMENTOTIPO=?, CONDICIONIVA=? WHERE TC='OC' AND IDCOMPROBANTE=?"),
                       {o.value(0), o.value(1), o.value(2), o.value(3), o.value(4), o.value(5), o.value(6), o.value(7), o.value(8), o.value(9), id});
    for (const char* t : {"C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS"})
        ejecutarConValores(base(), QStringLiteral("UPDATE %1 SET CUENTA=? WHERE TC='OC' AND IDCOMPROBANTE=?").arg(QLatin1String(t)), {o.value(0), id});
    ejecutarConValores(base(), QStringLiteral("UPDATE MV_STOCK SET CUENTAPROVEEDOR=? WHERE TC='IR' AND IDCOMPROBANTE=?"), {o.value(0), kIrSolo});
    EXPECT_EQ(huellaBase(base()), antes);
}

}  // namespace
