/*
 * Turns batches written for SQL Server into statements SQLite accepts. tokenizar cuts the text
 * into typed tokens that cover it without gaps, and rangos finds statement boundaries with or
 * without ';'. A Reescritura per statement then runs a fixed series of passes over per-token
 * output text, extra text after tokens and a live flag. After each removal it recomputes its view
 * of the live significant tokens and their parentheses. The passes handle transaction control,
 * literal forms, table hints, the dbo owner, function names, collations with NOCASE prefilters,
 * TOP, aliases, string '+' and TOP PERCENT. Each prefilter decision is recorded as an Eleccion so
 * mismaEleccion can check whether other literal values would decide alike.
 */
#include "DialectoSqlite.h"

#include "Cotejo.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <optional>

namespace ado::dialecto {

namespace {

// '@' starts a name so that variables such as @n are one word.
bool esInicioNombre(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@');
}

bool esParteNombre(QChar c)
{
    // Inside a name '$' is allowed as well.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('$');
}

bool esBlanco(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')
        || c == QLatin1Char('\f') || c == QLatin1Char('\v');
}

// ASCII digits only, unlike QChar::isDigit.
bool esDigito(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool igual(QStringView a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool unaDe(QStringView a, std::initializer_list<const char*> lista)
{
    for (const char* p : lista)
        if (igual(a, p)) return true;
    return false;
}

// Body of a date literal that starts at '#' (position i); -1 when it is not one.
int finDeFecha(QStringView s, int i)
{
    // Looks at most 40 characters past '#', accepting only characters a date or time can hold. The
    // closing '#' must enclose text fechaIso reads: "#12/31/2024#" ends after its second '#',
    // while "##" and "#abc#" are plain symbols.
    const int n = s.size();
    const int limite = std::min(n, i + 40);
    for (int j = i + 1; j < limite; ++j) {
        const QChar c = s[j];
        if (c == QLatin1Char('#')) {
            if (j == i + 1) return -1;
            return fechaIso(s.mid(i + 1, j - i - 1)).isEmpty() ? -1 : j + 1;
        }
        if (!(esDigito(c) || c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char(':') || c == QLatin1Char('.')
              || c == QLatin1Char(' ') || c == QLatin1Char('T') || c.toUpper() == QLatin1Char('A') || c.toUpper() == QLatin1Char('P')
              || c.toUpper() == QLatin1Char('M')))
            return -1;
    }
    return -1;
}

// One to four ASCII digits, so years up to 9999; longer runs are refused before they could
// overflow.
int leerEntero(QStringView s, bool* ok)
{
    // ok is set to false for empty or longer text and for any non-digit.
    int v = 0;
    *ok = !s.isEmpty() && s.size() <= 4;
    if (!*ok) return 0;   // longer digit runs are no date part (and would overflow)
    for (QChar c : s) {
        if (!esDigito(c)) { *ok = false; return 0; }
        v = v * 10 + (c.unicode() - '0');
    }
    return v;
}

}  // namespace

// Positions and lengths are in UTF-16 units of s, and every character belongs to exactly one
// token.
std::vector<Token> tokenizar(QStringView s)
{
    std::vector<Token> t;
    const int n = s.size();
    int i = 0;
    auto poner = [&](TipoToken tipo, int ini, int fin) { t.push_back({tipo, ini, fin - ini}); };
    while (i < n) {
        const QChar c = s[i];
        const int ini = i;
        if (esBlanco(c)) {
            while (i < n && esBlanco(s[i])) ++i;
            // Runs of blanks are one token, which rangos and the passes skip as not significant.
            poner(TipoToken::Blanco, ini, i);
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            // The suite joins batch lines with CR alone: a comment ends there too.
            while (i < n && s[i] != QLatin1Char('\n') && s[i] != QLatin1Char('\r')) ++i;
            poner(TipoToken::Comentario, ini, i);
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            // An unclosed block comment runs to the end of the text; min keeps the end within it.
            i += 2;
            while (i < n && !(s[i] == QLatin1Char('*') && i + 1 < n && s[i + 1] == QLatin1Char('/'))) ++i;
            i = std::min(n, i + 2);
            poner(TipoToken::Comentario, ini, i);
        } else if (c == QLatin1Char('\'') || ((c == QLatin1Char('N') || c == QLatin1Char('n')) && i + 1 < n && s[i + 1] == QLatin1Char('\''))) {
            // A doubled quote stays inside the literal: 'it''s' is one token. An N prefix belongs
            // to the token, and an unclosed literal runs to the end.
            i += (c == QLatin1Char('\'')) ? 1 : 2;
            while (i < n) {
                if (s[i] == QLatin1Char('\'')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('\'')) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            poner(TipoToken::Cadena, ini, i);
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            // Quoted names end at their closer, doubled closers staying inside: "[a]]b]" is one
            // token.
            const QChar cierre = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            ++i;
            while (i < n) {
                if (s[i] == cierre) {
                    if (i + 1 < n && s[i + 1] == cierre) { i += 2; continue; }
                    ++i;
                    break;
                }
                ++i;
            }
            poner(TipoToken::Citado, ini, i);
        } else if (esDigito(c) || (c == QLatin1Char('.') && i + 1 < n && esDigito(s[i + 1]))) {
            // Numbers also absorb letters, dots and '_', so 1e5, 0x1F and 12abc are each one
            // token.
            ++i;
            while (i < n) {
                const QChar d = s[i];
                if (esDigito(d) || d == QLatin1Char('.') || d.isLetter() || d == QLatin1Char('_')) { ++i; continue; }
                // A sign stays inside only after e/E and before a digit, and not in hex: "1e+5" is
                // one token, while "0xE+1" splits at '+'.
                if ((d == QLatin1Char('+') || d == QLatin1Char('-')) && (s[i - 1] == QLatin1Char('e') || s[i - 1] == QLatin1Char('E'))
                    && !(i - ini >= 2 && (s[ini + 1] == QLatin1Char('x') || s[ini + 1] == QLatin1Char('X'))) && i + 1 < n && esDigito(s[i + 1])) {
                    ++i;
                    continue;
                }
                break;
            }
            poner(TipoToken::Numero, ini, i);
        } else if (esInicioNombre(c)) {
            while (i < n && esParteNombre(s[i])) ++i;
            poner(TipoToken::Palabra, ini, i);
        } else if (c == QLatin1Char('#')) {
            // A '#' that starts no valid date literal is a one-character symbol.
            const int fin = finDeFecha(s, i);
            if (fin > 0) {
                i = fin;
                poner(TipoToken::Fecha, ini, i);
            } else {
                ++i;
                poner(TipoToken::Simbolo, ini, i);
            }
        } else {
            // Two-character operators are one symbol; any other character is a symbol of its own.
            static const char* dobles[] = {"<=", ">=", "<>", "!=", "==", "||", "<<", ">>"};
            int largo = 1;
            if (i + 1 < n) {
                for (const char* d : dobles)
                    if (c == QLatin1Char(d[0]) && s[i + 1] == QLatin1Char(d[1])) { largo = 2; break; }
            }
            // Keep surrogate pairs together.
            if (c.isHighSurrogate() && i + 1 < n && s[i + 1].isLowSurrogate()) largo = 2;
            i += largo;
            poner(TipoToken::Simbolo, ini, i);
        }
    }
    return t;
}

// Returns "yyyy-MM-dd", or that followed by " HH:mm:ss", or an empty string when the body is no
// valid date.
QString fechaIso(QStringView cuerpo)
{
    const QString b = cuerpo.trimmed().toString();
    // The tokenizer lets at most 40 characters through; anything over 30 here is refused outright.
    if (b.isEmpty() || b.size() > 30) return QString();
    // Split into date and time at the first blank (or "T" in ISO form).
    QString parteFecha = b, parteHora;
    int corte = b.indexOf(QLatin1Char(' '));
    // ISO form "2024-05-01T10:00" splits at the 'T' in position 10 when there is no blank.
    if (corte < 0 && b.size() > 10 && b[10] == QLatin1Char('T')) corte = 10;
    if (corte > 0) {
        parteFecha = b.left(corte);
        parteHora = b.mid(corte + 1).trimmed();
    }
    int anio = 0, mes = 0, dia = 0;
    bool ok1 = false, ok2 = false, ok3 = false;
    // A date with its first '-' at position 4 and two dashes in all is read as year-month-day with
    // a four-digit year.
    if (parteFecha.size() >= 8 && parteFecha.size() <= 10 && parteFecha.count(QLatin1Char('-')) == 2 && parteFecha.indexOf(QLatin1Char('-')) == 4) {
        const QStringList p = parteFecha.split(QLatin1Char('-'));
        anio = leerEntero(p[0], &ok1);
        mes = leerEntero(p[1], &ok2);
        dia = leerEntero(p[2], &ok3);
        if (!(ok1 && ok2 && ok3) || p[0].size() != 4) return QString();
    } else {
        QChar sep;
        for (QChar c : parteFecha)
            if (c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.')) { sep = c; break; }
        if (sep.isNull()) return QString();
        const QStringList p = parteFecha.split(sep);
        if (p.size() != 3) return QString();
        const int a = leerEntero(p[0], &ok1);
        const int m = leerEntero(p[1], &ok2);
        anio = leerEntero(p[2], &ok3);
        if (!(ok1 && ok2 && ok3) || p[0].size() > 2 || p[1].size() > 2 || (p[2].size() != 2 && p[2].size() != 4)) return QString();
        // A two-digit year below 30 is in the 2000s and otherwise the 1900s: "05" is 2005 and "85"
        // is 1985.
        if (p[2].size() == 2) anio += anio < 30 ? 2000 : 1900;
        // The regional order is day first; month first only when that is the
        // one reading that makes a date (12/31/2024).
        if (QDate(anio, m, a).isValid()) { dia = a; mes = m; }
        else { mes = a; dia = m; }
    }
    // When neither order is valid, as in 31/31/2024, the final check refuses it; 03/04/2024 is
    // read day first, 3 April.
    const QDate f(anio, mes, dia);
    if (!f.isValid()) return QString();
    if (parteHora.isEmpty()) return f.toString(QStringLiteral("yyyy-MM-dd"));
    QString h = parteHora.toUpper();
    int ajuste = -1;  // -1 none, 0 AM, 12 PM
    // AM/PM: 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15, through hora % 12 + ajuste. An
    // hour outside 1..12 with a suffix is refused.
    if (h.endsWith(QLatin1String("AM")) || h.endsWith(QLatin1String("PM"))) {
        ajuste = h.endsWith(QLatin1String("PM")) ? 12 : 0;
        h.chop(2);
        h = h.trimmed();
    }
    const QStringList hp = h.split(QLatin1Char(':'));
    if (hp.size() < 2 || hp.size() > 3) return QString();
    bool okh = false, okm = false, oks = true;
    int hora = leerEntero(hp[0], &okh);
    const int minuto = leerEntero(hp[1], &okm);
    int segundo = 0;
    if (hp.size() == 3) {
        QString sg = hp[2];
        const int punto = sg.indexOf(QLatin1Char('.'));
        // Fractions of a second are dropped, not rounded.
        if (punto >= 0) sg = sg.left(punto);
        segundo = leerEntero(sg, &oks);
    }
    // The minute part is required; QTime then refuses out-of-range values such as 25:00.
    if (!(okh && okm && oks)) return QString();
    if (ajuste >= 0) {
        if (hora < 1 || hora > 12) return QString();
        hora = hora % 12 + ajuste;
    }
    const QTime t(hora, minuto, segundo);
    if (!t.isValid()) return QString();
    return f.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

// The words that can begin a statement. Some of them begin one only in certain company, which
// rangos checks.
bool esPalabraDeSentencia(QStringView p)
{
    return unaDe(p, {"SELECT", "INSERT", "UPDATE", "DELETE", "BEGIN", "COMMIT", "ROLLBACK", "CREATE", "DROP", "ALTER",
                     "PRAGMA", "VACUUM", "SAVEPOINT", "RELEASE", "REPLACE", "WITH", "SAVE", "END", "ANALYZE", "REINDEX", "EXPLAIN"});
}

namespace {

// Blanks and comments never separate, join or start anything in the passes.
bool significativo(const Token& t)
{
    return t.tipo != TipoToken::Blanco && t.tipo != TipoToken::Comentario;
}

// Half-open range of indices into the token vector, not into the significant tokens.
struct Rango {
    int desde;   // first token
    int hasta;   // one past the last token
};

// Statement boundaries of a batch as token ranges (without the ";").
std::vector<Rango> rangos(QStringView s, const std::vector<Token>& t)
{
    // Works on significant tokens only; sig maps each to its index in t, so ranges are cut in
    // token indices.
    std::vector<int> sig;
    sig.reserve(t.size());
    for (int i = 0; i < static_cast<int>(t.size()); ++i)
        if (significativo(t[static_cast<size_t>(i)])) sig.push_back(i);
    auto texto = [&](int k) { const Token& x = t[static_cast<size_t>(sig[static_cast<size_t>(k)])]; return s.mid(x.inicio, x.largo); };
    auto tipo = [&](int k) { return t[static_cast<size_t>(sig[static_cast<size_t>(k)])].tipo; };
    const int ns = static_cast<int>(sig.size());

    std::vector<Rango> r;
    int inicio = 0;       // token where the current statement starts
    bool vacio = true;
    QString primera;
    QStringView previa;
    TipoToken tipoPrevia = TipoToken::Blanco;
    // The state of the current statement: parenthesis depth, whether it is a CREATE TRIGGER, and
    // inside its BEGIN…END body (with nested CASE count) or past it. It also tracks whether SELECT
    // or VALUES was seen, and whether WITH has reached its main statement.
    int prof = 0;
    bool disparador = false, cuerpo = false, terminado = false;
    int casos = 0;
    bool vioSelect = false, vioValues = false, vioPrincipal = false;

    auto reiniciar = [&]() {
        vacio = true;
        primera.clear();
        previa = QStringView();
        tipoPrevia = TipoToken::Blanco;
        prof = 0;
        disparador = cuerpo = terminado = false;
        casos = 0;
        vioSelect = vioValues = vioPrincipal = false;
    };
    auto cerrar = [&](int hasta) {
        if (!vacio) r.push_back({inicio, hasta});
    };
    auto siguiente = [&](int k) -> QStringView { return k + 1 < ns ? texto(k + 1) : QStringView(); };

    for (int k = 0; k < ns; ++k) {
        const QStringView x = texto(k);
        const TipoToken tk = tipo(k);
        const int i = sig[static_cast<size_t>(k)];
        // ';' ends a statement only at depth 0 and not inside a trigger body, whose statements
        // keep their own ';'.
        if (tk == TipoToken::Simbolo && x == QLatin1String(";") && prof == 0 && !(disparador && cuerpo)) {
            cerrar(i);
            reiniciar();
            inicio = i + 1;
            continue;
        }
        if (tk == TipoToken::Palabra && prof == 0) {
            // A statement also ends without ';' when a word that begins one appears at depth 0:
            // "DELETE FROM T SELECT 1" is two statements.
            bool empieza = esPalabraDeSentencia(x);
            // Words that begin a statement only in some company.
            if (igual(x, "SAVE")) empieza = unaDe(siguiente(k), {"TRAN", "TRANSACTION"});
            else if (igual(x, "REPLACE")) empieza = igual(siguiente(k), "INTO");
            else if (igual(x, "END")) empieza = unaDe(siguiente(k), {"TRAN", "TRANSACTION"});
            else if (igual(x, "WITH")) {
                // WITH begins a statement only as WITH RECURSIVE or "WITH name AS" / "WITH name
                // (", so a table hint WITH (NOLOCK) continues the current one.
                const QStringView sg = siguiente(k);
                empieza = igual(sg, "RECURSIVE")
                    || (k + 2 < ns && (tipo(k + 1) == TipoToken::Palabra || tipo(k + 1) == TipoToken::Citado)
                        && (igual(texto(k + 2), "AS") || texto(k + 2) == QLatin1String("(")));
            }
            // Inside a trigger, up to its END, no word splits.
            if (!vacio && empieza && !(disparador && !terminado)) {
                bool sigue = false;
                // Words that continue the current statement: anything after UNION, AS, ON…, and
                // the SELECT of INSERT…SELECT (not once VALUES or a SELECT was seen). Also the
                // main statement of a WITH, ALTER…DROP, and the SELECT of EXPLAIN. "INSERT INTO T
                // VALUES (1) SELECT 2" is therefore two statements.
                if (tipoPrevia == TipoToken::Palabra
                    && unaDe(previa, {"UNION", "ALL", "EXCEPT", "INTERSECT", "AS", "ON", "OF", "CONFLICT", "DO", "OR", "EXPLAIN",
                                      "BEFORE", "AFTER", "INSTEAD", "THEN", "ELSE", "PLAN"}))
                    sigue = true;
                else if (igual(x, "SELECT") && (primera == QLatin1String("INSERT") || primera == QLatin1String("REPLACE")) && !vioSelect && !vioValues)
                    sigue = true;
                else if (primera == QLatin1String("WITH") && !vioPrincipal && unaDe(x, {"SELECT", "INSERT", "UPDATE", "DELETE", "REPLACE"})) {
                    sigue = true;
                    vioPrincipal = true;
                    primera = x.toString().toUpper();  // the rules of the main statement apply from here
                } else if (igual(x, "DROP") && primera == QLatin1String("ALTER"))
                    sigue = true;
                else if (primera == QLatin1String("EXPLAIN") && !vioSelect)
                    sigue = true;
                if (!sigue) {
                    cerrar(i);
                    reiniciar();
                    inicio = i;
                }
            }
            // The first word, uppercased, selects which continuation rules apply.
            if (vacio) primera = x.toString().toUpper();
            if (disparador) {
                // In a trigger, BEGIN opens the body and each CASE is paired with an END, so only
                // the END left over closes it.
                if (!cuerpo && !terminado && igual(x, "BEGIN")) { cuerpo = true; casos = 0; }
                else if (cuerpo && igual(x, "CASE")) ++casos;
                else if (cuerpo && igual(x, "END")) {
                    if (casos > 0) --casos;
                    else { cuerpo = false; terminado = true; }
                }
            } else if (primera == QLatin1String("CREATE") && igual(x, "TRIGGER")) {
                disparador = true;
            }
            if (igual(x, "SELECT")) vioSelect = true;
            if (igual(x, "VALUES")) vioValues = true;
        }
        // An unmatched ')' never makes the depth negative.
        if (tk == TipoToken::Simbolo && x == QLatin1String("(")) ++prof;
        else if (tk == TipoToken::Simbolo && x == QLatin1String(")") && prof > 0) --prof;
        vacio = false;
        previa = x;
        tipoPrevia = tk;
    }
    // The last statement runs to the end of the tokens, whether or not a ';' ends it.
    cerrar(static_cast<int>(t.size()));
    // Trim blanks and comments at both ends.
    for (Rango& g : r) {
        while (g.desde < g.hasta && !significativo(t[static_cast<size_t>(g.desde)])) ++g.desde;
        while (g.hasta > g.desde && !significativo(t[static_cast<size_t>(g.hasta - 1)])) --g.hasta;
    }
    // Ranges that held only blanks and comments, such as between ";;", are dropped.
    r.erase(std::remove_if(r.begin(), r.end(), [](const Rango& g) { return g.hasta <= g.desde; }), r.end());
    return r;
}

// Table hints that SQLite has no use for.
bool esSugerencia(QStringView p)
{
    // These hints are removed by the sugerencias pass when they fill a parenthesis after a table
    // name.
    return unaDe(p, {"NOLOCK", "READUNCOMMITTED", "UPDLOCK", "ROWLOCK", "HOLDLOCK", "PAGLOCK", "TABLOCK", "TABLOCKX", "READPAST",
                     "XLOCK", "NOWAIT", "READCOMMITTED", "REPEATABLEREAD", "SERIALIZABLE", "NOEXPAND", "FASTFIRSTROW"});
}

// Keywords that end an operand chain of "+".
bool cortaCadena(QStringView p)
{
    // Besides ending a '+' chain, these words are never taken as column names or as the end of an
    // operand.
    return unaDe(p, {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "AS", "ON", "JOIN", "INNER", "LEFT", "RIGHT", "OUTER", "CROSS",
                     "FULL", "WHEN", "THEN", "ELSE", "END", "CASE", "LIKE", "IN", "IS", "BETWEEN", "ORDER", "GROUP", "BY", "HAVING",
                     "VALUES", "UNION", "ALL", "DISTINCT", "INTO", "UPDATE", "INSERT", "DELETE", "SET", "LIMIT", "EXISTS", "ASC",
                     "DESC", "ESCAPE", "TOP", "PERCENT", "COLLATE", "GLOB", "REGEXP", "MATCH", "OFFSET", "EXCEPT", "INTERSECT",
                     "WITH", "RETURN", "PRINT", "IF", "WHILE"});
}

bool funcionDeTexto(QStringView p)
{
    // Functions whose result is text, so a '+' next to them joins strings.
    return unaDe(p, {"STR", "RTRIM", "LTRIM", "TRIM", "UPPER", "LOWER", "UCASE", "LCASE", "SUBSTRING", "SUBSTR", "REPLACE",
                     "IZQUIERDA", "DERECHA", "LEFT", "RIGHT", "CHAR", "NCHAR", "SPACE", "REPLICATE", "QUOTENAME"});
}

bool funcionDeAlternativa(QStringView p)
{
    // Their result is text when any argument was.
    return unaDe(p, {"ISNULL", "IFNULL", "COALESCE", "NULLIF", "IIF"});
}

bool esTipoDeDato(QStringView p)
{
    return unaDe(p, {"VARCHAR", "NVARCHAR", "CHAR", "NCHAR", "TEXT", "NTEXT", "INT", "INTEGER", "BIGINT", "SMALLINT", "TINYINT",
                     "DATETIME", "SMALLDATETIME", "DATETIME2", "DATE", "TIME", "MONEY", "SMALLMONEY", "FLOAT", "REAL",
                     "NUMERIC", "DECIMAL", "BIT", "VARBINARY", "BINARY", "UNIQUEIDENTIFIER"});
}

// Results of eleccionIgualdad: no prefilter, a list of the values that can be equal, or a prefix
// range.
constexpr int kNinguno = 0, kVariantes = 1, kRango = 2;
// At most 64 values in all for a list prefilter.
constexpr size_t kTopeVariantes = 64;

// Which condition can serve a comparison of a text column with these literals:
// the values that can be equal (a declared length and few enough of them;
// cuentas receives how many each literal has), or the range of one literal's
// NOCASE prefix.
int eleccionIgualdad(const QStringList& valores, int largo, std::vector<int>* cuentas)
{
    // Each literal's count is stored capped at 65, so any count past the limit is recorded alike.
    // Literals with 3 and 4 values and a declared length give cuentas {3, 4} and a list of 7.
    cuentas->clear();
    // NOCASE reads a text only up to a NUL: such a literal is compared as it is.
    for (const QString& v : valores)
        if (v.contains(QChar(0))) return kNinguno;
    // Without a declared length the values cannot be enumerated; only the range is tried.
    if (largo > 0) {
        size_t total = 0;
        for (const QString& v : valores) {
            const size_t c = cotejo::cuentaVariantes(v, largo);
            total += c;
            cuentas->push_back(static_cast<int>(std::min(c, kTopeVariantes + 1)));
        }
        if (total <= kTopeVariantes) return kVariantes;
        cuentas->clear();
    }
    // The range serves only a single literal, and only if its NOCASE prefix is not empty.
    if (valores.size() != 1 || cotejo::prefijoIgual(valores[0]).isEmpty()) return kNinguno;
    return kRango;
}

// A LIKE pattern (and its escape) with a start that a NOCASE range serves.
int eleccionPatron(const QStringList& valores)
{
    // A second value is the ESCAPE text, which must be exactly one character; 1 means the
    // pattern's start gives a range.
    char32_t escape = 0;
    if (valores.size() > 1) {
        if (valores[1].size() != 1) return 0;
        escape = valores[1][0].unicode();
    }
    return cotejo::prefijoPatron(valores[0], escape).isEmpty() ? 0 : 1;
}

// One statement under rewrite: every token keeps its output text.
class Reescritura {
public:
    // Copies the statement's tokens, each output starting as its source text, and numbers its
    // string literals from 1. With parametros, each literal is output as ?N by its number: "A =
    // 'x' AND B = 'y'" becomes "A = ?1 AND B = ?2".
    Reescritura(QStringView s, const std::vector<Token>& t, int desde, int hasta, const TiposDeColumna& tipos = {}, bool parametros = false)
        : s_(s), tipos_(tipos)
    {
        for (int i = desde; i < hasta; ++i) tok_.push_back(t[static_cast<size_t>(i)]);
        salida_.reserve(tok_.size());
        ordinal_.assign(tok_.size(), 0);
        int literales = 0;
        for (size_t i = 0; i < tok_.size(); ++i) {
            const Token& x = tok_[i];
            salida_.push_back(s.mid(x.inicio, x.largo).toString());
            if (x.tipo == TipoToken::Cadena) ordinal_[i] = ++literales;
        }
        literales_ = literales;
        despues_.resize(tok_.size());
        vivo_.assign(tok_.size(), true);
        // The schema and PRAGMA take no parameters: their literals stay.
        if (parametros) {
            parametros_ = true;
            for (const Token& x : tok_) {
                if (!significativo(x)) continue;
                const QStringView w = s.mid(x.inicio, x.largo);
                parametros_ = !(x.tipo == TipoToken::Palabra && unaDe(w, {"CREATE", "ALTER", "DROP", "PRAGMA", "VACUUM", "ATTACH", "DETACH"}));
                break;
            }
            if (parametros_)
                for (size_t i = 0; i < tok_.size(); ++i)
                    if (ordinal_[i] > 0) salida_[i] = QLatin1Char('?') + QString::number(ordinal_[i]);
        }
    }

    bool conParametros() const { return parametros_; }
    int cuentaLiterales() const { return literales_; }
    const std::vector<Eleccion>& elecciones() const { return elecciones_; }

    // Transaction control is recognized first and, when it is, no other pass runs. recalcular
    // follows each pass that removes tokens, since sig_, pareja_ and abre_ positions shift. cotejo
    // must run before topDeCambio and top so the conditions they copy carry its collations and
    // prefilters. porcentajes runs last so its row count covers the query as finally written.
    QString resultado(ClaseSentencia* clase)
    {
        ClaseSentencia c = ClaseSentencia::Otra;
        recalcular();
        if (!transaccion(c)) {
            literales();
            recalcular();
            sugerencias();
            recalcular();
            propietario();
            recalcular();
            funciones();
            recalcular();
            // Before the rewrites that copy conditions (UPDATE TOP, TOP PERCENT).
            cotejo();
            topDeCambio();
            top();
            recalcular();
            alias();
            sumas();
            porcentajes();
        }
        if (clase) *clase = c;
        QString r;
        for (size_t i = 0; i < tok_.size(); ++i) {
            // A removed token's own text is left out, but the text added after it is still
            // written.
            if (vivo_[i]) r += salida_[i];
            r += despues_[i];
        }
        return r.trimmed();
    }

private:
    // k in these helpers is a position among live significant tokens, not an index into tok_.
    QStringView original(int k) const { const Token& x = tok_[static_cast<size_t>(sig_[static_cast<size_t>(k)])]; return s_.mid(x.inicio, x.largo); }
    TipoToken tipo(int k) const { return tok_[static_cast<size_t>(sig_[static_cast<size_t>(k)])].tipo; }
    int n() const { return static_cast<int>(sig_.size()); }
    // Bounds are checked here, so passes may probe k−1 or k+1 freely.
    bool simbolo(int k, const char* c) const { return k >= 0 && k < n() && tipo(k) == TipoToken::Simbolo && original(k) == QLatin1String(c); }
    bool palabra(int k, const char* c) const { return k >= 0 && k < n() && tipo(k) == TipoToken::Palabra && igual(original(k), c); }
    QString& sal(int k) { return salida_[static_cast<size_t>(sig_[static_cast<size_t>(k)])]; }

    // Live significant tokens, their parentheses and depths.
    void recalcular()
    {
        // pareja_ is −1 for an unmatched parenthesis. abre_ gives the enclosing '(' of each token;
        // a '(' and its ')' both get the level outside them. In "f(a)", f, '(' and ')' are at −1
        // and a at 1.
        sig_.clear();
        for (int i = 0; i < static_cast<int>(tok_.size()); ++i)
            if (vivo_[static_cast<size_t>(i)] && significativo(tok_[static_cast<size_t>(i)])) sig_.push_back(i);
        pareja_.assign(sig_.size(), -1);
        abre_.assign(sig_.size(), -1);
        std::vector<int> pila;
        for (int k = 0; k < n(); ++k) {
            abre_[static_cast<size_t>(k)] = pila.empty() ? -1 : pila.back();
            if (simbolo(k, "(")) pila.push_back(k);
            else if (simbolo(k, ")") && !pila.empty()) {
                pareja_[static_cast<size_t>(pila.back())] = k;
                pareja_[static_cast<size_t>(k)] = pila.back();
                pila.pop_back();
                abre_[static_cast<size_t>(k)] = pila.empty() ? -1 : pila.back();
            }
        }
    }

    // Removes significant tokens a..b (and what lies between), leaving one blank
    // so that neighbouring words stay apart.
    void quitar(int a, int b)
    {
        // Added text after the removed tokens is discarded with them; the single blank left on the
        // first keeps the words around the gap apart.
        const int ia = sig_[static_cast<size_t>(a)], ib = sig_[static_cast<size_t>(b)];
        for (int i = ia; i <= ib; ++i) {
            vivo_[static_cast<size_t>(i)] = false;
            despues_[static_cast<size_t>(i)].clear();
        }
        despues_[static_cast<size_t>(ia)] = QStringLiteral(" ");
    }

    bool transaccion(ClaseSentencia& c)
    {
        // Only a statement that starts with a word can be transaction control.
        if (n() == 0 || tipo(0) != TipoToken::Palabra) return false;
        auto soloPalabras = [&](int desde) {
            for (int k = desde; k < n(); ++k)
                if (tipo(k) != TipoToken::Palabra && tipo(k) != TipoToken::Citado) return false;
            return true;
        };
        auto dejar = [&](const QString& texto, ClaseSentencia clase) {
            sal(0) = texto;
            if (n() > 1) quitar(1, n() - 1);
            for (size_t i = 0; i < despues_.size(); ++i) despues_[i].clear();
            c = clase;
            return true;
        };
        // TRAN, TRANSACTION or WORK may follow, optionally with one name: "BEGIN TRAN T1" becomes
        // "BEGIN" and is classed Comenzar.
        const bool trans = n() > 1 && unaDe(original(1), {"TRAN", "TRANSACTION", "WORK"});
        if (palabra(0, "BEGIN")) {
            if (n() == 1 || (trans && n() <= 3 && soloPalabras(1))) return dejar(QStringLiteral("BEGIN"), ClaseSentencia::Comenzar);
            // SQLite's own BEGIN modes are classed as a start but kept as written.
            if (unaDe(original(1), {"DEFERRED", "IMMEDIATE", "EXCLUSIVE"}) && n() <= 3 && soloPalabras(1)) {
                c = ClaseSentencia::Comenzar;
                return true;
            }
            return false;
        }
        if (palabra(0, "COMMIT") || palabra(0, "END")) {
            if (n() == 1 || (trans && n() <= 3 && soloPalabras(1))) return dejar(QStringLiteral("COMMIT"), ClaseSentencia::Confirmar);
            return false;
        }
        if (palabra(0, "ROLLBACK")) {
            // ROLLBACK [TRANSACTION] TO SAVEPOINT x is SQLite's own; TO anywhere
            // else is no such statement and is left for the engine to refuse.
            if (palabra(1, "TO")) return true;
            // "ROLLBACK TRAN TO x" loses TRAN and becomes SQLite's rollback to a savepoint; this
            // and "ROLLBACK TO" keep the class Otra.
            if (trans && palabra(2, "TO")) {
                quitar(1, 1);
                return true;
            }
            if (n() == 1 || (trans && n() <= 3 && soloPalabras(1))) return dejar(QStringLiteral("ROLLBACK"), ClaseSentencia::Deshacer);
            return false;
        }
        // "SAVE TRAN x" becomes "SAVEPOINT x"; without a name it is not rewritten.
        if (palabra(0, "SAVE") && trans && n() == 3) {
            sal(0) = QStringLiteral("SAVEPOINT");
            quitar(1, 1);
            return true;
        }
        return false;
    }

    void literales()
    {
        for (size_t i = 0; i < tok_.size(); ++i) {
            if (parametros_ && tok_[i].tipo == TipoToken::Cadena) continue;   // bound as they are
            const Token& x = tok_[i];
            QString& o = salida_[i];
            if (x.tipo == TipoToken::Cadena && !o.isEmpty() && o[0] != QLatin1Char('\'')) o.remove(0, 1);  // N'...' is just a literal here
            if (x.tipo == TipoToken::Cadena && o.contains(QChar(0)) && o.size() >= 2 && o.endsWith(QLatin1Char('\''))) {
                // SQLite's parser stops at a NUL; SQL Server keeps it in the value.
                o.replace(QChar(0), QStringLiteral("' || char(0) || '"));
                o = QLatin1Char('(') + o + QLatin1Char(')');
            } else if (x.tipo == TipoToken::Citado && !o.isEmpty() && o[0] != QLatin1Char('"')) {
                // Bracketed and backquoted names become double-quoted: [a]]b] becomes "a]b" and
                // [say "hi"] becomes "say ""hi""".
                const QChar cierre = o[0] == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('`');
                QString dentro = o.mid(1);
                if (dentro.endsWith(cierre)) dentro.chop(1);
                // Doubled closers inside are undone before any double quote is doubled.
                dentro.replace(QString(2, cierre), QString(cierre));
                dentro.replace(QLatin1Char('"'), QLatin1String("\"\""));
                o = QLatin1Char('"') + dentro + QLatin1Char('"');
            } else if (x.tipo == TipoToken::Fecha) {
                // The body between the two '#' is converted; a date fechaIso refuses keeps its
                // text.
                const QString iso = fechaIso(QStringView(o).mid(1, o.size() - 2));
                if (!iso.isEmpty()) o = QLatin1Char('\'') + iso + QLatin1Char('\'');
            }
        }
    }

    void sugerencias()
    {
        // A parenthesis of hints counts only after WITH or after a name that is not a keyword, so
        // "IN (...)" and the like are never examined.
        for (int k = 0; k < n(); ++k) {
            const bool conWith = palabra(k, "WITH") && simbolo(k + 1, "(");
            const int p = conWith ? k + 1 : k;
            if (!simbolo(p, "(")) continue;
            if (!conWith && !(k > 0 && (tipo(k - 1) == TipoToken::Palabra || tipo(k - 1) == TipoToken::Citado) && !cortaCadena(original(k - 1))))
                continue;
            const int cierre = pareja_[static_cast<size_t>(p)];
            if (cierre < 0) continue;
            // Empty parentheses hold no hints, and anything but hints and commas keeps them;
            // INDEX(...) is accepted only after WITH.
            bool todas = cierre > p + 1;
            for (int j = p + 1; j < cierre && todas; ++j) {
                if (simbolo(j, ",")) continue;
                if (tipo(j) == TipoToken::Palabra && esSugerencia(original(j))) continue;
                if (conWith && palabra(j, "INDEX") && simbolo(j + 1, "(") && pareja_[static_cast<size_t>(j + 1)] > 0) {
                    j = pareja_[static_cast<size_t>(j + 1)];
                    continue;
                }
                todas = false;
            }
            if (!todas) continue;
            quitar(k, cierre);
            recalcular();
            // Positions shifted after the removal, so the same position is examined again.
            --k;
        }
    }

    void propietario()
    {
        // Drops "dbo." or "[dbo]." before a name: dbo.T becomes T and [dbo].[T] becomes [T]. The
        // quoted form must be exactly five characters, one quote on each side.
        for (int k = 0; k + 1 < n(); ++k) {
            const bool nombre = (tipo(k) == TipoToken::Palabra && igual(original(k), "dbo"))
                || (tipo(k) == TipoToken::Citado && original(k).size() == 5 && igual(original(k).mid(1, 3), "dbo"));
            if (!nombre || !simbolo(k + 1, ".")) continue;
            if (k + 2 >= n() || (tipo(k + 2) != TipoToken::Palabra && tipo(k + 2) != TipoToken::Citado)) continue;
            const int ia = sig_[static_cast<size_t>(k)], ib = sig_[static_cast<size_t>(k + 1)];
            for (int i = ia; i <= ib; ++i) vivo_[static_cast<size_t>(i)] = false;
            recalcular();
            --k;
            // Resumes at the position where the removed owner stood.
            if (k < -1) k = -1;
        }
    }

    void funciones()
    {
        // Only a word directly followed by '(' is a call, and a name after '.' is left alone.
        // ISNULL, LEFT and RIGHT become the names given here.
        for (int k = 0; k + 1 < n(); ++k) {
            if (tipo(k) != TipoToken::Palabra || !simbolo(k + 1, "(")) continue;
            if (k > 0 && simbolo(k - 1, ".")) continue;
            const QStringView p = original(k);
            if (igual(p, "ISNULL")) sal(k) = QStringLiteral("IFNULL");
            else if (igual(p, "LEFT")) sal(k) = QStringLiteral("IZQUIERDA");
            else if (igual(p, "RIGHT")) sal(k) = QStringLiteral("DERECHA");
            else if (igual(p, "CONVERT") && k + 2 < n() && tipo(k + 2) == TipoToken::Palabra && esTipoDeDato(original(k + 2))) {
                // CONVERT(type, x [, style]): the type travels as text to our function.
                const int cierre = pareja_[static_cast<size_t>(k + 1)];
                if (cierre < 0) continue;
                // The first comma at the call's own level; nested parentheses are skipped whole.
                int coma = -1;
                for (int j = k + 3; j < cierre; ++j) {
                    if (simbolo(j, ",") && abre_[static_cast<size_t>(j)] == k + 1) { coma = j; break; }
                    if (simbolo(j, "(") && pareja_[static_cast<size_t>(j)] > 0) j = pareja_[static_cast<size_t>(j)];
                }
                if (coma < 0) continue;
                // A type is words, numbers and its own parentheses: anything else
                // (a literal above all) means this is no type, and nothing is rewritten.
                bool esTipo = true;
                for (int j = k + 2; j < coma && esTipo; ++j)
                    esTipo = tipo(j) == TipoToken::Palabra || tipo(j) == TipoToken::Numero || simbolo(j, "(") || simbolo(j, ")") || simbolo(j, ",");
                if (!esTipo) continue;
                QString tipoTexto;
                // CONVERT(varchar (10), x, 103) becomes CONVERT('VARCHAR(10)', x, 103). The type's
                // tokens are joined uppercased without blanks into one quoted literal, and the
                // tokens up to the comma are dropped.
                for (int j = k + 2; j < coma; ++j) tipoTexto += original(j).toString().toUpper();
                tipoTexto.replace(QLatin1Char('\''), QLatin1String("''"));
                sal(k + 2) = QLatin1Char('\'') + tipoTexto + QLatin1Char('\'');
                const int ia = sig_[static_cast<size_t>(k + 2)], ib = sig_[static_cast<size_t>(coma)];
                for (int i = ia + 1; i < ib; ++i) vivo_[static_cast<size_t>(i)] = false;
                recalcular();
            }
        }
    }

    // Output text of significant tokens a..b with what lies between.
    QString texto(int a, int b) const
    {
        // The text added after the last token is not included.
        QString r;
        for (int i = sig_[static_cast<size_t>(a)]; i <= sig_[static_cast<size_t>(b)]; ++i) {
            if (vivo_[static_cast<size_t>(i)]) r += salida_[static_cast<size_t>(i)];
            if (i != sig_[static_cast<size_t>(b)]) r += despues_[static_cast<size_t>(i)];
        }
        return r;
    }

    void top()
    {
        // Marks, by token index, the SELECT ends that already received a limit, so each gets at
        // most one.
        std::vector<bool> conLimite(tok_.size() + 1, false);
        for (int k = 0; k < n(); ++k) {
            if (!palabra(k, "SELECT")) continue;
            int j = k + 1;
            if (palabra(j, "DISTINCT") || palabra(j, "ALL")) ++j;
            if (!palabra(j, "TOP")) continue;
            const int inicioTop = j;
            int finTop;
            QString cuanto;
            // Three count forms: TOP 5, TOP (expr) with a non-empty parenthesis, and TOP
            // @variable; any other TOP is left untouched.
            if (j + 1 < n() && tipo(j + 1) == TipoToken::Numero) {
                finTop = j + 1;
                cuanto = original(j + 1).toString();
            } else if (simbolo(j + 1, "(") && pareja_[static_cast<size_t>(j + 1)] > j + 2) {
                finTop = pareja_[static_cast<size_t>(j + 1)];
                cuanto = texto(j + 1, finTop);
            } else if (j + 1 < n() && tipo(j + 1) == TipoToken::Palabra && original(j + 1).startsWith(QLatin1Char('@'))) {
                finTop = j + 1;
                cuanto = original(j + 1).toString();
            } else {
                continue;
            }
            bool porciento = false;
            if (palabra(finTop + 1, "PERCENT")) { porciento = true; ++finTop; }
            if (palabra(finTop + 1, "WITH") && palabra(finTop + 2, "TIES")) finTop += 2;
            // The SELECT ends before the ")" that closes its parenthesis, before
            // the UNION (EXCEPT, INTERSECT) that follows it at its own level, or
            // at the end of the statement.
            const int abre = abre_[static_cast<size_t>(k)];
            int fin = n() - 1;
            // A SELECT inside a parenthesis ends before its ')'; an unmatched '(' leaves the end
            // of the statement.
            if (abre >= 0) fin = pareja_[static_cast<size_t>(abre)] >= 0 ? pareja_[static_cast<size_t>(abre)] - 1 : n() - 1;
            // A SELECT reached through UNION, EXCEPT or INTERSECT, or followed by one at its own
            // level, is a branch of a compound query.
            bool rama = k > 0 && (palabra(k - 1, "UNION") || palabra(k - 1, "EXCEPT") || palabra(k - 1, "INTERSECT")
                                  || (palabra(k - 1, "ALL") && palabra(k - 2, "UNION")));
            for (int m = k + 1; m <= fin; ++m) {
                if (abre_[static_cast<size_t>(m)] != abre) continue;
                if (palabra(m, "UNION") || palabra(m, "EXCEPT") || palabra(m, "INTERSECT")) {
                    fin = m - 1;
                    rama = true;
                    break;
                }
            }
            // Nothing after the row count: the statement is left for the engine
            // to refuse, never cut down to a bare SELECT.
            if (fin <= finTop) continue;
            // "SELECT TOP 5 A FROM T" becomes "SELECT A FROM T LIMIT 5", with one blank where TOP
            // 5 stood.
            quitar(inicioTop, finTop);
            recalcular();
            // Positions after the removed TOP moved back.
            fin -= finTop - inicioTop + 1;
            // TOP 100 PERCENT keeps every row, so no limit is added.
            const bool todas = porciento && cuanto.trimmed() == QLatin1String("100");
            if (!todas) {
                const int ultimo = sig_[static_cast<size_t>(fin)];
                // A branch gets its own subquery: "SELECT TOP 3 A FROM T UNION SELECT B FROM U"
                // becomes "SELECT * FROM (SELECT A FROM T LIMIT 3) UNION SELECT B FROM U".
                if (!conLimite[static_cast<size_t>(ultimo)]) {
                    conLimite[static_cast<size_t>(ultimo)] = true;
                    if (porciento) {
                        // Its limit counts the rows of the finished query: written last.
                        porcentajes_.push_back({sig_[static_cast<size_t>(k)], ultimo, cuanto, rama});
                    } else {
                        QString limite = QStringLiteral(" LIMIT ") + cuanto;
                        // A branch of a compound query takes its own limit only inside a subquery.
                        if (rama) {
                            sal(k) = QStringLiteral("SELECT * FROM (") + sal(k);
                            limite += QLatin1Char(')');
                        }
                        despues_[static_cast<size_t>(ultimo)] = limite + despues_[static_cast<size_t>(ultimo)];
                    }
                }
            }
            recalcular();
            // Scanning starts over because positions moved; the TOPs already removed no longer
            // match.
            k = -1;  // positions moved; TOPs already done are gone
        }
    }

    // TOP n PERCENT: the share of the rows the query gives, rounded up, as SQL
    // Server does; the count runs over the query as it is finally written.
    struct Porcentaje {
        // Token indices, unlike positions among significant tokens, do not move when later passes
        // remove tokens.
        int desde, hasta;   // token ids of the SELECT and of its last token
        QString cuanto;
        bool rama;
    };
    std::vector<Porcentaje> porcentajes_;

    void porcentajes()
    {
        // The query is copied from its final output, so its row count includes every other
        // rewrite.
        for (const Porcentaje& p : porcentajes_) {
            QString consulta;
            for (int i = p.desde; i <= p.hasta; ++i) {
                if (vivo_[static_cast<size_t>(i)]) consulta += salida_[static_cast<size_t>(i)];
                consulta += despues_[static_cast<size_t>(i)];
            }
            QString& d = despues_[static_cast<size_t>(p.hasta)];
            // Rounds up: 10 PERCENT of 25 rows gives (250 + 99.9999999) / 100 = 3.4999…, cast to
            // 3. 10 percent of 20 rows gives 2.999…, cast to 2.
            d += QStringLiteral(" LIMIT (SELECT CAST((COUNT(*) * (") + p.cuanto + QStringLiteral(") + 99.9999999) / 100 AS INTEGER) FROM (") + consulta
                 + QStringLiteral("))");
            if (p.rama) {
                salida_[static_cast<size_t>(p.desde)] = QStringLiteral("SELECT * FROM (") + salida_[static_cast<size_t>(p.desde)];
                d += QLatin1Char(')');
            }
        }
    }

    // UPDATE TOP (n) / DELETE TOP (n): SQLite limits neither, so the rows are
    // chosen by rowid in a subquery with the same condition.
    void topDeCambio()
    {
        // Only "UPDATE TOP (n)" or "DELETE TOP (n)" at the very start, with the count in
        // parentheses, is rewritten.
        const bool actualiza = palabra(0, "UPDATE"), borra = palabra(0, "DELETE");
        if (!(actualiza || borra) || !palabra(1, "TOP") || !simbolo(2, "(")) return;
        const int cierre = pareja_[2];
        if (cierre < 0) return;
        const QString cuanto = texto(3, cierre - 1);
        int tabla = cierre + 1;
        if (borra && palabra(tabla, "FROM")) ++tabla;
        if (tabla >= n()) return;
        // The table's name, possibly with its owner (dbo.T, already dropped).
        int finTabla = tabla;
        while (simbolo(finTabla + 1, ".") && finTabla + 2 < n()) finTabla += 2;
        const QString nombre = texto(tabla, finTabla);
        int donde = -1;
        for (int m = finTabla + 1; m < n(); ++m)
            if (abre_[static_cast<size_t>(m)] == -1 && palabra(m, "WHERE")) { donde = m; break; }
        // The WHERE is found only at depth 0, and the condition copied is its output text, with
        // cotejo's collations and prefilters already in it.
        const QString condicion = donde >= 0 && donde + 1 < n() ? texto(donde + 1, n() - 1) : QString();
        const QString filas = QStringLiteral("rowid IN (SELECT rowid FROM ") + nombre + (condicion.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicion)
                              + QStringLiteral(" LIMIT ") + cuanto + QLatin1Char(')');
        // "DELETE TOP (10) FROM T WHERE A = 1" becomes "DELETE FROM T WHERE rowid IN (SELECT rowid
        // FROM T WHERE A = 1 LIMIT 10)". The old condition's tokens are removed.
        quitar(1, cierre);
        recalcular();
        if (donde >= 0) {
            // Removing TOP ( n ) took cierre significant tokens, so the WHERE moved back by that
            // many.
            donde -= cierre;
            const int ultimo = sig_[static_cast<size_t>(n() - 1)];
            for (int m = donde + 1; m < n(); ++m) vivo_[static_cast<size_t>(sig_[static_cast<size_t>(m)])] = false;
            despues_[static_cast<size_t>(sig_[static_cast<size_t>(donde)])] = QLatin1Char(' ') + filas;
            (void)ultimo;
        } else {
            QString& d = despues_[static_cast<size_t>(sig_[static_cast<size_t>(n() - 1)])];
            d = QStringLiteral(" WHERE ") + filas + d;
        }
        recalcular();
    }

    // SELECT Total = COUNT(*): SQL Server's other way of naming a column.
    void alias()
    {
        // "SELECT Total = COUNT(*) FROM T" becomes "SELECT COUNT(*) AS Total FROM T". The name and
        // '=' are dropped and " AS name" is added after the item's last token.
        for (int k = 0; k < n(); ++k) {
            if (!palabra(k, "SELECT")) continue;
            const int nivel = abre_[static_cast<size_t>(k)];
            int inicio = k + 1;
            if (palabra(inicio, "DISTINCT") || palabra(inicio, "ALL")) ++inicio;
            for (int m = inicio; m < n(); ++m) {
                if (abre_[static_cast<size_t>(m)] != nivel) continue;
                // The list ends at the ')' that closes the SELECT's own parenthesis.
                if (simbolo(m, ")") && nivel >= 0 && pareja_[static_cast<size_t>(m)] == nivel) break;
                const bool finLista = palabra(m, "FROM") || palabra(m, "INTO") || palabra(m, "WHERE") || palabra(m, "UNION") || palabra(m, "ORDER")
                                      || palabra(m, "GROUP") || palabra(m, "HAVING") || palabra(m, "EXCEPT") || palabra(m, "INTERSECT") || simbolo(m, ";");
                if (simbolo(m, ",") || finLista) {
                    // The item inicio..m-1: "name = expr" becomes "expr AS name".
                    if (m - inicio >= 3 && (tipo(inicio) == TipoToken::Palabra || tipo(inicio) == TipoToken::Citado)
                        && !original(inicio).startsWith(QLatin1Char('@')) && simbolo(inicio + 1, "=")) {
                        // At least one token must follow '=', and an @variable before '=' is an
                        // assignment to keep.
                        const QString nombre = sal(inicio);
                        vivo_[static_cast<size_t>(sig_[static_cast<size_t>(inicio)])] = false;
                        vivo_[static_cast<size_t>(sig_[static_cast<size_t>(inicio + 1)])] = false;
                        QString& d = despues_[static_cast<size_t>(sig_[static_cast<size_t>(m - 1)])];
                        d = QStringLiteral(" AS ") + nombre + d;
                    }
                    inicio = m + 1;
                    if (finLista) break;
                }
            }
        }
        recalcular();
    }

    // String "+" becomes "||": within one chain of "+" at one depth, when an
    // operand is text (a literal, a text function, a parenthesis that is text).
    void sumas()
    {
        // One entry per parenthesis level. A chain is the run of operands joined by '+' between
        // two breaks (commas, comparisons, keywords).
        struct Nivel {
            std::vector<int> mas;
            bool texto = false;        // current chain has a text operand
            bool ultimaTexto = false;  // last finished chain was text
            bool algunTexto = false;   // any text operand at this level
            bool tipoTexto = false;    // a text type is named (CAST(x AS VARCHAR))
            bool numero = false;       // current chain has a numeric operand ('1' + 1 is 2)
            int cortes = 0;
            int funcion = -1;          // token of the function name before "("
        };
        std::vector<Nivel> pila(1);
        // A chain with a text operand and no numeric one has its '+' turned into "||": "'A' + B +
        // 'C'" becomes "'A' || B || 'C'", while "'1' + 1" stays a sum.
        auto cerrarCadena = [&](Nivel& nv) {
            const bool texto = nv.texto && !nv.numero;
            if (texto && !nv.mas.empty())
                for (int m : nv.mas) sal(m) = QStringLiteral("||");
            nv.ultimaTexto = texto;
            nv.mas.clear();
            nv.texto = false;
            nv.numero = false;
        };
        // A '+' counts only after an operand, so a sign such as "= +5" is never turned into "||".
        auto finDeOperando = [&](int k) {
            if (k < 0) return false;
            const TipoToken t = tipo(k);
            if (t == TipoToken::Cadena || t == TipoToken::Citado || t == TipoToken::Numero || t == TipoToken::Fecha) return true;
            if (t == TipoToken::Palabra) return !cortaCadena(original(k)) || palabra(k, "END");
            return simbolo(k, ")");
        };
        for (int k = 0; k < n(); ++k) {
            Nivel& nv = pila.back();
            const TipoToken t = tipo(k);
            const QStringView x = original(k);
            if (simbolo(k, "(")) {
                Nivel nuevo;
                // The word before '(' is kept as the function name; LEFT and RIGHT are keywords
                // but here they are calls.
                if (k > 0 && tipo(k - 1) == TipoToken::Palabra
                    && (!cortaCadena(original(k - 1)) || igual(original(k - 1), "LEFT") || igual(original(k - 1), "RIGHT")))
                    nuevo.funcion = k - 1;
                pila.push_back(nuevo);
                continue;
            }
            if (simbolo(k, ")")) {
                // An unmatched ')' at the outer level only breaks the chain.
                if (pila.size() == 1) { cerrarCadena(nv); nv.cortes++; continue; }
                cerrarCadena(nv);
                Nivel hecho = pila.back();
                pila.pop_back();
                bool esTexto = false;
                // A function's result is text for text functions, for ISNULL, COALESCE and the
                // like when any argument was text, and for CAST/CONVERT naming a text type.
                if (hecho.funcion >= 0) {
                    const QStringView f = original(hecho.funcion);
                    esTexto = funcionDeTexto(f) || (funcionDeAlternativa(f) && hecho.algunTexto)
                        || ((igual(f, "CAST") || igual(f, "CONVERT")) && hecho.tipoTexto);
                } else {
                    // A plain parenthesis is text only when nothing broke its chain: "(SELECT
                    // 'a')" has the SELECT break, so it never makes the outer chain text.
                    esTexto = hecho.cortes == 0 && hecho.ultimaTexto;
                }
                if (esTexto) { pila.back().texto = true; pila.back().algunTexto = true; }
                continue;
            }
            if (t == TipoToken::Simbolo && x == QLatin1String("+")) {
                // The '+' is only noted; the chain's kind is known only when it closes.
                if (finDeOperando(k - 1)) nv.mas.push_back(k);
                continue;
            }
            if (t == TipoToken::Cadena) {
                nv.texto = nv.algunTexto = true;
                continue;
            }
            if (t == TipoToken::Numero) {
                nv.numero = true;
                continue;
            }
            if (t == TipoToken::Palabra || t == TipoToken::Citado) {
                // A column whose declared type the database tells (the last part of T.COL).
                if (tipos_ && !simbolo(k + 1, "(") && !simbolo(k + 1, ".") && (t == TipoToken::Citado || !cortaCadena(x))) {
                    // The callback is asked with the last part of the name, unquoted; an unknown
                    // type leaves the chain as it was.
                    QStringView nombre = x;
                    if (t == TipoToken::Citado && nombre.size() >= 2) nombre = nombre.mid(1, nombre.size() - 2);
                    switch (tipos_(nombre).tipo) {
                    case TipoColumna::Texto: nv.texto = nv.algunTexto = true; break;
                    case TipoColumna::Numero: nv.numero = true; break;
                    case TipoColumna::Desconocido: break;
                    }
                }
                if (t == TipoToken::Citado) continue;
            }
            if (t == TipoToken::Palabra) {
                const QString u = x.toString().toUpper();
                // Any word containing CHAR (VARCHAR, NCHAR) or TEXT/NTEXT marks a text type for
                // CAST and CONVERT.
                if (u.contains(QLatin1String("CHAR")) || u == QLatin1String("TEXT") || u == QLatin1String("NTEXT")) nv.tipoTexto = true;
                // LEFT( and RIGHT( are calls, not join words, so they do not break the chain.
                if (cortaCadena(x) && !(simbolo(k + 1, "(") && (igual(x, "LEFT") || igual(x, "RIGHT")))) {
                    cerrarCadena(nv);
                    nv.cortes++;
                }
                continue;
            }
            // Commas and comparisons also end the chain at this level.
            if (t == TipoToken::Simbolo
                && (x == QLatin1String(",") || x == QLatin1String("=") || x == QLatin1String("==") || x == QLatin1String("<")
                    || x == QLatin1String(">") || x == QLatin1String("<=") || x == QLatin1String(">=") || x == QLatin1String("<>")
                    || x == QLatin1String("!=") || x == QLatin1String(";"))) {
                cerrarCadena(nv);
                nv.cortes++;
            }
        }
        // Chains still open at the end are closed at every level left.
        while (!pila.empty()) {
            cerrarCadena(pila.back());
            pila.pop_back();
        }
    }

    // ------------------------------------------------ text comparisons
    //
    // SQL Server compares texts by the database's collation: case does not
    // count (Ñ/ñ, Á/á too), accents do, trailing blanks do not. The schema keeps
    // SQLite's stock NOCASE, which the stock sqlite3 tool shares, so the
    // collation of those rules is named here, in the statement: on literals
    // compared, IN lists, LIKE (our like() follows the same rules), text
    // columns compared with each other, ORDER BY and GROUP BY. A comparison
    // that names the collation cannot use a NOCASE index; where the operand is
    // a text column, a NOCASE-served condition goes in front of it: the values
    // that can be equal (NOCASE seeks keep composite indexes' equality), or the
    // range of its NOCASE prefix. DDL is never touched: the schema must stay
    // readable by the stock tool.

    static QString conCotejo() { return QStringLiteral(" COLLATE ") + QLatin1String(cotejo::kNombre); }

    // The symbols that compare values, checked on the original text.
    bool esComparacion(int k) const
    {
        if (k < 0 || k >= n() || tipo(k) != TipoToken::Simbolo) return false;
        const QStringView x = original(k);
        return x == QLatin1String("=") || x == QLatin1String("==") || x == QLatin1String("<") || x == QLatin1String(">")
               || x == QLatin1String("<=") || x == QLatin1String(">=") || x == QLatin1String("<>") || x == QLatin1String("!=");
    }

    bool esNombre(int k) const
    {
        // Keywords, @variables and NULL are not column names; any quoted name is.
        if (k < 0 || k >= n()) return false;
        if (tipo(k) == TipoToken::Citado) return true;
        return tipo(k) == TipoToken::Palabra && !cortaCadena(original(k)) && !original(k).startsWith(QLatin1Char('@')) && !palabra(k, "NULL");
    }

    // First token of the column reference [a.][b.]name that ends at fin; -1 if none.
    int inicioDeColumna(int fin) const
    {
        // For "a.b.c" ending at c the start is a. A name followed by '(' or '.' is no complete
        // reference, and a leading '.' with no name before it gives −1.
        if (!esNombre(fin) || simbolo(fin + 1, "(") || simbolo(fin + 1, ".")) return -1;
        int m = fin;
        while (simbolo(m - 1, ".") && esNombre(m - 2)) m -= 2;
        // A '.' left before the first name means the reference is incomplete.
        if (simbolo(m - 1, ".")) return -1;
        return m;
    }

    // The column reference that starts at ini; its last token, or -1.
    int finDeColumna(int ini) const
    {
        if (!esNombre(ini) || simbolo(ini - 1, ".")) return -1;
        int m = ini;
        while (simbolo(m + 1, ".") && esNombre(m + 2)) m += 2;
        if (simbolo(m + 1, "(") || simbolo(m + 1, ".")) return -1;
        return m;
    }

    InfoColumna infoColumna(int fin) const
    {
        // Without a callback every column is of unknown type, so no prefilter or type-based choice
        // is made.
        if (!tipos_) return {};
        QStringView nombre = original(fin);
        if (tipo(fin) == TipoToken::Citado && nombre.size() >= 2) nombre = nombre.mid(1, nombre.size() - 2);
        return tipos_(nombre);
    }

    // An operand that is a column, or a column trimmed by RTRIM / LTRIM / TRIM
    // (nested as the suite writes LTRIM(RTRIM(x))), ending at token fin.
    struct Operando {
        int inicio;            // first token of the operand
        int colIni, colFin;    // the column inside
        bool izquierda;        // its left blanks are trimmed
    };

    std::optional<Operando> operandoColumna(int fin) const
    {
        // Accepts a bare column, or RTRIM/LTRIM/TRIM around one, nested. For "LTRIM(RTRIM(A))" the
        // inner call gives {RTRIM, A, A, false}, and the outer gives {LTRIM, A, A, true}.
        if (fin < 0) return std::nullopt;
        const int ini = inicioDeColumna(fin);
        if (ini >= 0) return Operando{ini, ini, fin, false};
        if (!simbolo(fin, ")")) return std::nullopt;
        const int p = pareja_[static_cast<size_t>(fin)];
        // The '(' must follow a function name that is not a method after '.'.
        if (p <= 0 || tipo(p - 1) != TipoToken::Palabra || simbolo(p - 2, ".")) return std::nullopt;
        const bool rtrim = palabra(p - 1, "RTRIM");
        const bool ltrim = palabra(p - 1, "LTRIM") || palabra(p - 1, "TRIM");
        if (!rtrim && !ltrim) return std::nullopt;
        // Empty parentheses hold no column.
        if (fin - 1 < p + 1) return std::nullopt;
        if (inicioDeColumna(fin - 1) == p + 1) return Operando{p - 1, p + 1, fin - 1, ltrim};
        // The inner operand must be a trimmed column that fills the whole parenthesis.
        const std::optional<Operando> dentro = operandoColumna(fin - 1);
        if (dentro && dentro->inicio == p + 1 && dentro->inicio != dentro->colIni)
            return Operando{p - 1, dentro->colIni, dentro->colFin, ltrim || dentro->izquierda};
        return std::nullopt;
    }

    // The AND of "x BETWEEN a AND b" is no boundary of a condition.
    bool esYDeEntre(int k) const
    {
        // Walks back at the same level; BETWEEN reached before any AND, OR, WHERE, ON or comma
        // makes this AND part of it, as in "A BETWEEN 1 AND 2".
        if (!palabra(k, "AND")) return false;
        const int nivel = abre_[static_cast<size_t>(k)];
        // The walk stops at the first token of a shallower level; tokens inside deeper parentheses
        // are skipped.
        for (int m = k - 1; m >= 0 && abre_[static_cast<size_t>(m)] >= nivel; --m) {
            if (abre_[static_cast<size_t>(m)] != nivel) continue;
            if (palabra(m, "BETWEEN")) return true;
            if (palabra(m, "AND") || palabra(m, "OR") || palabra(m, "WHERE") || palabra(m, "ON") || palabra(m, "HAVING") || palabra(m, "WHEN")
                || palabra(m, "THEN") || palabra(m, "ELSE") || simbolo(m, ","))
                return false;
        }
        return false;
    }

    // Tokens around a comparison that make it a condition of its own, so that
    // it can be wrapped in parentheses with another one in front.
    bool limiteAntes(int k) const
    {
        // NOT opens a condition unless it belongs to IS NOT.
        if (k < 0) return false;
        if (palabra(k, "NOT")) return !palabra(k - 1, "IS");
        if (esYDeEntre(k)) return false;
        return simbolo(k, "(") || palabra(k, "WHERE") || palabra(k, "AND") || palabra(k, "OR") || palabra(k, "ON") || palabra(k, "HAVING")
               || palabra(k, "WHEN");
    }

    bool limiteDespues(int k) const
    {
        // The end of the statement also closes a condition.
        if (k >= n()) return true;
        return simbolo(k, ")") || simbolo(k, ",") || simbolo(k, ";") || palabra(k, "AND") || palabra(k, "OR") || palabra(k, "THEN")
               || palabra(k, "ELSE") || palabra(k, "END") || palabra(k, "WHEN") || palabra(k, "ORDER") || palabra(k, "GROUP")
               || palabra(k, "HAVING") || palabra(k, "LIMIT") || palabra(k, "UNION") || palabra(k, "EXCEPT") || palabra(k, "INTERSECT");
    }

    // "=" that assigns: UPDATE ... SET a = x, and SELECT name = expr.
    std::vector<bool> asigna_;

    void marcarAsignaciones()
    {
        // An '=' marked here assigns and gets neither collation nor prefilter: in "UPDATE T SET A
        // = 'x' WHERE B = 'y'" only 'y' is compared.
        asigna_.assign(static_cast<size_t>(n()), false);
        for (int k = 0; k < n(); ++k) {
            const int nivel = abre_[static_cast<size_t>(k)];
            // SET at the start of a statement is not UPDATE's SET.
            if (palabra(k, "SET") && k > 0) {
                for (int m = k + 1; m < n(); ++m) {
                    const int a = abre_[static_cast<size_t>(m)];
                    if (a < nivel || (a == nivel && (palabra(m, "WHERE") || palabra(m, "FROM") || palabra(m, "RETURNING")))) break;
                    if (a == nivel && simbolo(m, "=")) asigna_[static_cast<size_t>(m)] = true;
                }
            } else if (palabra(k, "SELECT")) {
                int m = k + 1;
                if (palabra(m, "DISTINCT") || palabra(m, "ALL")) ++m;
                // The TOP clause is skipped so that its count is not taken as the first item.
                if (palabra(m, "TOP")) {
                    if (simbolo(m + 1, "(") && pareja_[static_cast<size_t>(m + 1)] > 0) m = pareja_[static_cast<size_t>(m + 1)] + 1;
                    else m += 2;
                    if (palabra(m, "PERCENT")) ++m;
                    if (palabra(m, "WITH") && palabra(m + 1, "TIES")) m += 2;
                }
                // Each item of the list: "name = ..." names it.
                for (int item = m; item < n();) {
                    // "name = ..." names the item, unless the name is an @variable.
                    if ((tipo(item) == TipoToken::Palabra || tipo(item) == TipoToken::Citado) && simbolo(item + 1, "=")
                        && !original(item).startsWith(QLatin1Char('@')))
                        asigna_[static_cast<size_t>(item + 1)] = true;
                    int siguiente = -1;
                    for (int j = item; j < n(); ++j) {
                        const int a = abre_[static_cast<size_t>(j)];
                        if (a < nivel) break;   // the parenthesis around this SELECT closes
                        if (a != nivel) continue;
                        if (simbolo(j, ",")) { siguiente = j + 1; break; }
                        if (palabra(j, "FROM") || palabra(j, "INTO") || palabra(j, "WHERE") || palabra(j, "UNION") || palabra(j, "ORDER")
                            || palabra(j, "GROUP") || palabra(j, "HAVING") || palabra(j, "EXCEPT") || palabra(j, "INTERSECT") || simbolo(j, ";"))
                            break;
                    }
                    // No comma at the SELECT's level: the list ended.
                    if (siguiente < 0) break;
                    item = siguiente;
                }
            }
        }
    }

    bool asigna(int k) const { return k >= 0 && k < n() && asigna_[static_cast<size_t>(k)]; }

    // The value the literal stands for, used when choosing the prefilter.
    QString valorLiteral(int k) const { return valorDeLiteral(original(k)); }
    // The literal's number within the statement, the same one its ?N parameter carries.
    int ordinal(int k) const { return ordinal_[static_cast<size_t>(sig_[static_cast<size_t>(k)])]; }

    // The NOCASE-served condition for a text column compared with literals
    // (tokens), as the literals' values choose it; empty when none helps.
    QString prefiltro(const QString& columna, const std::vector<int>& literales, int largo, bool izquierda)
    {
        // Every attempt is recorded as an Eleccion, including those that produce no prefilter, so
        // mismaEleccion can check later values against each.
        Eleccion e;
        e.tipo = Eleccion::Tipo::Igualdad;
        e.largo = largo;
        e.izquierda = izquierda;
        QStringList salidas, valores;
        for (int k : literales) {
            e.literales.push_back(ordinal(k));
            salidas << sal(k);
            valores << valorLiteral(k);
        }
        // The choice reads the literal values of this text, while the condition built uses the
        // literals' output, which may be ?N parameters.
        e.resultado = eleccionIgualdad(valores, largo, &e.cuentas);
        elecciones_.push_back(e);
        QString condicion;
        if (e.resultado == kVariantes) {
            // Each value by itself, so that the planner knows how many seeks it takes.
            QStringList lista;
            const QString resto = QStringLiteral(", ") + QString::number(largo) + QLatin1Char(')');
            // One permutal_variante call per value. With a declared length of 10 and a literal
            // counted 2, the list is "permutal_variante(?1, 0, 10), permutal_variante(?1, 1, 10)".
            for (size_t j = 0; j < e.cuentas.size(); ++j)
                for (int i = 0; i < e.cuentas[j]; ++i)
                    lista << QStringLiteral("permutal_variante(") + salidas[static_cast<int>(j)] + QStringLiteral(", ") + QString::number(i) + resto;
            // One value is an equality: SQLite turns IN (constant) into "=" by
            // itself but not IN (function), whose list it builds as a table on
            // every run.
            condicion = lista.size() == 1 ? columna + QStringLiteral(" COLLATE NOCASE = ") + lista.front()
                                          : columna + QStringLiteral(" COLLATE NOCASE IN (") + lista.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else if (e.resultado == kRango) {
            // The range is from the prefix up to its successor, both under NOCASE.
            const QString desde = QStringLiteral("permutal_prefijo(") + salidas[0] + QLatin1Char(')');
            condicion = columna + QStringLiteral(" COLLATE NOCASE >= ") + desde + QStringLiteral(" AND ") + columna
                        + QStringLiteral(" COLLATE NOCASE < permutal_sucesor(") + desde + QLatin1Char(')');
        } else {
            return QString();
        }
        // A column trimmed on the left may also hold the value after blanks:
        // those rows start with a blank.
        if (izquierda)
            condicion = QStringLiteral("((") + condicion + QStringLiteral(") OR (") + columna + QStringLiteral(" COLLATE NOCASE >= ' ' AND ") + columna
                        + QStringLiteral(" COLLATE NOCASE < '!'))");
        return condicion;
    }

    // Puts condicion in front of the comparison that spans tokens a..b.
    void anteponer(int a, int b, const QString& condicion)
    {
        // "A = 'x'" becomes "(condicion AND A = 'x')"; the parentheses keep the added AND from
        // binding to neighbouring ORs.
        sal(a) = QLatin1Char('(') + condicion + QStringLiteral(" AND ") + sal(a);
        sal(b) += QLatin1Char(')');
    }

    // The text column operand that ends at fin, when the comparison it starts
    // stands as a condition of its own.
    std::optional<Operando> columnaDeCondicion(int fin, int finComparacion, InfoColumna* info) const
    {
        // The operand must be a condition of its own, bounded before and after, and its column a
        // text column.
        const std::optional<Operando> x = operandoColumna(fin);
        if (!x || !limiteAntes(x->inicio - 1) || !limiteDespues(finComparacion + 1)) return std::nullopt;
        *info = infoColumna(x->colFin);
        if (info->tipo != TipoColumna::Texto) return std::nullopt;
        return x;
    }

    void cotejo()
    {
        if (n() == 0 || palabra(0, "PRAGMA") || palabra(0, "CREATE") || palabra(0, "ALTER") || palabra(0, "DROP")) return;
        marcarAsignaciones();
        const QString cot = conCotejo();

        // expr [NOT] IN ('a', 'b'): SQLite compares with the left operand's
        // collation, BINARY for an expression such as LTRIM(RTRIM(A)).
        for (int k = 1; k < n(); ++k) {
            // IN lists come first, so that their literals get the collation on the left operand
            // rather than on each item.
            if (!palabra(k, "IN") || !simbolo(k + 1, "(")) continue;
            const int cierre = pareja_[static_cast<size_t>(k + 1)];
            if (cierre < 0) continue;
            // The list holds only literals when strings stand at even offsets and commas at odd
            // ones: in IN ('a', 'b'), 'a', ',' and 'b' follow at offsets 2, 3 and 4.
            bool textos = false, soloLiterales = true;
            std::vector<int> items;
            for (int m = k + 2; m < cierre; ++m) {
                if (tipo(m) == TipoToken::Cadena) {
                    textos = true;
                    items.push_back(m);
                } else if (!(simbolo(m, ",") && (m - k) % 2 == 1)) {
                    soloLiterales = false;
                }
            }
            if (!textos) continue;
            const bool negado = palabra(k - 1, "NOT");
            const int izquierdo = negado ? k - 2 : k - 1;
            // An operand that already names a collation, as in "A COLLATE X IN", is left alone.
            if (izquierdo < 0 || palabra(izquierdo, "COLLATE") || (izquierdo > 0 && palabra(izquierdo - 1, "COLLATE"))) continue;
            InfoColumna info;
            // NOT IN and lists with expressions get the collation but no prefilter.
            const std::optional<Operando> x = !negado && soloLiterales ? columnaDeCondicion(izquierdo, cierre, &info) : std::nullopt;
            const QString condicion = x ? prefiltro(texto(x->colIni, x->colFin), items, info.largo, x->izquierda) : QString();
            // "LTRIM(RTRIM(A)) IN (...)" gets the collation after its ')'.
            sal(izquierdo) += cot;
            if (!condicion.isEmpty()) anteponer(x->inicio, cierre, condicion);
        }

        // A literal compared with "=", "<>" ...
        for (int k = 0; k < n(); ++k) {
            // Each literal beside a comparison that is not an assignment carries the collation, so
            // either side of "A = 'x'" or "'x' = A" compares by it.
            if (tipo(k) != TipoToken::Cadena || palabra(k + 1, "COLLATE")) continue;
            const bool antes = esComparacion(k - 1) && !asigna(k - 1);
            const bool despues = esComparacion(k + 1) && !asigna(k + 1);
            if (!antes && !despues) continue;
            QString condicion;
            std::optional<Operando> x;
            // A prefilter is built only when the column is on the left of "=" or "==".
            if (antes && (simbolo(k - 1, "=") || simbolo(k - 1, "=="))) {
                InfoColumna info;
                x = columnaDeCondicion(k - 2, k, &info);
                if (x) condicion = prefiltro(texto(x->colIni, x->colFin), {k}, info.largo, x->izquierda);
            }
            sal(k) += cot;
            if (!condicion.isEmpty()) anteponer(x->inicio, k, condicion);
        }

        // column LIKE 'abc%': the pattern's start is a NOCASE range.
        for (int k = 1; k + 1 < n(); ++k) {
            // "A LIKE 'ab%'" gets the range of the pattern's prefix in front; NOT LIKE gets
            // nothing. LIKE itself is given no collation.
            if (!palabra(k, "LIKE") || tipo(k + 1) != TipoToken::Cadena || palabra(k - 1, "NOT")) continue;
            // The ESCAPE literal joins the pattern's values and the condition's end.
            const bool conEscape = palabra(k + 2, "ESCAPE") && tipo(k + 3) == TipoToken::Cadena;
            const int fin = conEscape ? k + 3 : k + 1;
            InfoColumna info;
            const std::optional<Operando> x = columnaDeCondicion(k - 1, fin, &info);
            // A trimmed column is excluded: its stored values can have blanks before the prefix.
            if (!x || x->inicio != x->colIni) continue;
            Eleccion e;
            e.tipo = Eleccion::Tipo::Patron;
            e.literales.push_back(ordinal(k + 1));
            QStringList valores{valorLiteral(k + 1)};
            if (conEscape) {
                e.literales.push_back(ordinal(k + 3));
                valores << valorLiteral(k + 3);
            }
            e.resultado = eleccionPatron(valores);
            elecciones_.push_back(e);
            // The Eleccion is recorded even when the pattern has no usable prefix.
            if (!e.resultado) continue;
            const QString columna = texto(x->colIni, x->colFin);
            const QString desde = QStringLiteral("permutal_prefijo_patron(") + sal(k + 1) + (conEscape ? QStringLiteral(", ") + sal(k + 3) : QString())
                                  + QLatin1Char(')');
            anteponer(x->inicio, fin,
                      columna + QStringLiteral(" COLLATE NOCASE >= ") + desde + QStringLiteral(" AND ") + columna
                          + QStringLiteral(" COLLATE NOCASE < permutal_sucesor(") + desde + QLatin1Char(')'));
        }

        // Two text columns compared with each other (a join).
        for (int k = 1; k + 1 < n(); ++k) {
            // "T.A = U.B" with both columns of text type gets the collation after the right-hand
            // one.
            if (!esComparacion(k) || asigna(k)) continue;
            const int ini = inicioDeColumna(k - 1);
            const int fin = finDeColumna(k + 1);
            // A right-hand side that names its own collation is left alone.
            if (ini < 0 || fin < 0 || palabra(fin + 1, "COLLATE")) continue;
            if (infoColumna(k - 1).tipo != TipoColumna::Texto || infoColumna(fin).tipo != TipoColumna::Texto) continue;
            sal(fin) += cot;
        }

        // MIN(x) / MAX(x) of texts by the same order.
        for (int k = 0; k + 2 < n(); ++k) {
            // MIN and MAX compare texts by the same collation; a call after '.' is a method and is
            // skipped.
            if (!(palabra(k, "MIN") || palabra(k, "MAX")) || !simbolo(k + 1, "(") || simbolo(k - 1, ".")) continue;
            const int cierre = pareja_[static_cast<size_t>(k + 1)];
            if (cierre <= k + 2) continue;
            bool una = true, propio = false;
            for (int m = k + 2; m < cierre; ++m) {
                if (abre_[static_cast<size_t>(m)] == k + 1 && simbolo(m, ",")) una = false;
                if (palabra(m, "COLLATE")) propio = true;
            }
            // DISTINCT before the argument is skipped when checking for a numeric column.
            const int ini = palabra(k + 2, "DISTINCT") ? k + 3 : k + 2;
            const bool numerica = inicioDeColumna(cierre - 1) == ini && infoColumna(cierre - 1).tipo == TipoColumna::Numero;
            // Only a single argument without its own COLLATE that is not a numeric column gets it:
            // MAX(A) becomes MAX(A COLLATE …).
            if (una && !propio && !numerica && ini < cierre) sal(cierre - 1) += cot;
        }

        ordenYGrupos(cot);
    }

    // ORDER BY / GROUP BY terms sort and group by the database's collation;
    // a column position, a numeric column or a term that names its own
    // collation is left alone.
    void ordenYGrupos(const QString& cot)
    {
        // Each comma-separated term at the clause's level is treated on its own.
        for (int k = 0; k + 1 < n(); ++k) {
            if (!(palabra(k, "ORDER") || palabra(k, "GROUP")) || !palabra(k + 1, "BY")) continue;
            const int nivel = abre_[static_cast<size_t>(k)];
            int inicio = k + 2;
            while (inicio < n()) {
                int j = inicio;
                // propio records that the term already names a collation; fin that the clause ends
                // with it.
                bool propio = false, fin = false;
                for (; j < n(); ++j) {
                    const int a = abre_[static_cast<size_t>(j)];
                    if (a < nivel) { fin = true; break; }   // the parenthesis around the clause closes
                    if (a != nivel) continue;
                    if (simbolo(j, ",")) break;
                    if (palabra(j, "COLLATE")) propio = true;
                    if (palabra(j, "LIMIT") || palabra(j, "OFFSET") || palabra(j, "HAVING") || palabra(j, "UNION") || palabra(j, "EXCEPT")
                        || palabra(j, "INTERSECT") || palabra(j, "ORDER") || palabra(j, "WINDOW") || simbolo(j, ";")) {
                        fin = true;
                        break;
                    }
                }
                if (j >= n()) fin = true;
                int ultimo = j - 1;
                // Trailing ASC, DESC, NULLS FIRST/LAST are skipped so that the collation follows
                // the expression: "ORDER BY A DESC" becomes "ORDER BY A COLLATE … DESC".
                while (ultimo >= inicio && (palabra(ultimo, "ASC") || palabra(ultimo, "DESC") || palabra(ultimo, "NULLS") || palabra(ultimo, "FIRST")
                                            || palabra(ultimo, "LAST")))
                    --ultimo;
                // A lone number is a column position, as in ORDER BY 2, and takes no collation.
                const bool posicion = ultimo == inicio && tipo(inicio) == TipoToken::Numero;
                const bool numerica = inicioDeColumna(ultimo) == inicio && infoColumna(ultimo).tipo == TipoColumna::Numero;
                if (ultimo >= inicio && !propio && !posicion && !numerica) sal(ultimo) += cot;
                if (fin) break;
                inicio = j + 1;
            }
        }
    }

    // View of the whole batch; token positions index into it.
    QStringView s_;
    // Column types are looked up through this callback by unquoted name.
    const TiposDeColumna& tipos_;
    bool parametros_ = false;
    int literales_ = 0;
    std::vector<int> ordinal_;         // ordinal of each '...' literal token (1-based), 0 for others
    std::vector<Eleccion> elecciones_;
    std::vector<Token> tok_;
    std::vector<QString> salida_;
    std::vector<QString> despues_;   // text added after a token (LIMIT n, blanks)
    // Removed tokens stay in tok_ and keep their index; only their own text is dropped from the
    // output.
    std::vector<bool> vivo_;
    std::vector<int> sig_;           // live significant tokens (indices into tok_)
    std::vector<int> pareja_;        // matching parenthesis (in sig_ positions)
    std::vector<int> abre_;          // enclosing "(" of each token (sig_ position), -1 at depth 0
};

}  // namespace

std::vector<QString> dividirLote(QStringView sql)
{
    // Each statement keeps its source text, without the ';' or the blanks and comments at both
    // ends.
    const std::vector<Token> t = tokenizar(sql);
    std::vector<QString> r;
    for (const Rango& g : rangos(sql, t)) {
        const Token& a = t[static_cast<size_t>(g.desde)];
        const Token& b = t[static_cast<size_t>(g.hasta - 1)];
        r.push_back(sql.mid(a.inicio, b.inicio + b.largo - a.inicio).toString());
    }
    return r;
}

QString traducirSentencia(QStringView sql, ClaseSentencia* clase, const TiposDeColumna& tipos)
{
    // The whole text is one statement: no batch splitting, and literals stay in the text.
    const std::vector<Token> t = tokenizar(sql);
    int desde = 0, hasta = static_cast<int>(t.size());
    while (desde < hasta && !significativo(t[static_cast<size_t>(desde)])) ++desde;
    while (hasta > desde && !significativo(t[static_cast<size_t>(hasta - 1)])) --hasta;
    Reescritura r(sql, t, desde, hasta, tipos);
    return r.resultado(clase);
}

std::vector<Sentencia> traducirLote(QStringView sql, const TiposDeColumna& tipos, bool parametros)
{
    // Counts the batch's string literals before each statement. A statement's ?N then stands for
    // batch value primerLiteral + N − 1: if the first statement has two literals, the second
    // statement's ?1 is value 2, counting from 0.
    const std::vector<Token> t = tokenizar(sql);
    std::vector<Sentencia> r;
    int literal = 0, token = 0;
    for (const Rango& g : rangos(sql, t)) {
        // Literals between statements (none but in what SQLite would refuse)
        // keep the batch's numbering.
        for (; token < g.desde; ++token) literal += t[static_cast<size_t>(token)].tipo == TipoToken::Cadena;
        Sentencia s;
        const Token& a = t[static_cast<size_t>(g.desde)];
        const Token& b = t[static_cast<size_t>(g.hasta - 1)];
        s.original = sql.mid(a.inicio, b.inicio + b.largo - a.inicio).toString();
        Reescritura rw(sql, t, g.desde, g.hasta, tipos, parametros);
        s.texto = rw.resultado(&s.clase);
        s.conParametros = rw.conParametros();
        // The parameter numbers restart at 1 in each statement; this offset ties them to the
        // batch's values.
        s.primerLiteral = literal;
        s.literales = rw.cuentaLiterales();
        s.elecciones = rw.elecciones();
        // The count includes literals in DDL statements, whose literals stay in the text, so
        // numbering stays aligned.
        literal += rw.cuentaLiterales();
        token = g.hasta;
        r.push_back(std::move(s));
    }
    return r;
}

QString valorDeLiteral(QStringView o)
{
    // "N'it''s'" gives it's; an unclosed "'ab" loses only its opening quote.
    if (!o.isEmpty() && o[0] != QLatin1Char('\'')) o = o.mid(1);
    if (o.size() >= 2 && o.endsWith(QLatin1Char('\''))) o = o.mid(1, o.size() - 2);
    else if (!o.isEmpty()) o = o.mid(1);
    return o.toString().replace(QLatin1String("''"), QLatin1String("'"));
}

bool mismaEleccion(const Eleccion& e, const std::vector<QString>& valores, int primerLiteral)
{
    // Recomputes the choice from the new values, found as the batch value at primerLiteral +
    // ordinal − 1; a value out of range counts as an empty string.
    QStringList v;
    for (int o : e.literales) {
        // Ordinals start at 1, hence the − 1.
        const size_t i = static_cast<size_t>(primerLiteral + o - 1);
        v << (i < valores.size() ? valores[i] : QString());
    }
    if (e.tipo == Eleccion::Tipo::Patron) return eleccionPatron(v) == e.resultado;
    std::vector<int> cuentas;
    // The equality choice also needs the same capped per-literal counts, since they fixed how many
    // permutal_variante calls the rewritten text holds.
    return eleccionIgualdad(v, e.largo, &cuentas) == e.resultado && cuentas == e.cuentas;
}

std::vector<std::string> traducirLoteUtf8(const uint8_t* datos, size_t largo)
{
    // Decodes the bytes as UTF-8 and returns only each statement's rewritten text, with the
    // defaults of traducirLote.
    const QString texto = QString::fromUtf8(reinterpret_cast<const char*>(datos), static_cast<qsizetype>(largo));
    std::vector<std::string> r;
    for (const Sentencia& s : traducirLote(texto)) r.push_back(s.texto.toStdString());
    return r;
}

}  // namespace ado::dialecto
