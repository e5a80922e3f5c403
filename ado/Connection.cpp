/*
 * Wraps one database provider behind an ADO-style connection. A provider object exists only
 * between a successful Open and Close, and its presence alone is what State, exigirAbierta and the
 * setters test. Open builds the provider from the connection text and opens it. It then applies
 * the stored command timeout, isolation level and any default database that was set while closed.
 * The calls that report engine diagnostics clear the shared Errors collection first and let the
 * provider fill it. falloDesdeErrores then turns its first entry into a thrown Fallo; statement
 * and transaction calls also trace their elapsed time and first error.
 */
#include "Connection.h"

#include "Recordset.h"
#include "Traza.h"

#include <QElapsedTimer>

namespace ado {

namespace {
constexpr int32_t ProveedorNoEncontrado = 3706;

// Text handed to the trace: the first entry's description, or an empty string when the call left
// no diagnostics.
QString primerError(const Errors& e)
{
    return e.empty() ? QString() : e.Item(0).Description;
}
}  // namespace

Connection::Connection() = default;
// Unlike Close, destruction of a closed connection raises nothing; an open one is closed on the
// way out.
Connection::~Connection()
{
    if (proveedor_) proveedor_->cerrar();
}

long Connection::State() const
{
    // Open or closed is decided only by whether a provider is held; no other state is kept.
    return proveedor_ ? adStateOpen : adStateClosed;
}

QString Connection::proveedor() const
{
    return proveedor_ ? proveedor_->nombre() : QString();
}

void Connection::exigirAbierta() const
{
    if (!proveedor_) throw falloClasico(num::ConexionInvalida);
}

// Builds the Fallo from the first entry alone. A zero Number becomes num::FalloNoEspecificado and
// an empty Source becomes origen. For example, {Number 0, Source ""} gives
// Fallo(FalloNoEspecificado, its Description, "ADODB.Connection"). With no entries the classic
// unspecified failure is raised.
Fallo Connection::falloDesdeErrores(const QString& origen) const
{
    if (errores_.empty()) return falloClasico(num::FalloNoEspecificado, origen);
    const Error& e = errores_.Item(0);
    return Fallo(e.Number ? e.Number : num::FalloNoEspecificado, e.Description, e.Source.isEmpty() ? origen : e.Source);
}

void Connection::Open(const QString& texto, const QString& usuario, const QString& clave, long)
{
    // The collection holds the engine's diagnostics of this open only: an open
    // connection is the layer's own refusal, with no entries.
    errores_.Clear();
    if (proveedor_) throw falloClasico(num::ObjetoAbierto);
    // An empty argument keeps the text stored by setConnectionString, so Open() with no arguments
    // opens that one.
    if (!texto.isEmpty()) textoConexion_ = texto;
    auto p = crearProveedor(textoConexion_);
    // No provider can be built for the text: the same diagnostic is both recorded in Errors and
    // raised, and the connection stays closed.
    if (!p) {
        Error e;
        e.Number = ProveedorNoEncontrado;
        e.Description = QStringLiteral("No se encuentra el proveedor. Es posible que no esté instalado correctamente.");
        e.Source = QStringLiteral("ADODB.Connection");
        e.SQLState = QStringLiteral("IM002");
        errores_.Add(e);
        throw Fallo(e.Number, e.Description, e.Source);
    }
    ParametrosConexion pc;
    pc.texto = textoConexion_;
    pc.usuario = usuario;
    pc.clave = clave;
    // The timeout reaches the provider here for the open itself and again through
    // fijarTiempoEspera once it is open.
    pc.tiempoEspera = tiempoEspera_;
    // The connection text carries the password: it is never traced.
    if (!p->abrir(pc, errores_)) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
    // The provider is kept only after abrir succeeded; on failure it is destroyed with p and State
    // stays closed.
    proveedor_ = std::move(p);
    proveedor_->fijarTiempoEspera(tiempoEspera_);
    proveedor_->fijarAislamiento(aislamiento_);
    // The pending name is cleared before it is applied, and the result of fijarBaseDefecto is not
    // checked here. An engine refusal leaves entries in Errors, but Open still completes and
    // DefaultDatabase reports the provider's value.
    if (!baseDefectoPendiente_.isEmpty()) {
        const QString b = baseDefectoPendiente_;
        baseDefectoPendiente_.clear();
        proveedor_->fijarBaseDefecto(b, errores_);
    }
}

void Connection::Close()
{
    // Closing twice raises; the provider is closed before it is released so that State turns
    // closed only afterwards.
    if (!proveedor_) throw falloClasico(num::ObjetoCerrado);
    proveedor_->cerrar();
    proveedor_.reset();
}

// Shared by Execute and by Recordset. The provider reports failure only through entries in Errors,
// which is why they are cleared first.
Resultado Connection::ejecutarInterno(const QString& sql, const char* op, long* afectadas, bool actualizable, const LectorFilas* lector)
{
    exigirAbierta();
    errores_.Clear();
    long n = 0;
    QElapsedTimer t;
    t.start();
    Resultado r = proveedor_->ejecutar(sql, n, errores_, actualizable, lector);
    // The trace is written before the error check, so failed statements are traced too. The time
    // is in milliseconds: 2,500,000 ns elapsed is logged as 2.5.
    trazar(proveedor_->nombre(), op, sql, static_cast<double>(t.nsecsElapsed()) / 1e6, primerError(errores_));
    // The affected-row count is handed back even when the call is about to raise.
    if (afectadas) *afectadas = n;
    if (!errores_.empty()) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
    return r;
}

std::shared_ptr<Recordset> Connection::Execute(const QString& sql, long* afectadas, long)
{
    Resultado r = ejecutarInterno(sql, "execute", afectadas);
    auto rs = std::make_shared<Recordset>();
    // A statement that produced no rows still returns a Recordset object, one that was never
    // opened from a result.
    if (r.conFilas) rs->abrirDesde(std::move(r), this, sql);
    return rs;
}

long Connection::BeginTrans()
{
    exigirAbierta();
    errores_.Clear();
    QElapsedTimer t;
    t.start();
    // Transaction calls are judged by the provider's boolean, not by whether Errors has entries.
    const bool ok = proveedor_->comenzar(errores_);
    trazar(proveedor_->nombre(), "begin", QString(), static_cast<double>(t.nsecsElapsed()) / 1e6, primerError(errores_));
    if (!ok) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
    // The nesting level reported is always 1.
    return 1;
}

void Connection::CommitTrans()
{
    exigirAbierta();
    errores_.Clear();
    QElapsedTimer t;
    t.start();
    const bool ok = proveedor_->confirmar(errores_);
    trazar(proveedor_->nombre(), "commit", QString(), static_cast<double>(t.nsecsElapsed()) / 1e6, primerError(errores_));
    if (!ok) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
}

void Connection::RollbackTrans()
{
    exigirAbierta();
    errores_.Clear();
    QElapsedTimer t;
    t.start();
    const bool ok = proveedor_->deshacer(errores_);
    trazar(proveedor_->nombre(), "rollback", QString(), static_cast<double>(t.nsecsElapsed()) / 1e6, primerError(errores_));
    if (!ok) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
}

void Connection::setCommandTimeout(long s)
{
    tiempoEspera_ = s;
    // Stored so that a later Open uses it; while open it also goes straight to the provider.
    if (proveedor_) proveedor_->fijarTiempoEspera(s);
}

QString Connection::DefaultDatabase() const
{
    // While closed this reports the value waiting to be applied by the next Open.
    return proveedor_ ? proveedor_->baseDefecto() : baseDefectoPendiente_;
}

void Connection::setDefaultDatabase(const QString& base)
{
    // While closed nothing reaches an engine: the name is only stored and cannot fail here.
    if (!proveedor_) {
        baseDefectoPendiente_ = base;
        return;
    }
    errores_.Clear();
    if (!proveedor_->fijarBaseDefecto(base, errores_)) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
}

void Connection::setIsolationLevel(long v)
{
    aislamiento_ = v;
    if (proveedor_) proveedor_->fijarAislamiento(v);
}

void Connection::setConnectionString(const QString& s)
{
    // The text of an open connection is fixed; it takes effect only for the next Open.
    if (proveedor_) throw falloClasico(num::ObjetoAbierto);
    textoConexion_ = s;
}

std::shared_ptr<Recordset> Connection::OpenSchema(long esquema, const std::vector<Variant>& restricciones)
{
    exigirAbierta();
    errores_.Clear();
    Resultado r = proveedor_->esquema(esquema, restricciones, errores_);
    if (!errores_.empty()) throw falloDesdeErrores(QStringLiteral("ADODB.Connection"));
    auto rs = std::make_shared<Recordset>();
    // Schema results are always opened as a row set, even when the provider returned none.
    r.conFilas = true;
    rs->abrirDesde(std::move(r), this, QString());
    return rs;
}

}  // namespace ado
