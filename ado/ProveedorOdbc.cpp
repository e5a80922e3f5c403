/*
 * Implements an ODBC-backed provider for the ado layer, with the Proveedor interface as the
 * outside view. Connection, transaction and current-catalog state live in ProveedorOdbc. Every
 * driver call turns its diagnostics into Error entries through anotar or anotarLista, and
 * revisarEnlace then rewrites vague entries when the link has died. ejecutar sends SQL, wrapping
 * SQL Server batches behind an empty opening statement. It reads the first row set through
 * leerFilas, which types each column with formaDe and reads each cell with leerValor. It sums
 * counts from statements that return no rows, and marcarClaves flags key columns on updatable
 * results.
 */
#include "ProveedorOdbc.h"

#include "DialectoSqlite.h"
#include "OdbcTexto.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <cstdint>
#include <vector>

// deW and TextoW reinterpret QString and char16_t buffers as SQLWCHAR arrays, which is only valid
// when both units are two bytes.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use UTF-16 SQLWCHAR");

namespace ado {

namespace {

// Source set on every Error this file builds, whether it comes from the driver or is raised
// locally.
const QString kOrigen = QStringLiteral("Proveedor ODBC");
constexpr long kTiempoConexion = 15;   // seconds allowed for the login

// ---- text <-> SQLWCHAR ------------------------------------------------------

// Keeps a UTF-16 copy alive while the driver reads it.
class TextoW {
public:
    // The QString is held by value, so ptr() stays valid for as long as the TextoW lives, however
    // long the driver call that reads it takes.
    explicit TextoW(const QString& s) : s_(s) {}
    SQLWCHAR* ptr() { return reinterpret_cast<SQLWCHAR*>(s_.data()); }
    // Length in bytes, not characters: a 10-character string gives 20.
    SQLINTEGER bytes() const { return static_cast<SQLINTEGER>(s_.size() * sizeof(SQLWCHAR)); }

private:
    QString s_;
};

// Builds a QString from a count of UTF-16 units. A negative count, such as a length the driver
// never filled in, yields an empty string rather than a read before the buffer.
QString deW(const SQLWCHAR* s, qsizetype caracteres)
{
    if (caracteres < 0) caracteres = 0;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), caracteres);
}

// ---- diagnostics ---------------------------------------------------------------

struct Diagnostico {
    // Five-character SQLSTATE, such as 01000 or 42S02. Its two-letter class decides warning versus
    // error in esAviso and the error number in numeroDeEstado.
    QString estado;
    int32_t nativo = 0;
    QString texto;
};

// Collects every diagnostic record on a handle, numbered from 1 until the driver reports no more
// or a call fails, with a cap of 999. A null handle gives an empty list.
std::vector<Diagnostico> diagnosticos(SQLSMALLINT tipo, SQLHANDLE h)
{
    std::vector<Diagnostico> r;
    if (!h) return r;
    for (SQLSMALLINT i = 1; i < 1000; ++i) {
        SQLWCHAR estado[6] = {};
        SQLINTEGER nativo = 0;
        std::vector<SQLWCHAR> msg(1024);
        SQLSMALLINT largo = 0;
        // The state buffer holds five characters plus the terminator the driver writes.
        SQLRETURN rc = SQLGetDiagRecW(tipo, h, i, estado, &nativo, msg.data(), SQLSMALLINT(msg.size()), &largo);
        if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc)) break;
        // The driver reports the full message length even when it truncated. When that length
        // fills the 1024-unit buffer, the record is read again into a buffer of length+1 units, so
        // long messages arrive whole.
        if (largo >= SQLSMALLINT(msg.size())) {
            msg.assign(size_t(largo) + 1, 0);
            rc = SQLGetDiagRecW(tipo, h, i, estado, &nativo, msg.data(), SQLSMALLINT(msg.size()), &largo);
            if (!SQL_SUCCEEDED(rc)) break;
        }
        Diagnostico d;
        d.estado = deW(estado, 5);
        d.nativo = nativo;
        // At most size-1 units are taken, because the last unit holds the terminator.
        d.texto = deW(msg.data(), std::min<qsizetype>(largo, qsizetype(msg.size()) - 1));
        r.push_back(d);
    }
    return r;
}

// Class 00 is success and class 01 is a warning. Neither is treated as an error by anotar or
// anotarLista.
bool esAviso(const QString& estado)
{
    return estado.startsWith(QLatin1String("01")) || estado.startsWith(QLatin1String("00"));
}

// Maps one driver diagnostic to an Error, keeping its SQLSTATE and native code. The ado number is
// chosen by numeroDeEstado.
Error errorDe(const Diagnostico& d)
{
    Error e;
    e.Number = odbc::numeroDeEstado(d.estado);
    e.Description = d.texto;
    e.Source = kOrigen;
    e.SQLState = d.estado;
    e.NativeError = d.nativo;
    return e;
}

// Builds an Error raised by this file rather than by the driver. Its NativeError stays at the
// Error default, so revisarEnlace treats it as one of the provider's own entries.
Error errorPropio(int32_t numero, const QString& texto, const QString& estado = QString())
{
    Error e;
    e.Number = numero;
    e.Description = texto;
    e.Source = kOrigen;
    e.SQLState = estado;
    return e;
}

// Adds the diagnostics of a call that returned rc. Warnings (class 01) are not
// errors: they are left out, unless a failed call has nothing else to say.
void anotar(SQLRETURN rc, SQLSMALLINT tipo, SQLHANDLE h, Errors& errores)
{
    // SQL_NEED_DATA and SQL_NO_DATA carry nothing to report. SQL_INVALID_HANDLE has no diagnostics
    // to read, because the handle itself is unusable.
    if (rc == SQL_SUCCESS || rc == SQL_NO_DATA || rc == SQL_NEED_DATA) return;
    if (rc == SQL_INVALID_HANDLE) {
        errores.Add(errorPropio(num::FalloNoEspecificado, QStringLiteral("Identificador ODBC no válido.")));
        return;
    }
    const auto ds = diagnosticos(tipo, h);
    bool algo = false;
    for (const auto& d : ds)
        if (!esAviso(d.estado)) {
            errores.Add(errorDe(d));
            algo = true;
        }
    // Example: SQL_SUCCESS_WITH_INFO with only a 01004 record adds nothing. SQL_ERROR with only
    // that record adds the warning. SQL_ERROR with no records adds the generic unspecified
    // failure, so a failed call never leaves the list unchanged.
    if (rc == SQL_ERROR && !algo) {
        for (const auto& d : ds) errores.Add(errorDe(d));
        if (ds.empty()) errores.Add(errorPropio(num::FalloNoEspecificado, descripcionClasica(num::FalloNoEspecificado)));
    }
}

// Adds already read diagnostics of a failed call (warnings only when nothing else).
void anotarLista(const std::vector<Diagnostico>& ds, Errors& errores)
{
    // Unlike anotar, this always reports something when ds is non-empty: the non-warnings if there
    // are any, otherwise all the warnings. It adds nothing for an empty list, so callers add their
    // own generic error.
    bool algo = false;
    for (const auto& d : ds)
        if (!esAviso(d.estado)) {
            errores.Add(errorDe(d));
            algo = true;
        }
    if (!algo)
        for (const auto& d : ds) errores.Add(errorDe(d));
}

// Looks for an exact SQLSTATE match. It is used to spot particular driver states, such as a
// sequence error, a lost link or an unsupported attribute.
bool tieneEstado(const std::vector<Diagnostico>& ds, std::initializer_list<const char*> estados)
{
    for (const auto& d : ds)
        for (const char* e : estados)
            if (d.estado == QLatin1String(e)) return true;
    return false;
}

// ---- statement handle ----------------------------------------------------------

class Sentencia {
public:
    // A failed allocation leaves h_ null. Callers test the object through operator bool before
    // using h().
    explicit Sentencia(SQLHDBC dbc)
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_))) h_ = nullptr;
    }
    ~Sentencia()
    {
        if (h_) {
            // The cursor is closed before the handle is freed, so any pending result set is
            // discarded with it.
            SQLFreeStmt(h_, SQL_CLOSE);
            SQLFreeHandle(SQL_HANDLE_STMT, h_);
        }
    }
    // Copying is disabled, so two objects can never free the same handle.
    Sentencia(const Sentencia&) = delete;
    Sentencia& operator=(const Sentencia&) = delete;
    SQLHSTMT h() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }

private:
    SQLHSTMT h_ = nullptr;
};

// ---- types -------------------------------------------------------------------------

enum class Lectura { Texto, Entero, Entero16, Bit, Real, Moneda, Fecha, SoloFecha, Hora };

// Pairs the ado type reported for a column with the way leerValor fetches its values.
struct Forma {
    long tipoAdo;
    Lectura lectura;
};

// Only DECIMAL or NUMERIC can be currency. A type name of money or smallmoney settles it. Any
// other non-empty name besides decimal or numeric rules it out. For example, an unnamed
// decimal(19,4) counts as currency, but one the driver names "decimal" does not.
bool esMoneda(SQLSMALLINT tipo, SQLULEN tamano, SQLSMALLINT decimales, const QString& nombreTipo)
{
    if (tipo != SQL_DECIMAL && tipo != SQL_NUMERIC) return false;
    const QString n = nombreTipo.trimmed().toLower();
    if (n == QLatin1String("money") || n == QLatin1String("smallmoney")) return true;
    if (!n.isEmpty() && n != QLatin1String("decimal") && n != QLatin1String("numeric")) return false;
    // SQL Server's money reports as decimal(19,4) when the driver names no type.
    return n.isEmpty() && tamano == 19 && decimales == 4;
}

// Currency is checked before the switch because it shares SQL_DECIMAL and SQL_NUMERIC with the
// plain Numeric case.
Forma formaDe(SQLSMALLINT tipo, SQLULEN tamano, SQLSMALLINT decimales, const QString& nombreTipo)
{
    if (esMoneda(tipo, tamano, decimales, nombreTipo)) return {tipo::Currency, Lectura::Moneda};
    switch (tipo) {
    case SQL_VARCHAR: return {tipo::VarChar, Lectura::Texto};
    case SQL_WVARCHAR: return {tipo::VarWChar, Lectura::Texto};
    case SQL_CHAR: return {tipo::Char, Lectura::Texto};
    case SQL_WCHAR: return {tipo::WChar, Lectura::Texto};
    case SQL_LONGVARCHAR: return {tipo::LongVarChar, Lectura::Texto};
    case SQL_WLONGVARCHAR: return {tipo::LongVarWChar, Lectura::Texto};
    case SQL_INTEGER: return {tipo::Integer, Lectura::Entero};
    case SQL_SMALLINT: return {tipo::SmallInt, Lectura::Entero16};
    case SQL_TINYINT: return {tipo::TinyInt, Lectura::Entero16};
    case SQL_BIGINT: return {tipo::BigInt, Lectura::Entero};
    case SQL_BIT: return {tipo::Boolean, Lectura::Bit};
    case SQL_REAL: return {tipo::Single, Lectura::Real};
    case SQL_FLOAT: case SQL_DOUBLE: return {tipo::Double, Lectura::Real};
    case SQL_DECIMAL: case SQL_NUMERIC: return {tipo::Numeric, Lectura::Real};
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return {tipo::DBTimeStamp, Lectura::Fecha};
    case SQL_TYPE_DATE: case SQL_DATE: return {tipo::DBDate, Lectura::SoloFecha};
    case SQL_TYPE_TIME: case SQL_TIME: return {tipo::DBTime, Lectura::Hora};
    // Binary columns are read with the text reader too, so their bytes come back as UTF-16 text
    // converted by the driver.
    case SQL_BINARY: case SQL_VARBINARY: return {tipo::VarBinary, Lectura::Texto};
    case SQL_LONGVARBINARY: return {tipo::LongVarBinary, Lectura::Texto};
    case SQL_GUID: return {72, Lectura::Texto};   // adGUID
    // Any SQL type not listed, including driver-specific codes, is reported as VarWChar and read
    // as text, so an unknown column still yields its values.
    default: return {tipo::VarWChar, Lectura::Texto};
    }
}

// "1234.5678" -> 12345678 ten-thousandths (rounded at the fifth decimal).
bool monedaDeTexto(const QString& s, int64_t& r)
{
    // Accepts an optional sign, integer digits, and an optional '.' or ',' followed by digits,
    // with nothing after them. Example: "1234.56789" gives entero 1234 and frac 5678, the fifth
    // decimal 9 sets redondeo, and r = 12340000 + 5678 + 1 = 12345679.
    const QString t = s.trimmed();
    int i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) negativo = t[i++] == QLatin1Char('-');
    int64_t entero = 0;
    bool digitos = false;
    for (; i < t.size() && t[i].isDigit(); ++i) {
        entero = entero * 10 + t[i].digitValue();
        digitos = true;
    }
    int64_t frac = 0;
    int n = 0;
    bool redondeo = false;
    // Digits beyond the fifth decimal are consumed but otherwise ignored. Only the fifth decides
    // rounding.
    if (i < t.size() && (t[i] == QLatin1Char('.') || t[i] == QLatin1Char(','))) {
        for (++i; i < t.size() && t[i].isDigit(); ++i, ++n) {
            digitos = true;
            if (n < 4) frac = frac * 10 + t[i].digitValue();
            else if (n == 4) redondeo = t[i].digitValue() >= 5;
        }
    }
    // A missing digit ("." or "-") or a trailing character ("1e5") rejects the text. The caller
    // then falls back to Variant::toCurrency.
    if (!digitos || i != t.size()) return false;
    // Pads short fractions to four places. "2.5" has n = 1, so frac 5 becomes 5000 and r = 25000.
    for (int k = std::min(n, 4); k < 4; ++k) frac *= 10;
    r = entero * 10000 + frac + (redondeo ? 1 : 0);
    // The sign is applied after rounding, so "-0.00005" becomes -1 and rounding is away from zero.
    if (negativo) r = -r;
    return true;
}

// ---- reading values ---------------------------------------------------------------------

// Reads a column as UTF-16 text, in chunks. Returns the call's result code of failure,
// SQL_SUCCESS otherwise.
SQLRETURN leerTexto(SQLHSTMT st, SQLUSMALLINT col, Variant& valor)
{
    // 2048 units, that is 4096 bytes, per SQLGetData call. Each full chunk yields 2047 characters,
    // because the driver ends each chunk with a terminator.
    std::vector<SQLWCHAR> buf(2048);
    const SQLLEN bytes = SQLLEN(buf.size() * sizeof(SQLWCHAR));
    QString acc;
    bool primera = true;
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN rc = SQLGetData(st, col, SQL_C_WCHAR, buf.data(), bytes, &ind);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) return rc;
        // A NULL on the first call makes the value Null. Coming after earlier chunks, it keeps the
        // text gathered so far.
        if (ind == SQL_NULL_DATA) {
            valor = primera ? Variant::nulo() : Variant(acc);
            return SQL_SUCCESS;
        }
        primera = false;
        // The chunk is incomplete when the driver warns and reports either no total or at least as
        // many bytes as the buffer holds. The loop then asks again for the rest of the column.
        const bool trozo = rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || ind >= bytes);
        if (trozo) {
            acc += deW(buf.data(), qsizetype(buf.size()) - 1);
            continue;
        }
        // Final piece: ind is in bytes, so it is halved to UTF-16 units and capped at the units
        // the buffer could hold before its terminator.
        acc += deW(buf.data(), std::min<qsizetype>(ind / SQLLEN(sizeof(SQLWCHAR)), qsizetype(buf.size()) - 1));
        break;
    }
    valor = Variant(acc);
    return SQL_SUCCESS;
}

// Reads one column of the current row in the C type chosen by formaDe. It returns the driver's
// failure code unchanged, so leerFilas can retry the column as text.
SQLRETURN leerValor(SQLHSTMT st, SQLUSMALLINT col, Lectura l, Variant& valor)
{
    SQLLEN ind = 0;
    SQLRETURN rc = SQL_SUCCESS;
    switch (l) {
    case Lectura::Texto: return leerTexto(st, col, valor);
    case Lectura::Entero:
    case Lectura::Entero16: {
        SQLBIGINT v = 0;
        rc = SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (ind == SQL_NULL_DATA) valor = Variant::nulo();
        else if (l == Lectura::Entero16 && v >= INT16_MIN && v <= INT16_MAX) valor = Variant::entero16(int16_t(v));
        else valor = Variant::largo(int64_t(v));
        return SQL_SUCCESS;
    }
    case Lectura::Bit: {
        unsigned char v = 0;
        rc = SQLGetData(st, col, SQL_C_BIT, &v, sizeof v, &ind);
        if (!SQL_SUCCEEDED(rc)) return rc;
        valor = ind == SQL_NULL_DATA ? Variant::nulo() : Variant(v != 0);
        return SQL_SUCCESS;
    }
    case Lectura::Real: {
        double v = 0;
        rc = SQLGetData(st, col, SQL_C_DOUBLE, &v, sizeof v, &ind);
        if (!SQL_SUCCEEDED(rc)) return rc;
        valor = ind == SQL_NULL_DATA ? Variant::nulo() : Variant(v);
        return SQL_SUCCESS;
    }
    case Lectura::Moneda: {
        // Read as text so no cent is lost on the way through a double.
        Variant t;
        rc = leerTexto(st, col, t);
        if (!SQL_SUCCEEDED(rc)) return rc;
        int64_t m = 0;
        if (t.isNull()) valor = t;
        else if (monedaDeTexto(t.toText(), m)) valor = Variant::moneda(m);
        else valor = Variant::moneda(t.toCurrency());
        return SQL_SUCCESS;
    }
    case Lectura::Fecha: {
        SQL_TIMESTAMP_STRUCT v{};
        rc = SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &ind);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (ind == SQL_NULL_DATA) valor = Variant::nulo();
        else valor = Variant(QDateTime(QDate(v.year, v.month, v.day),
                                       QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000u))));
        return SQL_SUCCESS;
    }
    case Lectura::SoloFecha: {
        SQL_DATE_STRUCT v{};
        rc = SQLGetData(st, col, SQL_C_TYPE_DATE, &v, sizeof v, &ind);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (ind == SQL_NULL_DATA) valor = Variant::nulo();
        else valor = Variant(QDateTime(QDate(v.year, v.month, v.day), QTime(0, 0)));
        return SQL_SUCCESS;
    }
    case Lectura::Hora: {
        SQL_TIME_STRUCT v{};
        rc = SQLGetData(st, col, SQL_C_TYPE_TIME, &v, sizeof v, &ind);
        if (!SQL_SUCCEEDED(rc)) return rc;
        // A time alone is a date on the classic day zero.
        if (ind == SQL_NULL_DATA) valor = Variant::nulo();
        else valor = Variant(QDateTime(QDate(1899, 12, 30), QTime(v.hour, v.minute, v.second)));
        return SQL_SUCCESS;
    }
    }
    // Reached only for a Lectura value not handled above. It is reported as a failed read.
    return SQL_ERROR;
}

// Reads a string column attribute, such as the type name or base table, into a 512-unit buffer
// capped at 511 characters. A failed call yields an empty string, which callers read as "not
// known".
QString atributoTexto(SQLHSTMT st, SQLUSMALLINT col, SQLUSMALLINT campo)
{
    SQLWCHAR buf[512] = {};
    SQLSMALLINT largo = 0;
    const SQLRETURN rc = SQLColAttributeW(st, col, campo, buf, SQLSMALLINT(sizeof buf - sizeof(SQLWCHAR)), &largo, nullptr);
    if (!SQL_SUCCEEDED(rc)) return QString();
    return deW(buf, std::min<qsizetype>(largo / SQLSMALLINT(sizeof(SQLWCHAR)), 511));
}

// Reads the current row set of st whole into r, or row by row into lector.
void leerFilas(SQLHSTMT st, SQLSMALLINT ncols, Resultado& r, Errors& errores, const LectorFilas* lector = nullptr)
{
    // The earlier contents of r are cleared. Columns are described before any fetch, and their
    // Lectura list is indexed by column number minus one.
    r.conFilas = true;
    r.columnas.clear();
    r.filas.clear();
    std::vector<Lectura> lecturas;
    for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
        std::vector<SQLWCHAR> nombre(256);
        SQLSMALLINT largo = 0, tipoSql = 0, decimales = 0, nulos = 0;
        SQLULEN tamano = 0;
        SQLRETURN rc = SQLDescribeColW(st, i, nombre.data(), SQLSMALLINT(nombre.size()), &largo, &tipoSql, &tamano, &decimales, &nulos);
        // The name is read again with a larger buffer when the first one was too small. A failed
        // describe records the error and leaves the column unnamed, so the row still has one cell
        // per column.
        if (SQL_SUCCEEDED(rc) && largo >= SQLSMALLINT(nombre.size())) {
            nombre.assign(size_t(largo) + 1, 0);
            rc = SQLDescribeColW(st, i, nombre.data(), SQLSMALLINT(nombre.size()), &largo, &tipoSql, &tamano, &decimales, &nulos);
        }
        if (!SQL_SUCCEEDED(rc)) {
            anotar(rc, SQL_HANDLE_STMT, st, errores);
            largo = 0;
        }
        Columna c;
        c.nombre = deW(nombre.data(), std::min<qsizetype>(largo, qsizetype(nombre.size()) - 1));
        const Forma f = formaDe(tipoSql, tamano, decimales, atributoTexto(st, i, SQL_DESC_TYPE_NAME));
        c.tipo = f.tipoAdo;
        // Sizes above INT32_MAX, which some drivers report for unbounded types, are capped so they
        // fit a long on every platform.
        c.tamano = long(std::min<SQLULEN>(tamano, SQLULEN(INT32_MAX)));
        c.tablaBase = atributoTexto(st, i, SQL_DESC_BASE_TABLE_NAME);
        c.columnaBase = atributoTexto(st, i, SQL_DESC_BASE_COLUMN_NAME);
        if (c.tablaBase.isEmpty()) c.columnaBase.clear();   // an expression: nothing to write back to
        else if (c.columnaBase.isEmpty()) c.columnaBase = c.nombre;
        r.columnas.push_back(c);
        lecturas.push_back(f.lectura);
    }
    for (;;) {
        SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
            anotar(rc, SQL_HANDLE_STMT, st, errores);
            break;
        }
        // A fetch that succeeded with info still delivers its row. Its diagnostics pass through
        // anotar, which drops plain warnings.
        if (rc == SQL_SUCCESS_WITH_INFO) anotar(rc, SQL_HANDLE_STMT, st, errores);
        Fila fila(static_cast<size_t>(ncols));
        for (SQLUSMALLINT i = 1; i <= SQLUSMALLINT(ncols); ++i) {
            Variant v;
            rc = leerValor(st, i, lecturas[i - 1], v);
            // Text columns get no retry, because a failed text read has nowhere else to fall back
            // to.
            if (!SQL_SUCCEEDED(rc) && lecturas[i - 1] != Lectura::Texto) {
                // A value the driver cannot convert (a typed column holding text) is kept as text.
                rc = leerTexto(st, i, v);
            }
            // A cell that cannot be read at all becomes Null and records its error. The row and
            // the rest of its cells are still delivered.
            if (!SQL_SUCCEEDED(rc)) {
                anotar(rc, SQL_HANDLE_STMT, st, errores);
                v = Variant::nulo();
            }
            fila[i - 1] = v;
        }
        // With a lector, each row goes to it as soon as it is read and r.filas stays empty. Only
        // the column list is kept in r.
        if (lector) (*lector)(r.columnas, fila);
        else r.filas.push_back(std::move(fila));
    }
}

// The one table a plain "SELECT ... FROM t [WHERE ...]" reads; empty for joins,
// several tables or anything else.
QString tablaUnica(const QString& sql)
{
    // Example: "SELECT * FROM [dbo].[Clientes] WITH (NOLOCK) WHERE Id = 1" captures Clientes.
    // "SELECT a FROM t1 JOIN t2 ON ..." has no match, because only the end of the text, WHERE or
    // ORDER may follow the table name.
    static const QRegularExpression forma(
        QStringLiteral("^\\s*SELECT\\s.+?\\sFROM\\s+(?:\\[?dbo\\]?\\.)?\\[?([A-Za-z_][A-Za-z0-9_]*)\\]?(?:\\s+with\\s*\\(\\s*nolock\\s*\\))?\\s*(?:$|WHERE\\s|ORDER\\s)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const auto m = forma.match(sql);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Primary key columns of the base tables of a result, when the driver tells them.
// FreeTDS names no base table outside browse mode: a result read from one table
// takes its key columns by name, so write-backs find the row by its key.
void marcarClaves(SQLHDBC dbc, Resultado& r, const QString& sql)
{
    // When no column names a base table, the single-table fallback below applies. Otherwise each
    // distinct base table is asked for its keys once.
    bool conBase = false;
    for (const Columna& c : r.columnas) conBase = conBase || !c.tablaBase.isEmpty();
    if (!conBase) {
        const QString tabla = tablaUnica(sql);
        if (tabla.isEmpty()) return;
        Sentencia st(dbc);
        if (!st) return;
        TextoW t(tabla);
        // The table name goes to SQLPrimaryKeys with no catalog or schema, so the driver's
        // defaults apply.
        if (!SQL_SUCCEEDED(SQLPrimaryKeysW(st.h(), nullptr, 0, nullptr, 0, t.ptr(), SQLSMALLINT(tabla.size())))) return;
        Errors ignorados;
        Resultado claves;
        SQLSMALLINT n = 0;
        // SQLPrimaryKeys returns COLUMN_NAME as its fourth column, which is why at least four
        // columns are required and f[3] is read below.
        if (!SQL_SUCCEEDED(SQLNumResultCols(st.h(), &n)) || n < 4) return;
        leerFilas(st.h(), n, claves, ignorados);
        std::vector<Columna*> marcadas;
        // Key columns are matched to result columns by name, ignoring case. If any key column is
        // missing from the result, no column is marked at all.
        for (const Fila& f : claves.filas) {
            Columna* hallada = nullptr;
            for (Columna& k : r.columnas)
                if (k.nombre.compare(f[3].toText(), Qt::CaseInsensitive) == 0) hallada = &k;
            // A key column missing from the result: the row cannot be told by its key.
            if (!hallada) return;
            marcadas.push_back(hallada);
        }
        for (Columna* k : marcadas) k->clave = true;
        return;
    }
    // Base table names already asked about, compared ignoring case, so a table shared by several
    // columns is queried only once.
    std::vector<QString> hechas;
    for (const Columna& c : r.columnas) {
        if (c.tablaBase.isEmpty()) continue;
        if (std::find_if(hechas.begin(), hechas.end(), [&](const QString& t) { return t.compare(c.tablaBase, Qt::CaseInsensitive) == 0; }) != hechas.end())
            continue;
        hechas.push_back(c.tablaBase);
        Sentencia st(dbc);
        if (!st) return;
        TextoW tabla(c.tablaBase);
        if (!SQL_SUCCEEDED(SQLPrimaryKeysW(st.h(), nullptr, 0, nullptr, 0, tabla.ptr(), SQLSMALLINT(c.tablaBase.size()))))
            continue;
        Errors ignorados;
        Resultado claves;
        SQLSMALLINT n = 0;
        if (!SQL_SUCCEEDED(SQLNumResultCols(st.h(), &n)) || n < 4) continue;
        leerFilas(st.h(), n, claves, ignorados);
        // Only columns whose base table and base column both match, ignoring case, are marked. A
        // key named by an alias under another name stays unmarked.
        for (const Fila& f : claves.filas) {
            const QString col = f[3].toText();
            for (Columna& k : r.columnas)
                if (k.tablaBase.compare(c.tablaBase, Qt::CaseInsensitive) == 0 && k.columnaBase.compare(col, Qt::CaseInsensitive) == 0)
                    k.clave = true;
        }
    }
}

// ---- batches -------------------------------------------------------------------------------

// FreeTDS cancels a batch (ATTENTION) when its first statement fails: the
// server stops there and the errors of what followed never arrive. A batch of
// several statements therefore opens with one that cannot fail and gives an
// empty row set; the driver stops on it, and every later failure comes through
// SQLMoreResults in its order, as the batch runs whole on the server.
constexpr const char* kInicioDeLote = "SELECT 1 WHERE 1 = 0\n";

// Decides whether ejecutar prefixes kInicioDeLote. A single statement, as split by dividirLote,
// needs no prefix, and neither does a batch whose first word is CREATE or ALTER.
bool inicioDeLote(const QString& sql)
{
    const std::vector<QString> sentencias = dialecto::dividirLote(sql);
    if (sentencias.size() < 2) return false;
    // CREATE VIEW, PROCEDURE, TRIGGER and FUNCTION must begin their batch.
    const QString primera = sentencias.front().trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    return primera != QLatin1String("CREATE") && primera != QLatin1String("ALTER");
}

// ---- the provider ------------------------------------------------------------------------

class ProveedorOdbc final : public Proveedor {
public:
    // The destination is fixed at construction. It selects how the connection string is built,
    // whether Access file checks apply and whether SQL Server batch wrapping applies.
    explicit ProveedorOdbc(Destino d) : destino_(d) {}
    ~ProveedorOdbc() override { cerrar(); }

    QString nombre() const override { return QStringLiteral("odbc"); }

    bool abrir(const ParametrosConexion& p, Errors& errores) override
    {
        // Reopening first releases any previous handles. A still-open transaction on them is
        // rolled back by cerrar.
        cerrar();
        tiempoEspera_ = p.tiempoEspera;
        const odbc::TextoOdbc t = odbc::construir(p.texto, destino_, p.usuario, p.clave);
        if (destino_ == Destino::Access && !t.archivo.isEmpty() && !QFileInfo::exists(t.archivo)) {
            // Jet's number for a missing file, which the callers look for to offer a file chooser.
            errores.Add(errorPropio(num::FalloNoEspecificado,
                                    QStringLiteral("No se pudo encontrar el archivo '%1'.").arg(t.archivo), QStringLiteral("3024")));
            return false;
        }
        // The handles are created in order: environment, ODBC 3 version, then connection. Any
        // failure after the environment exists goes through fallarApertura, which also frees what
        // was allocated.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
            env_ = nullptr;
            errores.Add(errorPropio(num::FalloNoEspecificado, QStringLiteral("No se pudo iniciar el administrador de controladores ODBC.")));
            return false;
        }
        SQLRETURN rc = SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        if (!SQL_SUCCEEDED(rc)) return fallarApertura(rc, SQL_HANDLE_ENV, env_, errores);
        rc = SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        if (!SQL_SUCCEEDED(rc)) {
            dbc_ = nullptr;
            return fallarApertura(rc, SQL_HANDLE_ENV, env_, errores);
        }
        // Login timeout: the connection string's own value, or 15 seconds, lowered to the command
        // timeout when that is set and never below 1. Example: no string value and tiempoEspera 5
        // gives min(15, 5) = 5.
        long espera = t.tiempoConexion > 0 ? t.tiempoConexion : kTiempoConexion;
        if (p.tiempoEspera > 0) espera = std::min(espera, p.tiempoEspera);
        espera = std::max(espera, 1L);
        SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(espera)), 0);

        TextoW texto(t.texto);
        SQLWCHAR salida[1024];
        SQLSMALLINT largoSalida = 0;
        rc = SQLDriverConnectW(dbc_, nullptr, texto.ptr(), SQLSMALLINT(t.texto.size()), salida, 1024, &largoSalida,
                               SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) return fallarApertura(rc, SQL_HANDLE_DBC, dbc_, errores);
        conectada_ = true;
        // The remembered catalog comes from the caller's Database or Initial Catalog key.
        // baseDefecto prefers the driver's answer whenever it gives one.
        base_ = TextoConexion(p.texto).valorDe({"Database", "Initial Catalog"});
        baseSinMotor_ = false;
        enTransaccion_ = false;
        // -1 means no isolation level has been sent to this new session, so the next comenzar
        // applies the stored level.
        aislamientoAplicado_ = -1;
        return true;
    }

    // Safe to call at any time, including twice or after a failed open: each handle is released
    // only if held, and then nulled.
    void cerrar() override
    {
        if (dbc_) {
            if (conectada_) {
                // Never commit by accident: a pending transaction is undone.
                if (enTransaccion_) SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
                SQLDisconnect(dbc_);
            }
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            dbc_ = nullptr;
        }
        if (env_) {
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
            env_ = nullptr;
        }
        conectada_ = false;
        enTransaccion_ = false;
    }

    Resultado ejecutar(const QString& sql, long& afectadas, Errors& errores, bool actualizable, const LectorFilas* lector) override
    {
        Resultado r;
        afectadas = 0;
        if (!exigirConexion(errores)) return r;
        // Only errors added from this index on are candidates for revisarEnlace. AlSalir runs that
        // check on every return path of this method.
        const size_t antes = errores.lista().size();
        struct AlSalir {
            std::function<void()> f;
            ~AlSalir() { f(); }
        } revisar{[&] { revisarEnlace(errores, antes); }};
        Sentencia st(dbc_);
        if (!st) {
            anotar(SQL_ERROR, SQL_HANDLE_DBC, dbc_, errores);
            return r;
        }
        aplicarTiempo(st.h());
        // SQL Server batches get the non-failing opening statement described above kInicioDeLote.
        // Other destinations receive the SQL unchanged.
        const bool inicio = destino_ == Destino::SqlServer && inicioDeLote(sql);
        const QString enviado = inicio ? QString::fromLatin1(kInicioDeLote) + sql : sql;
        TextoW texto(enviado);
        SQLRETURN rc = SQLExecDirectW(st.h(), texto.ptr(), SQLINTEGER(enviado.size()));
        bool conResultado = false;
        bool anotado = false;      // rc's diagnostics already taken
        bool saltar = inicio;      // the empty row set of the opening statement is not the caller's
        int fallosSeguidos = 0;
        for (;;) {
            // anotado stays true when anotarLista has already reported this rc's diagnostics, so
            // they are not added twice.
            if (!anotado && (rc == SQL_ERROR || rc == SQL_SUCCESS_WITH_INFO)) anotar(rc, SQL_HANDLE_STMT, st.h(), errores);
            // The opening statement's empty row set is consumed here without reaching the caller.
            if (saltar && SQL_SUCCEEDED(rc)) {
                saltar = false;
            } else if (SQL_SUCCEEDED(rc) || (rc == SQL_NO_DATA && !anotado)) {
                saltar = false;
                SQLSMALLINT ncols = 0;
                if (SQL_SUCCEEDED(SQLNumResultCols(st.h(), &ncols)) && ncols > 0) {
                    // Only the first row set is read into r. Later row sets are skipped by
                    // SQLMoreResults, though row counts of statements between them still add up.
                    if (!conResultado) {
                        // An updatable result needs its rows kept in r for marcarClaves and
                        // write-backs, so the lector is ignored for it.
                        leerFilas(st.h(), ncols, r, errores, actualizable ? nullptr : lector);
                        conResultado = true;
                    }
                } else {
                    // Counts are summed across statements. A count of -1, which drivers report
                    // when it is unknown, is skipped.
                    SQLLEN n = 0;
                    if (SQL_SUCCEEDED(SQLRowCount(st.h(), &n)) && n > 0) afectadas += long(n);
                }
            }
            if (rc == SQL_INVALID_HANDLE) break;
            // The batch goes on after a failing statement as far as the driver lets it.
            rc = SQLMoreResults(st.h());
            anotado = false;
            // Each further statement of the batch is reached through SQLMoreResults. The loop ends
            // when no more results remain.
            if (rc == SQL_NO_DATA || rc == SQL_INVALID_HANDLE) break;
            if (rc == SQL_ERROR) {
                const auto ds = diagnosticos(SQL_HANDLE_STMT, st.h());
                // No further result after a failure (function sequence error), a dead link, or nothing to say: stop.
                if (ds.empty() || tieneEstado(ds, {"HY010", "08S01"}) || ++fallosSeguidos > 256) {
                    // A lost link is reported before stopping. A sequence error or an empty
                    // diagnostic list is dropped.
                    if (tieneEstado(ds, {"08S01"})) anotarLista(ds, errores);
                    break;
                }
                anotarLista(ds, errores);
                anotado = true;
                continue;
            }
            fallosSeguidos = 0;
        }
        // Keys are looked up only after the whole batch has been drained, on a separate statement
        // handle.
        if (conResultado && actualizable) marcarClaves(dbc_, r, sql);
        return r;
    }

    bool comenzar(Errors& errores) override
    {
        if (!exigirConexion(errores)) return false;
        if (enTransaccion_) {
            errores.Add(errorPropio(num::FalloNoEspecificado, QStringLiteral("Ya hay una transacción abierta en esta conexión.")));
            return false;
        }
        // The stored isolation level is applied while autocommit is still on, before the
        // transaction opens.
        aplicarAislamiento();
        const SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc)) {
            const size_t antes = errores.lista().size();
            anotar(rc, SQL_HANDLE_DBC, dbc_, errores);
            revisarEnlace(errores, antes);
            return false;
        }
        // Set only after autocommit is off, so terminar and cerrar see a transaction exactly when
        // the driver holds one.
        enTransaccion_ = true;
        return true;
    }

    bool confirmar(Errors& errores) override { return terminar(SQL_COMMIT, errores); }
    bool deshacer(Errors& errores) override { return terminar(SQL_ROLLBACK, errores); }

    void fijarTiempoEspera(long segundos) override { tiempoEspera_ = segundos; }

    // As the classic connection does, the level waits for the next BeginTrans:
    // setting it never changes the session by itself.
    void fijarAislamiento(long nivel) override { aislamiento_ = nivel; }

private:
    // Maps the stored level to its ODBC constant and sends it when it differs from the last
    // applied level. Example: 4096 maps to SQL_TXN_READ_COMMITTED. Levels outside the four listed,
    // and a -1 still unset, are ignored.
    void aplicarAislamiento()
    {
        if (!conectada_ || aislamiento_ < 0 || aislamiento_ == aislamientoAplicado_) return;
        SQLULEN v = 0;
        switch (aislamiento_) {
        case 256: v = SQL_TXN_READ_UNCOMMITTED; break;
        case 4096: v = SQL_TXN_READ_COMMITTED; break;
        case 65536: v = SQL_TXN_REPEATABLE_READ; break;
        case 1048576: v = SQL_TXN_SERIALIZABLE; break;
        default: return;
        }
        // Drivers that do not offer the level keep their own.
        if (SQL_SUCCEEDED(SQLSetConnectAttr(dbc_, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(v), 0))) aislamientoAplicado_ = aislamiento_;
    }

public:

    // A failed change of catalog leaves base_ as it was.
    bool fijarBaseDefecto(const QString& base, Errors& errores) override
    {
        if (!exigirConexion(errores)) return false;
        TextoW b(base);
        const SQLRETURN rc = SQLSetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, b.ptr(), SQL_NTS);  // unixODBC misreads a byte length here
        if (SQL_SUCCEEDED(rc)) {
            base_ = base;
            baseSinMotor_ = false;
            return true;
        }
        const auto ds = diagnosticos(SQL_HANDLE_DBC, dbc_);
        // These states mean the attribute is unsupported. The name is then only remembered, and
        // baseDefecto returns it without asking the driver.
        if (tieneEstado(ds, {"HYC00", "IM001", "HY092"})) {
            // The driver has no catalogs (an SQLite file is one database).
            base_ = base;
            baseSinMotor_ = true;
            return true;
        }
        const size_t antes = errores.lista().size();
        anotarLista(ds, errores);
        if (ds.empty()) errores.Add(errorPropio(num::FalloNoEspecificado, descripcionClasica(num::FalloNoEspecificado)));
        revisarEnlace(errores, antes);
        return false;
    }

    // Asks the driver for its current catalog, which a USE in executed SQL may have changed. When
    // the driver has none or the call fails, the last known name is returned.
    QString baseDefecto() const override
    {
        if (!conectada_ || baseSinMotor_) return base_;
        SQLWCHAR buf[512] = {};
        SQLINTEGER largo = 0;
        const SQLRETURN rc = SQLGetConnectAttrW(dbc_, SQL_ATTR_CURRENT_CATALOG, buf, SQLINTEGER(sizeof buf - sizeof(SQLWCHAR)), &largo);
        if (SQL_SUCCEEDED(rc) && largo > 0) return deW(buf, std::min<qsizetype>(largo / SQLINTEGER(sizeof(SQLWCHAR)), 511));
        return base_;
    }

    // Only two schema numbers are served: 20 lists tables through SQLTablesW and 4 lists columns
    // through SQLColumnsW. Each returns fixed columns built from the driver's rows.
    Resultado esquema(long esquema, const std::vector<Variant>& restr, Errors& errores) override
    {
        Resultado r;
        r.conFilas = true;
        if (!exigirConexion(errores)) return r;
        if (esquema != 20 && esquema != 4) {
            errores.Add(errorPropio(num::NoPermitidoContexto, QStringLiteral("Esquema no disponible en este proveedor: %1.").arg(esquema)));
            return r;
        }
        // A missing, empty or Null restriction becomes "no restriction", which is passed to the
        // driver as a null pointer.
        auto restriccion = [&](size_t i) -> std::optional<QString> {
            if (i >= restr.size() || restr[i].isEmpty() || restr[i].isNull()) return std::nullopt;
            return restr[i].toText();
        };
        // Drivers without catalogs get no catalog argument even when one is given, so the request
        // does not fail for that reason.
        const bool catalogos = admiteCatalogos();
        std::optional<QString> cat = catalogos ? restriccion(0) : std::nullopt;
        const std::optional<QString> esq = restriccion(1), tabla = restriccion(2), cuarta = restriccion(3);

        // Schema, table and column arguments are patterns to ODBC: "_" is a wildcard.
        const QString escape = infoTexto(SQL_SEARCH_PATTERN_ESCAPE);
        // Escapes the wildcard characters and the escape character itself. When the driver names
        // no escape, the value is passed unchanged. Example: with escape "\\", "mi_tabla" becomes
        // "mi\\_tabla".
        auto patron = [&](const std::optional<QString>& v) -> std::optional<QString> {
            if (!v || escape.isEmpty()) return v;
            QString s;
            for (QChar c : *v) {
                if (c == QLatin1Char('_') || c == QLatin1Char('%') || QString(c) == escape) s += escape;
                s += c;
            }
            return s;
        };
        struct Arg {
            // An absent argument is sent as a null pointer with length 0. A present one is sent
            // with its length in characters.
            explicit Arg(const std::optional<QString>& v) : texto(v.value_or(QString())), hay(v.has_value()) {}
            SQLWCHAR* ptr() { return hay ? texto.ptr() : nullptr; }
            SQLSMALLINT largo() const { return hay ? SQLSMALLINT(texto.bytes() / SQLINTEGER(sizeof(SQLWCHAR))) : 0; }
            TextoW texto;
            bool hay;
        };
        // The table-type argument of the table list is passed unescaped, while the column name of
        // the column list is escaped like the others.
        Arg aCat(cat), aEsq(patron(esq)), aTabla(patron(tabla)), aCuarta(esquema == 20 ? cuarta : patron(cuarta));

        Sentencia st(dbc_);
        if (!st) {
            anotar(SQL_ERROR, SQL_HANDLE_DBC, dbc_, errores);
            return r;
        }
        aplicarTiempo(st.h());
        SQLRETURN rc;
        if (esquema == 20)
            rc = SQLTablesW(st.h(), aCat.ptr(), aCat.largo(), aEsq.ptr(), aEsq.largo(), aTabla.ptr(), aTabla.largo(),
                            aCuarta.ptr(), aCuarta.largo());
        else
            rc = SQLColumnsW(st.h(), aCat.ptr(), aCat.largo(), aEsq.ptr(), aEsq.largo(), aTabla.ptr(), aTabla.largo(),
                             aCuarta.ptr(), aCuarta.largo());
        if (!SQL_SUCCEEDED(rc)) {
            const size_t antes = errores.lista().size();
            anotar(rc, SQL_HANDLE_STMT, st.h(), errores);
            revisarEnlace(errores, antes);
            return r;
        }
        Resultado bruto;
        SQLSMALLINT ncols = 0;
        // The count of result columns is not checked. When the driver reports none, nothing is
        // read and the result has no rows.
        SQLNumResultCols(st.h(), &ncols);
        if (ncols > 0) leerFilas(st.h(), ncols, bruto, errores);

        // Empty or Null driver values become Null. Anything else becomes text.
        auto texto = [](const Variant& v) { return v.isNull() || v.isEmpty() ? Variant::nulo() : Variant(v.toText()); };
        // The driver's rows are filtered again by exact, case-insensitive matches, because a
        // pattern can match more names. A Null driver value passes every filter.
        auto igual = [](const Variant& v, const std::optional<QString>& x) {
            return !x || v.isNull() || v.toText().compare(*x, Qt::CaseInsensitive) == 0;
        };
        auto col = [](const QString& n, long t, long tam) {
            Columna c;
            c.nombre = n;
            c.tipo = t;
            c.tamano = tam;
            return c;
        };
        if (esquema == 20) {
            r.columnas = {col(QStringLiteral("TABLE_CATALOG"), tipo::VarWChar, 128), col(QStringLiteral("TABLE_SCHEMA"), tipo::VarWChar, 128),
                          col(QStringLiteral("TABLE_NAME"), tipo::VarWChar, 128), col(QStringLiteral("TABLE_TYPE"), tipo::VarWChar, 32)};
            for (const Fila& f : bruto.filas) {
                if (f.size() < 4) continue;
                if (!igual(f[0], cat) || !igual(f[1], esq) || !igual(f[2], tabla) || !igual(f[3], cuarta)) continue;
                r.filas.push_back({texto(f[0]), texto(f[1]), texto(f[2]), texto(f[3])});
            }
        } else {
            r.columnas = {col(QStringLiteral("TABLE_CATALOG"), tipo::VarWChar, 128), col(QStringLiteral("TABLE_SCHEMA"), tipo::VarWChar, 128),
                          col(QStringLiteral("TABLE_NAME"), tipo::VarWChar, 128), col(QStringLiteral("COLUMN_NAME"), tipo::VarWChar, 128),
                          col(QStringLiteral("ORDINAL_POSITION"), tipo::Integer, 4), col(QStringLiteral("IS_NULLABLE"), tipo::Boolean, 2),
                          col(QStringLiteral("DATA_TYPE"), tipo::SmallInt, 2), col(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), tipo::Integer, 4),
                          col(QStringLiteral("COLUMN_DEFAULT"), tipo::VarWChar, 255), col(QStringLiteral("NUMERIC_PRECISION"), tipo::SmallInt, 2),
                          col(QStringLiteral("NUMERIC_SCALE"), tipo::SmallInt, 2)};
            for (const Fila& f : bruto.filas) {
                // SQLColumns returns 18 standard columns: 4 is DATA_TYPE, 5 TYPE_NAME, 6
                // COLUMN_SIZE, 8 DECIMAL_DIGITS, 10 NULLABLE, 12 COLUMN_DEF, 16 ORDINAL_POSITION
                // and 17 IS_NULLABLE.
                if (f.size() < 18) continue;
                if (!igual(f[0], cat) || !igual(f[1], esq) || !igual(f[2], tabla) || !igual(f[3], cuarta)) continue;
                // The SQL type goes through formaDe so DATA_TYPE reports the same ado type that a
                // query would. For example, a SQL Server money column reports Currency.
                const auto tipoSql = SQLSMALLINT(f[4].toLong());
                const Forma forma = formaDe(tipoSql, SQLULEN(std::max(0, f[6].toLong())), SQLSMALLINT(f[8].toLong()), f[5].toText());
                const bool esTexto = forma.lectura == Lectura::Texto && forma.tipoAdo != tipo::VarBinary && forma.tipoAdo != tipo::LongVarBinary && forma.tipoAdo != 72;
                const bool esNumero = forma.lectura == Lectura::Entero || forma.lectura == Lectura::Entero16 || forma.lectura == Lectura::Real
                    || forma.lectura == Lectura::Moneda;
                // IS_NULLABLE is "YES", "NO" or empty. When it is empty, the numeric NULLABLE
                // column decides, and anything except SQL_NO_NULLS counts as nullable.
                const QString nulable = f[17].toText().trimmed();
                r.filas.push_back({texto(f[0]), texto(f[1]), texto(f[2]), texto(f[3]),
                                   Variant(int32_t(f[16].toLong())),
                                   nulable.isEmpty() ? Variant(f[10].toLong() != SQL_NO_NULLS) : Variant(nulable.compare(QLatin1String("NO"), Qt::CaseInsensitive) != 0),
                                   Variant::entero16(int16_t(forma.tipoAdo)),
                                   esTexto && !f[6].isNull() ? Variant(int32_t(f[6].toLong())) : Variant::nulo(),
                                   texto(f[12]),
                                   esNumero && !f[6].isNull() ? Variant::entero16(int16_t(f[6].toLong())) : Variant::nulo(),
                                   esNumero && !f[8].isNull() ? Variant::entero16(int16_t(f[8].toLong())) : Variant::nulo()});
            }
        }
        return r;
    }

private:
    // True only when the driver supports the dead-connection attribute and reports the link as
    // dead. Any failure reads as alive.
    bool enlaceMuerto() const
    {
        SQLUINTEGER muerta = SQL_CD_FALSE;
        return dbc_ && SQL_SUCCEEDED(SQLGetConnectAttr(dbc_, SQL_ATTR_CONNECTION_DEAD, &muerta, 0, nullptr)) && muerta == SQL_CD_TRUE;
    }

    // FreeTDS answers the first call after the link dropped with HY000
    // "Unknown error". On a dead connection that entry is the link's failure:
    // the driver is asked once more, so the caller gets its own words for a
    // lost link (08S01) and takes the lost-connection path.
    void revisarEnlace(Errors& errores, size_t desde)
    {
        // Entries from desde on with no native code and no 08 state are taken as vague driver
        // messages. Only they make a dead-link probe worthwhile.
        const std::vector<Error> antes = errores.lista();
        bool delControlador = false;
        for (size_t i = desde; i < antes.size(); ++i)
            if (antes[i].NativeError == 0 && !antes[i].SQLState.startsWith(QLatin1String("08"))) delControlador = true;
        if (!delControlador || !enlaceMuerto()) return;
        std::vector<Diagnostico> enlace;
        {
            Sentencia st(dbc_);
            if (st) {
                const QString prueba = QStringLiteral("SELECT 1");
                TextoW t(prueba);
                // The probe's 08-class diagnostics become the reported link failure. When there
                // are none, a fixed 08S01 entry stands in, so callers always see the lost-link
                // state.
                if (SQLExecDirectW(st.h(), t.ptr(), SQLINTEGER(prueba.size())) == SQL_ERROR)
                    for (const Diagnostico& d : diagnosticos(SQL_HANDLE_STMT, st.h()))
                        if (d.estado.startsWith(QLatin1String("08"))) enlace.push_back(d);
            }
        }
        if (enlace.empty()) enlace.push_back({QStringLiteral("08S01"), 0, QStringLiteral("[FreeTDS][SQL Server]Communication link failure")});
        // The list is rebuilt without the vague entries from desde on. Earlier entries and any
        // that carry a native code or an 08 state are kept, and the link errors are appended after
        // them.
        errores.Clear();
        for (size_t i = 0; i < antes.size(); ++i)
            if (i < desde || antes[i].NativeError != 0 || antes[i].SQLState.startsWith(QLatin1String("08"))) errores.Add(antes[i]);
        for (const Diagnostico& d : enlace) errores.Add(errorDe(d));
    }

    // A SQL_SUCCESS_WITH_INFO code is passed to anotar as SQL_ERROR, so even lone warnings are
    // reported. cerrar then releases every handle allocated so far.
    bool fallarApertura(SQLRETURN rc, SQLSMALLINT tipo, SQLHANDLE h, Errors& errores)
    {
        anotar(rc == SQL_SUCCESS_WITH_INFO ? SQL_ERROR : rc, tipo, h, errores);
        cerrar();
        return false;
    }

    // Every public operation except cerrar starts here, so calls on a closed provider add
    // ConexionInvalida instead of touching null handles.
    bool exigirConexion(Errors& errores) const
    {
        if (conectada_) return true;
        errores.Add(errorPropio(num::ConexionInvalida, descripcionClasica(num::ConexionInvalida)));
        return false;
    }

    // A timeout of 0 or less leaves the driver's default on the statement.
    void aplicarTiempo(SQLHSTMT st) const
    {
        if (tiempoEspera_ > 0)
            SQLSetStmtAttr(st, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<intptr_t>(tiempoEspera_)), 0);
    }

    // Shared by commit and rollback. Autocommit is restored only after SQLEndTran succeeds, so a
    // failed commit never turns into an implicit one.
    bool terminar(SQLSMALLINT como, Errors& errores)
    {
        if (!exigirConexion(errores)) return false;
        if (!enTransaccion_) {
            errores.Add(errorPropio(num::NoPermitidoContexto, QStringLiteral("No hay ninguna transacción abierta.")));
            return false;
        }
        const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, dbc_, como);
        if (!SQL_SUCCEEDED(rc)) {
            // The transaction stays open: turning autocommit back on now would commit it.
            const size_t antes = errores.lista().size();
            anotar(rc, SQL_HANDLE_DBC, dbc_, errores);
            revisarEnlace(errores, antes);
            return false;
        }
        enTransaccion_ = false;
        // enTransaccion_ is already false here, so a failure to restore autocommit is reported
        // without leaving the provider believing a transaction is open.
        const SQLRETURN rc2 = SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        if (!SQL_SUCCEEDED(rc2)) {
            anotar(rc2, SQL_HANDLE_DBC, dbc_, errores);
            return false;
        }
        return true;
    }

    // Reads a short string from SQLGetInfoW, capped at 63 characters. A failed call gives an empty
    // string.
    QString infoTexto(SQLUSMALLINT que) const
    {
        SQLWCHAR buf[64] = {};
        SQLSMALLINT largo = 0;
        if (!SQL_SUCCEEDED(SQLGetInfoW(dbc_, que, buf, SQLSMALLINT(sizeof buf - sizeof(SQLWCHAR)), &largo))) return QString();
        return deW(buf, std::min<qsizetype>(largo / SQLSMALLINT(sizeof(SQLWCHAR)), 63));
    }

    // Only an explicit "N" means the driver has no catalogs. An empty answer, including a failed
    // call, is taken as support.
    bool admiteCatalogos() const
    {
        const QString s = infoTexto(SQL_CATALOG_NAME);
        return s.isEmpty() || s.compare(QLatin1String("N"), Qt::CaseInsensitive) != 0;
    }

    // Destination given at construction. It never changes during the provider's life.
    Destino destino_;
    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
    // True only between a successful SQLDriverConnectW and cerrar. dbc_ can be non-null while this
    // is false, during a failed open.
    bool conectada_ = false;
    bool enTransaccion_ = false;
    // Command timeout in seconds, applied to each new statement by aplicarTiempo and also capping
    // the login timeout in abrir.
    long tiempoEspera_ = 30;
    // Requested isolation level in the classic numeric form handled by aplicarAislamiento. -1
    // means none was requested.
    long aislamiento_ = -1;
    long aislamientoAplicado_ = -1;   // what the session was last told
    // Last catalog name set or given at open time. baseDefecto returns it when the driver cannot
    // answer.
    QString base_;
    // True when the driver rejected catalogs as unsupported, so baseDefecto must not ask the
    // driver.
    bool baseSinMotor_ = false;
};

}  // namespace

namespace odbc {
// Maps an SQLSTATE to an ado error number by class. Example: "23000" gives Integridad, "42S02"
// gives TablaNoExiste, "HYT00" gives TiempoAgotado, and "42000" falls through to ErrorEnComando.
// Link (08), driver-manager (IM) and warning (01) states give FalloNoEspecificado.
int32_t numeroDeEstado(const QString& estado)
{
    if (estado.startsWith(QLatin1String("08")) || estado.startsWith(QLatin1String("IM")) || estado.startsWith(QLatin1String("01")))
        return num::FalloNoEspecificado;
    if (estado.startsWith(QLatin1String("23"))) return num::Integridad;
    if (estado == QLatin1String("42S02")) return num::TablaNoExiste;
    if (estado == QLatin1String("HYT00") || estado == QLatin1String("HYT01")) return num::TiempoAgotado;
    return num::ErrorEnComando;
}
}  // namespace odbc

// Factory for the provider. Its constructor only stores the destination, so no connection exists
// until abrir succeeds.
std::unique_ptr<Proveedor> crearProveedorOdbc(Destino destino)
{
    return std::make_unique<ProveedorOdbc>(destino);
}

}  // namespace ado
