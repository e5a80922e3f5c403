/*
 * Compares texts under SQL Server–style collation rules using a weight per code point on three
 * levels: primary (base letter), secondary (accents) and tertiary (case). Reglas choose which of
 * the last two count and whether Ñ is a letter of its own. Weights for code points below 0x800 are
 * computed once into a static table, the rest on demand from Qt's canonical decompositions.
 * comparar reads UTF-8 directly, dropping trailing blanks, and compares level by level; clave
 * packs the counted levels into one 64-bit key, which Patron uses to match LIKE patterns. The
 * index helpers derive, from a literal, values and prefix ranges that a NOCASE index can serve.
 */
#include "Cotejo.h"

#include <QChar>
#include <QStringList>

#include <array>
#include <limits>

namespace ado::cotejo {

namespace {

// Primary weights: blanks and symbols by code point, then digits, then the
// letters a..z (Ñ between N and O), then other letters, then symbols beyond
// the basic plane. The secondary weight is the accent, the tertiary the case.
constexpr uint32_t kDigito = 0x10000;
constexpr uint32_t kLetra = 0x20000;
constexpr uint32_t kOtraLetra = 0x30000;
constexpr uint32_t kAstral = 0x200000;
// Basic letters are spaced four apart so that others fit between them. 'n' is letter 13, so N
// weighs kLetra+52, Ñ kLetra+54 and O kLetra+56.
constexpr uint32_t kPrimariaN = kLetra + ('n' - 'a') * 4;
constexpr uint32_t kPrimariaEnie = kPrimariaN + 2;
constexpr char32_t kBlanco = 0x20;

// The whole weight of one code point; the enie flag lets the same table serve both the Spanish and
// the other rules.
struct Peso {
    uint32_t p = 0;     // primary
    uint32_t s = 0;     // accents
    uint8_t t = 0;      // 1: capital
    bool enie = false;  // Ñ/ñ: a letter of its own only in the Spanish rules
};

// ASCII is weighed directly: 'B' gives p = kLetra+4 with t = 1, '7' gives kDigito+7, and '#' keeps
// its code 0x23 as primary. No ASCII character gets a secondary weight.
Peso calcular(char32_t c)
{
    Peso w;
    if (c < 0x80) {
        if (c >= 'a' && c <= 'z') w.p = kLetra + (c - 'a') * 4;
        else if (c >= 'A' && c <= 'Z') { w.p = kLetra + (c - 'A') * 4; w.t = 1; }
        else if (c >= '0' && c <= '9') w.p = kDigito + (c - '0');
        else w.p = c;
        return w;
    }
    // U+00F1 and U+00D1 take the Ñ primary; primaria and secundaria turn them back into N with a
    // tilde when the rules are not Spanish.
    if (c == 0xF1 || c == 0xD1) {
        w.p = kPrimariaEnie;
        w.t = c == 0xD1;
        w.enie = true;
        return w;
    }
    // Base letter and accents: canonical decompositions into a character and
    // its marks. A decomposition into one character alone (the Kelvin sign,
    // the Ångström sign) is not followed: those stay characters of their own.
    char32_t base = c;
    std::array<char32_t, 4> marcas{};
    int nm = 0;
    // Follows nested decompositions up to four levels, gathering marks in the order met. U+1EA5
    // decomposes to U+00E2 and U+0301, and U+00E2 to 'a' and U+0302. The result is base 'a' with
    // marks {0x301, 0x302}.
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        if (QChar::decompositionTag(base) != QChar::Canonical) break;
        const QList<uint> u = QChar::decomposition(base).toUcs4();
        if (u.size() < 2) break;
        base = u[0];
        for (qsizetype i = 1; i < u.size() && nm < 4; ++i) marcas[static_cast<size_t>(nm++)] = u[i];
    }
    // Only a base with one or two of the common accents (U+0300..U+036F) is
    // that base accented; anything else (Hangul syllables, three marks ...)
    // stays a character of its own, so that different characters never
    // weigh the same.
    bool acentos = nm >= 1 && nm <= 2;
    // Every mark must lie in the combining range; a single mark outside it makes the character
    // keep its own weights.
    for (int i = 0; i < nm; ++i) acentos = acentos && marcas[static_cast<size_t>(i)] >= 0x300 && marcas[static_cast<size_t>(i)] <= 0x36F;
    if (!acentos) {
        base = c;
        nm = 0;
    } else if (nm == 1) {
        // One accent: the secondary is the mark itself, so é (e + U+0301) has the primary of e and
        // secondary 0x301.
        w.s = marcas[0];
    } else {
        // Two accents are packed into 7 bits each, since 0x36F − 0x300 = 0x6F. Bit 0x100000 keeps
        // any pair from equalling a single mark. For {0x301, 0x302} the result is 0x100082.
        w.s = 0x100000u | ((marcas[0] - 0x300) << 7) | (marcas[1] - 0x300);
    }
    // Case comes from the character as written, not from its base, so É is a capital even though
    // its base is E.
    w.t = QChar::toLower(c) != c ? 1 : 0;
    if (QChar::isLetter(base)) {
        char32_t minuscula = QChar::toLower(base);
        // The Kelvin sign lowercases to ASCII 'k'; it keeps its own code here, so it never weighs
        // as the letter k.
        if (base >= 0x80 && minuscula < 0x80) minuscula = base;  // never folded into a basic letter
        if (minuscula >= 'a' && minuscula <= 'z') w.p = kLetra + (minuscula - 'a') * 4;
        else w.p = kOtraLetra + minuscula;
        return w;
    }
    // Decimal digits of other scripts share the primary of the ASCII digit with the same value.
    if (QChar::category(base) == QChar::Number_DecimalDigit && QChar::digitValue(base) >= 0) {
        w.p = kDigito + static_cast<uint32_t>(QChar::digitValue(base));
        if (nm == 0) w.s = base;  // same place as 0-9, yet not equal to them
        return w;
    }
    // Other characters of the basic plane keep their code point as primary, below every digit and
    // letter; astral ones go above all of them.
    w.p = base < 0x10000 ? base : kAstral + base;
    return w;
}

// Code points below 0x800 use the table, built once on first use; C++ guarantees the static is
// initialized only once.
constexpr char32_t kTabla = 0x800;

const std::array<Peso, kTabla>& tabla()
{
    static const std::array<Peso, kTabla> t = [] {
        std::array<Peso, kTabla> r{};
        for (char32_t c = 0; c < kTabla; ++c) r[c] = calcular(c);
        return r;
    }();
    return t;
}

inline Peso peso(char32_t c)
{
    if (c < kTabla) return tabla()[c];
    return calcular(c);
}

// Without the Spanish rules Ñ sorts as N.
inline uint32_t primaria(const Peso& w, const Reglas& r)
{
    return w.enie && !r.espanol ? kPrimariaN : w.p;
}

// With the accent of the combining tilde U+0303, so ñ is n with a tilde and still differs from n
// when accents count.
inline uint32_t secundaria(const Peso& w, const Reglas& r)
{
    return w.enie && !r.espanol ? 0x303 : w.s;
}

// UTF-8, with a byte that starts no valid sequence read as a character of its
// own (0xDC80..0xDCFF), so that different bytes never compare equal.
inline char32_t leer(const unsigned char*& p, const unsigned char* fin)
{
    // Decodes one character and advances p. A valid two-byte sequence 0xC3 0xA9 gives (0x03 << 6)
    // | 0x29 = 0xE9.
    const unsigned c = *p++;
    if (c < 0x80) return c;
    int n;
    char32_t v;
    // The lead byte gives how many continuation bytes follow, one to three.
    if ((c & 0xE0) == 0xC0) { n = 1; v = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { n = 2; v = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { n = 3; v = c & 0x07; }
    else return 0xDC00 + c;
    // A truncated sequence or a bad continuation consumes only the lead byte, which becomes
    // 0xDC80..0xDCFF.
    if (fin - p < n) return 0xDC00 + c;
    for (int i = 0; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0xDC00 + c;
    for (int i = 0; i < n; ++i) v = (v << 6) | (p[i] & 0x3F);
    p += n;
    return v;
}

// Only the space counts as a trailing blank; tabs and other blanks are kept.
int sinBlancosFinales(const char* s, int n)
{
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

template <typename F>
int compararNivel(const unsigned char* a, const unsigned char* fa, const unsigned char* b, const unsigned char* fb, F valor, bool* noAscii)
{
    // The shorter text is padded with the blank's weight, so "a" against "a!" compares a blank
    // with '!' (0x20 < 0x21) and gives −1.
    const uint32_t blanco = valor(peso(kBlanco));
    while (a < fa || b < fb) {
        uint32_t x = blanco, y = blanco;
        if (a < fa) {
            // Records whether any non-ASCII character was read, so that the caller can skip the
            // accent level when no character could carry one.
            if (*a >= 0x80 && noAscii) *noAscii = true;
            x = valor(peso(leer(a, fa)));
        }
        if (b < fb) {
            if (*b >= 0x80 && noAscii) *noAscii = true;
            y = valor(peso(leer(b, fb)));
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// Turns UTF-16 into code points; an unpaired surrogate is kept as a character of its own.
std::vector<char32_t> caracteres(QStringView s)
{
    std::vector<char32_t> r;
    r.reserve(static_cast<size_t>(s.size()));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            r.push_back(QChar::surrogateToUcs4(c, s[i + 1]));
            ++i;
        } else {
            r.push_back(c.unicode());
        }
    }
    return r;
}

QString deCaracteres(const std::vector<char32_t>& c)
{
    return QString::fromUcs4(c.data(), static_cast<qsizetype>(c.size()));
}

std::vector<char32_t> sinBlancos(QStringView s)
{
    std::vector<char32_t> c = caracteres(s);
    while (!c.empty() && c.back() == kBlanco) c.pop_back();
    return c;
}

// The characters the default rules make equal to c that NOCASE does not
// already fold into it (NOCASE folds A-Z only).
std::vector<char32_t> formas(char32_t c)
{
    // ASCII characters have one form, folded to lowercase as NOCASE does. A non-ASCII one lists
    // itself plus those of its lower, upper and title-case forms that have the same key under the
    // default rules. The forms are kept in the order met, without duplicates.
    if (c < 0x80) return {c >= 'A' && c <= 'Z' ? c + 32 : c};
    std::vector<char32_t> r{c};
    const uint64_t k = clave(c);
    for (char32_t x : {static_cast<char32_t>(QChar::toLower(c)), static_cast<char32_t>(QChar::toUpper(c)),
                       static_cast<char32_t>(QChar::toTitleCase(c))}) {
        if (x < 0x80 || clave(x) != k) continue;
        bool visto = false;
        for (char32_t y : r) visto = visto || y == x;
        if (!visto) r.push_back(x);
    }
    return r;
}

// Stops at the first character with more than one form. NOCASE cannot fold those, so a range built
// from a longer prefix would miss equal values.
QString prefijoDe(const std::vector<char32_t>& c, size_t hasta)
{
    std::vector<char32_t> r;
    for (size_t i = 0; i < hasta; ++i) {
        const std::vector<char32_t> f = formas(c[i]);
        if (f.size() != 1) break;
        r.push_back(f[0]);
    }
    return deCaracteres(r);
}

}  // namespace

// Primary in the bits from 22 up, the secondary masked to 21 bits (0x1FFFFF holds any packed pair)
// in bits 1..21, and the case in bit 0. A level the rules ignore stays zero, so equal keys mean
// equal under the rules.
uint64_t clave(char32_t c, const Reglas& r)
{
    const Peso w = peso(c);
    uint64_t k = static_cast<uint64_t>(primaria(w, r)) << 22;
    if (r.distingueAcento) k |= static_cast<uint64_t>(secundaria(w, r) & 0x1FFFFF) << 1;
    if (r.distingueCaso) k |= w.t;
    return k;
}

// Splits the name at '_'. "Modern_Spanish_CI_AS" has CI at index 2, ignores case, counts accents,
// and its base "Modern_Spanish" turns the Spanish rules on. AI/AS absent keeps the Reglas default
// for accents.
std::optional<Reglas> reglasDe(QStringView nombre)
{
    const QStringList partes = nombre.toString().split(QLatin1Char('_'), Qt::SkipEmptyParts);
    Reglas r;
    int caso = -1;
    for (int i = 0; i < partes.size(); ++i) {
        const QString& p = partes[i];
        if (p.compare(QLatin1String("CI"), Qt::CaseInsensitive) == 0) { r.distingueCaso = false; caso = i; }
        else if (p.compare(QLatin1String("CS"), Qt::CaseInsensitive) == 0) { r.distingueCaso = true; caso = i; }
        else if (p.compare(QLatin1String("AI"), Qt::CaseInsensitive) == 0) r.distingueAcento = false;
        else if (p.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0) r.distingueAcento = true;
    }
    // A name without CI or CS, or with it first, is not a collation these rules describe.
    if (caso <= 0) return std::nullopt;
    const QString base = partes.mid(0, caso).join(QLatin1Char('_'));
    r.espanol = base.startsWith(QLatin1String("Modern_Spanish"), Qt::CaseInsensitive)
                || base.startsWith(QLatin1String("Traditional_Spanish"), Qt::CaseInsensitive);
    return r;
}

// Lengths are in bytes. The result is −1, 0 or 1, decided at the first level that differs.
int comparar(const char* a, int na, const char* b, int nb, const Reglas& r)
{
    na = sinBlancosFinales(a, na);
    nb = sinBlancosFinales(b, nb);
    const auto* ua = reinterpret_cast<const unsigned char*>(a);
    const auto* ub = reinterpret_cast<const unsigned char*>(b);
    // Most comparisons a statement makes are of a row to the value it was
    // found by: equal ASCII texts, case apart, are equal under any rules
    // that ignore case, without weighing each character.
    if (!r.distingueCaso && na == nb) {
        int i = 0;
        // The fast path accepts equal ASCII bytes, or letters that differ only in bit 0x20. The
        // letter test keeps '@' and '`', which also differ only in that bit, apart. Any non-ASCII
        // byte or real difference falls through to the weighed comparison.
        while (i < na && ua[i] < 0x80 && ub[i] < 0x80
               && (ua[i] == ub[i] || ((ua[i] | 0x20) == (ub[i] | 0x20) && (ua[i] | 0x20) >= 'a' && (ua[i] | 0x20) <= 'z')))
            ++i;
        if (i == na) return 0;
    }
    bool noAscii = false;
    int c = compararNivel(ua, ua + na, ub, ub + nb, [&](const Peso& w) { return primaria(w, r); }, &noAscii);
    if (c != 0) return c;
    // Below 0x80 no character carries an accent.
    if (r.distingueAcento && noAscii) {
        c = compararNivel(ua, ua + na, ub, ub + nb, [&](const Peso& w) { return secundaria(w, r); }, nullptr);
        if (c != 0) return c;
    }
    // Case is the last level and counts only under case-sensitive rules.
    if (r.distingueCaso) return compararNivel(ua, ua + na, ub, ub + nb, [](const Peso& w) { return static_cast<uint32_t>(w.t); }, nullptr);
    return 0;
}

// Goes through UTF-8 so that both overloads give the same result for the same text.
int comparar(QStringView a, QStringView b, const Reglas& r)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return comparar(x.constData(), static_cast<int>(x.size()), y.constData(), static_cast<int>(y.size()), r);
}

// ---------------------------------------------------------------- LIKE

Patron::Patron(QStringView patron, char32_t escape, const Reglas& r) : reglas_(r)
{
    // Compiles the pattern into elements holding keys under the given rules, so matching compares
    // keys only.
    const std::vector<char32_t> c = caracteres(patron);
    const size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t x = c[i];
        Elemento e{};
        // The escape makes the next character a literal; an escape that ends the pattern is read
        // as an ordinary character.
        if (escape != 0 && x == escape && i + 1 < n) {
            e.tipo = Elemento::Literal;
            e.clave = clave(c[++i], r);
        } else if (x == '%') {
            // Consecutive '%' collapse into one element.
            if (!elementos_.empty() && elementos_.back().tipo == Elemento::Varios) continue;
            e.tipo = Elemento::Varios;
        } else if (x == '_') {
            e.tipo = Elemento::Uno;
        } else if (x == '[') {
            // A set runs to the first ']' after the optional '^', so "[a-c]" is one range and
            // "[^x]" a negated single. "[]" or an unclosed '[' is a literal '[', and the
            // characters after it are read normally.
            size_t cierre = i + 1;
            if (cierre < n && c[cierre] == '^') ++cierre;
            while (cierre < n && c[cierre] != ']') ++cierre;
            size_t desde = i + 1;
            const bool negado = desde < n && c[desde] == '^';
            if (negado) ++desde;
            if (cierre >= n || cierre == desde) {  // no set: a plain "["
                e.tipo = Elemento::Literal;
                e.clave = clave(x, r);
            } else {
                e.tipo = Elemento::Conjunto;
                e.negado = negado;
                for (size_t j = desde; j < cierre; ++j) {
                    if (j + 2 < cierre && c[j + 1] == '-') {
                        // Ranges compare keys, so under case-blind rules 'B' falls inside [a-c]; a
                        // '-' at the end of a set is a plain member.
                        e.rangos.emplace_back(clave(c[j], r), clave(c[j + 2], r));
                        j += 2;
                    } else {
                        const uint64_t k = clave(c[j], r);
                        e.rangos.emplace_back(k, k);
                    }
                }
                i = cierre;
            }
        } else {
            e.tipo = Elemento::Literal;
            e.clave = clave(x, r);
        }
        elementos_.push_back(std::move(e));
    }
}

// Greedy matching that backtracks to the last '%'. "a%c" against "abc ": 'a' matches, '%' is noted
// and 'c' fails on 'b'. The '%' then absorbs 'b', 'c' matches, and the trailing blank is not
// needed, so the result is true.
bool Patron::coincideClaves(const std::vector<uint64_t>& v) const
{
    const uint64_t blanco = clave(kBlanco, reglas_);
    // Trailing blanks of the value are counted off but not removed: a pattern element may still
    // match them.
    size_t sinBlancos = v.size();
    while (sinBlancos > 0 && v[sinBlancos - 1] == blanco) --sinBlancos;
    const size_t n = v.size(), m = elementos_.size();
    auto encaja = [&](const Elemento& e, uint64_t k) {
        switch (e.tipo) {
        case Elemento::Literal: return e.clave == k;
        case Elemento::Uno: return true;
        case Elemento::Conjunto: {
            bool dentro = false;
            for (const auto& [a, b] : e.rangos) dentro = dentro || (a <= k && k <= b);
            return dentro != e.negado;
        }
        case Elemento::Varios: return false;
        }
        return false;
    };
    auto soloVarios = [&](size_t j) {
        while (j < m && elementos_[j].tipo == Elemento::Varios) ++j;
        return j == m;
    };
    constexpr size_t kNinguna = std::numeric_limits<size_t>::max();
    size_t i = 0, j = 0, estrella = kNinguna, desdeEstrella = 0;
    for (;;) {
        // The value's trailing blanks need not be matched.
        if (i >= sinBlancos && soloVarios(j)) return true;
        if (i < n && j < m && elementos_[j].tipo != Elemento::Varios && encaja(elementos_[j], v[i])) {
            ++i;
            ++j;
        } else if (j < m && elementos_[j].tipo == Elemento::Varios) {
            estrella = j++;
            desdeEstrella = i;
        } else if (estrella != kNinguna && desdeEstrella < n) {
            j = estrella + 1;
            i = ++desdeEstrella;
        } else {
            return false;
        }
    }
}

bool Patron::coincide(const char* utf8, int n) const
{
    // One key buffer per thread, reused for each value matched.
    thread_local std::vector<uint64_t> v;
    v.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    const auto* fin = p + n;
    while (p < fin) v.push_back(clave(leer(p, fin), reglas_));
    return coincideClaves(v);
}

bool Patron::coincide(QStringView valor) const
{
    const QByteArray u = valor.toUtf8();
    return coincide(u.constData(), static_cast<int>(u.size()));
}

// ---------------------------------------------------------------- index help

size_t cuentaVariantes(QStringView literal, int largo)
{
    // Counts the values that equal the literal under the default rules and that NOCASE, with its
    // length, could store differently. That is the number of trailing blanks (none up to largo)
    // times the product of each character's number of forms.
    const std::vector<char32_t> c = sinBlancos(literal);
    constexpr size_t kMucho = std::numeric_limits<size_t>::max() / 4;
    // "xÉ" with largo 4 has 3 blank counts. If É has two forms, that makes 3 × 2 = 6 values.
    size_t total = static_cast<size_t>(std::max(0, largo - static_cast<int>(c.size()))) + 1;
    for (char32_t x : c) {
        total *= formas(x).size();
        // The count saturates at kMucho, which every caller's limit is below.
        if (total > kMucho) return kMucho;
    }
    return total;
}

std::optional<std::vector<QString>> variantes(QStringView literal, int largo, size_t tope)
{
    // None when the values would exceed tope; each index below the count gives exactly one value.
    const size_t n = cuentaVariantes(literal, largo);
    if (n > tope) return std::nullopt;
    std::vector<QString> r;
    r.reserve(n);
    for (size_t i = 0; i < n; ++i) r.push_back(*variante(literal, i, largo));
    return r;
}

std::optional<QString> variante(QStringView literal, size_t i, int largo)
{
    // The case forms (the first letter's varying slowest), each followed by
    // none, one ... blanks up to the length.
    const std::vector<char32_t> c = sinBlancos(literal);
    // Number of trailing-blank choices: from none up to largo minus the literal's length.
    const size_t blancos = static_cast<size_t>(std::max(0, largo - static_cast<int>(c.size()))) + 1;
    std::vector<char32_t> nucleo(c.size());
    // i is a mixed-radix number: its remainder by blancos is the blank count, and the rest picks
    // each character's form with the last character varying fastest. In the "xÉ" example, i = 4
    // gives form 1 of É followed by one blank.
    size_t n = i / blancos;
    for (size_t j = c.size(); j-- > 0;) {
        if (c[j] < 0x80) {   // NOCASE folds these by itself
            nucleo[j] = c[j] >= 'A' && c[j] <= 'Z' ? c[j] + 32 : c[j];
            continue;
        }
        const std::vector<char32_t> f = formas(c[j]);
        // ASCII characters consume no digit of n; they are only lowercased.
        nucleo[j] = f[n % f.size()];
        n /= f.size();
    }
    // Anything left over means i was at or past the count.
    if (n != 0) return std::nullopt;   // past the last
    return deCaracteres(nucleo) + QString(static_cast<qsizetype>(i % blancos), QLatin1Char(' '));
}

QString prefijoIgual(QStringView literal)
{
    // The longest start of the literal that NOCASE compares as the default rules do.
    const std::vector<char32_t> c = sinBlancos(literal);
    return prefijoDe(c, c.size());
}

QString prefijoPatron(QStringView patron, char32_t escape)
{
    // The literal start of a pattern: everything before the first '%', '_', '[' or escape
    // character.
    const std::vector<char32_t> c = caracteres(patron);
    size_t hasta = 0;
    while (hasta < c.size() && c[hasta] != '%' && c[hasta] != '_' && c[hasta] != '[' && (escape == 0 || c[hasta] != escape)) ++hasta;
    return prefijoDe(c, hasta);
}

QString sucesor(QStringView prefijo)
{
    // The least text greater than every text starting with prefijo: the last code point is raised
    // by one, so "ab" gives "ac".
    std::vector<char32_t> c = caracteres(prefijo);
    while (!c.empty()) {
        char32_t ultimo = c.back() + 1;
        // The surrogate range holds no characters; U+D7FF steps to U+E000.
        if (ultimo >= 0xD800 && ultimo <= 0xDFFF) ultimo = 0xE000;
        if (ultimo <= 0x10FFFF) {
            c.back() = ultimo;
            return deCaracteres(c);
        }
        // A last code point already at U+10FFFF cannot be raised: it is dropped and the one before
        // is raised instead. An empty result means no upper bound exists.
        c.pop_back();
    }
    return QString();
}

}  // namespace ado::cotejo
