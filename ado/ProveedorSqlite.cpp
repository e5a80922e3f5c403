#include "ProveedorSqlite.h"

#include "Cotejo.h"
#include "DialectoSqlite.h"
#include "TextoConexion.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <cctype>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

#include <cmath>
#include <cstring>
#include <limits>

namespace ado {

namespace {

// The Source of every Error that entrada builds.
const QString kOrigen = QStringLiteral("Proveedor SQLite");
// Counters shared by all connections, hence atomic: gPlanesHallados counts batches served by a
// kept plan in buscarPlan, gPlanesNuevos counts the plans planDe builds; usoDePlanesSqlite reads
// both.
std::atomic<long long> gPlanesHallados{0}, gPlanesNuevos{0};
// ejecutar stops the rest of a batch as soon as a statement adds an error with this Number;
// anotarFallo gives it to busy, locked and interrupted statements.
constexpr int32_t kTiempoAgotado = static_cast<int32_t>(0x80040E31u);  // query time-out
// Description of the errors with native number 3930 that confirmar and paso add once perdida_ is
// set; ejecutar also stops a batch on that native number.
const QString kTransaccionPerdida =
    QStringLiteral("La transacción actual no se puede confirmar ni admite más operaciones. Deshaga la transacción (ROLLBACK TRANSACTION).");

// ---------------------------------------------------------------- collation

// The database's collation (Modern_Spanish_CI_AS) and any other SQL Server
// collation a statement names; the schema's NOCASE stays SQLite's own, so
// indexes read the same here and in the stock sqlite3 tool.
int compararCotejo(void* reglas, int n1, const void* p1, int n2, const void* p2)
{
    // The collation was registered as SQLITE_UTF8, so both sides arrive as UTF-8 bytes with byte
    // lengths, not NUL-terminated; reglas is the heap copy that registrarCotejo handed to SQLite.
    return cotejo::comparar(static_cast<const char*>(p1), n1, static_cast<const char*>(p2), n2, *static_cast<const cotejo::Reglas*>(reglas));
}

void registrarCotejo(sqlite3* db, const char* nombre, const cotejo::Reglas& r)
{
    // The rules are copied to the heap because SQLite keeps the pointer for the life of the
    // collation; the lambda deletes that copy when the collation is replaced or the connection
    // closes.
    sqlite3_create_collation_v2(db, nombre, SQLITE_UTF8, new cotejo::Reglas(r), compararCotejo,
                                [](void* p) { delete static_cast<cotejo::Reglas*>(p); });
}

void cotejoPedido(void*, sqlite3* db, int, const char* nombre)
{
    // Called by SQLite when a statement names a collation not yet registered on this connection; a
    // name cotejo::reglasDe does not know is left unregistered, so SQLite then fails the statement
    // itself.
    if (const auto r = cotejo::reglasDe(QString::fromUtf8(nombre))) registrarCotejo(db, nombre, *r);
}

// ---------------------------------------------------------------- functions

QString textoDe(sqlite3_value* v)
{
    // A NULL value gives a null pointer and so an empty QString; the byte count is read after the
    // text, the order SQLite needs for the count to match the UTF-8 form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

void resultadoTexto(sqlite3_context* c, const QString& s)
{
    const QByteArray u = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because u is destroyed on
    // return.
    sqlite3_result_text(c, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

// Most functions below answer NULL when any argument is NULL, as SQL Server's do; this scans every
// argument for SQL NULL.
bool algunNulo(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
    return false;
}

void fnLen(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // LEN ignores trailing blanks and counts code points, so a character outside the BMP counts
    // once: 'ab  ' gives 2, '   ' gives 0.
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    QString s = textoDe(argv[0]);
    int n = static_cast<int>(s.size());
    while (n > 0 && s[n - 1] == QLatin1Char(' ')) --n;
    sqlite3_result_int(c, static_cast<int>(QStringView(s).left(n).toUcs4().size()));
}

void fnGetDate(sqlite3_context* c, int, sqlite3_value**)
{
    // Local time as text with milliseconds; GETDATE is registered without SQLITE_DETERMINISTIC so
    // each call reads the clock again.
    resultadoTexto(c, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

// SUBSTRING over code points, positions from 1. A start below 1 still uses up length:
// SUBSTRING('abcdef', 0, 3) covers positions 0..2, of which 1..2 exist, giving 'ab';
// SUBSTRING('abcdef', 5, 10) covers 5..14, giving 'ef'; a start past the end gives an empty text.
void fnSubstring(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const QList<uint> s = textoDe(argv[0]).toUcs4();
    const sqlite3_int64 inicio = sqlite3_value_int64(argv[1]);
    // Without a third argument the length is as large as an int allows, so the rest of the text is
    // taken.
    const sqlite3_int64 largo = argc > 2 ? sqlite3_value_int64(argv[2]) : std::numeric_limits<int>::max();
    // A negative length is an error, as on SQL Server; zero length gives an empty text through the
    // loop below.
    if (largo < 0) { sqlite3_result_error(c, "Invalid length parameter passed to the substring function.", -1); return; }
    // Positions start..start+len-1, of which only 1..n exist.
    const sqlite3_int64 desde = std::max<sqlite3_int64>(inicio, 1);
    // The last position is clamped to the text's length, so desde > hasta simply yields an empty
    // result.
    const sqlite3_int64 hasta = std::min<sqlite3_int64>(inicio + largo - 1, s.size());
    QString r;
    for (sqlite3_int64 i = desde; i <= hasta; ++i) {
        const char32_t u = s[static_cast<qsizetype>(i - 1)];
        r += QString::fromUcs4(&u, 1);
    }
    resultadoTexto(c, r);
}

// CHARINDEX(what, where [, start]) searches ignoring case, counting positions in UTF-16 units as
// QString does, and answers 1-based, 0 when absent. Example: CHARINDEX('b', 'abcb', 3) searches
// from index 2 and finds index 3, answering 4.
void fnCharIndex(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const QString buscado = textoDe(argv[0]);
    const QString en = textoDe(argv[1]);
    sqlite3_int64 inicio = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
    // A start below 1 searches from the beginning, as SQL Server does.
    if (inicio < 1) inicio = 1;
    // An empty search text or a start beyond the text answers 0 without searching.
    if (buscado.isEmpty() || inicio > en.size()) { sqlite3_result_int(c, 0); return; }
    const qsizetype p = en.indexOf(buscado, static_cast<qsizetype>(inicio - 1), Qt::CaseInsensitive);
    sqlite3_result_int64(c, p < 0 ? 0 : p + 1);
}

// LEFT under another name: the first n UTF-16 units of the text, an error for a negative n, n
// capped at the int range before the conversion to qsizetype.
void fnIzquierda(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { sqlite3_result_error(c, "Invalid length parameter passed to the left function.", -1); return; }
    resultadoTexto(c, textoDe(argv[0]).left(static_cast<qsizetype>(std::min<sqlite3_int64>(n, std::numeric_limits<int>::max()))));
}

// RIGHT under another name: the last n UTF-16 units, with the same checks as fnIzquierda.
void fnDerecha(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0) { sqlite3_result_error(c, "Invalid length parameter passed to the right function.", -1); return; }
    resultadoTexto(c, textoDe(argv[0]).right(static_cast<qsizetype>(std::min<sqlite3_int64>(n, std::numeric_limits<int>::max()))));
}

void fnSpace(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const sqlite3_int64 n = sqlite3_value_int64(argv[0]);
    // SPACE answers NULL for a negative count or for more than 8000 blanks.
    if (n < 0 || n > 8000) { sqlite3_result_null(c); return; }
    resultadoTexto(c, QString(static_cast<qsizetype>(n), QLatin1Char(' ')));
}

// REPLICATE answers NULL for a negative count and when the result would pass 8000 UTF-16 units:
// 'ab' repeated 4001 times would be 8002 long, so it gives NULL.
void fnReplicate(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const QString s = textoDe(argv[0]);
    const sqlite3_int64 n = sqlite3_value_int64(argv[1]);
    if (n < 0 || s.size() * n > 8000) { sqlite3_result_null(c); return; }
    resultadoTexto(c, s.repeated(static_cast<qsizetype>(n)));
}

// CONVERT('type', x [, style]); the dialect turns the type name into text.
void fnConvert(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // Only the value is checked for NULL; the type name in argv[0] is read as text and uppercased
    // so the tests below ignore its case.
    if (sqlite3_value_type(argv[1]) == SQLITE_NULL) { sqlite3_result_null(c); return; }
    const QString tipo = textoDe(argv[0]).toUpper();
    const int estilo = argc > 2 ? sqlite3_value_int(argv[2]) : 0;
    if (tipo.contains(QLatin1String("CHAR")) || tipo.contains(QLatin1String("TEXT"))) {
        QString s = textoDe(argv[1]);
        // A non-zero style reformats a value that begins with an ISO date: 103 gives dd/mm/yyyy,
        // 112 yyyymmdd, 108 hh:mm:ss (seconds 00 when absent), 101 mm/dd/yyyy. Other styles, or
        // values that do not start with yyyy-mm-dd, keep the text.
        if (estilo != 0) {
            static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[ T](\\d{2}):(\\d{2})(?::(\\d{2}))?)?"));
            const auto m = iso.match(s);
            if (m.hasMatch()) {
                if (estilo == 103) s = m.captured(3) + QLatin1Char('/') + m.captured(2) + QLatin1Char('/') + m.captured(1);
                else if (estilo == 112) s = m.captured(1) + m.captured(2) + m.captured(3);
                else if (estilo == 108) s = m.captured(4) + QLatin1Char(':') + m.captured(5) + QLatin1Char(':') + (m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6));
                else if (estilo == 101) s = m.captured(2) + QLatin1Char('/') + m.captured(3) + QLatin1Char('/') + m.captured(1);
            }
        }
        // A length in the type name cuts the text: VARCHAR(3) of 'abcdef' gives 'abc'; a name
        // without a length leaves it whole.
        static const QRegularExpression largo(QStringLiteral("\\((\\d+)\\)"));
        const auto m = largo.match(tipo);
        if (m.hasMatch()) s = s.left(m.captured(1).toInt());
        resultadoTexto(c, s);
        return;
    }
    // Any type name with INT in it, and BIT, gives SQLite's 64-bit integer conversion of the
    // value.
    if (tipo.contains(QLatin1String("INT")) || tipo == QLatin1String("BIT")) {
        sqlite3_result_int64(c, sqlite3_value_int64(argv[1]));
        return;
    }
    // Floating, money and exact numeric types all become doubles here; no scale is applied.
    if (tipo.startsWith(QLatin1String("FLOAT")) || tipo.startsWith(QLatin1String("REAL")) || tipo.contains(QLatin1String("MONEY"))
        || tipo.startsWith(QLatin1String("NUMERIC")) || tipo.startsWith(QLatin1String("DECIMAL"))) {
        sqlite3_result_double(c, sqlite3_value_double(argv[1]));
        return;
    }
    // Any other type name, dates among them, returns the value unchanged.
    sqlite3_result_value(c, argv[1]);
}

// like(pattern, value [, escape]) as SQL Server's LIKE: the collation's
// letters, [sets], the value's trailing blanks ignored. The compiled pattern
// is kept for the statement while the pattern stays the same.
struct PatronGuardado {
    // The compiled pattern, built from argument 0 and the escape character.
    cotejo::Patron patron;
    // The escape the pattern was compiled with, 0 when none; a different escape on a later row
    // forces a recompile.
    char32_t escape;
};

// Registering like with 2 and 3 arguments replaces SQLite's LIKE operator for this connection,
// which calls like(pattern, value [, escape]).
void fnLike(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    char32_t escape = 0;
    if (argc == 3) {
        const QList<uint> e = textoDe(argv[2]).toUcs4();
        // The escape must be exactly one code point; anything else fails the statement with SQL
        // Server's message.
        if (e.size() != 1) {
            const QByteArray m = QStringLiteral("Se especificó el carácter de escape no válido \"%1\" en un predicado LIKE.").arg(textoDe(argv[2])).toUtf8();
            sqlite3_result_error(c, m.constData(), static_cast<int>(m.size()));
            return;
        }
        escape = e[0];
    }
    // Slot 0 ties the kept pattern to argument 0: SQLite keeps it between rows only while that
    // argument stays the same.
    auto* g = static_cast<PatronGuardado*>(sqlite3_get_auxdata(c, 0));
    std::unique_ptr<PatronGuardado> local;
    if (!g || g->escape != escape) {
        auto* nuevo = new PatronGuardado{cotejo::Patron(textoDe(argv[0]), escape), escape};
        // sqlite3_set_auxdata may destroy nuevo at once, so the pointer is read back instead of
        // trusting nuevo.
        sqlite3_set_auxdata(c, 0, nuevo, [](void* p) { delete static_cast<PatronGuardado*>(p); });
        g = static_cast<PatronGuardado*>(sqlite3_get_auxdata(c, 0));
        // When SQLite did not keep it, the pattern is compiled again into local, owned by this
        // call and freed on return.
        if (!g) {  // not kept (an expression, not a constant): this row only
            local = std::make_unique<PatronGuardado>(PatronGuardado{cotejo::Patron(textoDe(argv[0]), escape), escape});
            g = local.get();
        }
    }
    const auto* v = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    // The value is matched as UTF-8 bytes with its byte length.
    sqlite3_result_int(c, g->patron.coincide(v, sqlite3_value_bytes(argv[1])) ? 1 : 0);
}

// permutal_variante(literal, i, length): the i-th stored value that can equal
// the literal (the rewriting's index-served condition in front of a
// comparison); NULL past the last.
void fnVariante(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // Arguments: the literal, the index i from 0, and the column's declared length used to bound
    // the blanks that may follow.
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    const sqlite3_int64 i = sqlite3_value_int64(argv[1]);
    const int largo = sqlite3_value_int(argv[2]);
    // The usual literal, all ASCII: its one form, folded, and i blanks.
    const auto* t = sqlite3_value_text(argv[0]);
    int n = sqlite3_value_bytes(argv[0]);
    bool ascii = true;
    // The fast path needs every byte below 0x80 and none zero; any other literal goes to
    // cotejo::variante.
    for (int k = 0; k < n && ascii; ++k) ascii = t[k] < 0x80 && t[k] != 0;
    if (ascii) {
        while (n > 0 && t[n - 1] == ' ') --n;
        // Trailing blanks of the literal are dropped first, then i may run from 0 up to the room
        // left in the column. Example: literal 'AB ', length 5: n becomes 2, i may be 0..3, and i
        // = 2 gives 'ab' followed by two blanks; i = 4 gives NULL.
        if (i < 0 || i > std::max(0, largo - n)) { sqlite3_result_null(c); return; }
        // The buffer comes from sqlite3_malloc64 so SQLite can take it with sqlite3_free as its
        // destructor; no copy is made.
        char* r = static_cast<char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(n + i + 1)));
        if (!r) { sqlite3_result_error_nomem(c); return; }
        // ASCII capitals become lower case by adding 32; the other bytes are copied as they are.
        for (int k = 0; k < n; ++k) r[k] = static_cast<char>(t[k] >= 'A' && t[k] <= 'Z' ? t[k] + 32 : t[k]);
        std::memset(r + n, ' ', static_cast<size_t>(i));
        sqlite3_result_text(c, r, static_cast<int>(n + i), sqlite3_free);
        return;
    }
    // A negative index gives NULL without calling cotejo::variante, whose index is unsigned.
    const auto v = i < 0 ? std::nullopt : cotejo::variante(textoDe(argv[0]), static_cast<size_t>(i), largo);
    if (!v) { sqlite3_result_null(c); return; }
    resultadoTexto(c, *v);
}

void fnPrefijo(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    // Text of cotejo::prefijoIgual for the argument; NULL in gives NULL out.
    resultadoTexto(c, cotejo::prefijoIgual(textoDe(argv[0])));
}

void fnPrefijoPatron(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    // The escape counts only when it is exactly one code point; otherwise 0 is used, with no
    // error, unlike fnLike.
    char32_t escape = 0;
    if (argc == 2) {
        const QList<uint> e = textoDe(argv[1]).toUcs4();
        if (e.size() == 1) escape = e[0];
    }
    resultadoTexto(c, cotejo::prefijoPatron(textoDe(argv[0]), escape));
}

// Above every text with the prefix; an empty blob (above every text) when
// there is none.
void fnSucesor(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    // An empty successor means none exists; the zero-length blob answer rests on SQLite ordering
    // every blob after every text.
    const QString s = cotejo::sucesor(textoDe(argv[0]));
    if (s.isEmpty()) sqlite3_result_zeroblob(c, 0);
    else resultadoTexto(c, s);
}

// UPPER / LOWER of every letter, as SQL Server's (SQLite's own fold ASCII only).
void fnMayusculas(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    // Registering upper and lower replaces SQLite's versions on this connection; QString's case
    // mapping covers all of Unicode, not just ASCII.
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    resultadoTexto(c, textoDe(argv[0]).toUpper());
}

void fnMinusculas(sqlite3_context* c, int argc, sqlite3_value** argv)
{
    if (algunNulo(argc, argv)) { sqlite3_result_null(c); return; }
    resultadoTexto(c, textoDe(argv[0]).toLower());
}

// Every function but GETDATE is marked deterministic, so SQLite may evaluate it once for constant
// arguments and use it in indexed expressions. The database collation kNombre is registered at
// once; other collation names are registered on demand through cotejoPedido.
void registrarFunciones(sqlite3* db)
{
    const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function(db, "LEN", 1, det, nullptr, fnLen, nullptr, nullptr);
    sqlite3_create_function(db, "GETDATE", 0, SQLITE_UTF8, nullptr, fnGetDate, nullptr, nullptr);
    sqlite3_create_function(db, "SUBSTRING", 3, det, nullptr, fnSubstring, nullptr, nullptr);
    sqlite3_create_function(db, "CHARINDEX", 2, det, nullptr, fnCharIndex, nullptr, nullptr);
    sqlite3_create_function(db, "CHARINDEX", 3, det, nullptr, fnCharIndex, nullptr, nullptr);
    sqlite3_create_function(db, "IZQUIERDA", 2, det, nullptr, fnIzquierda, nullptr, nullptr);
    sqlite3_create_function(db, "DERECHA", 2, det, nullptr, fnDerecha, nullptr, nullptr);
    sqlite3_create_function(db, "SPACE", 1, det, nullptr, fnSpace, nullptr, nullptr);
    sqlite3_create_function(db, "REPLICATE", 2, det, nullptr, fnReplicate, nullptr, nullptr);
    sqlite3_create_function(db, "CONVERT", 2, det, nullptr, fnConvert, nullptr, nullptr);
    sqlite3_create_function(db, "CONVERT", 3, det, nullptr, fnConvert, nullptr, nullptr);
    sqlite3_create_function(db, "upper", 1, det, nullptr, fnMayusculas, nullptr, nullptr);
    sqlite3_create_function(db, "lower", 1, det, nullptr, fnMinusculas, nullptr, nullptr);
    sqlite3_create_function(db, "like", 2, det, nullptr, fnLike, nullptr, nullptr);
    sqlite3_create_function(db, "like", 3, det, nullptr, fnLike, nullptr, nullptr);
    sqlite3_create_function(db, "permutal_variante", 3, det, nullptr, fnVariante, nullptr, nullptr);
    sqlite3_create_function(db, "permutal_prefijo", 1, det, nullptr, fnPrefijo, nullptr, nullptr);
    sqlite3_create_function(db, "permutal_prefijo_patron", 1, det, nullptr, fnPrefijoPatron, nullptr, nullptr);
    sqlite3_create_function(db, "permutal_prefijo_patron", 2, det, nullptr, fnPrefijoPatron, nullptr, nullptr);
    sqlite3_create_function(db, "permutal_sucesor", 1, det, nullptr, fnSucesor, nullptr, nullptr);
    // A default Reglas is copied to the heap by registrarCotejo and owned by SQLite from here on.
    registrarCotejo(db, cotejo::kNombre, cotejo::Reglas{});
    sqlite3_collation_needed(db, nullptr, cotejoPedido);
}

// ---------------------------------------------------------------- types

struct TipoDeclarado {
    // The defaults, VarChar of 255 and not known, are what an empty or unrecognised declaration
    // gives.
    long tipo = tipo::VarChar;
    long tamano = 255;
    // False only when the declaration is empty or no rule in tipoDeclarado matched; paso then
    // types the column from its values.
    bool conocido = false;
    bool largoEscrito = false;   // the declaration gives the length: VARCHAR(13)
};

// Reads a declared type as SQL Server would see it. Examples: VARCHAR(13) gives VarChar 13 with
// the length written; nvarchar(max) gives LongVarWChar 2147483647; DECIMAL(10,2) gives Numeric 19,
// with precision and scale ignored; a bare VARCHAR gives 255. Unlisted names containing INT fall
// to Integer, those containing CHAR or TEXT to VarChar.
TipoDeclarado tipoDeclarado(const char* decl)
{
    TipoDeclarado r;
    if (!decl || !*decl) return r;
    const QString d = QString::fromUtf8(decl).trimmed().toUpper();
    // The base is the leading words of letters, underscores and digits (DATETIME2, UNSIGNED BIG
    // INT); a length or MAX may follow in parentheses, and a second number there is matched but
    // not kept.
    static const QRegularExpression forma(QStringLiteral("^([A-Z_ ]*[A-Z_0-9]*)\\s*(?:\\(\\s*(\\d+|MAX)\\s*(?:,\\s*\\d+\\s*)?\\))?"));
    const auto m = forma.match(d);
    const QString base = m.captured(1).simplified();
    const QString n = m.captured(2);
    // -1 marks no length; MAX is read as 2147483647, which picks the long types below and is not
    // counted as a written length.
    const long largo = n.isEmpty() ? -1 : (n == QLatin1String("MAX") ? 2147483647L : n.toLong());
    r.conocido = true;
    r.largoEscrito = largo > 0 && largo != 2147483647L;
    auto fijar = [&](long t, long tam) { r.tipo = t; r.tamano = tam; };
    if (base == QLatin1String("VARCHAR") || base == QLatin1String("CHARACTER VARYING") || base == QLatin1String("VARYING CHARACTER")) {
        if (largo == 2147483647L) fijar(tipo::LongVarChar, largo);
        else fijar(tipo::VarChar, largo > 0 ? largo : 255);
    } else if (base == QLatin1String("NVARCHAR") || base == QLatin1String("NATIONAL VARCHAR")) {
        if (largo == 2147483647L) fijar(tipo::LongVarWChar, largo);
        else fijar(tipo::VarWChar, largo > 0 ? largo : 255);
    } else if (base == QLatin1String("CHAR") || base == QLatin1String("CHARACTER")) fijar(tipo::Char, largo > 0 ? largo : 1);
    else if (base == QLatin1String("NCHAR") || base == QLatin1String("NATIVE CHARACTER")) fijar(tipo::WChar, largo > 0 ? largo : 1);
    else if (base == QLatin1String("TEXT") || base == QLatin1String("CLOB")) fijar(tipo::LongVarChar, 2147483647L);
    else if (base == QLatin1String("NTEXT")) fijar(tipo::LongVarWChar, 1073741823L);
    else if (base == QLatin1String("INT") || base == QLatin1String("INTEGER") || base == QLatin1String("MEDIUMINT")) fijar(tipo::Integer, 4);
    else if (base == QLatin1String("SMALLINT") || base == QLatin1String("INT2")) fijar(tipo::SmallInt, 2);
    else if (base == QLatin1String("TINYINT")) fijar(tipo::TinyInt, 1);
    else if (base == QLatin1String("BIGINT") || base == QLatin1String("INT8") || base == QLatin1String("UNSIGNED BIG INT")) fijar(tipo::BigInt, 8);
    else if (base == QLatin1String("BIT") || base == QLatin1String("BOOLEAN") || base == QLatin1String("BOOL")) fijar(tipo::Boolean, 2);
    else if (base == QLatin1String("MONEY") || base == QLatin1String("SMALLMONEY") || base == QLatin1String("CURRENCY")) fijar(tipo::Currency, 8);
    else if (base == QLatin1String("FLOAT") || base == QLatin1String("REAL") || base == QLatin1String("DOUBLE") || base == QLatin1String("DOUBLE PRECISION"))
        fijar(tipo::Double, 8);
    else if (base == QLatin1String("NUMERIC") || base == QLatin1String("DECIMAL")) fijar(tipo::Numeric, 19);
    else if (base == QLatin1String("DATETIME") || base == QLatin1String("SMALLDATETIME") || base == QLatin1String("DATETIME2") || base == QLatin1String("TIMESTAMP"))
        fijar(tipo::DBTimeStamp, 16);
    else if (base == QLatin1String("DATE")) fijar(tipo::DBDate, 6);
    else if (base == QLatin1String("TIME")) fijar(tipo::DBTime, 6);
    else if (base == QLatin1String("BLOB") || base == QLatin1String("IMAGE")) fijar(tipo::LongVarBinary, 2147483647L);
    else if (base == QLatin1String("VARBINARY") || base == QLatin1String("BINARY")) fijar(tipo::VarBinary, largo > 0 ? largo : 8000);
    else if (base.contains(QLatin1String("INT"))) fijar(tipo::Integer, 4);
    else if (base.contains(QLatin1String("CHAR")) || base.contains(QLatin1String("TEXT"))) fijar(tipo::VarChar, largo > 0 ? largo : 255);
    else r.conocido = false;
    return r;
}

// The same declaration is read for every recordset of a table: once is enough.
TipoDeclarado tipoDeclaradoGuardado(const char* decl)
{
    // One cache per thread, so no lock is needed; a null and an empty declaration share the key
    // "", and both read as the default. The map is emptied whole past 4096 entries to bound its
    // size.
    thread_local std::unordered_map<std::string, TipoDeclarado> leidos;
    const std::string clave = decl ? decl : "";
    auto it = leidos.find(clave);
    if (it != leidos.end()) return it->second;
    if (leidos.size() > 4096) leidos.clear();
    return leidos.emplace(clave, tipoDeclarado(decl)).first->second;
}

bool esTipoTexto(long t)
{
    // BSTR counts as text along with the narrow, wide, fixed and long character types.
    return t == tipo::VarChar || t == tipo::VarWChar || t == tipo::Char || t == tipo::WChar || t == tipo::LongVarChar
        || t == tipo::LongVarWChar || t == tipo::BSTR;
}

QDateTime fechaDeTexto(const QString& s)
{
    // Accepts yyyy-m-d with an optional time h:mm[:ss[.fraction]]; only the first three fraction
    // digits are kept, and blanks around the text are allowed.
    static const QRegularExpression iso(
        QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:\\.(\\d{1,3})\\d*)?)?)?\\s*$"));
    const auto m = iso.match(s);
    if (m.hasMatch()) {
        const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        int ms = 0;
        // A short fraction is padded on the right: .5 gives 500 ms, .05 gives 50 ms.
        if (!m.captured(7).isEmpty()) ms = m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
        // An impossible date or time (month 13, hour 25) gives an invalid QDateTime rather than a
        // value.
        if (d.isValid() && t.isValid()) return QDateTime(d, t);
        return QDateTime();
    }
    // Text that is not in that form is left to Variant's own date reading.
    return Variant(s).toDate();
}

Variant valorDe(sqlite3_stmt* st, int i, long tipoCol)
{
    // The value's storage class decides first, the column's declared type second, so a text stored
    // in an INT column still comes back as text.
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return Variant::nulo();
    case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(st, i);
        switch (tipoCol) {
        case tipo::Boolean: return Variant(v != 0);
        case tipo::Currency:
            // Money is kept as an integer scaled by 10000: 12 becomes moneda(120000). A value too
            // large to scale becomes a double.
            if (std::llabs(v) < std::numeric_limits<int64_t>::max() / 10000) return Variant::moneda(v * 10000);
            return Variant(static_cast<double>(v));
        case tipo::SmallInt: case tipo::TinyInt:
            // Small and tiny integer columns give a 16-bit value only when it fits; wider values
            // come back as long.
            if (v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max())
                return Variant::entero16(static_cast<int16_t>(v));
            return Variant::largo(v);
        case tipo::Double: case tipo::Numeric: return Variant(static_cast<double>(v));
        default: return Variant::largo(v);
        }
    }
    case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(st, i);
        // A real in a money column is rounded to four decimals: 1.23456 becomes llround(12345.6) =
        // 12346. The 9e14 bound keeps the scaled value near 9e18, inside int64.
        if (tipoCol == tipo::Currency && std::isfinite(d) && std::fabs(d) < 9e14) return Variant::moneda(std::llround(d * 10000.0));
        if (tipoCol == tipo::Boolean) return Variant(d != 0);
        return Variant(d);
    }
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const QString s = QString::fromUtf8(p, sqlite3_column_bytes(st, i));
        // Date columns hold dates as text; one that fechaDeTexto cannot read is returned as the
        // text itself.
        if (tipoCol == tipo::DBTimeStamp || tipoCol == tipo::DBDate) {
            const QDateTime d = fechaDeTexto(s);
            if (d.isValid()) return Variant(d);
            return Variant(s);
        }
        if (tipoCol == tipo::Boolean) {
            const QString t = s.trimmed();
            // Boolean text accepts true and false in any case, or 1 and 0; any other text comes
            // back unchanged.
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")) return Variant(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0")) return Variant(false);
            return Variant(s);
        }
        if (tipoCol == tipo::Currency) {
            bool ok = false;
            const double d = s.trimmed().toDouble(&ok);
            if (ok && std::fabs(d) < 9e14) return Variant::moneda(std::llround(d * 10000.0));
        }
        return Variant(s);
    }
    // Blobs, and any storage class not listed, come back as text decoded from UTF-8.
    case SQLITE_BLOB: default: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        return Variant(QString::fromUtf8(p, sqlite3_column_bytes(st, i)));
    }
    }
}

// ---------------------------------------------------------------- errors

Error entrada(int32_t numero, const QString& texto, const char* estado, int32_t nativo)
{
    // Builds one error record; Source is always kOrigen, and SQLState is taken as Latin-1.
    Error e;
    e.Number = numero;
    e.Description = texto;
    e.Source = kOrigen;
    e.SQLState = QString::fromLatin1(estado);
    e.NativeError = nativo;
    return e;
}

QString primeraPalabra(const QString& sql)
{
    // The first word token of the statement in upper case, or an empty text when it has none; used
    // to name the statement in messages and to tell writes and DDL apart.
    const auto t = dialecto::tokenizar(sql);
    for (const auto& x : t)
        if (x.tipo == dialecto::TipoToken::Palabra) return sql.mid(x.inicio, x.largo).toUpper();
    return QString();
}

// SQLite's failure as SQL Server would have reported it, with the text a
// server whose login language is Spanish gives for that number; faults of the
// database file itself name the file. archivo is the database's path.
void anotarFallo(int codigo, const QString& mensaje, const QString& sentencia, Errors& errores, const QString& archivo = QString())
{
    // SQLite's extended codes keep the primary code in their low byte, so primario groups, for
    // example, every constraint failure under SQLITE_CONSTRAINT.
    const int primario = codigo & 0xFF;
    const QString instruccion = primeraPalabra(sentencia);
    // Returns the first group of the pattern matched against SQLite's message, or an empty text
    // when it does not match.
    auto captura = [&](const char* patron) {
        const QRegularExpression re(QString::fromLatin1(patron));
        return re.match(mensaje).captured(1);
    };
    // Strips the main. schema prefix SQLite puts on some names, so the message shows only the
    // object's name.
    auto sinMain = [](QString n) { if (n.startsWith(QLatin1String("main."))) n.remove(0, 5); return n; };
    // Constraint failures add this second record, with SQLState 01000, after the main one, as SQL
    // Server reports a terminated statement.
    auto terminada = [&](int32_t numero) {
        errores.Add(entrada(numero, QStringLiteral("Se terminó la instrucción."), "01000", nativo::SentenciaTerminada));
    };
    // Messages about the file name it, or say it is in memory when no path was given.
    const QString nombreArchivo = archivo.isEmpty() ? QStringLiteral("(en memoria)") : archivo;
    if (primario == SQLITE_CONSTRAINT) {
        switch (codigo) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE: {
            // The part after "failed: " is the column list: for "UNIQUE constraint failed: T.a,
            // T.b" columnas is "T.a, T.b" and the table is the text before the first dot, "T".
            const QString columnas = captura("failed: (.*)$");
            const QString tabla = columnas.section(QLatin1Char('.'), 0, 0);
            const QString clase = codigo == SQLITE_CONSTRAINT_PRIMARYKEY ? QStringLiteral("PRIMARY KEY") : QStringLiteral("UNIQUE KEY");
            errores.Add(entrada(num::Integridad,
                                QStringLiteral("Infracción de la restricción %1. No se puede insertar una clave duplicada en el objeto 'dbo.%2'. (%3)")
                                    .arg(clase, tabla, columnas),
                                "23000", nativo::ClaveDuplicada));
            terminada(num::Integridad);
            return;
        }
        case SQLITE_CONSTRAINT_NOTNULL: {
            // "NOT NULL constraint failed: T.c" gives column c and table T; the instruction is the
            // statement's first word.
            const QString columna = captura("failed: (.*)$");
            errores.Add(entrada(num::Integridad,
                                QStringLiteral("No se puede insertar el valor NULL en la columna '%1', tabla '%2'. La columna no admite valores NULL. Error de %3.")
                                    .arg(columna.section(QLatin1Char('.'), 1), columna.section(QLatin1Char('.'), 0, 0), instruccion),
                                "23000", 515));
            terminada(num::Integridad);
            return;
        }
        case SQLITE_CONSTRAINT_CHECK: {
            const QString nombre = captura("failed: (.*)$").trimmed();
            // A CHECK constraint whose name starts with TRUNC, in any case, is reported as string
            // truncation, SQLState 22001, rather than as a CHECK conflict.
            if (nombre.startsWith(QLatin1String("TRUNC"), Qt::CaseInsensitive)) {
                errores.Add(entrada(num::Integridad, QStringLiteral("Los datos de cadena o binarios se truncarían."), "22001", nativo::Truncado));
                terminada(num::Integridad);
                return;
            }
            errores.Add(entrada(num::Integridad,
                                QStringLiteral("Instrucción %1 en conflicto con la restricción CHECK \"%2\".").arg(instruccion, nombre),
                                "23000", nativo::Restriccion));
            terminada(num::Integridad);
            return;
        }
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            errores.Add(entrada(num::Integridad, QStringLiteral("Instrucción %1 en conflicto con la restricción FOREIGN KEY.").arg(instruccion),
                                "23000", nativo::Restriccion));
            terminada(num::Integridad);
            return;
        default:
            errores.Add(entrada(num::Integridad, QStringLiteral("Instrucción %1 en conflicto con una restricción. (%2)").arg(instruccion, mensaje),
                                "23000", nativo::Restriccion));
            terminada(num::Integridad);
            return;
        }
    }
    // A busy or locked database reads as a query time-out naming the file, so ejecutar stops the
    // batch as it does for any time-out.
    if (primario == SQLITE_BUSY || primario == SQLITE_LOCKED) {
        errores.Add(entrada(kTiempoAgotado,
                            QStringLiteral("Se agotó el tiempo de espera de la consulta: la base de datos \"%1\" está bloqueada por otro usuario.").arg(nombreArchivo),
                            "HYT00", 0));
        return;
    }
    // An interrupt comes from vigilar, the progress handler that enforces the command time-out.
    if (primario == SQLITE_INTERRUPT) {
        errores.Add(entrada(kTiempoAgotado, QStringLiteral("Se agotó el tiempo de espera de la consulta."), "HYT00", 0));
        return;
    }
    if (primario == SQLITE_READONLY) {
        // SQLITE_READONLY_DBMOVED is also what archivoMovido passes, with no message, when the
        // path no longer names the opened file.
        const QString causa = codigo == SQLITE_READONLY_DBMOVED
                                  ? QStringLiteral("fue movido, reemplazado o borrado mientras el programa lo usaba")
                                  : QStringLiteral("es de solo lectura; no se pueden guardar cambios");
        errores.Add(entrada(num::FalloNoEspecificado, QStringLiteral("El archivo de la base de datos \"%1\" %2.").arg(nombreArchivo, causa), "HY000", 3906));
        return;
    }
    if (primario == SQLITE_FULL) {
        errores.Add(entrada(num::FalloNoEspecificado,
                            QStringLiteral("No queda espacio en el disco para el archivo de la base de datos \"%1\".").arg(nombreArchivo), "HY000", 1105));
        return;
    }
    if (primario == SQLITE_CORRUPT || primario == SQLITE_NOTADB) {
        errores.Add(entrada(num::FalloNoEspecificado,
                            QStringLiteral("El archivo \"%1\" está dañado o no es una base de datos.").arg(nombreArchivo), "HY000", 824));
        return;
    }
    if (primario == SQLITE_IOERR || primario == SQLITE_CANTOPEN || primario == SQLITE_PERM) {
        errores.Add(entrada(num::FalloNoEspecificado,
                            QStringLiteral("No se puede leer o escribir el archivo de la base de datos \"%1\" (%2).").arg(nombreArchivo, mensaje), "HY000", 823));
        return;
    }
    // Generic errors are told apart only by SQLite's message text, tried in this order; the first
    // pattern that matches decides the SQL Server number.
    if (primario == SQLITE_ERROR) {
        QString x;
        if (!(x = captura("^no such table: (.*)$")).isEmpty()) {
            errores.Add(entrada(num::TablaNoExiste, QStringLiteral("El nombre de objeto '%1' no es válido.").arg(sinMain(x)), "42S02", nativo::ObjetoInvalido));
            return;
        }
        // Both SQLite wordings of an unknown column, in a query and in an INSERT column list, give
        // the same error.
        if (!(x = captura("^no such column: (.*)$")).isEmpty() || !(x = captura("has no column named (.*)$")).isEmpty()) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("El nombre de columna '%1' no es válido.").arg(x), "42S22", nativo::ColumnaInvalida));
            return;
        }
        if (!(x = captura("^ambiguous column name: (.*)$")).isEmpty()) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("El nombre de columna '%1' es ambiguo.").arg(x), "42000", 209));
            return;
        }
        if (!(x = captura("^no such function: (.*)$")).isEmpty()) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("'%1' no es un nombre de función integrada reconocido.").arg(x), "42000", 195));
            return;
        }
        if (!(x = captura("^(?:table|view|index|trigger) (.*) already exists$")).isEmpty()) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("Ya hay un objeto con el nombre '%1' en la base de datos.").arg(sinMain(x)),
                                "42S01", 2714));
            return;
        }
        if (!(x = captura("^near \"(.*)\": syntax error$")).isEmpty()) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("Sintaxis incorrecta cerca de '%1'.").arg(x), "42000", nativo::Sintaxis));
            return;
        }
        // Any other syntax complaint, an unrecognised token or an unfinished statement is reported
        // as a syntax error near the end, keeping SQLite's text in parentheses.
        if (mensaje.contains(QLatin1String("syntax error")) || mensaje.startsWith(QLatin1String("unrecognized token"))
            || mensaje == QLatin1String("incomplete input")) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("Sintaxis incorrecta cerca del final de la instrucción. (%1)").arg(mensaje),
                                "42000", nativo::Sintaxis));
            return;
        }
        // Our own functions' messages (SUBSTRING with a negative length...).
        errores.Add(entrada(num::ErrorEnComando, mensaje, "42000", 0));
        return;
    }
    // Any other primary code keeps SQLite's message, with the extended code as the native error.
    errores.Add(entrada(num::FalloNoEspecificado, mensaje, "HY000", codigo));
}

// ---------------------------------------------------------------- provider

// Database names do not depend on case on SQL Server; the file system here does.
// An exact name wins; otherwise the one file of the folder that matches ignoring case.
QString buscarSinCaso(const QString& ruta)
{
    // Returns the path unchanged when it is empty, in memory or exists. Otherwise the folder is
    // listed, hidden files included: one name equal ignoring case is used, none or two keep the
    // path as given. Example: Datos/Ventas.db missing, folder holding ventas.DB gives
    // Datos/ventas.DB.
    if (ruta.isEmpty() || ruta == QLatin1String(":memory:") || QFileInfo::exists(ruta)) return ruta;
    const QFileInfo fi(ruta);
    const QStringList candidatos = fi.dir().entryList(QDir::Files | QDir::Hidden);
    QString hallado;
    for (const QString& c : candidatos) {
        if (c.compare(fi.fileName(), Qt::CaseInsensitive) != 0) continue;
        if (!hallado.isEmpty()) return ruta;  // ambiguous: keep the name as given
        hallado = c;
    }
    return hallado.isEmpty() ? ruta : fi.dir().filePath(hallado);
}

// Declared types of the database's columns, by name (see dialecto::InfoColumna).
std::unordered_map<QString, dialecto::InfoColumna> leerTipos(sqlite3* db)
{
    // Every column of every user table and view, keyed by its name in upper case; if the query
    // cannot be prepared the map is empty, and no column gets a type.
    std::unordered_map<QString, dialecto::InfoColumna> tipos;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT p.name, p.type FROM sqlite_master m, pragma_table_info(m.name) p "
                           "WHERE m.type IN ('table','view') AND m.name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
                           -1, &st, nullptr)
        != SQLITE_OK)
        return tipos;
    using dialecto::TipoColumna;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const QString n = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper();
        const TipoDeclarado td = tipoDeclaradoGuardado(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        dialecto::InfoColumna info;
        // Text columns keep their written length, or 0 for none or MAX; known types other than
        // dates, times and binaries count as numbers; the rest stay untyped.
        if (td.conocido && esTipoTexto(td.tipo)) {
            info.tipo = TipoColumna::Texto;
            info.largo = td.largoEscrito ? static_cast<int>(td.tamano) : 0;
        } else if (td.conocido && td.tipo != tipo::Date && td.tipo != tipo::DBDate && td.tipo != tipo::DBTime && td.tipo != tipo::DBTimeStamp
                   && td.tipo != tipo::VarBinary && td.tipo != tipo::LongVarBinary) {
            info.tipo = TipoColumna::Numero;
        }
        auto [it, nuevo] = tipos.emplace(n, info);
        // Merge example: NOMBRE as VARCHAR(30) in one table and VARCHAR(50) in another gives text
        // of 50; VARCHAR(30) and TEXT gives text of no length; VARCHAR and INT gives no type.
        if (nuevo) continue;
        // Columns of that name disagree: no type; lengths: the longest, or none.
        if (it->second.tipo != info.tipo) it->second = {};
        else if (it->second.largo > 0 && info.largo > 0) it->second.largo = std::max(it->second.largo, info.largo);
        else it->second.largo = 0;
    }
    // Finalized after the loop ends, whether stepping ended in SQLITE_DONE or in an error.
    sqlite3_finalize(st);
    return tipos;
}

// One SQLite connection per provider, opened with SQLITE_OPEN_NOMUTEX, so a provider must not be
// used by two threads at once. Its plan cache, column types and transaction state all belong to
// that connection.
class ProveedorSqlite final : public Proveedor {
public:
    // Closing here finalizes the kept statements and rolls back any open transaction.
    ~ProveedorSqlite() override { cerrar(); }

    QString nombre() const override { return QStringLiteral("sqlite"); }

    // The database name comes from Database or Initial Catalog, else from Data Source unless that
    // is just SQLITE. A missing or unreadable file fails with SQL Server's two login errors and
    // leaves the provider closed.
    bool abrir(const ParametrosConexion& p, Errors& errores) override
    {
        // Any connection already open is closed first, so a failed open leaves the provider with
        // no connection.
        cerrar();
        const TextoConexion t(p.texto);
        QString base = t.valorDe({"Database", "Initial Catalog"});
        if (base.trimmed().isEmpty()) {
            const QString fuente = t.valor(QStringLiteral("Data Source"));
            if (fuente.trimmed().compare(QLatin1String("SQLITE"), Qt::CaseInsensitive) != 0) base = fuente;
        }
        base = base.trimmed();
        const QString ruta = buscarSinCaso(rutaBaseEmbebida(base));
        const QString usuario = p.usuario.isEmpty() ? t.valorDe({"UId", "User ID", "User"}) : p.usuario;
        // Adds both login errors and returns false, so each failure path can simply return its
        // result.
        auto inicioFallido = [&](const QString& detalle) {
            errores.Add(entrada(num::FalloNoEspecificado,
                                QStringLiteral("No se puede abrir la base de datos \"%1\" solicitada por el inicio de sesión. Error de inicio de sesión.")
                                    .arg(base),
                                "42000", 4060));
            errores.Add(entrada(num::FalloNoEspecificado,
                                QStringLiteral("Error de inicio de sesión del usuario '%1'.%2").arg(usuario, detalle.isEmpty() ? QString() : QStringLiteral(" (") + detalle + QLatin1Char(')')),
                                "28000", 18456));
            return false;
        };
        // SQL Server cannot open a database that does not exist: no file is created.
        if (ruta.isEmpty()) return inicioFallido(QString());
        const bool memoria = ruta == QLatin1String(":memory:");
        // No file is created: a path that is not an existing file fails here, and the open below
        // lacks SQLITE_OPEN_CREATE.
        if (!memoria && !QFileInfo(ruta).isFile()) return inicioFallido(QString());
        // Process-wide SQLite configuration must come before the first connection is opened.
        iniciarSqlite();
        sqlite3* db = nullptr;
        const QByteArray r8 = QFileInfo(ruta).absoluteFilePath().toUtf8();
        // READWRITE without CREATE: a file removed since the check above fails to open instead of
        // being created empty.
        int rc = sqlite3_open_v2(memoria ? ":memory:" : r8.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) {
            const QString m = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString();
            // SQLite may hand back a handle even when opening fails; it is closed here so it does
            // not leak.
            sqlite3_close_v2(db);
            return inicioFallido(m);
        }
        prepararConexionSqlite(db);
        // A file that is not a database shows itself on the first read.
        char* msg = nullptr;
        // Opening reads nothing, so a file that is not a database only fails at this first query.
        rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &msg);
        if (rc != SQLITE_OK) {
            const QString m = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db));
            sqlite3_free(msg);
            sqlite3_close_v2(db);
            return inicioFallido(m);
        }
        db_ = db;
        ruta_ = memoria ? ruta : QFileInfo(ruta).absoluteFilePath();
        struct stat abierto {};
        // The file's device and inode are kept so archivoMovido can tell whether the path still
        // names the file opened.
        if (!memoria && ::stat(QFile::encodeName(ruta_).constData(), &abierto) == 0) {
            dispositivo_ = abierto.st_dev;
            nodo_ = abierto.st_ino;
        }
        base_ = base;
        nivel_ = 0;
        perdida_ = false;
        // The provider's time-out is applied to the new connection's busy handler and kept for
        // armarTiempo.
        fijarTiempoEspera(p.tiempoEspera);
        return true;
    }

    void cerrar() override
    {
        if (!db_) return;
        // The plans are emptied first because each Plan finalizes its statements, which must
        // happen before the close.
        planes_.clear();
        orden_.clear();
        // Statements prepared outside the plans, if any are still open, are finalized too, so the
        // close can free the connection at once.
        sqlite3_stmt* st = nullptr;
        while ((st = sqlite3_next_stmt(db_, nullptr)) != nullptr) sqlite3_finalize(st);
        // An open transaction is rolled back by the close, as a lost connection would.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        nivel_ = 0;
        perdida_ = false;
    }

    // Runs a whole batch: afectadas adds up the rows changed by its writes, r gets the first
    // result with columns, and errores gets SQL Server-style errors. Read-only results go to
    // lector row by row when one is given and actualizable is false.
    Resultado ejecutar(const QString& sql, long& afectadas, Errors& errores, bool actualizable, const LectorFilas* lector) override
    {
        afectadas = 0;
        Resultado r;
        // The reader is only used for read-only results; SinLector clears lector_ on every return
        // so a later call never sees a reader that no longer exists.
        lector_ = actualizable ? nullptr : lector;
        struct SinLector {
            const LectorFilas*& l;
            ~SinLector() { l = nullptr; }
        } sinLector{lector_};
        if (!db_) {
            errores.Add(entrada(num::ConexionInvalida, descripcionClasica(num::ConexionInvalida), "08003", 0));
            return r;
        }
        // A change of schema makes the types and rewritings read so far stale:
        // they are forgotten once the batch is over.
        bool ddl = false;
        // olvidarEsquema empties planes_, which owns plan; running it from this destructor, at the
        // batch's end, keeps the plan in use alive for the whole loop.
        struct AlTerminar {
            std::function<void()> f;
            ~AlTerminar() { f(); }
        } alTerminar{[&] { if (ddl) olvidarEsquema(); }};
        const Molde molde = moldeDe(sql);
        std::unique_ptr<Plan> propio;
        // A cached plan serves this batch only when its choices match these literals; otherwise a
        // new one is built, kept when reusable and otherwise owned by propio for this call only.
        Plan* plan = buscarPlan(molde);
        if (!plan) {
            propio = planDe(sql, molde);
            plan = propio.get();
            if (plan->reutilizable) plan = guardarPlan(molde, std::move(propio));
        }
        // Literals are bound with SQLITE_STATIC, so these UTF-8 buffers must live until every
        // statement of the batch has been stepped and reset, which they do as locals of this call.
        std::vector<QByteArray> valores;
        valores.reserve(molde.literales.size());
        for (const QString& v : molde.literales) valores.push_back(v.toUtf8());
        for (Preparada& p : plan->sentencias) {
            const long antes = errores.Count();
            // BEGIN, COMMIT and ROLLBACK go to the provider's own nesting instead of SQLite.
            switch (p.s.clase) {
            case dialecto::ClaseSentencia::Comenzar: comenzar(errores); break;
            case dialecto::ClaseSentencia::Confirmar: confirmar(errores); break;
            case dialecto::ClaseSentencia::Deshacer: deshacer(errores); break;
            case dialecto::ClaseSentencia::Otra: {
                const Enlace enlace{p.s.conParametros ? &valores : nullptr, &molde.literales, p.s.primerLiteral, p.s.literales};
                // A kept plan's statement is prepared once and reused; a statement that cannot be
                // prepared alone, or any statement of a plan that is not kept, is prepared again
                // by correr on every run.
                if (p.st || (plan->reutilizable && prepararUna(p))) {
                    correrPreparada(p, enlace, r, afectadas, errores, actualizable);
                } else {
                    correr(p.texto, p.s.original, enlace, r, afectadas, errores, 0, actualizable);
                }
                ddl = ddl || p.ddl;
                break;
            }
            }
            // A time-out stops the batch, as SQL Server's attention does; the
            // transaction, if any, is left to the caller's ROLLBACK. So does a
            // write refused because the transaction is gone.
            bool parar = false;
            // Only the errors this statement added are looked at, from antes on.
            for (long i = antes; i < errores.Count(); ++i)
                parar = parar || errores.Item(i).Number == kTiempoAgotado || errores.Item(i).NativeError == 3930;
            // The engine may end a transaction by itself (an interrupted write, a
            // full disk): what follows must not run in autocommit.
            if (nivel_ > 0 && !perdida_ && sqlite3_get_autocommit(db_)) {
                perdida_ = true;
                errores.Add(entrada(num::ErrorEnComando,
                                    QStringLiteral("La transacción se deshizo y el resto del lote no se ejecutó. Deshaga la transacción (ROLLBACK TRANSACTION)."),
                                    "25000", 3998));
                parar = true;
            }
            if (parar) break;
        }
        return r;
    }

    // Transactions nest as on SQL Server: only the outermost COMMIT commits,
    // a ROLLBACK undoes everything. A transaction the engine ended by itself
    // stays open for the caller until its ROLLBACK (it cannot be committed),
    // as an uncommittable transaction does on SQL Server.
    bool comenzar(Errors& errores) override
    {
        // Requires an open connection and first notes a transaction the engine ended, so a lost
        // one is not mistaken for live. Example: BEGIN, BEGIN, COMMIT leaves nivel_ at 1 with
        // nothing committed; the next COMMIT sends COMMIT to SQLite.
        if (!exigir(errores)) return false;
        notarPerdida();
        if (nivel_ > 0) { ++nivel_; return true; }
        // Only the outermost BEGIN reaches SQLite; if it fails, nivel_ stays 0.
        if (!exec("BEGIN", errores)) return false;
        nivel_ = 1;
        return true;
    }

    bool confirmar(Errors& errores) override
    {
        if (!exigir(errores)) return false;
        notarPerdida();
        if (nivel_ == 0) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("La solicitud COMMIT TRANSACTION no tiene la correspondiente BEGIN TRANSACTION."),
                                "25000", 3902));
            return false;
        }
        // A lost transaction cannot be committed at any depth; only ROLLBACK clears it.
        if (perdida_) {
            errores.Add(entrada(num::ErrorEnComando, kTransaccionPerdida, "25000", 3930));
            return false;
        }
        if (nivel_ > 1) { --nivel_; return true; }
        // The commit writes to the file, so it is refused when the path no longer names the file
        // that was opened.
        if (archivoMovido(errores)) return false;
        if (!exec("COMMIT", errores)) return false;
        nivel_ = 0;
        return true;
    }

    bool deshacer(Errors& errores) override
    {
        if (!exigir(errores)) return false;
        notarPerdida();
        if (nivel_ == 0) {
            errores.Add(entrada(num::ErrorEnComando, QStringLiteral("La solicitud ROLLBACK TRANSACTION no tiene la correspondiente BEGIN TRANSACTION."),
                                "25000", 3903));
            return false;
        }
        if (perdida_) {
            // The engine already ended the transaction, so nothing is sent; only the provider's
            // state is reset.
            nivel_ = 0;
            perdida_ = false;
            return true;
        }
        const bool ok = exec("ROLLBACK", errores);
        // When ROLLBACK fails but SQLite is back in autocommit, the transaction is gone anyway and
        // the nesting is reset; otherwise nivel_ is kept for another try.
        if (ok || sqlite3_get_autocommit(db_)) nivel_ = 0;
        return ok;
    }

    void fijarTiempoEspera(long segundos) override
    {
        // Kept even without a connection; armarTiempo reads it to bound each statement, and abrir
        // applies the value it is given.
        tiempoEspera_ = segundos;
        if (!db_) return;
        // 0 means wait as long as it takes, as the classic CommandTimeout.
        const long ms = segundos <= 0 ? 24L * 3600 * 1000 : std::min<long>(segundos, 24L * 3600) * 1000;
        sqlite3_busy_timeout(db_, static_cast<int>(ms));
    }

    void fijarAislamiento(long nivel) override
    {
        if (!db_) return;
        sqlite3_exec(db_, nivel == 256 ? "PRAGMA read_uncommitted=1" : "PRAGMA read_uncommitted=0", nullptr, nullptr, nullptr);
    }

    bool fijarBaseDefecto(const QString& base, Errors& errores) override
    {
        if (!exigir(errores)) return false;
        // Only names that denote this connection's own file are accepted, and the default name
        // becomes the trimmed name given.
        if (nombraEstaBase(base)) {
            base_ = base.trimmed();
            return true;
        }
        // One file per connection: another database is not reachable from here.
        errores.Add(entrada(num::FalloNoEspecificado,
                            QStringLiteral("La base de datos '%1' no existe. Asegúrese de que el nombre se ha escrito correctamente.").arg(base.trimmed()),
                            "42000", 911));
        return false;
    }

    // The database name from the connection text, or the last one fijarBaseDefecto accepted.
    QString baseDefecto() const override { return base_; }

    // Answers two schema rowsets: 20 lists tables and views, 4 lists their columns. Restrictions
    // are catalog, schema, table name, then table type (20) or column name (4); empty or null ones
    // do not filter. Any other rowset gets the columns of 4 and an error.
    Resultado esquema(long esquema, const std::vector<Variant>& restricciones, Errors& errores) override
    {
        Resultado r;
        r.conFilas = true;
        if (!exigir(errores)) return r;
        auto restriccion = [&](size_t i) -> QString {
            if (i >= restricciones.size() || restricciones[i].isEmpty() || restricciones[i].isNull()) return QString();
            return restricciones[i].toText();
        };
        auto texto = [](const char* n, long tam = 128) {
            Columna c;
            c.nombre = QString::fromLatin1(n);
            c.tipo = tipo::VarWChar;
            c.tamano = tam;
            return c;
        };
        auto numero = [](const char* n, long t) {
            Columna c;
            c.nombre = QString::fromLatin1(n);
            c.tipo = t;
            c.tamano = t == tipo::Boolean ? 2 : 4;
            return c;
        };
        const QString catalogo = restriccion(0), esq = restriccion(1), nombreTabla = restriccion(2);
        // A catalog that is not this database, or a schema other than dbo, yields the rowset's
        // columns with no rows, not an error.
        if (!catalogo.isEmpty() && !nombraEstaBase(catalogo)) return rellenarColumnas(r, esquema, texto, numero);
        if (!esq.isEmpty() && esq.compare(QLatin1String("dbo"), Qt::CaseInsensitive) != 0) return rellenarColumnas(r, esquema, texto, numero);
        const QString cat = nombreCatalogo();

        // Tables and views, in name order.
        std::vector<std::pair<QString, QString>> objetos;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_,
                               "SELECT name, type FROM sqlite_master WHERE type IN ('table','view') AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                               "ORDER BY name COLLATE NOCASE",
                               -1, &st, nullptr)
            != SQLITE_OK) {
            anotarFallo(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)), QString(), errores, ruta_);
            return r;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString n = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            // The table-name restriction matches ignoring case.
            if (!nombreTabla.isEmpty() && n.compare(nombreTabla, Qt::CaseInsensitive) != 0) continue;
            objetos.emplace_back(n, t == QLatin1String("view") ? QStringLiteral("VIEW") : QStringLiteral("TABLE"));
        }
        sqlite3_finalize(st);

        rellenarColumnas(r, esquema, texto, numero);
        if (esquema == 20) {
            const QString tipoPedido = restriccion(3);
            for (const auto& [n, t] : objetos) {
                if (!tipoPedido.isEmpty() && tipoPedido.compare(t, Qt::CaseInsensitive) != 0) continue;
                r.filas.push_back({Variant(cat), Variant("dbo"), Variant(n), Variant(t)});
            }
        } else if (esquema == 4) {
            const QString columnaPedida = restriccion(3);
            for (const auto& obj : objetos) {
                const QString& n = obj.first;
                QString q = n;
                q.replace(QLatin1Char('"'), QLatin1String("\"\""));
                const QByteArray sql = QStringLiteral("PRAGMA table_xinfo(\"%1\")").arg(q).toUtf8();
                if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) != SQLITE_OK) continue;
                while (sqlite3_step(st) == SQLITE_ROW) {
                    // table_xinfo's hidden column: 0 is an ordinary column and 2 and 3 are
                    // generated ones, all listed; 1, a hidden virtual-table column, is left out.
                    if (sqlite3_column_int(st, 6) != 0 && sqlite3_column_int(st, 6) != 2 && sqlite3_column_int(st, 6) != 3) continue;  // hidden
                    const QString col = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
                    if (!columnaPedida.isEmpty() && col.compare(columnaPedida, Qt::CaseInsensitive) != 0) continue;
                    const TipoDeclarado td = tipoDeclarado(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
                    // A column is nullable only when it has no NOT NULL and is not part of the
                    // primary key.
                    const bool nulable = sqlite3_column_int(st, 3) == 0 && sqlite3_column_int(st, 5) == 0;
                    long tipoOleDb = td.tipo;
                    // Schema rows speak OLE DB types: narrow and wide strings.
                    if (td.tipo == tipo::VarChar || td.tipo == tipo::LongVarChar) tipoOleDb = tipo::Char;
                    if (td.tipo == tipo::VarWChar || td.tipo == tipo::LongVarWChar) tipoOleDb = tipo::WChar;
                    // Only text types report a length; a MAX column reports 2147483647.
                    const Variant largo = esTipoTexto(td.tipo) ? Variant::largo(td.tamano) : Variant::nulo();
                    // ORDINAL_POSITION counts from 1, while table_xinfo's cid counts from 0.
                    r.filas.push_back({Variant(cat), Variant("dbo"), Variant(n), Variant(col), Variant(sqlite3_column_int(st, 0) + 1),
                                       Variant(nulable), Variant::entero16(static_cast<int16_t>(tipoOleDb)), largo});
                }
                sqlite3_finalize(st);
            }
        } else {
            errores.Add(entrada(num::NoPermitidoContexto, QStringLiteral("Object or provider is not capable of performing requested operation."),
                                "HY000", 0));
        }
        return r;
    }

private:
    // Fills r's column layout for rowset 20 or for the column rowset and returns r; a layout
    // already present is left as it is, so calling it again is harmless.
    template <typename FT, typename FN>
    Resultado& rellenarColumnas(Resultado& r, long esquema, FT texto, FN numero)
    {
        if (!r.columnas.empty()) return r;
        r.columnas = {texto("TABLE_CATALOG"), texto("TABLE_SCHEMA"), texto("TABLE_NAME")};
        if (esquema == 20) r.columnas.push_back(texto("TABLE_TYPE"));
        else {
            r.columnas.push_back(texto("COLUMN_NAME"));
            r.columnas.push_back(numero("ORDINAL_POSITION", tipo::Integer));
            r.columnas.push_back(numero("IS_NULLABLE", tipo::Boolean));
            Columna c = numero("DATA_TYPE", tipo::SmallInt);
            // DATA_TYPE is a 16-bit value, so its size is set to 2 rather than the 4 numero gives
            // non-boolean types.
            c.tamano = 2;
            r.columnas.push_back(c);
            r.columnas.push_back(numero("CHARACTER_MAXIMUM_LENGTH", tipo::Integer));
        }
        return r;
    }

    QString nombreCatalogo() const
    {
        // An in-memory database is named by the name it was opened with; a file by its name up to
        // the last extension: datos/Ventas.db gives Ventas.
        if (ruta_ == QLatin1String(":memory:")) return base_;
        return QFileInfo(ruta_).completeBaseName();
    }

    // True for this connection's name ignoring case, for a name whose base name matches the
    // file's, or for a name that rutaBaseEmbebida resolves to this same file on disk. An empty
    // name is never a match.
    bool nombraEstaBase(const QString& nombre) const
    {
        const QString n = nombre.trimmed();
        if (n.isEmpty()) return false;
        if (n.compare(base_, Qt::CaseInsensitive) == 0) return true;
        if (ruta_ == QLatin1String(":memory:")) return false;
        if (QFileInfo(n).completeBaseName().compare(QFileInfo(ruta_).completeBaseName(), Qt::CaseInsensitive) == 0) return true;
        const QFileInfo otra(rutaBaseEmbebida(n));
        return otra.exists() && otra.canonicalFilePath() == QFileInfo(ruta_).canonicalFilePath();
    }

    bool exigir(Errors& errores)
    {
        // Without a connection every operation adds the classic invalid-connection error, SQLState
        // 08003.
        if (db_) return true;
        errores.Add(entrada(num::ConexionInvalida, descripcionClasica(num::ConexionInvalida), "08003", 0));
        return false;
    }

    // Called at the start of each transaction command, before nivel_ is used.
    void notarPerdida()
    {
        // A failure can end the transaction behind our back (disk full, ...).
        if (nivel_ > 0 && sqlite3_get_autocommit(db_)) perdida_ = true;
    }

    // Runs a fixed command such as BEGIN; its text goes to anotarFallo as the statement, so a
    // failure's message names it by its first word.
    bool exec(const char* sql, Errors& errores)
    {
        char* msg = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
        if (rc == SQLITE_OK) return true;
        const QString m = QString::fromUtf8(msg ? msg : sqlite3_errmsg(db_));
        sqlite3_free(msg);
        anotarFallo(sqlite3_extended_errcode(db_), m, QString::fromLatin1(sql), errores, ruta_);
        return false;
    }

    // In write-ahead mode SQLite goes on writing to a file that was deleted or
    // replaced while open, and the change would be lost: every write asks
    // whether the path still names the file that was opened.
    bool archivoMovido(Errors& errores)
    {
        // In-memory databases have no path to check.
        if (ruta_ == QLatin1String(":memory:")) return false;
        struct stat ahora {};
        // A path that no longer exists, or now names another file (different device or inode),
        // both count as moved.
        if (::stat(QFile::encodeName(ruta_).constData(), &ahora) == 0 && ahora.st_dev == dispositivo_ && ahora.st_ino == nodo_) return false;
        anotarFallo(SQLITE_READONLY_DBMOVED, QString(), QString(), errores, ruta_);
        return true;
    }

    // Progress handler: a non-zero answer makes SQLite interrupt the statement, which then fails
    // with SQLITE_INTERRUPT and is reported as a time-out.
    static int vigilar(void* p)
    {
        auto* self = static_cast<ProveedorSqlite*>(p);
        return self->reloj_.isValid() && self->limiteMs_ > 0 && self->reloj_.elapsed() > self->limiteMs_ ? 1 : 0;
    }

    // The clock restarts for each statement, so the time-out bounds each statement, not the batch;
    // with no time-out the handler is removed.
    void armarTiempo()
    {
        limiteMs_ = tiempoEspera_ > 0 ? static_cast<qint64>(tiempoEspera_) * 1000 : 0;
        reloj_.start();
        // The handler runs about every 10000 virtual machine steps, so a statement may overrun the
        // limit by that much work.
        sqlite3_progress_handler(db_, limiteMs_ > 0 ? 10000 : 0, limiteMs_ > 0 ? &ProveedorSqlite::vigilar : nullptr, this);
    }

    // ------------------------------------------------------------ statement cache
    //
    // The suite builds its statements by putting values into texts, so a
    // save's texts are new every time. As SQL Server's simple
    // parameterisation does, a batch is looked up by its shape (its text with
    // the '...' literals taken out): the shape's rewriting, with the literals
    // as parameters, and its prepared statements serve every batch of that
    // shape whose literals make the rewriting's choices the same (see
    // dialecto::Eleccion); the literals are bound.

    struct Preparada {
        // The rewritten statement, with its class, literal range and choices.
        dialecto::Sentencia s;
        QByteArray texto;                  // s.texto as UTF-8
        sqlite3_stmt* st = nullptr;        // kept between runs once prepared
        bool intentada = false;            // preparing it once was tried
        bool cambia = false;               // INSERT / UPDATE / DELETE ...: counts rows
        bool ddl = false;                  // CREATE / ALTER / DROP
        std::vector<TipoDeclarado> tipos;  // of its columns, for preparaciones
        // -1 never equals SQLite's reprepare count, which starts at 0, so the first run always
        // reads the declared types.
        int preparaciones = -1;
    };

    struct Plan {
        std::vector<Preparada> sentencias;
        // Set false, the plan is used for this batch only and its statements are prepared again on
        // every run.
        bool reutilizable = true;   // no literal kept in its text
        ~Plan()
        {
            // Finalizing a statement that was never prepared is a harmless no-op, so every entry
            // can be finalized.
            for (Preparada& p : sentencias) sqlite3_finalize(p.st);
        }
    };

    // The key and the values that buscarPlan compares against the cached plans.
    struct Molde {
        QString clave;                    // the batch with '' for every literal
        std::vector<QString> literales;   // their values, in order
        // False when any literal is left open; such a batch is never looked up or kept.
        bool parametrizable = true;       // every literal closed
    };

    // The literals a statement's parameters take: ?i is valores[primero + i - 1].
    struct Enlace {
        const std::vector<QByteArray>* valores = nullptr;   // nullptr: the text keeps its literals
        const std::vector<QString>* textos = nullptr;
        int primero = 0;
        int cuantos = 0;
    };

    // Binds every parameter as text, at most as many as the statement has and the statement's
    // literals cover; with no values the statement's text keeps its literals and nothing is bound.
    static void enlazar(sqlite3_stmt* st, const Enlace& e)
    {
        if (!e.valores) return;
        // Parameter ?i takes literal primero + i - 1 of the whole batch, so each statement sees
        // only its own literals.
        const int n = std::min(sqlite3_bind_parameter_count(st), e.cuantos);
        for (int i = 1; i <= n; ++i) {
            const QByteArray& v = (*e.valores)[static_cast<size_t>(e.primero + i - 1)];
            sqlite3_bind_text(st, i, v.constData(), static_cast<int>(v.size()), SQLITE_STATIC);
        }
    }

    // SQLite names an expression column by its text: ?1 there is the literal.
    static QString nombreDeColumna(const char* n, const Enlace& e)
    {
        // Example: a column named ?1 whose literal is it's is shown as 'it''s'; numbers outside
        // 1..cuantos and a ? without digits are left as they are.
        QString nombre = QString::fromUtf8(n);
        if (!e.valores || !nombre.contains(QLatin1Char('?'))) return nombre;
        QString r;
        for (qsizetype i = 0; i < nombre.size(); ++i) {
            if (nombre[i] == QLatin1Char('?') && i + 1 < nombre.size() && nombre[i + 1].isDigit()) {
                qsizetype j = i + 1;
                while (j < nombre.size() && nombre[j].isDigit()) ++j;
                // All the digits after ? form one number, so ?12 is parameter 12, not ?1 followed
                // by 2.
                const int k = nombre.mid(i + 1, j - i - 1).toInt();
                if (k >= 1 && k <= e.cuantos) {
                    r += QLatin1Char('\'') + QString((*e.textos)[static_cast<size_t>(e.primero + k - 1)]).replace(QLatin1Char('\''), QLatin1String("''"))
                         + QLatin1Char('\'');
                    i = j - 1;
                    continue;
                }
            }
            r += nombre[i];
        }
        return r;
    }

    // Runs one rewritten statement text (SQLite may still see several in it),
    // preparing it for this run only.
    void correr(const QByteArray& texto, const QString& original, const Enlace& enlace, Resultado& r, long& afectadas, Errors& errores,
                int profundidad, bool actualizable)
    {
        // Prepares and runs one statement at a time, moving to the tail SQLite reports after each;
        // errors are reported against the original statement so messages name it by its first
        // word.
        const char* p = texto.constData();
        const char* fin = p + texto.size();
        while (p < fin) {
            sqlite3_stmt* st = nullptr;
            const char* cola = nullptr;
            int rc = sqlite3_prepare_v2(db_, p, static_cast<int>(fin - p), &st, &cola);
            if (rc != SQLITE_OK) {
                const int codigo = sqlite3_extended_errcode(db_);
                const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
                const int desplazamiento = sqlite3_error_offset(db_);
                // Two statements on one line end: SQLite's parser stops where the
                // second one begins; run them apart.
                if (msg.endsWith(QLatin1String("syntax error")) && desplazamiento > 0 && desplazamiento < fin - p && profundidad < 64) {
                    const QByteArray resto(p + desplazamiento, static_cast<int>(fin - p - desplazamiento));
                    // Only the first 64 bytes after the error are tokenized, enough to read the
                    // word that follows.
                    const auto toks = dialecto::tokenizar(QString::fromUtf8(resto.left(64)));
                    if (!toks.empty() && toks[0].tipo == dialecto::TipoToken::Palabra
                        && dialecto::esPalabraDeSentencia(QString::fromUtf8(resto.left(64)).mid(toks[0].inicio, toks[0].largo))) {
                        correr(QByteArray(p, desplazamiento), original, enlace, r, afectadas, errores, profundidad + 1, actualizable);
                        correr(resto, original, enlace, r, afectadas, errores, profundidad + 1, actualizable);
                        return;
                    }
                }
                anotarFallo(codigo, msg, original, errores, ruta_);
                return;
            }
            // A tail of blanks or comments prepares to no statement, which is skipped.
            if (!st) {  // only blanks or comments left
                p = cola;
                continue;
            }
            enlazar(st, enlace);
            paso(st, nullptr, enlace, r, afectadas, errores, actualizable);
            sqlite3_finalize(st);
            p = cola;
        }
    }

    // Prepares a statement of a kept plan once; false when its text is not
    // exactly one statement (it is then prepared on every run).
    bool prepararUna(Preparada& p)
    {
        // Tried once only; a failure leaves st null, and ejecutar then runs the text through
        // correr on every batch.
        if (p.intentada) return false;
        p.intentada = true;
        sqlite3_stmt* st = nullptr;
        const char* cola = nullptr;
        // SQLITE_PREPARE_PERSISTENT tells SQLite the statement will be kept and reused.
        if (sqlite3_prepare_v3(db_, p.texto.constData(), static_cast<int>(p.texto.size()), SQLITE_PREPARE_PERSISTENT, &st, &cola) != SQLITE_OK || !st)
            return false;
        // Any non-blank character after the first statement means the text holds more than one,
        // which this path cannot run.
        for (const char* c = cola; c && c < p.texto.constData() + p.texto.size(); ++c)
            if (!std::isspace(static_cast<unsigned char>(*c))) {
                sqlite3_finalize(st);
                return false;
            }
        p.st = st;
        return true;
    }

    // Reset and cleared bindings leave the kept statement ready for the next batch and holding no
    // pointer into this batch's literals.
    void correrPreparada(Preparada& p, const Enlace& enlace, Resultado& r, long& afectadas, Errors& errores, bool actualizable)
    {
        enlazar(p.st, enlace);
        paso(p.st, &p, enlace, r, afectadas, errores, actualizable);
        sqlite3_reset(p.st);
        sqlite3_clear_bindings(p.st);
    }

    // Steps one prepared statement to its end: its rows go to r when it is the
    // batch's first statement with columns; its changes to afectadas.
    void paso(sqlite3_stmt* st, Preparada* guardada, const Enlace& enlace, Resultado& r, long& afectadas, Errors& errores, bool actualizable)
    {
        // Reads may go on in a transaction the engine ended; writes would
        // land in autocommit, outside it.
        if (perdida_ && !sqlite3_stmt_readonly(st)) {
            errores.Add(entrada(num::ErrorEnComando, kTransaccionPerdida, "25000", 3930));
            return;
        }
        // Writes are refused when the opened file has moved, since they would land in a file no
        // longer at the path.
        if (!sqlite3_stmt_readonly(st) && archivoMovido(errores)) return;
        // A kept statement knows whether it writes from planDe; otherwise its first word decides,
        // and a WITH counts as a write only when the prepared statement is not read-only.
        bool cambia;
        if (guardada) {
            cambia = guardada->cambia;
        } else {
            const QString primera = primeraPalabra(QString::fromUtf8(sqlite3_sql(st)));
            cambia = primera == QLatin1String("INSERT") || primera == QLatin1String("UPDATE") || primera == QLatin1String("DELETE")
                || primera == QLatin1String("REPLACE") || (primera == QLatin1String("WITH") && !sqlite3_stmt_readonly(st));
        }
        // Taken before stepping, so changes made through triggers can be counted afterwards.
        const sqlite3_int64 totalAntes = sqlite3_total_changes64(db_);
        const int ncols = sqlite3_column_count(st);
        // Only the batch's first statement with columns gives the result; later ones are stepped
        // to their end and their rows dropped.
        const bool guardar = ncols > 0 && !r.conFilas;
        std::vector<TipoDeclarado> propios;
        const std::vector<TipoDeclarado>* tipos = &propios;
        if (guardar) {
            // The declared types are read once per preparation of a kept statement.
            const int preparaciones = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_REPREPARE, 0);
            // The kept types are reused while SQLite has not prepared the statement again and the
            // column count matches; otherwise they are read and stored again.
            if (guardada && guardada->preparaciones == preparaciones && guardada->tipos.size() == static_cast<size_t>(ncols)) {
                tipos = &guardada->tipos;
            } else {
                propios.reserve(static_cast<size_t>(ncols));
                for (int i = 0; i < ncols; ++i) propios.push_back(tipoDeclaradoGuardado(sqlite3_column_decltype(st, i)));
                if (guardada) {
                    guardada->tipos = propios;
                    guardada->preparaciones = preparaciones;
                }
            }
            r.conFilas = true;
            r.columnas.clear();
            r.columnas.reserve(static_cast<size_t>(ncols));
            for (int i = 0; i < ncols; ++i) {
                Columna c;
                c.nombre = nombreDeColumna(sqlite3_column_name(st, i), enlace);
                const TipoDeclarado& td = (*tipos)[static_cast<size_t>(i)];
                c.tipo = td.tipo;
                c.tamano = td.tamano;
                // Updatable results also carry each column's base table, base column and whether
                // it is part of the primary key; an expression column has no base table, so those
                // stay empty.
                if (actualizable) {
                    const char* tabla = sqlite3_column_table_name(st, i);
                    const char* origen = sqlite3_column_origin_name(st, i);
                    const char* baseDatos = sqlite3_column_database_name(st, i);
                    if (tabla) c.tablaBase = QString::fromUtf8(tabla);
                    if (origen) c.columnaBase = QString::fromUtf8(origen);
                    if (tabla && origen) {
                        int noNulo = 0, clave = 0, auto_ = 0;
                        if (sqlite3_table_column_metadata(db_, baseDatos, tabla, origen, nullptr, nullptr, &noNulo, &clave, &auto_) == SQLITE_OK)
                            c.clave = clave != 0;
                    }
                }
                r.columnas.push_back(std::move(c));
            }
        }
        armarTiempo();
        // Expressions carry no declared type: their first value that is not
        // NULL tells it (noted as the rows go by, for a reader keeps none).
        std::vector<int> porConocer;
        // Columns with no known type start as VarChar of 255; a Long or Double first non-NULL
        // value changes that, while any other value keeps VarChar.
        if (guardar)
            for (int i = 0; i < ncols; ++i)
                if (!(*tipos)[static_cast<size_t>(i)].conocido) {
                    porConocer.push_back(i);
                    Columna& c = r.columnas[static_cast<size_t>(i)];
                    c.tipo = tipo::VarChar;
                    c.tamano = 255;
                }
        int rc;
        Fila f;   // a reader's rows reuse one
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!guardar) continue;
            // The first row builds f; later rows of a reader refill it in place, keeping the row's
            // size and memory.
            if (lector_ && f.size() == static_cast<size_t>(ncols)) {
                // The reader's row is refilled in place: a text column's value
                // reuses the memory of the row before.
                for (int i = 0; i < ncols; ++i) {
                    // Text of a text column is written straight from SQLite's UTF-8; every other
                    // value goes through valorDe.
                    const long t = (*tipos)[static_cast<size_t>(i)].tipo;
                    if (esTipoTexto(t) && sqlite3_column_type(st, i) == SQLITE_TEXT)
                        f[static_cast<size_t>(i)].fijarTextoUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
                    else
                        f[static_cast<size_t>(i)] = valorDe(st, i, t);
                }
            } else {
                f.clear();
                f.reserve(static_cast<size_t>(ncols));
                for (int i = 0; i < ncols; ++i) f.push_back(valorDe(st, i, (*tipos)[static_cast<size_t>(i)].tipo));
            }
            // Each column leaves the list once it has a non-NULL value; NULL values leave it
            // waiting for the next row.
            for (auto it = porConocer.begin(); it != porConocer.end();) {
                const Variant& v = f[static_cast<size_t>(*it)];
                if (v.isNull()) { ++it; continue; }
                Columna& c = r.columnas[static_cast<size_t>(*it)];
                if (v.tipo() == Variant::Tipo::Long) { c.tipo = tipo::Integer; c.tamano = 4; }
                else if (v.tipo() == Variant::Tipo::Double) { c.tipo = tipo::Double; c.tamano = 8; }
                it = porConocer.erase(it);
            }
            if (lector_) {
                (*lector_)(r.columnas, f);
            } else {
                // The row is moved into the result and f starts empty, so the next row is built
                // fresh.
                r.filas.push_back(std::move(f));
                f = Fila();
            }
        }
        // The handler is removed so it cannot interrupt later work on this connection, such as a
        // COMMIT sent by exec.
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        if (rc != SQLITE_DONE) {
            const int codigo = sqlite3_extended_errcode(db_);
            const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
            anotarFallo(codigo, msg, QString::fromUtf8(sqlite3_sql(st)), errores, ruta_);
            // A failed statement keeps its columns but drops the rows already read.
            if (guardar) r.filas.clear();
        } else if (cambia) {
            // Rows changed through a view's INSTEAD OF trigger are not in
            // sqlite3_changes; the total count has them.
            const sqlite3_int64 directos = sqlite3_changes64(db_);
            // Example: an INSERT into a view whose INSTEAD OF trigger inserts 3 rows gives 0
            // direct changes but a total that grew by 3, so 3 rows are counted.
            afectadas += static_cast<long>(directos > 0 ? directos : sqlite3_total_changes64(db_) - totalAntes);
        }
    }

    // t is a string token, possibly with one prefix character such as N before the quote; it is
    // closed only when its first unpaired quote is its last character. 'ab' and 'a''b' are closed,
    // 'ab is not.
    static bool literalCerrado(QStringView t)
    {
        if (!t.isEmpty() && t[0] != QLatin1Char('\'')) t = t.mid(1);
        if (t.size() < 2) return false;
        qsizetype i = 1;
        while (i < t.size()) {
            if (t[i] == QLatin1Char('\'')) {
                if (i + 1 < t.size() && t[i + 1] == QLatin1Char('\'')) { i += 2; continue; }
                return i == t.size() - 1;
            }
            ++i;
        }
        return false;
    }

    // Example: UPDATE t SET a='x' WHERE b='y' gives the key UPDATE t SET a='' WHERE b='' and two
    // literals, their values as dialecto::valorDeLiteral reads them. Text outside the literals is
    // copied as is, so blanks and case still tell shapes apart.
    static Molde moldeDe(const QString& sql)
    {
        Molde m;
        m.clave.reserve(sql.size());
        qsizetype desde = 0;
        for (const dialecto::Token& t : dialecto::tokenizar(sql)) {
            if (t.tipo != dialecto::TipoToken::Cadena) continue;
            const QStringView x = QStringView(sql).mid(t.inicio, t.largo);
            m.clave += QStringView(sql).mid(desde, t.inicio - desde);
            m.clave += QLatin1String("''");
            desde = t.inicio + t.largo;
            m.literales.push_back(dialecto::valorDeLiteral(x));
            m.parametrizable = m.parametrizable && literalCerrado(x);
        }
        m.clave += QStringView(sql).mid(desde);
        return m;
    }

    // Rewrites the batch against the columns' declared types; each statement's first word marks it
    // as a write or DDL. The plan can be kept only when the batch is parameterisable, no statement
    // starts with WITH, and no statement keeps literals in its text.
    std::unique_ptr<Plan> planDe(const QString& sql, const Molde& m)
    {
        auto plan = std::make_unique<Plan>();
        plan->reutilizable = m.parametrizable;
        for (dialecto::Sentencia& s : dialecto::traducirLote(sql, tiposDeColumna_, m.parametrizable)) {
            Preparada p;
            p.texto = s.texto.toUtf8();
            const QString w = primeraPalabra(s.texto);
            p.cambia = w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE") || w == QLatin1String("REPLACE");
            p.ddl = w == QLatin1String("CREATE") || w == QLatin1String("ALTER") || w == QLatin1String("DROP");
            // A WITH may write too: only a prepared statement tells.
            if (w == QLatin1String("WITH")) plan->reutilizable = false;
            if (s.literales > 0 && !s.conParametros) plan->reutilizable = false;
            p.s = std::move(s);
            plan->sentencias.push_back(std::move(p));
        }
        ++gPlanesNuevos;
        return plan;
    }

    // One shape may hold several plans, each right for different literals; the first whose every
    // choice holds for these literals is used.
    Plan* buscarPlan(const Molde& m)
    {
        if (!m.parametrizable) return nullptr;
        auto it = planes_.find(m.clave);
        if (it == planes_.end()) return nullptr;
        for (const std::unique_ptr<Plan>& p : it->second) {
            bool vale = true;
            for (const Preparada& x : p->sentencias)
                for (const dialecto::Eleccion& e : x.s.elecciones) vale = vale && dialecto::mismaEleccion(e, m.literales, x.s.primerLiteral);
            if (vale) {
                ++gPlanesHallados;
                return p.get();
            }
        }
        return nullptr;
    }

    // At most kPlanesGuardados shapes are kept; a new shape beyond that evicts the oldest shape
    // added, with all its plans and their prepared statements. A further plan for a shape already
    // kept does not change that order.
    Plan* guardarPlan(const Molde& m, std::unique_ptr<Plan> p)
    {
        auto it = planes_.find(m.clave);
        if (it == planes_.end()) {
            if (orden_.size() >= kPlanesGuardados) {
                planes_.erase(orden_.front());
                orden_.pop_front();
            }
            orden_.push_back(m.clave);
            it = planes_.emplace(m.clave, std::vector<std::unique_ptr<Plan>>()).first;
        }
        it->second.push_back(std::move(p));
        return it->second.back().get();
    }

    // Declared types of the database's columns, by name: "+" between two text
    // columns concatenates, as on SQL Server, and the length tells which
    // stored values can equal a literal. Read once, again after a change of
    // schema.
    dialecto::InfoColumna tipoColumna(QStringView nombre)
    {
        // Read lazily on first use and again after olvidarEsquema; names are looked up in upper
        // case, and an unknown name gives an empty InfoColumna.
        if (!tiposLeidos_) leerTiposDeColumna();
        auto it = tiposColumna_.find(nombre.toString().toUpper());
        return it == tiposColumna_.end() ? dialecto::InfoColumna{} : it->second;
    }

    void leerTiposDeColumna()
    {
        tiposLeidos_ = true;
        // Without a connection the map is empty, but it is still marked as read until the schema
        // is forgotten.
        tiposColumna_ = db_ ? leerTipos(db_) : std::unordered_map<QString, dialecto::InfoColumna>();
    }

    // The kept rewritings were chosen with the old column types, so they are dropped with the
    // types; both are rebuilt on the next batch.
    void olvidarEsquema()
    {
        tiposLeidos_ = false;
        planes_.clear();
        orden_.clear();
    }

    std::unordered_map<QString, dialecto::InfoColumna> tiposColumna_;
    bool tiposLeidos_ = false;
    // The callback the rewriting calls for a column's type; it captures this, so it reads this
    // provider's map.
    const dialecto::TiposDeColumna tiposDeColumna_ = [this](QStringView n) { return tipoColumna(n); };

    static constexpr size_t kPlanesGuardados = 256;
    // The kept plans by shape key; orden_ holds the keys in the order they were added, for
    // eviction.
    std::unordered_map<QString, std::vector<std::unique_ptr<Plan>>> planes_;
    std::deque<QString> orden_;
    sqlite3* db_ = nullptr;
    // Set only for the length of ejecutar; paso sends rows to it instead of storing them.
    const LectorFilas* lector_ = nullptr;   // during ejecutar: where read-only rows go
    QString ruta_;
    QString base_;
    dev_t dispositivo_ = 0;   // the opened file, to notice it moved
    ino_t nodo_ = 0;
    // Depth of nested BEGINs; 0 means no transaction.
    int nivel_ = 0;
    bool perdida_ = false;   // the engine ended the transaction; only ROLLBACK is accepted
    // Seconds; 0 or less means no limit for armarTiempo and a 24-hour busy wait.
    long tiempoEspera_ = 30;
    // The limit armarTiempo set for the current statement, in milliseconds; 0 disables vigilar.
    qint64 limiteMs_ = 0;
    QElapsedTimer reloj_;
};

}  // namespace

std::unique_ptr<Proveedor> crearProveedorSqlite()
{
    // The provider starts with no connection; abrir opens one.
    return std::make_unique<ProveedorSqlite>();
}

void iniciarSqlite()
{
    // The configuration runs once per process, whichever connection opens first.
    static std::once_flag una;
    std::call_once(una, [] {
        // Memory statistics are turned off for the whole process.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // Page caches (the connections' and the temporary tables' of IN
        // lists) take their pages from one pool instead of the heap: freed at
        // the end of each statement, they shrank the heap and grew it again
        // on the next, a page fault per page touched (a tenth of a save on a
        // large database). Pages the pool cannot hold come from the heap as
        // before. The pool lives as long as the process (connections may
        // close during static destruction) and takes memory only as used.
        constexpr int kPaginas = 1024, kPagina = 4096;
        int cabecera = 0;
        // SQLite must be told the size of its per-page header to size the pool's slots; if it
        // cannot say, no pool is configured.
        if (sqlite3_config(SQLITE_CONFIG_PCACHE_HDRSZ, &cabecera) != SQLITE_OK) return;
        const int tamano = kPagina + cabecera;
        auto* pool = new char[static_cast<size_t>(tamano) * kPaginas];
        // sqlite3_config only succeeds before SQLite is initialized; when it fails, the pool is
        // freed and the heap keeps serving pages.
        if (sqlite3_config(SQLITE_CONFIG_PAGECACHE, pool, tamano, kPaginas) != SQLITE_OK) delete[] pool;
    });
}

void prepararConexionSqlite(sqlite3* db)
{
    // Extended result codes let anotarFallo tell, for example, a duplicate primary key from a
    // duplicate unique key.
    sqlite3_extended_result_codes(db, 1);
    registrarFunciones(db);
    sqlite3_exec(db, "PRAGMA foreign_keys=ON", nullptr, nullptr, nullptr);
    // SQLite 3.40 builds automatic indexes in a column's own collation even
    // where the comparison names another, and then misses rows (a join on
    // texts, a condition the rewriting gave the database's collation).
    sqlite3_exec(db, "PRAGMA automatic_index=OFF", nullptr, nullptr, nullptr);
    // Write-ahead log, every commit synced: one fdatasync per commit where the
    // rollback journal takes four, and as safe against a killed process or a
    // power cut. (A file that cannot take it, read-only or in memory, keeps
    // its journal.)
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
}

std::vector<QString> sentenciasSqlite(sqlite3* db, const QString& lote)
{
    // Rewrites a batch against the given connection's current column types, with no cache, and
    // returns each statement's text; the types are read anew on every call.
    const auto tipos = leerTipos(db);
    const dialecto::TiposDeColumna f = [&](QStringView n) {
        auto it = tipos.find(n.toString().toUpper());
        return it == tipos.end() ? dialecto::InfoColumna{} : it->second;
    };
    std::vector<QString> r;
    for (const dialecto::Sentencia& x : dialecto::traducirLote(lote, f)) r.push_back(x.texto);
    return r;
}

UsoDePlanes usoDePlanesSqlite()
{
    // Hits and new plans are read separately, so under concurrent use the pair may not be one
    // instant's snapshot.
    return {gPlanesHallados.load(), gPlanesNuevos.load()};
}

}  // namespace ado
