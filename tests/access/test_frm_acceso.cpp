// The "Control de Acceso" dialog: prompts, registered connections, Registrar,
// and the dialog as the session's way of asking for its connection.
#include "Acceso_prueba.h"

#include "access/Acceso.h"
#include "access/BasesTxt.h"
#include "companion/Velmora2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using acceso::frmAcceso;
using datos::gDB;

namespace {

// Fixture for the dialog tests; carpeta, op, escribirBases, bytesBases and hayBases come from
// prueba::PruebaAcceso. Its helpers act through focus, keys and mouse clicks, so the dialog's own
// handlers run as they would for an operator.
class DialogoAcceso : public prueba::PruebaAcceso {
protected:
    // An embedded database the quick test can open (server SQLITE).
    void crearBase(const char* archivo) { prueba::ejecutarSqlite(carpeta.archivo(QString::fromUtf8(archivo)), "CREATE TABLE A (X INT);"); }
    // Texts of the registered-connections list in display order, so a test can compare them with
    // the order of the file.
    static QStringList entradas(const frmAcceso& f)
    {
        QStringList r;
        for (int i = 0; i < f.lstBases->count(); ++i) r << f.lstBases->item(i)->text();
        return r;
    }
    // Focus first, then select all. keyClicks replaces the selection, so the typed text replaces a
    // prompt or an earlier value instead of being added to it.
    static void escribir(QLineEdit* t, const QString& texto)
    {
        t->setFocus();
        t->selectAll();
        QTest::keyClicks(t, texto);
    }
    // Clicks the centre of the row's rectangle in viewport coordinates, where QListWidget takes
    // its mouse events. The rectangle only has meaning once the dialog is shown and laid out, so
    // callers show it first.
    static void clickEntrada(frmAcceso& f, int fila)
    {
        const QRect r = f.lstBases->visualItemRect(f.lstBases->item(fila));
        QTest::mouseClick(f.lstBases->viewport(), Qt::LeftButton, {}, r.center());
    }
    // Registers two connections. The first has a server carrying a port after the colon and the
    // second a bare server, so tests can see the port split off and the held port kept.
    void registrarDos()
    {
        acceso::RegistraConexion(QStringLiteral("STOCK / SRV"), QStringLiteral("Stock"), QStringLiteral("Stock"), QStringLiteral("Stock"),
                                 QStringLiteral("srv:1500"));
        acceso::RegistraConexion(QStringLiteral("VENTAS / OTRO"), QStringLiteral("Ventas"), QStringLiteral("Ventas"), QStringLiteral("Ventas"),
                                 QStringLiteral("otro"));
    }
};


// With no connections file, the list is empty with no current row, Aceptar is false, the port
// starts at 1433 and the platform box has two entries. Each text box shows its prompt wholly
// selected in the prompt colour, and the password box is masked.
TEST_F(DialogoAcceso, SinArchivoListaVaciaEIndicaciones)
{
    frmAcceso f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Control de Acceso"));
    EXPECT_EQ(f.lstBases->count(), 0);
    EXPECT_EQ(f.lstBases->currentRow(), -1);
    EXPECT_FALSE(f.Aceptar);
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1433"));
    EXPECT_EQ(f.CboPlataformaDB->count(), 2);
    EXPECT_EQ(f.CboPlataformaDB->itemText(1), QStringLiteral("ORACLE"));
    EXPECT_EQ(f.TxtUserPassword->echoMode(), QLineEdit::Password);
    // Each box paired with the prompt it must show. The password box is in the table with an empty
    // prompt, so its colour is checked too.
    const std::pair<QLineEdit*, const char*> indicaciones[] = {
        {f.TxtUserId, "Ingrese el usuario"},
        {f.TxtDbName, "ingrese el nombre de la base de datos"},
        {f.TxtServidor, "ingrese el nombre del servidor e instancia"},
        {f.TxtUserPassword, ""},
    };
    for (const auto& [caja, texto] : indicaciones) {
        EXPECT_EQ(caja->text(), QString::fromUtf8(texto)) << caja->objectName().toStdString();
        EXPECT_EQ(caja->selectedText(), QString::fromUtf8(texto));
        EXPECT_EQ(caja->palette().color(QPalette::Text), frmAcceso::colorIndicacion());
    }
    // The prompt colour is pinned to this exact value, so the test fails if it changes.
    EXPECT_EQ(frmAcceso::colorIndicacion(), QColor(2, 0, 0));
    // Emptying a box brings its prompt back, selected; typing over it replaces it.
    escribir(f.TxtDbName, QStringLiteral("Stock"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("Stock"));
    f.TxtDbName->clear();
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ingrese el nombre de la base de datos"));
    // A selection equal to the whole text means the next keystroke replaces the prompt.
    EXPECT_EQ(f.TxtDbName->selectedText(), f.TxtDbName->text());
    // The user box gets its prompt back when it receives the focus.
    f.TxtUserId->clear();
    f.show();
    // Focus events only reach a widget of the active window. The dialog is therefore shown and
    // made active before setFocus; otherwise the focus-in that restores the prompt would never
    // arrive.
    QApplication::setActiveWindow(&f);
    f.TxtUserId->setFocus();
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));
}

// Opening the dialog with two registered connections selects the first and loads its server, port
// and database. A click or an arrow key on another row reloads the boxes, and selecting never
// accepts.
TEST_F(DialogoAcceso, ElegirUnaConexionCargaLasCajas)
{
    registrarDos();
    frmAcceso f;
    EXPECT_EQ(entradas(f), (QStringList{QStringLiteral("STOCK / SRV"), QStringLiteral("VENTAS / OTRO")}));
    EXPECT_EQ(f.lstBases->currentRow(), 0);
    // The port is split off; the stored user and password never reach the boxes.
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SRV"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("Stock"));
    EXPECT_EQ(f.TxtUserId->text(), QStringLiteral("Ingrese el usuario"));   // emptied, then the load's prompt
    EXPECT_EQ(f.TxtUserPassword->text(), QString());
    // usuarioElegido and claveElegida still give the stored user and password, though the boxes
    // never show them.
    EXPECT_EQ(f.usuarioElegido(), QStringLiteral("Stock"));
    EXPECT_EQ(f.claveElegida(), QStringLiteral("Stock"));
    f.show();
    clickEntrada(f, 1);
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("otro"));   // a server without port is taken as stored
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("Ventas"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("1500"));     // the port the dialog holds stays
    f.lstBases->setFocus();
    // Arrow keys move the current row as clicks do and load that entry back, port included.
    QTest::keyClick(f.lstBases, Qt::Key_Up);
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SRV"));
    // Neither the click nor the key closes or accepts the dialog.
    EXPECT_FALSE(f.Aceptar);
}

// DatosBase looks a connection up by its whole name. Blanks around the name are ignored, but case
// is not, and a prefix does not match. The table gives the server expected, and an empty one means
// the name is not found.
TEST_F(DialogoAcceso, BusquedaPorNombreExacto)
{
    registrarDos();
    const struct {
        const char* nombre;
        const char* servidor;   // "" = not found
    } casos[] = {{"STOCK / SRV", "srv:1500"}, {"  VENTAS / OTRO ", "otro"}, {"stock / srv", ""}, {"STOCK", ""}};
    for (const auto& c : casos) {
        frmAcceso g;
        // A lookup that finds nothing keeps what the dialog held before.
        g.DatosBase(QStringLiteral("VENTAS / OTRO"));
        g.DatosBase(QString::fromUtf8(c.nombre));
        // servidorElegido keeps the stored form with its port, unlike the server box. For a name
        // not found, the expected value is the primed entry's server: stock / srv leaves otro.
        const QString esperado = *c.servidor ? QString::fromUtf8(c.servidor) : QStringLiteral("otro");
        EXPECT_EQ(g.servidorElegido(), esperado) << c.nombre;
    }
}

// A file line whose first field is blank is skipped. The next line becomes the only entry,
// selected on opening, and its server is shown upper-cased and split at the colon into S2 and 7.
TEST_F(DialogoAcceso, LineaSinNombreNoSeLista)
{
    // Two CRLF-terminated lines in the file's comma-separated layout. The first has only a blank
    // before its first comma.
    escribirBases(" ,A,A,x,s1\r\nB / S,B,B,x,s2:7\r\n");
    frmAcceso f;
    EXPECT_EQ(entradas(f), QStringList{QStringLiteral("B / S")});
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("S2"));
    EXPECT_EQ(f.TxtPuerto->text(), QStringLiteral("7"));
}

// A double click on the second row accepts the dialog opened by MuestraDialogoAcceso. The dialog
// then fills the request from that entry and returns true.
TEST_F(DialogoAcceso, DobleClickAceptaLaEntrada)
{
    registrarDos();
    // The request starts with other values, so the test sees each of them overwritten: server and
    // database from the entry, and user and password emptied along with the boxes.
    datos::PedidoConexion p;
    p.servidor = QStringLiteral("antes");
    p.usuario = QStringLiteral("ana");
    p.clave = QStringLiteral("c");
    prueba::conDialogo([](frmAcceso& f) {
        // A single click first makes row 1 current and loads it; the double click then accepts
        // with the boxes already loaded.
        const QRect r = f.lstBases->visualItemRect(f.lstBases->item(1));
        QTest::mouseClick(f.lstBases->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(f.lstBases->viewport(), Qt::LeftButton, {}, r.center());
        if (f.isVisible()) f.reject();   // keeps a failing test from hanging
    });
    EXPECT_TRUE(acceso::MuestraDialogoAcceso(p));
    EXPECT_EQ(p.servidor, QStringLiteral("otro"));
    EXPECT_EQ(p.base, QStringLiteral("Ventas"));
    EXPECT_EQ(p.usuario, QString());   // emptied by the selection
    EXPECT_EQ(p.clave, QString());
    // plataforma 0 is the first entry of the platform box, the one the dialog starts with.
    EXPECT_EQ(p.plataforma, 0);
}

// Registrar runs a quick test, appends a line to the connections file, refills the list and
// selects its first entry. A name already registered is refused with a message, and nothing else
// changes.
TEST_F(DialogoAcceso, RegistrarConPruebaRapida)
{
    // The quick test asks for database STOCK; the embedded engine, like SQL
    // Server, finds the database whatever the case of its name.
    crearBase("Stock.db");
    crearBase("Ventas.db");
    // A session database name set beforehand shows whether Registrar tried the typed credentials
    // on the session. It must still read SESION afterwards.
    gDB().gDBName = QStringLiteral("SESION");
    frmAcceso f;
    // Blanks around the server are dropped, and the entry is named after the upper-cased database
    // and server: STOCK / SQLITE.
    escribir(f.TxtServidor, QStringLiteral(" SQLITE "));
    escribir(f.TxtDbName, QStringLiteral("Stock"));
    escribir(f.TxtUserId, QStringLiteral("nadie"));
    escribir(f.TxtUserPassword, QStringLiteral("nada"));
    QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
    // op records each message box. None may appear on success; otherwise their texts are printed.
    ASSERT_TRUE(op->llamadas.empty()) << op->mensajes().join(QLatin1Char('|')).toStdString();
    // The line has five comma-separated fields: the name, the database, a field holding Stock, a
    // field Desencripta turns back into Stock, and the server with the CRLF ending. The typed user
    // nadie and password nada are not among them.
    const QList<QByteArray> campos = bytesBases().split(',');
    ASSERT_EQ(campos.size(), 5);
    EXPECT_EQ(campos[0], "STOCK / SQLITE");
    EXPECT_EQ(campos[1], "Stock");
    EXPECT_EQ(campos[2], "Stock");
    EXPECT_EQ(velmora::Desencripta(QString::fromLatin1(campos[3])), QStringLiteral("Stock"));
    EXPECT_EQ(campos[4], "SQLITE\r\n");
    // The quick test leaves the session connection closed.
    EXPECT_EQ(gDB().gCnn().State(), ado::adStateClosed);
    EXPECT_EQ(gDB().gDBName, QStringLiteral("SESION"));   // the typed credentials were never tried
    EXPECT_EQ(entradas(f), QStringList{QStringLiteral("STOCK / SQLITE")});
    EXPECT_EQ(f.TxtUserId->text(), QString());            // the refill selected the entry again

    // A second registration follows the first; the list keeps file order and selects the first.
    escribir(f.TxtDbName, QStringLiteral("ventas"));
    QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
    EXPECT_TRUE(op->llamadas.empty());
    EXPECT_EQ(entradas(f), (QStringList{QStringLiteral("STOCK / SQLITE"), QStringLiteral("VENTAS / SQLITE")}));
    // After the refill the first entry is current again and loads its database, Stock, into the
    // box.
    EXPECT_EQ(f.lstBases->currentRow(), 0);
    EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("Stock"));
    EXPECT_EQ(bytesBases().count("\r\n"), 2);

    // The same name again (any port) is refused and nothing else happens.
    escribir(f.TxtServidor, QStringLiteral("sqlite:99"));
    escribir(f.TxtDbName, QStringLiteral("STOCK"));
    const QByteArray antes = bytesBases();
    QTest::mouseClick(f.CmdRegistrar, Qt::LeftButton);
    // Exactly one box, the refusal, with OK and information buttons and the title Atencion.
    ASSERT_EQ(op->llamadas.size(), 1u);
    EXPECT_EQ(op->llamadas[0].texto, QStringLiteral("La conexion que intenta registrar ya existe "));
    EXPECT_EQ(op->llamadas[0].botones, velmora::botones::OK + velmora::botones::Informacion);
    EXPECT_EQ(op->llamadas[0].titulo, QStringLiteral("Atencion"));
    EXPECT_EQ(bytesBases(), antes);
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("sqlite:99"));   // not even trimmed or refilled
}

// Registrar normalises the port box. Zero, text without digits or an empty box gives 1433, and
// digits followed by other characters keep the leading digits, so 2000x gives 2000.
TEST_F(DialogoAcceso, ReglaDelPuerto)
{
    crearBase("Stock.db");
    const struct {
        const char* puerto;
        const char* esperado;
    } casos[] = {{"0", "1433"}, {"abc", "1433"}, {"", "1433"}, {"1500", "1500"}, {"2000x", "2000"}};
    for (const auto& c : casos) {
        // Each case starts without the file, since registering the same STOCK / SQLITE name twice
        // would be refused.
        QFile::remove(carpeta.archivo(QStringLiteral("BASES.TXT")));
        frmAcceso f;
        f.TxtServidor->setText(QStringLiteral("SQLITE"));
        f.TxtDbName->setText(QStringLiteral("Stock"));
        f.TxtPuerto->setText(QString::fromUtf8(c.puerto));
        // The slot is called directly, so no window or click is needed.
        f.CmdRegistrar_Click();
        EXPECT_EQ(f.puerto(), QString::fromUtf8(c.esperado)) << c.puerto;
        EXPECT_TRUE(hayBases());
    }
    EXPECT_TRUE(op->llamadas.empty());
}

// A server on a closed port makes both the typed-credentials test and the registration's own test
// fail. Two boxes appear, the file is not written, and the session object keeps the typed server
// and user while staying closed.
TEST_F(DialogoAcceso, AmbasPruebasFallanNadaSeEscribe)
{
    const QString servidor = QStringLiteral("127.0.0.1,%1").arg(prueba::puertoCerrado());
    frmAcceso f;
    f.TxtServidor->setText(servidor);
    f.TxtDbName->setText(QStringLiteral("Stock"));
    f.TxtUserId->setText(QStringLiteral("sa"));
    f.TxtUserPassword->setText(QStringLiteral("x"));
    // Scripted answer handed to op for the boxes of this run.
    op->respuestas = {velmora::respuesta::No};
    f.CmdRegistrar_Click();
    ASSERT_EQ(op->llamadas.size(), 2u) << op->mensajes().join(QLatin1Char('|')).toStdString();
    // First the connection error box of the typed credentials' test...
    EXPECT_EQ(op->llamadas[0].titulo, QStringLiteral(" Error de Conexion a Base de Datos"));
    // The error box text starts with the SQL state reported for the failed connection and names
    // the user sa.
    EXPECT_TRUE(op->llamadas[0].texto.startsWith(QLatin1String(" Estado de Sql: 08S01")));
    EXPECT_TRUE(op->llamadas[0].texto.contains(QLatin1String("usuario sa existe")));
    // ...then the registration's own notice.
    EXPECT_EQ(op->llamadas[1].texto,
              QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + servidor + QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"));
    EXPECT_EQ(op->llamadas[1].botones, velmora::botones::OK + velmora::botones::Informacion);
    EXPECT_EQ(op->llamadas[1].titulo, QStringLiteral("AVISO AL OPERADOR"));
    EXPECT_FALSE(hayBases());
    EXPECT_FALSE(gDB().gOpenFlag);
    EXPECT_EQ(gDB().gServidor, servidor);   // the session object took the typed values
    EXPECT_EQ(gDB().gUsuario, QStringLiteral("sa"));
}

// Values the comma-separated file cannot hold are refused before any connection is tried, each
// with one Atencion box. These are a comma or a line break in the database and a comma or a double
// quote in the server; a line break in the database gets the comma message too.
TEST_F(DialogoAcceso, UnValorQueElArchivoNoAdmiteSeRechaza)
{
    crearBase("Stock.db");
    const struct {
        const char* servidor;
        const char* base;
        const char* comienzo;
    } casos[] = {
        {"SQLITE", "St,ock", "La base de datos ingresada contiene una coma"},
        {"SQLITE", "Stock\nX", "La base de datos ingresada contiene una coma"},
        {"SQ,LI,TE", "Stock", "El servidor ingresado contiene una coma"},
        {"\"SQLITE", "Stock", "El servidor ingresado contiene una coma"},
    };
    for (const auto& c : casos) {
        // op outlives each dialog, so its record is cleared per case to count only that case's
        // box.
        op->llamadas.clear();
        frmAcceso f;
        f.TxtServidor->setText(QString::fromUtf8(c.servidor));
        f.TxtDbName->setText(QString::fromUtf8(c.base));
        f.CmdRegistrar_Click();
        ASSERT_EQ(op->llamadas.size(), 1u) << c.base;
        EXPECT_TRUE(op->llamadas[0].texto.startsWith(QString::fromUtf8(c.comienzo))) << op->llamadas[0].texto.toStdString();
        EXPECT_EQ(op->llamadas[0].titulo, QStringLiteral("Atencion"));
        EXPECT_FALSE(hayBases());
        EXPECT_EQ(gDB().gCnn().State(), ado::adStateClosed);
    }
}

// After a successful Registrar, an ODBC.exe in the folder is started without waiting. It receives
// one argument built from the server and the session's database.
TEST_F(DialogoAcceso, TrasRegistrarSeIniciaOdbcExe)
{
    crearBase("Stock.db");
    const QString salida = carpeta.archivo(QStringLiteral("odbc_args.txt"));
    const QString programa = carpeta.archivo(QStringLiteral("ODBC.exe"));
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A shell script that prints each argument followed by | into a temporary file and then
        // renames it. The output therefore appears only when complete, and the wait below never
        // reads half a file.
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s|' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(salida).toUtf8());
    }
    // Without the owner execute bit the script could not be started.
    QFile::setPermissions(programa, QFile::permissions(programa) | QFileDevice::ExeOwner);
    gDB().gDBName = QStringLiteral("SESION");
    frmAcceso f;
    f.TxtServidor->setText(QStringLiteral("SQLITE"));
    f.TxtDbName->setText(QStringLiteral("Stock"));
    f.CmdRegistrar_Click();
    EXPECT_TRUE(op->llamadas.empty());
    // Started without waiting: wait for its output.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(salida), 10000);
    QFile r(salida);
    ASSERT_TRUE(r.open(QIODevice::ReadOnly));
    // The quick test succeeded, so the database is the session's.
    EXPECT_EQ(r.readAll(), QByteArray("Server=SQLITE;DB=SESION;|"));
}

// --- The dialog as the session's way of asking for the connection -------------------

TEST_F(DialogoAcceso, InicioSinLineaDeComandosMuestraElDialogo)
{
    // The demo database, in one transaction (statement by statement it takes seconds).
    prueba::ejecutarSqlite(carpeta.archivo(QStringLiteral("PERMUTAL_DEMO.db")),
                           QStringLiteral("BEGIN;\n") + prueba::leerFuente(QStringLiteral("app/demo/esquema.sql"))
                               + prueba::leerFuente(QStringLiteral("app/demo/datos.sql")) + QStringLiteral("\nCOMMIT;"));
    // instalarDialogoAcceso makes this dialog the one OpenServerADODB opens when it is given no
    // connection text, as below.
    acceso::instalarDialogoAcceso();
    auto& db = gDB();
    bool visto = false;
    // The callback checks the prompts in the server and database boxes and the first platform
    // chosen. It then types the demo database's server, name and user and clicks Aceptar.
    prueba::conDialogo([&](frmAcceso& f) {
        visto = true;
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Control de Acceso"));
        EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("ingrese el nombre del servidor e instancia"));
        EXPECT_EQ(f.TxtDbName->text(), QStringLiteral("ingrese el nombre de la base de datos"));
        EXPECT_EQ(f.CboPlataformaDB->currentIndex(), 0);
        escribir(f.TxtServidor, QStringLiteral("SQLITE"));
        escribir(f.TxtDbName, QStringLiteral("PERMUTAL_DEMO"));
        escribir(f.TxtUserId, QStringLiteral("ADMIN"));
        QTest::mouseClick(f.bcAceptar, Qt::LeftButton);
    });
    // The callback runs while this call waits on the dialog.
    db.OpenServerADODB(true, 3, QString(), true, true);
    EXPECT_TRUE(visto);
    EXPECT_TRUE(db.gOpenFlag);
    EXPECT_EQ(db.gCnn().State(), ado::adStateOpen);
    // The connection string is built from the typed server, database and user, with an empty
    // password.
    EXPECT_EQ(db.gConnString, QStringLiteral("PROVIDER=SQLOLEDB;Server=SQLITE;Database =PERMUTAL_DEMO;UId=ADMIN;Pwd=;"));
    EXPECT_TRUE(op->llamadas.empty()) << op->mensajes().join(QLatin1Char('|')).toStdString();
}

// Cancelling, by the Cancelar button or by Escape, leaves the session closed, takes back none of
// the typed server and shows no message.
TEST_F(DialogoAcceso, CancelarTerminaSinMasMensajes)
{
    acceso::instalarDialogoAcceso();
    auto& db = gDB();
    const std::function<void(frmAcceso&)> formas[] = {
        [](frmAcceso& f) { QTest::mouseClick(f.bcCancelar, Qt::LeftButton); },
        [](frmAcceso& f) { QTest::keyClick(&f, Qt::Key_Escape); },
    };
    for (const auto& cancelar : formas) {
        prueba::conDialogo([&](frmAcceso& f) {
            f.TxtServidor->setText(QStringLiteral("SQLITE"));
            cancelar(f);
            // A dialog still open after the cancel is rejected, so the loop goes on instead of
            // waiting.
            if (f.isVisible()) f.reject();
        });
        db.OpenServerADODB(true, 3, QString(), true, true);
        EXPECT_FALSE(db.gOpenFlag);
        EXPECT_EQ(db.gCnn().State(), ado::adStateClosed);
        EXPECT_TRUE(db.gServidor.isEmpty());   // nothing taken back
    }
    EXPECT_TRUE(op->llamadas.empty());
}

// bcAceptar_Click sets Aceptar. Showing the same dialog again and closing it by its frame leaves
// that true, while a fresh dialog closed by its frame stays false.
TEST_F(DialogoAcceso, CerrarPorElMarcoNoCambiaAceptar)
{
    frmAcceso f;
    f.show();
    f.bcAceptar_Click();
    f.show();
    f.close();
    EXPECT_TRUE(f.Aceptar);   // an earlier Aceptar of the same dialog stands
    frmAcceso g;
    g.show();
    g.close();
    EXPECT_FALSE(g.Aceptar);
}

// Choosing the second platform and accepting gives plataforma 1 and the typed server back in the
// request.
TEST_F(DialogoAcceso, OracleElegidoVuelveAlPedido)
{
    datos::PedidoConexion p;
    prueba::conDialogo([](frmAcceso& f) {
        f.TxtServidor->setText(QStringLiteral("ORA1"));
        f.TxtDbName->setText(QStringLiteral("svc"));
        f.CboPlataformaDB->setCurrentIndex(1);
        f.bcAceptar_Click();
    });
    EXPECT_TRUE(acceso::MuestraDialogoAcceso(p));
    EXPECT_EQ(p.plataforma, 1);
    EXPECT_EQ(p.servidor, QStringLiteral("ORA1"));
}

// Keyboard only. Aceptar is the default button, so Enter accepts from the server box or the list,
// while tabbing to Cancelar and pressing Enter rejects. Focus starts on the list when connections
// exist and on the server box otherwise.
TEST_F(DialogoAcceso, TeclasSinRaton)
{
    struct Caso {
        const char* nombre;
        bool conBases;
        QPushButton* frmAcceso::*boton;   // null: Enter where the focus starts
        bool aceptar;
    } casos[] = {
        {"Aceptar enfocado", false, &frmAcceso::bcAceptar, true},
        {"Cancelar enfocado", false, &frmAcceso::bcCancelar, false},
        {"Enter en el servidor", false, nullptr, true},
        {"Aceptar enfocado con conexiones", true, &frmAcceso::bcAceptar, true},
        {"Cancelar enfocado con conexiones", true, &frmAcceso::bcCancelar, false},
        {"Enter en la lista", true, nullptr, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The file is removed in each case, so the cases without connections start with an empty
        // list.
        QFile::remove(carpeta.archivo(QStringLiteral("BASES.TXT")));
        if (c.conBases) registrarDos();
        frmAcceso f;
        f.show();
        // Waiting for the window to be active lets hasFocus hold and the typed keys reach the
        // dialog.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
        EXPECT_TRUE(f.bcAceptar->isDefault());
        if (c.conBases) {
            // The keyboard starts on the registered connections.
            EXPECT_TRUE(f.lstBases->hasFocus());
        } else {
            // On the server box, its prompt wholly selected: typing replaces it.
            ASSERT_TRUE(f.TxtServidor->hasFocus());
            EXPECT_EQ(f.TxtServidor->selectedText(), QStringLiteral("ingrese el nombre del servidor e instancia"));
            prueba::teclear(QStringLiteral("SQLITE"));
            EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("SQLITE"));
        }
        if (c.boton) {
            // tabularHasta moves the focus with Tab until the chosen button has it.
            ASSERT_TRUE(prueba::tabularHasta(f.*c.boton));
        }
        prueba::tecla(Qt::Key_Return);
        // Enter closes the dialog either way; Aceptar tells accepting from rejecting.
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.Aceptar, c.aceptar);
    }
    EXPECT_TRUE(op->llamadas.empty());
}

// Clicking inside a box that shows its prompt selects the whole prompt, so typing replaces it. A
// click in real text only places the cursor.
TEST_F(DialogoAcceso, UnClicEnUnaIndicacionLaSeleccionaEntera)
{
    frmAcceso f;
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    for (QLineEdit* caja : {f.TxtDbName, f.TxtUserId, f.TxtServidor}) {
        SCOPED_TRACE(caja->objectName().toStdString());
        // frmAcceso::indicacion gives a box's prompt by the box's object name.
        const QString indicacion = frmAcceso::indicacion(caja->objectName());
        QTest::mouseClick(caja, Qt::LeftButton, {}, QPoint(caja->width() / 3, caja->height() / 2));
        EXPECT_TRUE(caja->hasFocus());
        EXPECT_EQ(caja->text(), indicacion);
        EXPECT_EQ(caja->selectedText(), indicacion);
    }
    // The loop ends on the server box, so these keys go there and replace its selected prompt.
    prueba::teclear(QStringLiteral("srv"));
    EXPECT_EQ(f.TxtServidor->text(), QStringLiteral("srv"));
    // A text the operator typed is edited as any other.
    QTest::mouseClick(f.TxtServidor, Qt::LeftButton, {}, QPoint(2, f.TxtServidor->height() / 2));
    EXPECT_TRUE(f.TxtServidor->selectedText().isEmpty());
}

}  // namespace
