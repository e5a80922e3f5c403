/*
 * Changes the supplier of a pending purchase order ('OC') in its header, its task, observation and
 * supply rows and, when asked, in the stock rows of its receiving report ('IR'), by adding
 * statements to one text batch that starts with BEGIN TRANSACTION and is sent only at the end.
 * Each read and step runs through Conduccion::paso, which reports a failure and makes the caller
 * return at once, so an early return simply drops the unsent batch. Before sending,
 * registrarYEnviar either appends a history INSERT to the batch or, when the history table cannot
 * exist, reads the counts and appends a tab-separated line to a local file after the commit; which
 * one is cached in gEstado per connection until olvidarHistorial. deshacerCambio builds the
 * reverse batch from a history row after checking twice that the order still carries the new
 * supplier everywhere, and contarAlcance gives a silent preview of what a change would touch.
 */
#include "CambioOC.h"

#include "Sesion.h"

#include "companion/Operador.h"
#include "companion/Velmora2.h"
#include "data/Literales.h"
#include "data/Pasos.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <unistd.h>

namespace app {

namespace {

// Ends every statement of the batch, since they are concatenated into one text sent in a single
// call.
const QString CRLF = QStringLiteral("\r\n");

// Field values become text through velmora::CampoATexto, the same conversion used for every value
// read here.
QString texto(const ado::Variant& v) { return velmora::CampoATexto(v); }
// An SQL string literal: the value passed through datos::comillas and wrapped in single quotes;
// the optional overload writes the bare word NULL for an empty value.
QString literal(const QString& v) { return QLatin1Char('\'') + datos::comillas(v) + QLatin1Char('\''); }
QString literal(const std::optional<QString>& v) { return v ? literal(*v) : QStringLiteral("NULL"); }

// Selects the order's rows by document type 'OC' and its id; shared by the header and the three
// detail tables.
QString condicionOC(const QString& id) { return QStringLiteral("TC='OC' AND IDCOMPROBANTE='") + datos::comillas(id) + QStringLiteral("'"); }

// The account of the order's task, observation or supply rows.
QString actualizacionCuenta(const char* tabla, const QString& codigo, const QString& id)
{
    // One UPDATE per detail table; only the account column is set, the condition does not look at
    // the old account.
    return QStringLiteral("UPDATE ") + QLatin1String(tabla) + QStringLiteral(" SET CUENTA='") + datos::comillas(codigo) + QStringLiteral("' WHERE ")
           + condicionOC(id) + CRLF;
}

// Index 0 is tasks, 1 observations, 2 supplies; contarAlcance, distintos and the progress steps of
// cambiarProveedor rely on that order.
constexpr const char* kTablasCuenta[] = {"C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS"};

// The header's ten supplier columns set to the given values.
QString actualizacionCabecera(const ValoresCabecera& v, const QString& id)
{
    // Null values in v are written as NULL, so an undo can restore columns that were empty before.
    QString s = QStringLiteral("UPDATE C_MV_CPTE SET ");
    for (size_t i = 0; i < v.size(); ++i) {
        s += QLatin1String(kColumnasCabecera[i]) + QLatin1Char('=') + literal(v[i]);
        // Separator: ", " after the first column, "," between the rest and " " after the last, so
        // ten values give "A='..', B='..',C='..',...,J=NULL WHERE".
        s += i == 0 ? QStringLiteral(", ") : i + 1 < v.size() ? QStringLiteral(",") : QStringLiteral(" ");
    }
    return s + QStringLiteral("WHERE ") + condicionOC(id) + CRLF;
}

// Only the report's stock rows that came from this order; rows the same report took from other
// orders never match.
QString condicionStock(const QString& ir, const QString& id)
{
    return QStringLiteral("TC='IR' AND IDCOMPROBANTE='") + datos::comillas(ir) + QStringLiteral("' AND TC_ORIGEN='OC' AND IDCOMPROBANTE_ORIGEN='")
           + datos::comillas(id) + QStringLiteral("'");
}

QString actualizacionStock(const QString& codigo, const QString& ir, const QString& id)
{
    return QStringLiteral("UPDATE V_MV_STOCK SET CUENTAPROVEEDOR='") + datos::comillas(codigo) + QStringLiteral("' WHERE  ") + condicionStock(ir, id) + CRLF;
}

QString sqlOrigenesIR(const QString& ir)
{
    // One row per distinct origin document of the report, so the number of rows read is the number
    // of orders it was built from.
    return QStringLiteral("SELECT TC_ORIGEN,IDCOMPROBANTE_ORIGEN FROM V_MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE='") + datos::comillas(ir)
           + QStringLiteral("' GROUP BY TC_ORIGEN,IDCOMPROBANTE_ORIGEN");
}

QString condicionIR(const QString& id)
{
    // Stock rows of type IR whose origin is this order; used to find the report's id.
    return QStringLiteral("TC_ORIGEN='OC' AND IDCOMPROBANTE_ORIGEN='") + datos::comillas(id) + QStringLiteral("' AND TC='IR'");
}

QString sqlCuenta(const QString& tabla, const QString& condicion)
{
    // The count comes back under the alias N, which leerValor reads by name.
    return QStringLiteral("SELECT COUNT(*) AS N FROM ") + tabla + QStringLiteral(" WHERE ") + condicion;
}

// The change's reads go through the session's reader (a lost link is brought
// back, a failure goes to the error reporter and still ends the step); the
// preview's are silent: a failure just throws.
std::shared_ptr<ado::Recordset> abrir(datos::DB_Dll& db, QString sql, bool silencioso)
{
    // A silent read opens forward-only straight on the connection and lets any failure throw to
    // the caller.
    auto rs = std::make_shared<ado::Recordset>();
    if (silencioso) {
        rs->Open(sql, &db.gCnn(), ado::adOpenForwardOnly, 1);
        return rs;
    }
    // The session's reader may report and return with the recordset still closed; State() 0 is
    // turned into a thrown ado::Fallo so paso still ends the step.
    db.AbrirRecordset(sql, rs, nullptr, 0, 1);
    if (rs->State() == 0) throw ado::Fallo(ado::num::FalloNoEspecificado, QStringLiteral("No se pudo leer: ") + sql);
    return rs;
}

ado::Variant leerValor(datos::DB_Dll& db, const QString& sql, const QString& columna, bool silencioso = false)
{
    const auto rs = abrir(db, sql, silencioso);
    // No row gives a default Variant instead of an error; the recordset is closed before returning
    // either way.
    const ado::Variant v = rs->eof() ? ado::Variant() : rs->Fields(columna).Value();
    rs->Close();
    return v;
}

long contar(datos::DB_Dll& db, const QString& tabla, const QString& condicion, bool silencioso = false)
{
    return static_cast<long>(leerValor(db, sqlCuenta(tabla, condicion), QStringLiteral("N"), silencioso).toLong());
}

// The report the save looks at, as its table query finds it.
QString buscarIR(datos::DB_Dll& db, const QString& id, bool ignoraError)
{
    // Goes through the table query of DB_Dll with the IR condition; the result is trimmed because
    // it is used inside later conditions and for the emptiness test.
    return texto(db.DatosTabla(QStringLiteral("V_MV_STOCK"), QStringLiteral("OC"), QStringLiteral("IDCOMPROBANTE"), QStringLiteral("TC_ORIGEN"), 8,
                               condicionIR(id), true, ignoraError))
        .trimmed();
}

ValoresCabecera leerCabecera(datos::DB_Dll& db, const QString& id)
{
    QStringList columnas;
    for (const char* c : kColumnasCabecera) columnas << QLatin1String(c);
    // Reads the header columns in the order of kColumnasCabecera, so index i of the result matches
    // index i of every ValoresCabecera.
    const auto rs = abrir(db, QStringLiteral("SELECT ") + columnas.join(QStringLiteral(", ")) + QStringLiteral(" FROM C_MV_CPTE WHERE ") + condicionOC(id), false);
    ValoresCabecera v;
    if (!rs->eof())
        for (size_t i = 0; i < v.size(); ++i) {
            const ado::Variant x = rs->Fields(QLatin1String(kColumnasCabecera[i])).Value();
            // A null field stays an empty optional, which actualizacionCabecera later writes back
            // as NULL; no row leaves every value empty.
            if (!x.isNull()) v[i] = texto(x);
        }
    rs->Close();
    return v;
}

// What a history row counts, as count queries: header, tasks, observations,
// supplies, and the report's stock rows when they move (none otherwise).
QStringList cuentasDelCambio(const Registro& r)
{
    // Always five queries, in the order of the FILAS_ history columns; the stock one is an empty
    // string when stock did not move, and callers turn that into 0.
    QStringList l{sqlCuenta(QStringLiteral("C_MV_CPTE"), condicionOC(r.orden))};
    for (const char* t : kTablasCuenta) l << sqlCuenta(QLatin1String(t), condicionOC(r.orden));
    l << (r.stockMovido ? sqlCuenta(QStringLiteral("V_MV_STOCK"), condicionStock(r.ir, r.orden)) : QString());
    return l;
}

// The counts read before the batch goes (for the local file, which has no
// place for the row's own subqueries).
void contarParaHistorial(datos::DB_Dll& db, Registro& r)
{
    // Must stay in the order of cuentasDelCambio: header, tasks, observations, supplies, stock.
    long* destino[] = {&r.cabeceras, &r.tareas, &r.observaciones, &r.insumos, &r.filasStock};
    const QStringList consultas = cuentasDelCambio(r);
    for (int i = 0; i < consultas.size(); ++i)
        *destino[i] = consultas[i].isEmpty() ? 0 : static_cast<long>(leerValor(db, consultas[i], QStringLiteral("N")).toLong());
}

// --- Where the history goes --------------------------------------------------------

enum class Destino { Desconocido, Tabla, Archivo };
// Cached decision keyed by the connection object and its connection string; a change of either
// makes destinoHistorial probe again.
struct EstadoHistorial {
    const ado::Connection* conexion = nullptr;
    QString texto;
    Destino destino = Destino::Desconocido;
} gEstado;

// The table, created in a batch of its own when missing; when that cannot be
// done the operator hears once why, and the changes go to the local file.
Destino destinoHistorial(datos::DB_Dll& db, Conduccion& c)
{
    ado::Connection* cnn = &db.gCnn();
    // Same connection, same text and a known destination: no query is run.
    if (gEstado.conexion == cnn && gEstado.texto == db.gConnString && gEstado.destino != Destino::Desconocido) return gEstado.destino;
    // Assumes the table until a probe says otherwise.
    gEstado = {cnn, db.gConnString, Destino::Tabla};
    try {
        // A count with 1=0 reads no rows but fails when the table is missing; silent, so a failure
        // throws into the catch below.
        leerValor(db, sqlCuenta(kTablaHistorial, QStringLiteral("1=0")), QStringLiteral("N"), true);
        return gEstado.destino;
    } catch (const std::exception&) {
    }
    try {
        // Runs on its own, outside the change's batch, so the table exists even if the change
        // later rolls back.
        cnn->Execute(sentenciaCrearHistorial());
        return gEstado.destino;
    } catch (const std::exception& e) {
        // A link lost just now says nothing about the table: the step fails as any other.
        if (db.conexionPerdida(datos::comoFallo(e))) {
            // Left unknown so the next change probes again instead of keeping a fallback chosen on
            // a dropped link.
            gEstado.destino = Destino::Desconocido;
            throw;
        }
        // The fallback is cached, so the message below is shown once for this connection and not
        // on every change.
        gEstado.destino = Destino::Archivo;
        c.informar(QStringLiteral("No se pudo crear la tabla ") + kTablaHistorial + QStringLiteral(" en la base de datos (") + datos::comoFallo(e).Description()
                   + QStringLiteral("). Los cambios de proveedor se registrarán en el archivo ") + rutaHistorialLocal() + QLatin1Char('.'));
    }
    return gEstado.destino;
}

QString lineaLocal(const Registro& r)
{
    // Column order of the file: local time, machine, user, server, database, key, order, old and
    // new supplier, then the saved header values, report, moved flag, the five counts and the
    // undone key.
    QStringList c{QDateTime::currentDateTime().toString(Qt::ISODateWithMs), velmora::NombreEquipo(), datos::gUsuarioLogeado, datos::gDB().gServidor,
                  datos::gDB().gDBName, r.clave, r.orden, r.anterior, r.nuevo};
    for (const auto& v : r.cabecera) c << (v ? *v : QStringLiteral("NULL"));
    c << r.ir << QString::number(r.stockMovido ? 1 : 0) << QString::number(r.cabeceras) << QString::number(r.tareas) << QString::number(r.observaciones)
      << QString::number(r.insumos) << QString::number(r.filasStock) << r.deshace;
    // Tabs and line breaks become spaces so each record stays on one line with its columns in
    // place.
    for (QString& x : c) x.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return c.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

// Appended, flushed and synced before the change is reported as done.
bool escribirLocal(const Registro& r)
{
    const QString ruta = rutaHistorialLocal();
    // The folder may not exist yet on a first run.
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return false;
    const QByteArray linea = lineaLocal(r).toUtf8();
    if (f.write(linea) != linea.size() || !f.flush()) return false;
    // Any failed open, short write, flush or fsync returns false; the caller then shows the line
    // to the operator.
    return ::fsync(f.handle()) == 0;
}

// The batch sent and its transaction closed; the destructor rolls back a batch
// left without its closing statement.
class Envio {
public:
    explicit Envio(datos::DB_Dll& db) : db_(db) {}
    ~Envio()
    {
        // Set only after a send that never got to its COMMIT or ROLLBACK, as when
        // EjecutaConsultaSQL throws.
        if (enviado_ && !cerrado_) cerrar(QStringLiteral("ROLLBACK TRANSACTION"), true);
    }
    // True on a commit; otherwise the operator has been told why.
    bool enviar(QString lote, Conduccion& c)
    {
        ado::Connection& cnn = db_.gCnn();
        // A closed connection would take the batch without a word: say so instead.
        if (cnn.State() != ado::adStateOpen) {
            // The batch is never sent on a closed connection, so nothing is left to roll back.
            c.avisar(ado::descripcionClasica(ado::num::ConexionInvalida));
            return false;
        }
        long afectadas = 0;
        // Marked before sending, so an exception from the send leaves the destructor to roll back.
        enviado_ = true;
        db_.EjecutaConsultaSQL(lote, afectadas);
        // A null QString means the connection's error collection was empty after the batch.
        QString error = primerError();
        // A commit the server refused is no success either.
        if (error.isNull()) {
            // The commit is sent on its own and its errors are checked like the batch's.
            cerrar(QStringLiteral("COMMIT TRANSACTION"), false);
            error = primerError();
        }
        if (error.isNull()) return true;
        // Reached after a failed batch or a refused commit; the operator sees the first error.
        cerrar(QStringLiteral("ROLLBACK TRANSACTION"), false);
        c.avisar(error);
        return false;
    }

private:
    QString primerError() const
    {
        const ado::Errors& e = db_.gCnn().errors();
        return e.Count() > 0 ? e.Item(0).Description : QString();
    }
    void cerrar(const QString& sentencia, bool silencioso)
    {
        QString fin = sentencia;
        long n = 0;
        // Only the destructor's rollback goes through datos::pasoSilencioso; the closes from
        // enviar run directly.
        if (silencioso) datos::pasoSilencioso([&] { db_.EjecutaConsultaSQL(fin, n); });
        else db_.EjecutaConsultaSQL(fin, n);
        // Marked closed even when the statement failed, so the destructor never sends a second
        // one.
        cerrado_ = true;
    }

    datos::DB_Dll& db_;
    bool enviado_ = false, cerrado_ = false;
};

// History row appended to the batch (or kept for the local file), then the batch sent.
bool registrarYEnviar(datos::DB_Dll& db, QString& lote, Registro& r, Conduccion& c, Resultado& resultado)
{
    // Decided inside the step so a lost link while probing ends the change like any other failure.
    Destino destino = Destino::Tabla;
    if (!c.paso([&] {
            destino = destinoHistorial(db, c);
            // A new key per change; an undo later stores it in DESHACE.
            r.clave = QUuid::createUuid().toString(QUuid::WithoutBraces);
            r.maquina = velmora::NombreEquipo();
            r.usuario = datos::gUsuarioLogeado;
            // With the table, the INSERT travels in the same transaction, so history and change
            // commit or roll back together.
            if (destino == Destino::Tabla) lote += sentenciaHistorial(r);
            else contarParaHistorial(db, r);
        }))
        return false;
    // From here on nothing can stop the change but the send itself.
    c.progreso(90);
    Envio envio(db);
    // Envio has already told the operator why; its destructor rolls back a batch left open.
    if (!envio.enviar(lote, c)) {
        resultado.final = Final::Fallido;
        return false;
    }
    // The file is written only after the commit; failing to write it does not undo the change, so
    // the result is still done and the line is shown to be recorded by hand.
    if (destino == Destino::Archivo && !escribirLocal(r))
        c.informar(QStringLiteral("El cambio se grabó pero no pudo registrarse en ") + rutaHistorialLocal() + QStringLiteral(":\n") + lineaLocal(r));
    resultado.final = Final::Hecho;
    c.progreso(100);
    return true;
}

// For example cuenta(3, "tareas") gives "3 tareas".
QString cuenta(long n, const char* que)
{
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(que);
}

}  // namespace

// ---------------------------------------------------------------------------------

bool ConduccionOperador::paso(const std::function<void()>& p)
{
    // True only when datos::paso answers Seguir; a failure is shown through velmora::InformaError.
    return datos::paso(p, [](const ado::Fallo& f) { return velmora::InformaError(f); }) == datos::Siguiente::Seguir;
}

bool ConduccionOperador::confirmar(const QString& pregunta)
{
    // Yes/No question; only Yes counts as a confirmation.
    return velmora::MsgBox(pregunta, velmora::botones::Pregunta + velmora::botones::SiNo, QStringLiteral("Atención")) == velmora::respuesta::Si;
}

void ConduccionOperador::avisar(const QString& t)
{
    // A critical box, used when a step or the whole change fails.
    velmora::MsgBox(t, velmora::botones::Critico + velmora::botones::OK, QStringLiteral("Atención"));
}

void ConduccionOperador::informar(const QString& t)
{
    // An exclamation box, used for notices that do not stop the change.
    velmora::MsgBox(t, velmora::botones::Exclamacion + velmora::botones::OK, QStringLiteral("Aviso al Usuario"));
}

// Keeps the integer part of a plain decimal, rounded on its first fraction digit and padded with
// zeros to ancho; longer numbers are not cut, because rightJustified does not truncate by default.
QString FormatoCeros(const QString& texto, int ancho)
{
    // Plain decimal numbers only: anything else (exponents, words, infinity)
    // stays as typed.
    static const QRegularExpression numero(QStringLiteral("^\\s*([+-]?)([0-9]+)(?:[.,]([0-9]*))?\\s*$"));
    const QRegularExpressionMatch m = numero.match(texto);
    if (!m.hasMatch()) return texto;
    // Leading zeros go first, so "007" becomes "7" before padding.
    QString entero = m.captured(2);
    while (entero.size() > 1 && entero.startsWith(QLatin1Char('0'))) entero.remove(0, 1);
    // Format rounds the fraction half away from zero.
    const QString fraccion = m.captured(3);
    // Only the first fraction digit decides: "1.49" stays 1, "12,6" becomes 13 and with width 4
    // gives "0013".
    if (!fraccion.isEmpty() && fraccion.at(0) >= QLatin1Char('5')) {
        int i = static_cast<int>(entero.size()) - 1;
        // Carries through nines: "99.5" turns both digits to 0 and the loop ends with i at -1.
        for (; i >= 0; --i) {
            if (entero[i] == QLatin1Char('9')) {
                entero[i] = QLatin1Char('0');
            } else {
                entero[i] = QChar(entero[i].unicode() + 1);
                break;
            }
        }
        // A carry out of the top digit adds a new one, so "99.5" becomes "100".
        if (i < 0) entero.prepend(QLatin1Char('1'));
    }
    // A minus is kept only for a nonzero result: "-0.4" gives "0000", while "-0.5" rounds to 1 and
    // gives "-0001".
    const bool negativo = m.captured(1) == QLatin1String("-") && entero != QLatin1String("0");
    return (negativo ? QStringLiteral("-") : QString()) + entero.rightJustified(ancho, QLatin1Char('0'));
}

QString formatoOrden(const QString& sucursal, const QString& numero, const QString& letra)
{
    // Branch padded to 4 and number to 8, then the letter: "1", "234", "A" give "000100000234A".
    return FormatoCeros(sucursal, 4) + FormatoCeros(numero, 8) + letra;
}

OCPendiente buscarOC(datos::DB_Dll& db, const QString& id)
{
    OCPendiente oc;
    datos::RecordsetRef rs;
    // The order must be in the pending-orders view; the found row stays in rs to read its account.
    oc.existe = db.ExisteEnTabla(QStringLiteral("CO_OCompraPendientes"), QStringLiteral("OC"), QStringLiteral("TC"), &rs, 8, condicionOC(id), true);
    if (!oc.existe) {
        // The recordset may be open even when nothing matched, so it is closed on that path too.
        if (rs) db.CierraRecordset(rs);
        return oc;
    }
    oc.cuenta = texto(rs->Fields(QStringLiteral("Cuenta")).Value());
    db.CierraRecordset(rs);
    // The supplier's name is read by code from the suppliers table.
    oc.nombre = texto(db.DatosTabla(QStringLiteral("vt_proveedores"), oc.cuenta, QStringLiteral("Razon_Social"), QStringLiteral("codigo"), 8, QString(), true,
                                    false));
    return oc;
}

QString verificarProveedor(datos::DB_Dll& db, const QString& codigo, QString* nombre)
{
    // An empty string means the supplier exists; either text constant explains why it cannot be
    // used.
    if (codigo.trimmed().isEmpty()) return textos::SinProveedor;
    datos::RecordsetRef rs;
    if (!db.ExisteEnTabla(QStringLiteral("VT_PROVEEDORES"), codigo, QStringLiteral("CODIGO"), &rs, 8, QString(), true)) {
        if (rs) db.CierraRecordset(rs);
        return textos::ProveedorInexistente;
    }
    // The name is filled only when the caller passes a place for it.
    if (nombre) *nombre = texto(rs->Fields(QStringLiteral("razon_social")).Value());
    db.CierraRecordset(rs);
    return QString();
}

// --- What a change touches -----------------------------------------------------------

std::optional<Alcance> contarAlcance(datos::DB_Dll& db, const QString& id)
{
    // Every read is silent, so the first failure throws and the whole preview becomes nullopt.
    try {
        Alcance a;
        a.tareas = contar(db, QLatin1String(kTablasCuenta[0]), condicionOC(id), true);
        a.observaciones = contar(db, QLatin1String(kTablasCuenta[1]), condicionOC(id), true);
        a.insumos = contar(db, QLatin1String(kTablasCuenta[2]), condicionOC(id), true);
        // The report is taken from the first stock row found for this order.
        a.ir = texto(leerValor(db, QStringLiteral("SELECT IDCOMPROBANTE FROM V_MV_STOCK WHERE ") + condicionIR(id), QStringLiteral("IDCOMPROBANTE"), true))
                   .trimmed();
        if (!a.ir.isEmpty()) {
            a.filasStock = contar(db, QStringLiteral("V_MV_STOCK"), condicionStock(a.ir, id), true);
            const auto rs = abrir(db, sqlOrigenesIR(a.ir), true);
            long origenes = 0;
            for (; !rs->eof(); rs->MoveNext()) ++origenes;
            rs->Close();
            // The origins include this order: a report with 3 origins is shared with 2 other
            // orders.
            a.otrasOC = origenes > 1 ? origenes - 1 : 0;
        }
        return a;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

QString textoAlcance(const Alcance& a)
{
    QString s = QStringLiteral("Se cambiarán: cabecera, ") + cuenta(a.tareas, "tareas") + QStringLiteral(", ") + cuenta(a.observaciones, "observaciones")
                + QStringLiteral(", ") + cuenta(a.insumos, "insumos");
    // Stock rows are only listed when the order has a report.
    if (!a.ir.isEmpty()) {
        s += QStringLiteral("; IR ") + a.ir + QStringLiteral(": ") + cuenta(a.filasStock, "filas de stock");
        if (a.otrasOC > 0) s += QStringLiteral(" (compartido con ") + QString::number(a.otrasOC) + QStringLiteral(" OC más)");
    }
    return s;
}

// --- History -----------------------------------------------------------------------------

namespace {
struct ColumnaHistorial {
    const char* nombre;
    const char* tipo;
};
// The order here must match the value order of sentenciaHistorial: key, date, machine, user,
// order, suppliers, the ANT_ header values, report, moved flag, five counts, undone key.
constexpr ColumnaHistorial kColumnas[] = {
    {"CLAVE", "VARCHAR(40) NOT NULL PRIMARY KEY"},
    {"FECHA", "DATETIME NOT NULL"},
    {"MAQUINA", "VARCHAR(64)"},
    {"USUARIO", "VARCHAR(50)"},
    {"ORDEN", "VARCHAR(20) NOT NULL"},
    {"PROVEEDOR_ANTERIOR", "VARCHAR(50)"},
    {"PROVEEDOR_NUEVO", "VARCHAR(50)"},
    {"ANT_CUENTA", "VARCHAR(50)"},
    {"ANT_NOMBRE", "VARCHAR(255)"},
    {"ANT_DOMICILIO", "VARCHAR(255)"},
    {"ANT_TELEFONO", "VARCHAR(255)"},
    {"ANT_LOCALIDAD", "VARCHAR(255)"},
    {"ANT_IDPROVINCIA", "VARCHAR(50)"},
    {"ANT_CODIGOPOSTAL", "VARCHAR(50)"},
    {"ANT_DOCUMENTOTIPO", "VARCHAR(50)"},
    {"ANT_DOCUMENTONUMERO", "VARCHAR(50)"},
    {"ANT_CONDICIONIVA", "VARCHAR(50)"},
    {"IR", "VARCHAR(20)"},
    {"STOCK_MOVIDO", "SMALLINT NOT NULL"},
    {"FILAS_CABECERA", "INT NOT NULL"},
    {"FILAS_TAREAS", "INT NOT NULL"},
    {"FILAS_OBSERVACIONES", "INT NOT NULL"},
    {"FILAS_INSUMOS", "INT NOT NULL"},
    {"FILAS_STOCK", "INT NOT NULL"},
    {"DESHACE", "VARCHAR(40)"},
};
}  // namespace

QString sentenciaCrearHistorial()
{
    QStringList c;
    // Statements use CRLF like the rest of the batch text.
    for (const ColumnaHistorial& x : kColumnas) c << QStringLiteral("    ") + QLatin1String(x.nombre) + QLatin1Char(' ') + QLatin1String(x.tipo);
    return QStringLiteral("CREATE TABLE ") + kTablaHistorial + QStringLiteral(" (\r\n") + c.join(QStringLiteral(",\r\n")) + QStringLiteral("\r\n)");
}

QString sentenciaHistorial(const Registro& r)
{
    QStringList nombres;
    for (const ColumnaHistorial& x : kColumnas) nombres << QLatin1String(x.nombre);
    // The date is the server's GETDATE(), not the local clock used by the file line.
    QStringList v{literal(r.clave), QStringLiteral("GETDATE()"), literal(r.maquina), literal(r.usuario), literal(r.orden), literal(r.anterior), literal(r.nuevo)};
    for (const auto& x : r.cabecera) v << literal(x);
    v << literal(r.ir) << QString::number(r.stockMovido ? 1 : 0);
    // Counted inside the transaction, after the batch's updates: the rows that changed.
    for (const QString& c : cuentasDelCambio(r)) v << (c.isEmpty() ? QStringLiteral("0") : QLatin1Char('(') + c + QLatin1Char(')'));
    // A plain change stores NULL; an undo stores the key of the change it reverses.
    v << (r.deshace.isEmpty() ? QStringLiteral("NULL") : literal(r.deshace));
    return QStringLiteral("INSERT INTO ") + kTablaHistorial + QStringLiteral(" (") + nombres.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ")
           + v.join(QStringLiteral(", ")) + CRLF;
}

QString rutaHistorialLocal()
{
    // The per-user writable application data folder of the platform.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/historial_cambios.txt");
}

void olvidarHistorial()
{
    // Clears the cached destination, so the next change probes the table again.
    gEstado = {};
}

QList<Registro> leerHistorial(datos::DB_Dll& db)
{
    QList<Registro> l;
    // Silent: a missing table or failed read throws to the caller; newest changes first.
    const auto lector = abrir(db, QStringLiteral("SELECT * FROM ") + kTablaHistorial + QStringLiteral(" ORDER BY FECHA DESC"), true);
    ado::Recordset& rs = *lector;
    for (; !rs.eof(); rs.MoveNext()) {
        auto t = [&](const char* c) { return texto(rs.Fields(QLatin1String(c)).Value()); };
        Registro r;
        r.clave = t("CLAVE");
        const ado::Variant fecha = rs.Fields(QStringLiteral("FECHA")).Value();
        // Dates are shown as day/month/year with time; any other stored type is shown as text.
        r.fecha = fecha.tipo() == ado::Variant::Tipo::Date ? fecha.toDate().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) : texto(fecha);
        r.maquina = t("MAQUINA");
        r.usuario = t("USUARIO");
        r.orden = t("ORDEN");
        r.anterior = t("PROVEEDOR_ANTERIOR");
        r.nuevo = t("PROVEEDOR_NUEVO");
        for (size_t i = 0; i < r.cabecera.size(); ++i) {
            const ado::Variant x = rs.Fields(QStringLiteral("ANT_") + QLatin1String(kColumnasCabecera[i])).Value();
            // Null ANT_ values stay empty, so an undo writes NULL back to those header columns.
            if (!x.isNull()) r.cabecera[i] = texto(x);
        }
        r.ir = t("IR");
        // Any nonzero flag means the stock rows were moved.
        r.stockMovido = rs.Fields(QStringLiteral("STOCK_MOVIDO")).Value().toLong() != 0;
        r.cabeceras = rs.Fields(QStringLiteral("FILAS_CABECERA")).Value().toLong();
        r.tareas = rs.Fields(QStringLiteral("FILAS_TAREAS")).Value().toLong();
        r.observaciones = rs.Fields(QStringLiteral("FILAS_OBSERVACIONES")).Value().toLong();
        r.insumos = rs.Fields(QStringLiteral("FILAS_INSUMOS")).Value().toLong();
        r.filasStock = rs.Fields(QStringLiteral("FILAS_STOCK")).Value().toLong();
        r.deshace = t("DESHACE");
        l << r;
    }
    rs.Close();
    return l;
}

// --- The change --------------------------------------------------------------------------

Resultado cambiarProveedor(datos::DB_Dll& db, const QString& id, const QString& codigo, Conduccion& c)
{
    Resultado resultado;
    Registro& r = resultado.registro;
    r.orden = id;
    r.nuevo = codigo;
    datos::RecordsetRef rs;
    // Closes any recordset still open in rs on every early return below.
    struct Cierre {
        datos::DB_Dll& db;
        datos::RecordsetRef& rs;
        ~Cierre()
        {
            if (rs) datos::pasoSilencioso([&] { db.CierraRecordset(rs); });
        }
    } cierre{db, rs};

    // Nothing is sent until registrarYEnviar; returning before it discards the batch and leaves
    // the order untouched.
    QString lote = QStringLiteral("BEGIN TRANSACTION") + CRLF;
    // Progress after each detail table: 25, 50, 75.
    const int avance[] = {25, 50, 75};
    for (int i = 0; i < 3; ++i)
        if (!c.paso([&] {
                lote += actualizacionCuenta(kTablasCuenta[i], codigo, id);
                c.progreso(avance[i]);
            }))
            return resultado;

    // Order header, with the supplier's data as the suppliers table holds it.
    {
        // The address is the street, number, floor and apartment joined with spaces.
        QString sql = QStringLiteral("SELECT Razon_Social, (CALLE + ' ' + NUMERO + ' ' + PISO  + ' ' + DEPARTAMENTO ) AS Domicilio, Telefono, "
                                     "Localidad, Provincia, CPostal, Documento_Tipo, Numero_Documento,IVA FROM VT_PROVEEDORES WHERE CODIGO='")
                      + datos::comillas(codigo) + QStringLiteral("'");
        bool cabecera = false;
        if (!c.paso([&] { db.AbrirRecordset(sql, rs, nullptr, 0, 1); })) return resultado;
        if (!c.paso([&] {
                // No row, a closed recordset or no recordset leaves cabecera false and adds no
                // header update.
                if (!rs || rs->State() == 0 || rs->eof()) return;
                cabecera = true;
                auto campo = [&](const char* nombre) { return texto(rs->Fields(QString::fromLatin1(nombre)).Value()); };
                // In the order of kColumnasCabecera; the first value is the new code itself.
                const ValoresCabecera nuevos = {codigo,
                                                campo("Razon_Social").trimmed(),
                                                campo("Domicilio").trimmed(),
                                                campo("Telefono").trimmed(),
                                                campo("Localidad").trimmed(),
                                                campo("Provincia"),
                                                campo("CPostal").trimmed(),
                                                campo("Documento_Tipo"),
                                                campo("Numero_Documento").trimmed(),
                                                campo("IVA")};
                lote += actualizacionCabecera(nuevos, id);
            }))
            return resultado;
        // rs is closed and reset before the report query reuses it.
        if (!c.paso([&] {
                db.CierraRecordset(rs);
                rs.reset();
                c.progreso(80);
            }))
            return resultado;
        // Without the supplier's row the header would keep the old supplier while
        // the other rows moved: nothing is sent.
        if (!cabecera) {
            c.avisar(QStringLiteral("No se pudieron leer los datos del proveedor ") + codigo + QStringLiteral(" en VT_PROVEEDORES. La OC no fue modificada."));
            resultado.final = Final::Fallido;
            return resultado;
        }
    }

    // Receiving report: its stock rows follow the order, once the operator
    // agrees when the report also came from other orders.
    {
        // Reported errors are not ignored here, unlike the silent preview.
        if (!c.paso([&] { r.ir = buscarIR(db, id, false); })) return resultado;
        QString sql = sqlOrigenesIR(r.ir);
        if (!c.paso([&] { db.AbrirRecordset(sql, rs, nullptr, 0, 1); })) return resultado;
        bool hayFilas = false;
        QString lista;
        long cantidad = 0;
        if (!c.paso([&] {
                // hayFilas means the report has at least one origin row.
                hayFilas = rs && rs->State() != 0 && !rs->eof();
                if (!hayFilas) return;
                rs->MoveFirst();
                while (!rs->eof()) {
                    // Each origin order on its own line, for the question below.
                    lista += texto(rs->Fields(QStringLiteral("IdComprobante_origen")).Value()) + CRLF;
                    ++cantidad;
                    rs->MoveNext();
                }
            }))
            return resultado;
        if (hayFilas) {
            r.stockMovido = true;
            // More than one origin means the report is shared; a No leaves its stock rows as they
            // are while the rest of the order still changes.
            if (cantidad > 1)
                r.stockMovido = c.confirmar(QStringLiteral("La OC ") + id + QStringLiteral(" integra un IR(Informe de Recepción) con las siguientes OCs: ") + CRLF
                                            + lista + QStringLiteral("Si cambia el proveedor quedaría un IR con diferentes proveedores.") + CRLF
                                            + QStringLiteral("¿Confirma?"));
            if (r.stockMovido) lote += actualizacionStock(codigo, r.ir, id);
        }
        if (!c.paso([&] {
                db.CierraRecordset(rs);
                rs.reset();
            }))
            return resultado;
    }

    // The previous header is read last, just before sending, and is what an undo will restore.
    if (!c.paso([&] {
            r.cabecera = leerCabecera(db, id);
            // The previous supplier is the first header value; an empty header gives an empty
            // text.
            r.anterior = r.cabecera[0].value_or(QString());
        }))
        return resultado;
    registrarYEnviar(db, lote, r, c, resultado);
    return resultado;
}

// --- The undo ----------------------------------------------------------------------------

namespace {
// What of the order no longer carries the supplier the change gave it.
QStringList distintos(datos::DB_Dll& db, const Registro& cambio)
{
    // Rows whose account is null or differs from the supplier the change set.
    const QString otra = QStringLiteral(" AND (CUENTA IS NULL OR CUENTA<>'") + datos::comillas(cambio.nuevo) + QStringLiteral("')");
    QStringList l;
    // A header that differs is named once; detail tables are given with their counts.
    if (contar(db, QStringLiteral("C_MV_CPTE"), condicionOC(cambio.orden) + otra) > 0) l << QStringLiteral("la cabecera");
    const char* nombres[] = {"tareas", "observaciones", "insumos"};
    for (int i = 0; i < 3; ++i) {
        const long n = contar(db, QLatin1String(kTablasCuenta[i]), condicionOC(cambio.orden) + otra);
        if (n > 0) l << cuenta(n, nombres[i]);
    }
    // Stock rows are checked only when the change moved them.
    if (cambio.stockMovido) {
        const long n = contar(db, QStringLiteral("V_MV_STOCK"),
                              condicionStock(cambio.ir, cambio.orden) + QStringLiteral(" AND (CUENTAPROVEEDOR IS NULL OR CUENTAPROVEEDOR<>'")
                                  + datos::comillas(cambio.nuevo) + QStringLiteral("')"));
        if (n > 0) l << cuenta(n, "filas de stock del IR ") + cambio.ir;
    }
    return l;
}

// True when the order can still be moved back; otherwise the operator is told what differs.
bool sePuedeDeshacer(datos::DB_Dll& db, const Registro& cambio, Conduccion& c, Resultado& resultado)
{
    OCPendiente oc;
    QStringList cambiados;
    if (!c.paso([&] {
            oc = buscarOC(db, cambio.orden);
            // Differences are only looked for while the order is still pending.
            if (oc.existe) cambiados = distintos(db, cambio);
        }))
        return false;
    QString mensaje;
    if (!oc.existe)
        mensaje = QStringLiteral("La OC ") + cambio.orden + QStringLiteral(" ya no está pendiente: el cambio no se deshace.");
    else if (!cambiados.isEmpty())
        mensaje = QStringLiteral("La OC ") + cambio.orden + QStringLiteral(" cambió después de ese cambio (sin el proveedor ") + cambio.nuevo
                  + QStringLiteral(": ") + cambiados.join(QStringLiteral(", ")) + QStringLiteral("). El cambio no se deshace.");
    // No message means the order is still pending and every row still has the new supplier.
    if (mensaje.isEmpty()) return true;
    c.avisar(mensaje);
    resultado.final = Final::Fallido;
    return false;
}
}  // namespace

Resultado deshacerCambio(datos::DB_Dll& db, const Registro& cambio, Conduccion& c)
{
    Resultado resultado;
    // The undo is recorded as a change of its own: from the supplier set back to the one before,
    // with DESHACE linking it to the original key.
    Registro& r = resultado.registro;
    r.orden = cambio.orden;
    r.nuevo = cambio.anterior;
    r.ir = cambio.ir;
    // The same report and flag, so exactly the stock rows the change moved are moved back.
    r.stockMovido = cambio.stockMovido;
    r.deshace = cambio.clave;
    const QString& id = cambio.orden;

    if (!sePuedeDeshacer(db, cambio, c, resultado)) return resultado;
    const QString pregunta = QStringLiteral("Este proceso devolverá la OC ") + id + QStringLiteral(" del proveedor (") + cambio.nuevo
                             + QStringLiteral(") al anterior (") + cambio.anterior + QStringLiteral("), con los datos del encabezado registrados el ")
                             + cambio.fecha + CRLF + QStringLiteral("¿Confirma?");
    // A No ends the undo without any message.
    if (!c.confirmar(pregunta)) return resultado;
    // The answer may have taken a while: the order is looked at again.
    if (!sePuedeDeshacer(db, cambio, c, resultado)) return resultado;

    QString lote = QStringLiteral("BEGIN TRANSACTION") + CRLF;
    if (!c.paso([&] {
            // Accounts go back to the previous supplier and the header gets the saved values,
            // NULLs included.
            for (const char* t : kTablasCuenta) lote += actualizacionCuenta(t, cambio.anterior, id);
            lote += actualizacionCabecera(cambio.cabecera, id);
            if (cambio.stockMovido) lote += actualizacionStock(cambio.anterior, cambio.ir, id);
            // The current header is saved as this undo's previous header, so the undo itself can
            // be undone.
            r.cabecera = leerCabecera(db, id);
            r.anterior = r.cabecera[0].value_or(QString());
        }))
        return resultado;
    registrarYEnviar(db, lote, r, c, resultado);
    return resultado;
}

}  // namespace app
