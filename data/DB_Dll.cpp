/*
 * Manages the program's database session: one shared ADO connection created on first use and
 * opened either against a server or against an Access file, plus the statements and recordsets run
 * on it. A server name holding "#" selects the Oracle connection text. Statements pass through
 * prepararSentencia and the synonym and Oracle translations before reaching the connection, and
 * Oracle texts go statement by statement through EjecutaScriptOracle. Failures arrive as
 * exceptions turned into Fallo values. A lost link is detected by conexionPerdida and handled by
 * reconectar, silently the first time in a call and by asking the operator after that. gOpenFlag
 * records whether the last open or reconnection succeeded.
 */
#include "DB_Dll.h"

#include "DialectoOracle.h"
#include "Escaner.h"
#include "Literales.h"
#include "Pasos.h"
#include "ReportaError.h"
#include "ScriptOracle.h"
#include "Sesion.h"
#include "Sinonimos.h"

#include "ado/TextoConexion.h"
#include "companion/Operador.h"
#include "companion/Terminacion.h"
#include "companion/Velmora2.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace datos {

using ado::Fallo;
using ado::Variant;
namespace num = ado::num;

namespace {
const QString CRLF = QStringLiteral("\r\n");
const QString CR = QStringLiteral("\r");

// One dialog hook for the whole program, kept in a function-local static so it exists before first
// use. With no hook installed, pedirParametros refuses.
DialogoAcceso& dialogoAcceso()
{
    static DialogoAcceso d;
    return d;
}

// Keyword tests look at the statement's own words, never inside its literals.
bool contiene(const QString& texto, const char* palabra)
{
    return escaner::contiene(texto, QString::fromLatin1(palabra));
}

}  // namespace

DB_Dll::DB_Dll() = default;
DB_Dll::~DB_Dll() = default;

ado::Connection& DB_Dll::gCnn()
{
    return *gCnnRef();
}

// Creates an empty connection on the first request, so gCnn never dereferences null. The same
// shared object goes to every caller until fijarConexion or AbrirRecordset replaces it.
std::shared_ptr<ado::Connection> DB_Dll::gCnnRef()
{
    if (!cnn_) cnn_ = std::make_shared<ado::Connection>();
    return cnn_;
}

// Replaces the session's connection. Passing null makes the next gCnnRef create a fresh, unopened
// one.
void DB_Dll::fijarConexion(std::shared_ptr<ado::Connection> c)
{
    cnn_ = std::move(c);
}

// Installs the hook that pedirParametros asks for server, base, user and password.
void DB_Dll::fijarDialogoAcceso(DialogoAcceso d)
{
    dialogoAcceso() = std::move(d);
}

// ---------------------------------------------------------------------------
// Connection
// ---------------------------------------------------------------------------

namespace {
// A value that would end its item early (";") or lose its edges travels
// quoted, as OLE DB reads it; ordinary values keep the suite's plain form.
QString valorConexion(const QString& v)
{
    // Quoting example: the value pa;ss is sent as "pa;ss", and "ab is sent as """ab" with its
    // quote doubled. A plain value such as sa passes unchanged.
    const bool necesita = v.contains(QLatin1Char(';')) || v.startsWith(QLatin1Char('"')) || v.startsWith(QLatin1Char('\''))
                          || v.startsWith(QLatin1Char('{')) || (!v.isEmpty() && (v.front().isSpace() || v.back().isSpace()));
    if (!necesita) return v;
    return QLatin1Char('"') + QString(v).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}
}  // namespace

QString DB_Dll::CadenaConexionServidor() const
{
    // The "#" that pedirParametros appends marks an Oracle session. The provider is named
    // literally, and the base name serves as Data Source while the server name itself is not sent.
    if (gServidor.contains(QLatin1Char('#')))
        return QStringLiteral("Provider=OraOLEDB.Oracle.1;Data Source=") + valorConexion(gDBName) + QStringLiteral(";User Id=")
               + valorConexion(gUsuario) + QStringLiteral(";Password=") + valorConexion(gUserPassWord) + QStringLiteral(";");
    // Otherwise the SQL Server form is built, with the provider from pSQLOLEDB and gExtended
    // appended unquoted after the last ";".
    return QStringLiteral("PROVIDER=") + pSQLOLEDB() + QStringLiteral(";") + QStringLiteral("Server=") + valorConexion(gServidor)
           + QStringLiteral(";") + QStringLiteral("Database =") + valorConexion(gDBName) + QStringLiteral(";") + QStringLiteral("UId=")
           + valorConexion(gUsuario) + QStringLiteral(";") + QStringLiteral("Pwd=") + valorConexion(gUserPassWord) + QStringLiteral(";")
           + gExtended;
}

// Fills the request with the current session values so the dialog shows them, and copies the
// edited values back only when the operator accepts. Refusal, or having no hook, clears gOpenFlag
// and leaves the session values untouched.
bool DB_Dll::pedirParametros()
{
    PedidoConexion p;
    p.base = gDBName;
    p.servidor = gServidor;
    p.usuario = gUsuario;
    p.clave = gUserPassWord;
    p.plataforma = 0;
    const bool aceptado = dialogoAcceso() ? dialogoAcceso()(p) : false;
    if (!aceptado) {
        gOpenFlag = false;
        return false;
    }
    gOpenFlag = true;
    gDBName = p.base;
    gServidor = p.servidor;
    gUsuario = p.usuario;
    gUserPassWord = p.clave;
    // A platform above zero chooses Oracle: the provider changes and "#" is appended once to the
    // server name, which is what CadenaConexionServidor tests. For example, server db1 becomes
    // db1#.
    if (p.plataforma > 0) {
        gProveedor = QStringLiteral("OraOLEDB.Oracle.1");
        if (!gServidor.contains(QLatin1Char('#'))) gServidor += QLatin1Char('#');
    } else {
        gProveedor = pSQLOLEDB();
    }
    return true;
}

// Builds the message from the first entry of the connection's error collection, so it must be
// called only when that collection holds an error. It returns the message box answer, which
// callers compare with respuesta::Si.
int DB_Dll::cajaErrorConexion()
{
    const ado::Error& e = gCnn().errors().Item(0);
    const DB_Dll& s = gDB();
    const QString texto = QStringLiteral(" Estado de Sql: ") + e.SQLState + CR + QStringLiteral("Numero de Error: ") + QString::number(e.Number) + CR
                          + QStringLiteral("Descripcion: ") + e.Description + CR + QStringLiteral("Codigo Nativo: ") + QString::number(e.NativeError)
                          + CR + CRLF + QStringLiteral("Nombre de Proceso: ") + velmora::NombreEjecutable() + CR + CRLF + CRLF
                          + QStringLiteral("1. Verifique el Usuario, contraseña y base de datos") + CRLF
                          + QStringLiteral("2. Verifique el nombre del servidor, quizas necesite agregarle el nombre de la instancia, por ejemplo : ")
                          + s.gServidor + QStringLiteral("\\VELMORA") + CRLF + QStringLiteral("3. Verifique si el inicio de sesion para el usuario ")
                          + s.gUsuario + QStringLiteral(" existe") + CRLF + CRLF + CRLF + QStringLiteral(" - Desea Intentarlo Nuevamente??? ");
    return velmora::MsgBox(texto, velmora::botones::SiNo + velmora::botones::Critico, QStringLiteral(" Error de Conexion a Base de Datos"));
}

// The step index advances only on success, so after a handled failure the loop resumes at the step
// that failed. terminar ends the run early without an error.
void DB_Dll::OpenServerADODB(bool PideParametrosSQL, long lCursor, const QString& ConnString, bool ValidaAdmin, bool MuestraError)
{
    bool reintentado = false;
    bool terminar = false;
    const std::function<void()> pasos[] = {
        [&] { gOpenFlag = true; },
        [&] {
            if (gProveedor.trimmed().isEmpty()) gProveedor = pSQLOLEDB();
        },
        [&] { gConnString = ConnString.trimmed().isEmpty() ? CadenaConexionServidor() : ConnString; },
        [&] {
            // If the operator declines, the run ends with gOpenFlag already cleared by
            // pedirParametros. Accepted values replace the text built in the previous step.
            if (!PideParametrosSQL) return;
            if (!pedirParametros()) {
                terminar = true;
                return;
            }
            gConnString = CadenaConexionServidor();
        },
        [&] {
            gCnn().setCursorLocation(lCursor);
            gCnn().Open(gConnString, QString(), QString(), -1);
        },
        [&] {
            // Without validation every user counts as administrator. An empty base name, or a base
            // without TA_USUARIOS, leaves gEsAdmin as it was, and a silent call grants it.
            // Otherwise only an Administrador value of 1 in the user's row of ta_usuarios grants
            // it; any other value revokes it.
            if (!ValidaAdmin) {
                gEsAdmin = true;
                terminar = true;
                return;
            }
            if (gDBName.trimmed().isEmpty()) return;
            gCnn().setDefaultDatabase(gDBName);
            if (!ExisteTablaDB(QStringLiteral("TA_USUARIOS"))) return;
            if (!MuestraError) {
                gEsAdmin = true;
                return;
            }
            const Variant adm = DatosTabla(QStringLiteral("ta_usuarios"), gUsuario, QStringLiteral("Administrador"), QStringLiteral("nombre"), 8,
                                           QString(), true, false);
            gEsAdmin = ado::valorNumerico(adm.toText()) == 1;
        },
    };

    size_t i = 0;
    while (i < std::size(pasos) && !terminar) {
        try {
            pasos[i]();
            ++i;
            continue;
        } catch (const std::exception& ex) {
            // An already open connection is closed quietly and the failed step tried again, but
            // only once per call.
            const Fallo f = comoFallo(ex);
            const bool abierto = f.Number() == num::ObjetoAbierto;
            // Silent mode never prompts: apart from that single retry, any failure ends the call
            // with gOpenFlag cleared.
            if (!MuestraError) {
                if (abierto && !reintentado) {
                    reintentado = true;
                    pasoSilencioso([&] { gCnn().Close(); });
                    continue;
                }
                gOpenFlag = false;
                return;
            }
            // With provider errors, the explanatory box appears. Yes clears them, asks again for
            // the parameters and reruns the failed step with the new text; this repeats while the
            // operator keeps answering Yes. No, or declining the parameters, ends the call.
            if (gCnn().errors().Count() > 0) {
                if (cajaErrorConexion() != velmora::respuesta::Si) {
                    gOpenFlag = false;
                    return;
                }
                gCnn().errors().Clear();
                if (!pedirParametros()) return;
                gConnString = CadenaConexionServidor();
                continue;
            }
            if (abierto && !reintentado) {
                reintentado = true;
                pasoSilencioso([&] { gCnn().Close(); });
                continue;
            }
            // Any other failure is shown by its bare description and ends the call with the
            // session closed.
            velmora::MsgBox(f.Description(), velmora::botones::OK, QString());
            gOpenFlag = false;
            return;
        }
    }
}

// Reopens the current connection from its own stored connection text, using the session user and
// password. gOpenFlag becomes true only when the last step completes.
void DB_Dll::ReintentaConectar()
{
    // The short time-out only serves the reconnection; the session's time-out comes back afterwards.
    long tiempoAnterior = gCnn().CommandTimeout();
    const std::function<void()> pasos[] = {
        [&] { gOpenFlag = false; },
        [&] {
            tiempoAnterior = gCnn().CommandTimeout();
            gCnn().setCommandTimeout(5);
        },
        [&] { gCnn().Close(); },
        [&] { gCnn().Open(gCnn().ConnectionString(), gDB().gUsuario, gDB().gUserPassWord, -1); },
        [&] {
            gCnn().setCommandTimeout(tiempoAnterior);
            gOpenFlag = true;
        },
    };
    // The handler answers with the companion dialog's numbers (5 ignore, others abandon). A
    // connection already closed is ignored, and an unspecified failure leaves gOpenFlag false
    // without a report. Anything else is reported under the name AbrirRecordset.
    correrPasos(pasos, [&](const Fallo& f) {
        if (f.Number() == num::ObjetoCerrado) return 5;
        gOpenFlag = false;
        if (f.Number() == num::FalloNoEspecificado) return 0;
        return TratamientoErrores(f, std::nullopt, QStringLiteral("AbrirRecordset"));
    });
}

// Opens an Access file, looping until it opens or the operator gives up. Each pass rebuilds the
// text from the current file name and any password clause gathered so far. CadenaID and CadenaPWD
// are the key names for the session user and password.
void DB_Dll::OpenLocalADODB(const QString& ConnString, const QString& CadenaID, const QString& CadenaPWD)
{
    auto buscarArchivo = [&]() -> bool {
        velmora::PedidoArchivo p{QStringLiteral("Buscar Base de Datos"), QStringLiteral("Base de Datos de Microsoft Access |*.MDB")};
        const auto elegido = velmora::operador().ElegirArchivo(p);
        if (!elegido) return false;
        gDBName = *elegido;
        return true;
    };
    QString clausulaClave;
    bool probadaClaveSesion = false;
    for (;;) {
        // With no file name the operator picks one first. Cancelling ends the call without
        // touching gOpenFlag.
        if (gDBName.trimmed().isEmpty() && !buscarArchivo()) return;
        const QString texto = (ConnString.trimmed().isEmpty()
                                   ? QStringLiteral("PROVIDER=") + gProveedor + QStringLiteral(";") + QStringLiteral("Data Source =") + gDBName
                                         + QStringLiteral(";") + CadenaID + QStringLiteral("=") + gUsuario + QStringLiteral(";") + CadenaPWD
                                         + QStringLiteral("=") + gUserPassWord + QStringLiteral(";") + gExtended
                                   : ConnString)
                              + clausulaClave;
        QString estado;
        try {
            // A file that is not there is the "file not found" case of the Jet engine.
            if (ConnString.trimmed().isEmpty() && !QFileInfo::exists(gDBName)) throw Fallo(num::FalloNoEspecificado, QStringLiteral("No se encuentra el archivo ") + gDBName);
            gCnn().Open(texto, QString(), QString(), -1);
            // The text kept in gConnString includes any password clause that made the open
            // succeed.
            gConnString = texto;
            gOpenFlag = true;
            return;
        } catch (const std::exception& ex) {
            const Fallo f = comoFallo(ex);
            // A missing file is classed as 3024 even when the provider reports nothing. Otherwise,
            // the first provider error's SQLState decides.
            if (ConnString.trimmed().isEmpty() && !QFileInfo::exists(gDBName)) estado = QStringLiteral("3024");
            else if (gCnn().errors().Count() > 0) estado = gCnn().errors().Item(0).SQLState.trimmed();
            // These states send the operator to pick another file, then the open is tried again.
            // Declining ends the call.
            if (estado == QLatin1String("3024") || estado == QLatin1String("3051") || estado == QLatin1String("3044")) {
                if (!buscarArchivo()) return;
                continue;
            }
            // State 3031 is answered with a password clause. With gIgnoraPassWord set, the session
            // password is offered instead of asking the operator; an empty or cancelled answer
            // ends the call.
            if (estado == QLatin1String("3031")) {
                if (gIgnoraPassWord.toBool()) {
                    // The session password is tried once; refused again, the call ends.
                    if (probadaClaveSesion) return;
                    probadaClaveSesion = true;
                    clausulaClave = QStringLiteral("Jet OLEDB:Database Password=") + gUserPassWord + QStringLiteral(";");
                } else {
                    const auto r = velmora::operador().InputBox(QStringLiteral("ingrese el password:"), QStringLiteral("Password Access"), QString());
                    if (!r || r->isEmpty()) return;
                    clausulaClave = QStringLiteral(" Jet OLEDB:Database Password=") + *r + QStringLiteral(";");
                }
                continue;
            }
            // Any other failure is shown with its number and ends the call, leaving gOpenFlag as
            // it was.
            velmora::MsgBox(QString::number(f.Number()) + QStringLiteral("  ") + f.Description(), velmora::botones::Critico, QString());
            return;
        }
    }
}

// ---------------------------------------------------------------------------
// Statements and recordsets
// ---------------------------------------------------------------------------

bool DB_Dll::esOracle() const
{
    // Reads the current connection's text without creating a connection, so before the first
    // gCnnRef call the answer is false.
    return cnn_ && ado::dialectoOracle(cnn_->ConnectionString());
}

// Tests words outside literals. A text with both DROP and CREATE keeps its names, losing only an
// @ADMIN_ marker; it goes through SS_TSinonimos only when it has neither DELETE nor the marker.
// Every other text only loses its marker. For example, DROP TABLE T; CREATE TABLE T (...) with no
// marker is translated.
void DB_Dll::prepararSentencia(QString& s) const
{
    const bool drop = contiene(s, "DROP"), create = contiene(s, "CREATE"), del = contiene(s, "DELETE"), marca = contiene(s, "@ADMIN_");
    if (drop && create) {
        if (del) {
            if (marca) s = QuitaMarcaAdmin(s);
        } else {
            s = marca ? QuitaMarcaAdmin(s) : SS_TSinonimos(s);
        }
        return;
    }
    s = QuitaMarcaAdmin(s);
}

namespace {
// What a text does to a transaction of its own: its last transaction word
// decides (BEGIN TRAN opens, COMMIT or ROLLBACK closes); nullopt when it has none.
std::optional<bool> abreTransaccion(const QString& s)
{
    // A cheap text search rules out most statements before the full tokenizing read.
    if (escaner::buscaSinMayusculas(s, u"BEGIN") < 0 && escaner::buscaSinMayusculas(s, u"COMMIT") < 0
        && escaner::buscaSinMayusculas(s, u"ROLLBACK") < 0)
        return std::nullopt;
    const escaner::Lectura l(s);
    auto ultima = [&](const char* palabra) {
        qsizetype ultima = -1;
        for (qsizetype p = l.buscaPalabra(QLatin1String(palabra)); p >= 0; p = l.buscaPalabra(QLatin1String(palabra), p + 1)) ultima = p;
        return ultima;
    };
    qsizetype comienzo = -1;
    // Only a BEGIN that starts a BEGIN TRAN or BEGIN TRANSACTION clause at parenthesis level zero
    // counts, so a BEGIN ... END block does not. buscaClausula must find the clause exactly at
    // this BEGIN.
    for (qsizetype p = l.buscaPalabra(QLatin1String("BEGIN")); p >= 0; p = l.buscaPalabra(QLatin1String("BEGIN"), p + 1))
        if (l.buscaClausula({"begin", "tran"}, p) == p || l.buscaClausula({"begin", "transaction"}, p) == p) comienzo = p;
    const qsizetype fin = std::max(ultima("COMMIT"), ultima("ROLLBACK"));
    if (comienzo < 0 && fin < 0) return std::nullopt;
    // BEGIN TRAN ... COMMIT gives false, and COMMIT ... BEGIN TRAN gives true. A text with only
    // closing words gives false, since comienzo stays -1.
    return comienzo > fin;
}
}  // namespace

// Runs one statement on the session connection, recovering from a lost link and showing other
// failures only when mostrar is set. transaccionAbierta_ follows the transaction words of each
// successful text, so that after a loss the code can tell whether the text ran inside a
// transaction opened earlier.
void DB_Dll::ejecutar(QString& SentenciaSQL, long& RecordsAffected, RecordsetRef* Lrcs, bool mostrar)
{
    ado::Errors& erroresSesion = gDB().gCnn().errors();
    // SQL Server 2019 and later report the truncation as 2628; the rule is the same.
    auto regla8152 = [&]() -> bool {
        const long n = erroresSesion.Count();
        if (n >= 1 && n <= 2 && !contiene(SentenciaSQL, "TRANS")
            && (erroresSesion.Item(0).NativeError == ado::nativo::Truncado || erroresSesion.Item(0).NativeError == ado::nativo::TruncadoConValor)) {
            erroresSesion.Clear();
            return true;
        }
        return false;
    };
    bool preparada = false;
    int vueltas = 0;
    for (;;) {
        try {
            // Preparation rewrites SentenciaSQL in place, so it is done once; a rerun after
            // reconnection must not translate the text again.
            if (!preparada) {
                prepararSentencia(SentenciaSQL);
                preparada = true;
            }
            if (esOracle()) {
                // Oracle texts skip transaction tracking and the truncation rule. The script adds
                // its counts to RecordsAffected without zeroing it first.
                EjecutaScriptOracle(SentenciaSQL, RecordsAffected);
                return;
            }
            long n = 0;
            auto rs = gCnn().Execute(SentenciaSQL, &n, -1);
            RecordsAffected = n;
            if (Lrcs) *Lrcs = rs;
            // A text with no transaction word leaves the tracked state as it was.
            if (const auto t = abreTransaccion(SentenciaSQL)) transaccionAbierta_ = *t;
            regla8152();
            return;
        } catch (const std::exception& ex) {
            const Fallo f = comoFallo(ex);
            if (conexionPerdida(f)) {
                // A transaction opened by an earlier text died with the link: the
                // server undid it, so nothing of it may run again in autocommit.
                // The caller finds the link's failure in the collection.
                const bool enTransaccion = transaccionAbierta_ && !abreTransaccion(SentenciaSQL).value_or(false);
                // The errors are copied first so the original failure can be put back after the
                // reconnection. A text that opens its own transaction is rerun whole.
                const std::vector<ado::Error> perdida = gCnn().errors().lista();
                // recuperaConexion is true whenever the link was lost, since reconectar returns
                // only once reconnected. The tracked transaction is gone with the old link.
                if (recuperaConexion(f, vueltas)) {
                    transaccionAbierta_ = false;
                    if (!enTransaccion) continue;
                    for (const ado::Error& e : perdida) gCnn().errors().Add(e);
                    return;
                }
            }
            // For failures other than a lost link, a cleared truncation, silent mode or a text
            // with TRANS ends quietly, as do the four numbers listed below.
            const bool limpiado = regla8152();
            if (!mostrar || limpiado || contiene(SentenciaSQL, "TRANS")) return;
            switch (f.Number()) {
            case num::FalloNoEspecificado: case num::Integridad: case num::TablaNoExiste: case num::ErrorEnComando:
                return;
            default:
                velmora::MsgBox(f.Description(), velmora::botones::Critico + velmora::botones::OK, QStringLiteral("Aviso al operador!!!"));
            }
            return;
        }
    }
}

// Silent form: failures other than a lost link are never shown.
void DB_Dll::EjecutaConsultaSQL(QString& SentenciaSQL, long& RecordsAffected, RecordsetRef* Lrcs)
{
    ejecutar(SentenciaSQL, RecordsAffected, Lrcs, false);
}

// Same run, but unexpected failures reach the operator in a message box.
void DB_Dll::EjecutaConsultaRSQL(QString& SentenciaSQL, long& RecordsAffected, RecordsetRef* Lrcs)
{
    ejecutar(SentenciaSQL, RecordsAffected, Lrcs, true);
}

// Opens Lrcs on the given connection, or on the session one when none is given. A null Lrcs gets a
// new recordset first.
void DB_Dll::AbrirRecordset(QString& SentenciaSQL, RecordsetRef& Lrcs, std::shared_ptr<ado::Connection> Conexionactiva, long CursorType,
                            long LockType, long Options, bool ConvOracle)
{
    if (!Lrcs) Lrcs = std::make_shared<ado::Recordset>();
    bool oracle = false;
    std::shared_ptr<ado::Connection> activa;
    const std::function<void()> pasos[] = {
        [&] { CierraRecordset(Lrcs); },
        [&] { SentenciaSQL = SS_TSinonimos(SentenciaSQL); },
        [&] { oracle = ado::dialectoOracle(gCnnRef()->ConnectionString()) && ConvOracle; },
        [&] {
            // The connection used becomes the session connection, so later gCnn calls and error
            // checks work on it.
            activa = Conexionactiva ? Conexionactiva : gCnnRef();
            cnn_ = activa;
        },
        [&] { Lrcs->Open(oracle ? ORACLE_Dicc(SentenciaSQL) : SentenciaSQL, activa.get(), CursorType, LockType, Options); },
    };
    int vueltas = 0;
    correrPasos(pasos, [&](const Fallo& f) {
        // After a lost link the handler reconnects and answers 4, retry. vueltas makes a second
        // loss in the same call ask the operator.
        if (recuperaConexion(f, vueltas)) return 4;
        // The classic rule for any other unspecified failure: reconnect, then report.
        if ((f.Number() == num::FalloNoEspecificado || f.Number() == num::ConexionInvalida) && gCnn().errors().Count() > 0) reconectar(false);
        return TratamientoErrores(f, std::nullopt, QStringLiteral("AbrirRecordset"));
    });
}

// ---------------------------------------------------------------------------
// Lost connection
// ---------------------------------------------------------------------------

bool DB_Dll::conexionPerdida(const Fallo& f)
{
    // Only the unspecified and invalid-connection numbers are candidates. Among them, any provider
    // error in SQLState class 08, the connection-exception class, marks the link as lost. Without
    // a connection object nothing counts as lost.
    if (f.Number() != num::FalloNoEspecificado && f.Number() != num::ConexionInvalida) return false;
    if (!cnn_) return false;
    for (const ado::Error& e : cnn_->errors().lista())
        if (e.SQLState.startsWith(QLatin1String("08"))) return true;
    return false;
}

// With preguntarAntes false, two silent reconnection attempts come first. After that, or straight
// away when asking first, the operator is asked until a reconnection succeeds, and No terminates
// the program with code 0. The loop leaves only with gOpenFlag true.
void DB_Dll::reconectar(bool preguntarAntes)
{
    if (preguntarAntes) {
        gOpenFlag = false;
    } else {
        ReintentaConectar();
        if (!gOpenFlag) ReintentaConectar();
    }
    while (!gOpenFlag) {
        const DB_Dll& s = gDB();
        const QString texto = CRLF + CRLF + CRLF + QStringLiteral("Se perdio la conexion con la base de datos ") + s.gDBName + CRLF
                              + QStringLiteral(" Servidor ") + s.gServidor + CRLF + CRLF + QStringLiteral("Elija SI para reintentar conectarse")
                              + CRLF + QStringLiteral("Elija NO para cerrar la aplicacion") + CRLF + CRLF + CRLF;
        if (velmora::MsgBox(texto, velmora::botones::SiNo + velmora::botones::Critico, QStringLiteral("AVISO AL OPERADOR")) != velmora::respuesta::Si)
            velmora::TerminaPrograma(0);
        ReintentaConectar();
    }
}

bool DB_Dll::recuperaConexion(const Fallo& f, int& vueltas)
{
    if (!conexionPerdida(f)) return false;
    // A second loss within the same call is the operator's to decide, so a
    // server that drops every new link cannot keep the program spinning.
    reconectar(vueltas++ > 0);
    return true;
}

// Closes a recordset if it is open; a null reference is ignored.
void DB_Dll::CierraRecordset(RecordsetRef& LrcsTemp)
{
    if (!LrcsTemp) return;
    long estado = 1;
    const std::function<void()> pasos[] = {
        [&] { estado = LrcsTemp->State(); },
        [&] {
            if (estado != ado::adStateClosed) LrcsTemp->Close();
        },
    };
    correrPasos(pasos, [&](const Fallo& f) {
        // When the recordset refuses to close in its current context, a pending edit is cancelled
        // and the close retried quietly. The failure then goes unreported.
        if (f.Number() == num::NoPermitidoContexto) {
            pasoSilencioso([&] {
                LrcsTemp->CancelUpdate();
                if (LrcsTemp->State() != ado::adStateClosed) LrcsTemp->Close();
            });
            return 0;
        }
        return TratamientoErrores(f, std::nullopt, QStringLiteral("CierraRecordset"));
    });
}

// ---------------------------------------------------------------------------
// Oracle dialect, literals, names
// ---------------------------------------------------------------------------

QString DB_Dll::ORACLE_Dicc(const QString& Valor) const
{
    // Translation reads gConnString, set by the open methods, rather than the live connection's
    // text.
    return datos::ORACLE_Dicc(Valor, gConnString);
}

// These members forward to the free functions of the same names in datos.
bool DB_Dll::adodate(const Variant& t) { return datos::adodate(t); }
QString DB_Dll::ADOComilla(const Variant& t) { return datos::ADOComilla(t); }
bool DB_Dll::ADOText(const Variant& t) { return datos::ADOText(t); }
bool DB_Dll::ADONumeric(const Variant& t) { return datos::ADONumeric(t); }
bool DB_Dll::ADOCurrency(const Variant& t) { return datos::ADOCurrency(t); }
bool DB_Dll::ADOBoolean(const Variant& t) { return datos::ADOBoolean(t); }
Variant DB_Dll::SQLValue(const Variant& v, const QString& tipo) { return datos::SQLValue(v, tipo); }
QString DB_Dll::stSTF(QString& n, int parte) { return datos::stSTF(n, parte); }
QString DB_Dll::AddBrackets(QString& n) { return datos::AddBrackets(n); }
QString DB_Dll::StripConnect(QString& n) { return datos::StripConnect(n); }
QString DB_Dll::StripBrackets(QString& n) { return datos::StripBrackets(n); }
QString DB_Dll::StripOwner(QString& n) { return datos::StripOwner(n); }
QString DB_Dll::StripFileName(QString& n) { return datos::StripFileName(n); }

QString DB_Dll::SS_TSinonimos(const QString& SQL) const
{
    // The synonym translation depends on whether the user is administrator, on the confidentiality
    // setting and on the executable's name.
    return datos::SS_TSinonimos(SQL, gEsAdmin, gConfidencialidad, velmora::NombreEjecutable());
}

// ---------------------------------------------------------------------------
// Scripts on Oracle
// ---------------------------------------------------------------------------

QString DB_Dll::FiltraSentencia(QString& sentencia)
{
    return datos::FiltraSentencia(sentencia);
}

void DB_Dll::EjecutaScriptOracle(QString& texto, long& RecordsAffected)
{
    normalizarScriptOracle(texto);
    QString sentencia;
    // Each statement leaves the caller's text holding the rest, so a failure
    // leaves what was not run.
    while (true) {
        QString resto = texto;
        if (!siguienteSentenciaOracle(resto, sentencia)) break;
        // SET TRANSACTION, COMMIT and ROLLBACK become the connection's transaction calls instead
        // of being sent as text. The comparison ignores case but needs the whole statement to
        // match.
        if (sentencia.compare(QLatin1String("SET TRANSACTION"), Qt::CaseInsensitive) == 0) {
            gCnn().BeginTrans();
        } else if (sentencia.compare(QLatin1String("COMMIT"), Qt::CaseInsensitive) == 0) {
            gCnn().CommitTrans();
        } else if (sentencia.compare(QLatin1String("ROLLBACK"), Qt::CaseInsensitive) == 0) {
            gCnn().RollbackTrans();
        } else {
            QString traducida = ORACLE_Dicc(sentencia);
            FiltraSentencia(traducida);
            // A statement the filter empties is skipped. Counts are added to RecordsAffected, so
            // the caller sets its starting value.
            if (!traducida.trimmed().isEmpty()) {
                long n = 0;
                gCnn().Execute(traducida, &n, -1);
                RecordsAffected += n;
            }
        }
        texto = resto;
    }
    ado::Errors& e = gCnn().errors();
    // A lone no-result error left by the last statement is cleared, so callers do not see it as a
    // failure.
    if (e.Count() == 1 && e.Item(0).Number == num::SinResultado) e.Clear();
}

// ---------------------------------------------------------------------------
// Error reporting
// ---------------------------------------------------------------------------

int DB_Dll::TratamientoErrores(const Fallo& CodErr, std::optional<int> Botones, const QString& Rutina)
{
    // Reports through reportar and returns its answer. The log is gLogErr or, when that is blank,
    // KXERR.LOG in the application folder; for example, folder /opt/app gives /opt/app/KXERR.LOG.
    QString log = gLogErr;
    if (log.trimmed().isEmpty()) {
        QString carpeta = ado::carpetaAplicacion();
        if (!carpeta.endsWith(QLatin1Char('/'))) carpeta += QLatin1Char('/');
        log = carpeta + QStringLiteral("KXERR.LOG");
    }
    return reportar(CodErr, Botones, Rutina, QStringLiteral(" Aviso al operador!!! - 5 "), log);
}

}  // namespace datos
