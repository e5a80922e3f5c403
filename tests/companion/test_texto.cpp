// Text services, paths and the Windows-1252 codec.
#include "companion/Cp1252.h"
#include "companion/Velmora2.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <pwd.h>
#include <unistd.h>

using namespace velmora;

namespace {

// An input text and the text expected back for it; the path cases below are the only ones that use
// it.
struct CasoTexto {
    QString entrada;
    QString esperado;
};

}  // namespace

TEST(Texto, QuitaCaracteresQuitaTodasLasApariciones)
{
    // The definitions file pads its names with bytes 0 and 255.
    const QString definicion = QStringLiteral("V_TA") + QChar(0) + QChar(255) + QStringLiteral("FAM") + QChar(255) + QChar(0);
    // Every occurrence of each character passed is removed, wherever it stands: both the 0 and 255
    // bytes go from the middle and from the end, leaving "V_TAFAM".
    EXPECT_EQ(QuitaCaracteres(definicion, QChar(0), QChar(255)), QStringLiteral("V_TAFAM"));
    EXPECT_EQ(QuitaCaracteres(QStringLiteral("@Server=SRV1"), QLatin1Char('=')), QStringLiteral("@ServerSRV1"));
    EXPECT_EQ(QuitaCaracteres(QStringLiteral("a=b=c"), QLatin1Char('=')), QStringLiteral("abc"));
    EXPECT_EQ(QuitaCaracteres(QString(), QLatin1Char('=')), QString());
}

TEST(Texto, ReemplazaDistingueMayusculasYReemplazaTextoNo)
{
    // Only the upper-case table name matches for Reemplaza, so the alias b keeps its lower-case
    // name. ReemplazaTexto ignores case and rewrites both occurrences.
    const QString sql = QStringLiteral("select * from V_MA_ARTICULOS a, v_ma_articulos b");
    EXPECT_EQ(Reemplaza(sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS")),
              QStringLiteral("select * from VT_MA_ARTICULOS a, v_ma_articulos b"));
    EXPECT_EQ(ReemplazaTexto(sql, QStringLiteral("V_MA_ARTICULOS"), QStringLiteral("VT_MA_ARTICULOS")),
              QStringLiteral("select * from VT_MA_ARTICULOS a, VT_MA_ARTICULOS b"));
    // Every occurrence is replaced, not only the first one.
    EXPECT_EQ(Reemplaza(QStringLiteral("a|b|c"), QStringLiteral("|"), QStringLiteral(",")), QStringLiteral("a,b,c"));
    // Nothing to find: the text as it was (not the replacement between every character).
    EXPECT_EQ(Reemplaza(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(ReemplazaTexto(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

TEST(Texto, TextoANumeroTomaElNumeroDelPrincipio)
{
    // Leading blanks are skipped and reading stops at the first character that cannot continue a
    // number, so "  12abc" gives 12 while "abc" and "" give 0. "&H" reads hexadecimal in either
    // case, so &H1F is 31. A comma may carry an exponent, so "1,5e3" gives 1500.
    const struct {
        const char* texto;
        double valor;
    } casos[] = {
        {"1234,5", 1234.5},   {"1234.5", 1234.5},  {"  12abc", 12},     {"abc", 0},        {"", 0},
        {"&H1F", 31},         {"&h1f", 31},        {"-3,25", -3.25},    {"+7", 7},         {"0,5", 0.5},
        // Both separators: the last one written is the decimal point, the other groups thousands.
        {"1.234,5", 1234.5},  {"1,234.5", 1234.5}, {"1.234.567,25", 1234567.25},
        // One kind more than once: the number ends at the second one, as Val does.
        {"1.2.3", 1.2},       {"1,2,3", 1.2},
        {"1,5e3", 1500},      {"12,", 12},         {"1433 ", 1433},
    };
    for (const auto& c : casos)
        EXPECT_DOUBLE_EQ(TextoANumero(QString::fromUtf8(c.texto)), c.valor) << c.texto;
}

TEST(Texto, UnNumeroEscritoComoTextoSeLeeIgual)
{
    // What a column width file stores reads back as the same number.
    for (double v : {0.0, 1.0, 1440.0, 1234.5, 0.125, 98765.4321, -15.75}) {
        // The number is written with 15 significant digits, once with a point and once with a
        // comma, and both forms must read back exactly.
        EXPECT_DOUBLE_EQ(TextoANumero(QString::number(v, 'g', 15)), v);
        EXPECT_DOUBLE_EQ(TextoANumero(QString::number(v, 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))), v);
    }
}

TEST(Texto, TextoAEnteroRedondea)
{
    // Halves round to the even neighbour, so 2,5 gives 2 and 3,5 gives 4, while 2,6 gives 3 and
    // -2,7 gives -3. A value beyond the int range clamps to 2147483647.
    const struct {
        const char* texto;
        int valor;
    } casos[] = {{"2,5", 2}, {"3,5", 4}, {"2,6", 3}, {"-2,7", -3}, {"abc", 0}, {"1433", 1433}, {"&H10", 16}, {"99999999999", 2147483647}};
    for (const auto& c : casos) EXPECT_EQ(TextoAEntero(QString::fromUtf8(c.texto)), c.valor) << c.texto;
}

TEST(Texto, AjustaTextoDaLaFormaDeMostrar)
{
    // Tabs and NUL become blanks, and trailing blanks and line ends are dropped while leading
    // blanks stay. A non-zero length cuts first and trims after, so "ab   cd" at 4 gives "ab  "
    // and then "ab". A length longer than the text leaves it whole.
    const struct {
        QString texto;
        int longitud;
        QString esperado;
    } casos[] = {
        {QStringLiteral("ab\tc\r\n"), 0, QStringLiteral("ab c")},
        {QStringLiteral("abc   "), 0, QStringLiteral("abc")},
        {QStringLiteral("  abc"), 0, QStringLiteral("  abc")},
        {QStringLiteral("abcdef"), 3, QStringLiteral("abc")},
        {QStringLiteral("ab   cd"), 4, QStringLiteral("ab")},
        {QStringLiteral("abc"), 25, QStringLiteral("abc")},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), 0, QStringLiteral("a b")},
        {QString(), 0, QString()},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(AjustaTexto(c.texto, c.longitud), c.esperado) << qPrintable(c.texto);
        // Only the cases without a length limit are checked against the no-copy form.
        if (c.longitud != 0) continue;
        // Without a copy: the same answer, read in the text itself, or nothing
        // when a character must change.
        const auto v = AjustaTextoSinCopia(c.texto);
        // Any character below 32 has to be turned into a blank, so for these no view into the
        // original can be the answer.
        const bool control = std::any_of(c.texto.begin(), c.texto.end(), [](QChar x) { return x.unicode() < 32; });
        ASSERT_EQ(v.has_value(), !control) << qPrintable(c.texto);
        if (!v) continue;
        EXPECT_EQ(v->toString(), c.esperado) << qPrintable(c.texto);
        if (!c.texto.isEmpty()) {
            // The view must start at the original text's own buffer, which shows that nothing was
            // copied; this is checked only for non-empty text.
            EXPECT_EQ(v->data(), c.texto.constData()) << qPrintable(c.texto);
        }
    }
}

TEST(Texto, CuentaPalabrasSeparaPorBlancosTabulacionesYFinesDeLinea)
{
    // Runs of blanks, tabs, CR and LF count as one separator, and leading or trailing ones start
    // no word.
    const struct {
        const char* texto;
        int palabras;
    } casos[] = {{"", 0}, {"   ", 0}, {"TA_CONFIGURACION", 1}, {"  TA_CONFIGURACION  ", 1},
                 {"SELECT * FROM T", 4}, {"SELECT\t*\r\nFROM\nT", 4}, {"a  b", 2}};
    for (const auto& c : casos) EXPECT_EQ(CuentaPalabras(QString::fromUtf8(c.texto)), c.palabras) << c.texto;
}

TEST(Texto, RecortaTextoYCampoATexto)
{
    EXPECT_EQ(RecortaTexto(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
    EXPECT_EQ(RecortaTexto(QStringLiteral("abc"), 250), QStringLiteral("abc"));
    // A length of 0 gives an empty text, and a length beyond the text returns it unchanged.
    EXPECT_EQ(RecortaTexto(QStringLiteral("abc"), 0), QString());
    // Both a null and an empty variant read as an empty text.
    EXPECT_EQ(CampoATexto(ado::Variant::nulo()), QString());
    EXPECT_EQ(CampoATexto(ado::Variant()), QString());
    EXPECT_EQ(CampoATexto(ado::Variant(int32_t(42))), QStringLiteral("42"));
    // Unlike AjustaTexto, the trailing blank of the value is kept.
    EXPECT_EQ(CampoATexto(ado::Variant(QStringLiteral("Pérez "))), QStringLiteral("Pérez "));
}

TEST(Rutas, CompletaRutaTerminaEnSeparador)
{
    // Backslashes become slashes, and one trailing separator is added only when it is not already
    // there.
    const CasoTexto casos[] = {
        {QString(), QString()},   // empty stays empty: "" + "BASES.TXT" is a relative name, not the root
        {QStringLiteral("/opt/permutal"), QStringLiteral("/opt/permutal/")},
        {QStringLiteral("/opt/permutal/"), QStringLiteral("/opt/permutal/")},
        {QStringLiteral("Styles\\Office"), QStringLiteral("Styles/Office/")},
        {QStringLiteral("C:\\KX\\"), QStringLiteral("C:/KX/")},
    };
    for (const auto& c : casos) EXPECT_EQ(CompletaRuta(c.entrada), c.esperado) << qPrintable(c.entrada);
}

TEST(Rutas, SistemaYAplicacion)
{
    EXPECT_FALSE(NombreEquipo().isEmpty());
    EXPECT_FALSE(UsuarioEquipo().isEmpty());
    // When USER is set, it is the name returned.
    if (!qEnvironmentVariableIsEmpty("USER")) {
        EXPECT_EQ(UsuarioEquipo(), qEnvironmentVariable("USER"));
    }
    {
        // Without them, the system's user database.
        const QByteArray user = qgetenv("USER"), logname = qgetenv("LOGNAME");
        // With USER and LOGNAME both unset, the name must come from the password database entry of
        // the current uid.
        qunsetenv("USER");
        qunsetenv("LOGNAME");
        const passwd* pw = getpwuid(getuid());
        ASSERT_NE(pw, nullptr);
        EXPECT_EQ(UsuarioEquipo(), QString::fromLocal8Bit(pw->pw_name));
        // isNull separates an unset variable from an empty one, so only variables that existed are
        // put back.
        if (!user.isNull()) qputenv("USER", user);
        if (!logname.isNull()) qputenv("LOGNAME", logname);
    }
    const QString tmp = CarpetaTemporal();
    EXPECT_TRUE(tmp.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(tmp).isDir());
    EXPECT_EQ(NombreEjecutable(), QStringLiteral("Permutal"));

    EXPECT_EQ(RutaAplicacion(), CompletaRuta(QCoreApplication::applicationDirPath()));
    // A set path takes the place of the executable's folder.
    FijaRutaAplicacion(QStringLiteral("/srv/kx/"));
    EXPECT_EQ(RutaAplicacion(), QStringLiteral("/srv/kx/"));
    FijaRutaAplicacion(QString());
}

TEST(Cp1252, CadaByteVaYVuelve)
{
    QByteArray todos;
    // Every byte value from 0 to 255, in order, so each one decodes to exactly one character.
    for (int i = 0; i < 256; ++i) todos.append(static_cast<char>(i));
    const QString texto = desdeCp1252(todos);
    ASSERT_EQ(texto.size(), 256);
    EXPECT_EQ(texto[0x80], QChar(0x20AC));   // euro sign
    EXPECT_EQ(texto[0xE9], QChar(0xE9));     // é
    EXPECT_EQ(texto[0x9F], QChar(0x178));    // Ÿ
    // Encoding the decoded text gives back all 256 bytes unchanged.
    EXPECT_EQ(aCp1252(texto), todos);
}

TEST(Cp1252, LoQueNoCabeSeEscribeComoInterrogacion)
{
    // ñ maps to 0xF1 and € to 0x80, their single Windows-1252 bytes.
    EXPECT_EQ(aCp1252(QStringLiteral("Año €5")), QByteArray("A\xF1o \x80" "5"));
    // A character with no Windows-1252 byte is written as "?".
    EXPECT_EQ(aCp1252(QString::fromUtf8("a漢b")), QByteArray("a?b"));
    // A character outside the basic plane is one "?", not two.
    EXPECT_EQ(aCp1252(QString::fromUtf8("x\U0001F600y")), QByteArray("x?y"));
}
