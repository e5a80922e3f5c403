/*
 * Runs a file of order-and-supplier changes without the window: leerLote decodes the file into
 * numbered LineaLote items, marking lines that have the wrong shape. procesarLinea makes the
 * window's checks for each line, then either counts what would change (simulation) or changes the
 * supplier. resumenLote and guardarResultados report the results. correrLote chains these steps
 * for a console run: it installs OperadorLote for the whole loop and restores the previous
 * operator afterwards. ConduccionLote carries each line's first message back into its result.
 */
#include "Lote.h"

#include "companion/Cp1252.h"
#include "companion/Operador.h"
#include "data/Pasos.h"
#include "data/Sesion.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTextStream>
#include <memory>

namespace app {

namespace {

// UTF-8 when the bytes are valid UTF-8, else the suite's Windows-1252.
QString decodificar(QByteArray bytes)
{
    // The UTF-8 byte order mark is removed so it does not end up in the first column of the first
    // line.
    if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString t = utf8(bytes);
    // The fallback covers the whole file: a single invalid UTF-8 sequence anywhere makes every
    // line read as Windows-1252.
    return utf8.hasError() ? velmora::desdeCp1252(bytes) : t;
}

QStringList campos(const QString& linea)
{
    // Separators are tried in priority order, and the first one the line contains is used: "A;B,C"
    // splits on ';' into "A" and "B,C". A line with none of them stays a single field and later
    // fails the two-field check.
    for (QChar separador : {QLatin1Char(';'), QLatin1Char('\t'), QLatin1Char(',')})
        if (linea.contains(separador)) return linea.split(separador);
    return {linea};
}

// The bulk run answers for the operator: the shared report from its option,
// every failure and message kept as the line's result.
class ConduccionLote : public Conduccion {
public:
    explicit ConduccionLote(const OpcionesLote& o) : opciones_(o) {}
    // A thrown step becomes a message through comoFallo, and the caller gets false so it can take
    // that message from `mensaje`.
    bool paso(const std::function<void()>& p) override
    {
        try {
            p();
            return true;
        } catch (const std::exception& e) {
            avisar(datos::comoFallo(e).Description());
            return false;
        }
    }
    // Every confirmation is answered by the irCompartido option, so no question ever waits for a
    // person.
    bool confirmar(const QString&) override { return opciones_.irCompartido; }
    void avisar(const QString& texto) override
    {
        // Only the first message is kept, and later ones are dropped.
        if (mensaje.isEmpty()) mensaje = texto;
    }
    void informar(const QString& texto) override { velmora::MsgBox(texto, velmora::botones::Exclamacion, QStringLiteral("Aviso al Usuario")); }
    QString mensaje;

private:
    // This holds a reference, so the options must outlive the object; in procesarLinea the object
    // is a local.
    const OpcionesLote& opciones_;
};

// Without a window nobody answers: boxes never block; what they said is kept
// for the line being processed, and a failure leaves the step.
class OperadorLote : public velmora::Operador {
public:
    explicit OperadorLote(QTextStream& err) : err_(err) {}
    int MsgBox(const QString& texto, int botones, const QString& titulo) override
    {
        // Only the abort/retry/ignore box, judged by the low four bits of the flags, is answered
        // with Anular, and its text is kept for the current line.
        if ((botones & 0xF) == velmora::botones::AnularReintentarOmitir) {
            textos << texto;
            return velmora::respuesta::Anular;
        }
        // Notices that concern the whole run go to the error output.
        err_ << titulo << ": " << texto << "\n";
        err_.flush();
        return velmora::respuestaPorDefecto(botones);
    }
    // Input boxes take their default value, and file requests come back empty, as if cancelled.
    std::optional<QString> InputBox(const QString&, const QString&, const QString& porDefecto) override { return porDefecto; }
    std::optional<QString> ElegirArchivo(const velmora::PedidoArchivo&) override { return std::nullopt; }
    QStringList textos;

private:
    QTextStream& err_;
};

}  // namespace

// Only text with exactly three dash-separated parts goes through formatoOrden; anything else comes
// back trimmed.
QString ordenDeTexto(const QString& texto)
{
    const QString t = texto.trimmed();
    const QStringList partes = t.split(QLatin1Char('-'));
    if (partes.size() != 3) return t;
    return formatoOrden(partes[0].trimmed(), partes[1].trimmed(), partes[2].trimmed());
}

std::optional<QList<LineaLote>> leerLote(const QString& ruta, QString* error)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("No se pudo leer el archivo ") + ruta + QStringLiteral(": ") + f.errorString();
        return std::nullopt;
    }
    // The file is split on '\n' and a trailing '\r' is chopped later, so both CRLF and LF files
    // read the same.
    const QStringList lineas = decodificar(f.readAll()).split(QLatin1Char('\n'));
    QList<LineaLote> l;
    bool primera = true;
    for (int i = 0; i < lineas.size(); ++i) {
        QString linea = lineas[i];
        if (linea.endsWith(QLatin1Char('\r'))) linea.chop(1);
        // Blank lines are skipped but still counted by i, so numero stays the line's position in
        // the file.
        if (linea.trimmed().isEmpty()) continue;
        const QStringList c = campos(linea);
        // A first line without any digit in its first column holds the headers.
        static const QRegularExpression digito(QStringLiteral("[0-9]"));
        // Only the first non-blank line can be a header: "Orden;Proveedor" has no digit and is
        // skipped, while "OC1;..." is treated as data.
        if (primera && !c[0].contains(digito)) {
            primera = false;
            continue;
        }
        primera = false;
        LineaLote x;
        x.numero = i + 1;
        x.orden = ordenDeTexto(c[0]);
        x.proveedor = c.value(1).trimmed();
        // Lines with the wrong shape are still listed, carrying their error, so they appear in the
        // results. Because split always returns at least one element, c[0] is always valid.
        if (c.size() != 2)
            x.error = QStringLiteral("La línea ") + QString::number(x.numero) + QStringLiteral(" no tiene la forma ORDEN;PROVEEDOR");
        l << x;
    }
    return l;
}

ResultadoLote procesarLinea(datos::DB_Dll& db, const LineaLote& linea, const OpcionesLote& opciones)
{
    ResultadoLote r{linea, false, linea.error};
    // A line with a read error fails without touching the database.
    if (!linea.error.isEmpty()) return r;
    ConduccionLote c(opciones);
    // The window's checks in the window's order: the supplier, then the order.
    if (!c.paso([&] {
            r.texto = verificarProveedor(db, linea.proveedor);
            if (r.texto.isEmpty() && !buscarOC(db, linea.orden).existe) r.texto = textos::OCInvalida;
        }))
        r.texto = c.mensaje;
    if (!r.texto.isEmpty()) return r;
    // In a simulation, ok means only that the count succeeded.
    if (opciones.simular) {
        const std::optional<Alcance> a = contarAlcance(db, linea.orden);
        r.ok = a.has_value();
        r.texto = a ? textoAlcance(*a) : QStringLiteral("No se pudo contar lo que cambiaría");
        return r;
    }
    r.ok = cambiarProveedor(db, linea.orden, linea.proveedor, c).final == Final::Hecho;
    // On failure the text is the first message, or the generic text when no message was kept.
    r.texto = r.ok ? QStringLiteral("OK") : c.mensaje.isEmpty() ? QStringLiteral("La OC no fue modificada") : c.mensaje;
    return r;
}

QList<ResultadoLote> procesarLote(datos::DB_Dll& db, const QList<LineaLote>& lineas, const OpcionesLote& opciones,
                                  const std::function<bool(int, const LineaLote&)>& seguir)
{
    QList<ResultadoLote> resultados;
    for (int i = 0; i < lineas.size(); ++i) {
        // seguir is asked before each line; false stops the run, and the lines after it are
        // missing from the results.
        if (seguir && !seguir(i, lineas[i])) break;
        resultados << procesarLinea(db, lineas[i], opciones);
    }
    return resultados;
}

QString lineaResultado(const ResultadoLote& r)
{
    // CRLF pairs become spaces so each result stays on a single line.
    return r.linea.orden + QLatin1Char(';') + r.linea.proveedor + QLatin1Char(';') + QString(r.texto).replace(QStringLiteral("\r\n"), QStringLiteral(" "));
}

QString resumenLote(const QList<ResultadoLote>& resultados, int total, const OpcionesLote& opciones)
{
    int bien = 0;
    for (const ResultadoLote& r : resultados) bien += r.ok ? 1 : 0;
    // For example, a total of 5 with 3 results, 2 of them ok, gives "Órdenes: 5. Cambiadas: 2. Con
    // error: 1. Sin procesar: 2."
    QString s = QStringLiteral("Órdenes: ") + QString::number(total) + (opciones.simular ? QStringLiteral(". Se cambiarían: ") : QStringLiteral(". Cambiadas: "))
                + QString::number(bien) + QStringLiteral(". Con error: ") + QString::number(resultados.size() - bien) + QLatin1Char('.');
    if (resultados.size() < total) s += QStringLiteral(" Sin procesar: ") + QString::number(total - resultados.size()) + QLatin1Char('.');
    if (opciones.simular) s += QStringLiteral(" Simulación: no se cambió nada.");
    return s;
}

QString rutaResultados(const QString& archivo)
{
    const QFileInfo i(archivo);
    // For example, /d/a.b.csv becomes /d/a.b.resultado.txt, because only the last suffix is
    // replaced.
    return i.absolutePath() + QLatin1Char('/') + i.completeBaseName() + QStringLiteral(".resultado.txt");
}

bool guardarResultados(const QString& archivo, const QList<ResultadoLote>& resultados, const QString& resumen)
{
    // The target file is replaced only when commit succeeds, and the return value is commit's
    // result.
    QSaveFile f(rutaResultados(archivo));
    if (!f.open(QIODevice::WriteOnly)) return false;
    QString t;
    for (const ResultadoLote& r : resultados) t += lineaResultado(r) + QStringLiteral("\r\n");
    t += resumen + QStringLiteral("\r\n");
    f.write(t.toUtf8());
    return f.commit();
}

int correrLote(const QString& ruta, const OpcionesLote& opciones, QTextStream& out, QTextStream& err)
{
    QString error;
    const std::optional<QList<LineaLote>> lineas = leerLote(ruta, &error);
    if (!lineas) {
        err << error << "\n";
        // Exit codes: 2 when the file cannot be read, 1 when any line is not ok, 0 when every line
        // is ok.
        return 2;
    }
    auto op = std::make_shared<OperadorLote>(err);
    const auto anterior = velmora::instalarOperador(op);
    QList<ResultadoLote> resultados;
    for (const LineaLote& l : *lineas) {
        // The box texts are cleared before each line so they belong to the line being processed.
        op->textos.clear();
        ResultadoLote r = procesarLinea(datos::gDB(), l, opciones);
        // Only the generic failure text is replaced, by the texts of the boxes that line raised.
        if (!r.ok && !op->textos.isEmpty() && r.texto == QStringLiteral("La OC no fue modificada")) r.texto = op->textos.join(QLatin1Char(' '));
        out << lineaResultado(r) << "\n";
        out.flush();
        resultados << r;
    }
    velmora::instalarOperador(anterior);
    // Every line is processed here, so the summary never reports lines as unprocessed.
    const QString resumen = resumenLote(resultados, static_cast<int>(lineas->size()), opciones);
    out << resumen << "\n";
    out.flush();
    for (const ResultadoLote& r : resultados)
        if (!r.ok) return 1;
    return 0;
}

}  // namespace app
