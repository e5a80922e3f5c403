#pragma once
// Many supplier changes from a file, one "ORDEN;PROVEEDOR" a line: each line
// gets the window's checks and the save's statements, in its own transaction
// with its history row. Used by "permutal --lote" and by Ctrl+L in the window.
#include "CambioOC.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QTextStream;

namespace app {

struct LineaLote {
    int numero = 0;        // line of the file, from 1
    QString orden, proveedor;
    QString error;         // the line itself could not be read
};

// The file's changes (headers and blank lines left out); nullopt with a
// Spanish message in *error when the file cannot be read.
std::optional<QList<LineaLote>> leerLote(const QString& ruta, QString* error = nullptr);
// The order's 13 characters from "0001000012 04A" as it stands or from "1-1204-A".
QString ordenDeTexto(const QString& texto);

struct OpcionesLote {
    bool irCompartido = false;   // a report shared with other orders moves too
    bool simular = false;        // only tell what each line would change
};

struct ResultadoLote {
    LineaLote linea;
    bool ok = false;
    QString texto;   // "OK", the preview, or the message the window would show
};

// One line: supplier and order checked as the window checks them, then the change.
ResultadoLote procesarLinea(datos::DB_Dll& db, const LineaLote& linea, const OpcionesLote& opciones);
// Every line in order; seguir (when given) is asked before each line and ends the run with false.
QList<ResultadoLote> procesarLote(datos::DB_Dll& db, const QList<LineaLote>& lineas, const OpcionesLote& opciones,
                                  const std::function<bool(int indice, const LineaLote&)>& seguir = {});

// "ORDEN;PROVEEDOR;resultado", as printed and as saved next to the file.
QString lineaResultado(const ResultadoLote& r);
QString resumenLote(const QList<ResultadoLote>& resultados, int total, const OpcionesLote& opciones);
// Where the per-line results of a file are saved.
QString rutaResultados(const QString& archivo);
bool guardarResultados(const QString& archivo, const QList<ResultadoLote>& resultados, const QString& resumen);

// The run of "permutal --lote" on the session's connection: one line per order
// and the summary to out; 0 only when every line succeeded.
int correrLote(const QString& ruta, const OpcionesLote& opciones, QTextStream& out, QTextStream& err);

}  // namespace app
