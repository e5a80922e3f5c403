/*
 * Loads a style sheet read as UTF-8 and, when a settings file is given, replaces each "@name" in
 * it with that name's value before keeping it. The settings are read as CP1252 in an INI-like
 * form, taking only a [Colores] or [Colors] section when one exists. ApplyWindow then sets the
 * kept sheet on a window, so LoadSkin must succeed first; a failed load leaves the previous sheet,
 * path and settings in place.
 */
#include "Skin.h"

#include "companion/Cp1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <vector>

namespace app {

SkinFramework::SkinFramework(QObject* parent) : QObject(parent)
{
}

bool SkinFramework::LoadSkin(const QString& ruta, const QString& ajustes)
{
    QFile f(ruta);
    if (!QFileInfo(ruta).isFile() || !f.open(QIODevice::ReadOnly)) return false;
    QString hoja = QString::fromUtf8(f.readAll());
    f.close();
    if (hoja.trimmed().isEmpty()) return false;
    QString archivoAjustes;
    if (!ajustes.trimmed().isEmpty()) {
        archivoAjustes = QDir::fromNativeSeparators(ajustes.trimmed());
        // A relative settings path is taken from the sheet's folder, not the working directory.
        if (QDir::isRelativePath(archivoAjustes)) archivoAjustes = QFileInfo(ruta).absoluteDir().filePath(archivoAjustes);
        // An unreadable settings file gives an empty table, so the sheet stays as it is with every
        // "@" kept.
        hoja = SustituyeColores(hoja, LeeColores(archivoAjustes));
        // Colours that leave nothing of the sheet leave no skin either.
        if (hoja.trimmed().isEmpty()) return false;
    }
    // Stored only after every check, so a failing call changes nothing.
    hoja_ = hoja;
    ruta_ = ruta;
    ajustes_ = archivoAjustes;
    return true;
}

void SkinFramework::ApplyWindow(QWidget* ventana)
{
    // The same sheet again would only repolish every widget of the window.
    if (!ventana || hoja_.isEmpty() || ventana->styleSheet() == hoja_) return;
    ventana->setStyleSheet(hoja_);
}

QMap<QString, QString> SkinFramework::LeeColores(const QString& archivo)
{
    QMap<QString, QString> todos, colores;
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) return colores;
    const QString texto = velmora::desdeCp1252(f.readAll());
    bool enColores = false, hayColores = false;
    for (QString linea : texto.split(QLatin1Char('\n'))) {
        linea = linea.trimmed();
        if (linea.isEmpty() || linea.startsWith(QLatin1Char(';')) || linea.startsWith(QLatin1Char('#'))) continue;
        if (linea.startsWith(QLatin1Char('['))) {
            const QString seccion = linea.mid(1, linea.indexOf(QLatin1Char(']')) - 1).trimmed();
            enColores = seccion.compare(QLatin1String("Colores"), Qt::CaseInsensitive) == 0
                        || seccion.compare(QLatin1String("Colors"), Qt::CaseInsensitive) == 0;
            hayColores = hayColores || enColores;
            continue;
        }
        const qsizetype igual = linea.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those starting with it, which would give an empty name.
        if (igual <= 0) continue;
        const QString nombre = linea.left(igual).trimmed();
        const QString valor = linea.mid(igual + 1).trimmed();
        // A name repeated later in the file replaces the earlier value.
        todos.insert(nombre, valor);
        if (enColores) colores.insert(nombre, valor);
    }
    // Example: a file with [General] and [Colores] yields only the [Colores] entries; a file with
    // neither yields every entry of every section.
    return hayColores ? colores : todos;
}

QString SkinFramework::SustituyeColores(const QString& hoja, const QMap<QString, QString>& colores)
{
    // One pass over the sheet: a settings file of many entries must not cost a
    // pass each. At every "@" the longest name that follows wins ("@fondoClaro"
    // is not "@fondo" followed by "Claro"); names ignore case.
    QHash<QString, QString> porNombre;
    std::vector<qsizetype> largos;
    for (auto i = colores.cbegin(); i != colores.cend(); ++i) {
        if (i.key().isEmpty()) continue;
        const QString clave = i.key().toCaseFolded();
        // Names equal after case folding keep the first in the map's key order.
        if (porNombre.contains(clave)) continue;   // the first in the table's order, as before
        porNombre.insert(clave, i.value());
        largos.push_back(i.key().size());
    }
    // Longest first, each length once: with "fondo" and "fondoClaro" the text "@fondoClaro" tries
    // 10 characters before 5.
    std::sort(largos.begin(), largos.end(), std::greater<>());
    largos.erase(std::unique(largos.begin(), largos.end()), largos.end());

    QString r;
    r.reserve(hoja.size());
    qsizetype i = 0;
    while (i < hoja.size()) {
        const qsizetype arroba = hoja.indexOf(QLatin1Char('@'), i);
        if (arroba < 0) {
            r += QStringView(hoja).mid(i);
            break;
        }
        r += QStringView(hoja).mid(i, arroba - i);
        i = arroba + 1;
        bool hallado = false;
        for (qsizetype largo : largos) {
            // A length running past the sheet's end cannot match here.
            if (i + largo > hoja.size()) continue;
            const auto valor = porNombre.constFind(hoja.mid(i, largo).toCaseFolded());
            if (valor == porNombre.cend()) continue;
            r += *valor;
            i += largo;
            hallado = true;
            break;
        }
        // An "@" that starts no known name is copied as is, and the scan resumes right after it.
        if (!hallado) r += QLatin1Char('@');
    }
    return r;
}

}  // namespace app
