#pragma once
// The supplier change of one purchase order, without a window: the order and
// supplier checks as the main window makes them, the save's batch with its
// history row, the counts of what a change will touch, and the undo of a
// recorded change. The main window, the bulk run and the history window all
// go through here.
#include "data/DB_Dll.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace app {

inline const QString kTablaHistorial = QStringLiteral("PERMUTAL_HISTORIAL");

namespace textos {
inline const QString OCInvalida = QStringLiteral("La OC ingresada no es válida o es inexistente");
inline const QString SinProveedor = QStringLiteral("Debe informar un proveedor");
inline const QString ProveedorInexistente = QStringLiteral("El proveedor informado es inexistente");
}  // namespace textos

// What a change needs from whoever drives it (the window asks the operator,
// the bulk run answers from its options and keeps the texts).
class Conduccion {
public:
    virtual ~Conduccion() = default;
    // Runs one step; false when the change must be left (the failure is dealt with).
    virtual bool paso(const std::function<void()>& p) = 0;
    virtual void progreso(int /*porcentaje*/) {}
    // A Yes/No question with the question icon; true for Yes.
    virtual bool confirmar(const QString& pregunta) = 0;
    // An error the window shows with the critical icon and "Atención".
    virtual void avisar(const QString& texto) = 0;
    // A notice that does not stop the change (the history's fallback).
    virtual void informar(const QString& texto) = 0;
};

// The operator's answers through the operator seam, as the main window asks:
// a failing step goes to the error dialog (retry, go on, leave).
class ConduccionOperador : public Conduccion {
public:
    std::function<void(int)> alAvanzar;   // progress, when someone shows it
    bool paso(const std::function<void()>& p) override;
    void progreso(int porcentaje) override
    {
        if (alAvanzar) alAvanzar(porcentaje);
    }
    bool confirmar(const QString& pregunta) override;
    void avisar(const QString& texto) override;
    void informar(const QString& texto) override;
};

// The classic Format(texto, "000…") of the branch and number: a number is
// zero-padded to ancho digits, any other text is left as it is.
QString FormatoCeros(const QString& texto, int ancho);

// --- Checks ---------------------------------------------------------------------
struct OCPendiente {
    bool existe = false;
    QString cuenta;    // the order's supplier account
    QString nombre;    // that supplier's business name
};
// The order among the pending ones, and its current supplier.
OCPendiente buscarOC(datos::DB_Dll& db, const QString& id);
// Empty when the supplier exists (*nombre gets its business name), else the message.
QString verificarProveedor(datos::DB_Dll& db, const QString& codigo, QString* nombre = nullptr);
// Branch and number padded as their fields do it.
QString formatoOrden(const QString& sucursal, const QString& numero, const QString& letra);

// --- What a change touches ---------------------------------------------------------
struct Alcance {
    long tareas = 0, observaciones = 0, insumos = 0;
    QString ir;            // receiving report, empty when never received
    long filasStock = 0;   // the report's stock rows that came from this order
    long otrasOC = 0;      // other orders the report came from
};
// Index-served counts; nullopt when any read fails (no message is shown).
std::optional<Alcance> contarAlcance(datos::DB_Dll& db, const QString& id);
// "Se cambiarán: cabecera, 2 tareas, ..." with the report's part when there is one.
QString textoAlcance(const Alcance& a);

// --- History -----------------------------------------------------------------------
// The header's ten supplier columns, in the save's order.
inline constexpr std::array<const char*, 10> kColumnasCabecera = {"CUENTA",       "NOMBRE",        "DOMICILIO",       "TELEFONO",        "LOCALIDAD",
                                                                  "IDPROVINCIA",  "CODIGOPOSTAL",  "DOCUMENTOTIPO",   "DOCUMENTONUMERO", "CONDICIONIVA"};
using ValoresCabecera = std::array<std::optional<QString>, 10>;   // nullopt: NULL

struct Registro {
    QString clave;                   // unique key of the change
    QString fecha, maquina, usuario; // as read back
    QString orden, anterior, nuevo;
    ValoresCabecera cabecera;        // the header's values before the change
    QString ir;
    bool stockMovido = false;
    long cabeceras = 0, tareas = 0, observaciones = 0, insumos = 0, filasStock = 0;   // rows changed
    QString deshace;                 // key of the change this one undid
};

// The INSERT of a history row, dated by the server, its counts taken in the
// change's own transaction.
QString sentenciaHistorial(const Registro& r);
// The CREATE TABLE both SQL Server and the embedded engine take.
QString sentenciaCrearHistorial();
// Where the changes go when the table cannot be created.
QString rutaHistorialLocal();
// Forgets what is known about the history table (a new session, a test).
void olvidarHistorial();
// Rows of the history table, newest first; throws on a failing read.
QList<Registro> leerHistorial(datos::DB_Dll& db);

// --- The change and its undo -----------------------------------------------------------
enum class Final { Hecho, Fallido, Abandonado };

struct Resultado {
    Final final = Final::Abandonado;
    Registro registro;   // what was recorded (the counts only when they went to the local file)
};

// The save of one order to a new supplier: its batch, with the history row,
// sent in one transaction. The order and supplier must have been checked.
Resultado cambiarProveedor(datos::DB_Dll& db, const QString& id, const QString& codigo, Conduccion& c);

// Moves the order of a recorded change back, when it is still pending and its
// rows still carry the supplier that change gave them; asks first.
Resultado deshacerCambio(datos::DB_Dll& db, const Registro& cambio, Conduccion& c);

}  // namespace app
