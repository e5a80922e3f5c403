// What F2 will change, the history row and the undo, on the demo company held by
// the TDS test server (SQL Server through FreeTDS).
#include "VentanaSqlServer_prueba.h"

#include "app/CambioOC.h"
#include "app/FrmHistorial.h"

using namespace prueba;

namespace {

// Fixture that reads the history straight from the server's backing file: each row comes back as
// order|former supplier|new supplier|stock moved, and rows are joined by ';'. Ordering by FECHA
// and then rowid keeps rows that share a date in the order they were inserted.
class HistorialSqlServer : public VentanaSqlServer {
protected:
    using VentanaSqlServer::VentanaSqlServer;
    QString historial() const { return enServidor(QStringLiteral("SELECT ORDEN || '|' || PROVEEDOR_ANTERIOR || '|' || PROVEEDOR_NUEVO || '|' || STOCK_MOVIDO "
                                                                 "FROM PERMUTAL_HISTORIAL ORDER BY FECHA, rowid")); }
};

// Each scope case only changes the supplier field, so the label's preview must match what the
// server's own rows predict for that order.
TEST_F(HistorialSqlServer, VistaPreviaConLasCuentasDelServidor)
{
    for (const CasoAlcance& c : casosAlcance()) {
        SCOPED_TRACE(c.id.toStdString());
        escribirOC(c.id);
        escribir(proveedor(), QStringLiteral("P00003"));
        enter(proveedor());
        EXPECT_EQ(ventana->lblCambios()->text().toStdString(), alcanceEsperado(servidor.archivo(), c.id, c.ir, c.compartido).toStdString());
    }
    // An empty call list means no preview raised a question or a message.
    EXPECT_TRUE(tds->llamadas.empty()) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HistorialSqlServer, ElCambioYSuFilaJuntosYSuDeshacer)
{
    // Snapshot of every table the order touches, so the undo can be checked against it.
    const QString antes = tablasDeLaOrden(servidor.archivo());
    grabar(kOcRecibidaSola, QStringLiteral("P00007"));
    // value(1) gives an empty string when fewer than two messages came, so the assert fails
    // instead of reading out of range.
    ASSERT_EQ(tds->mensajes().value(1), QStringLiteral("Proceso Finalizado")) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    // Stock moved is 1 because this order has already been received.
    EXPECT_EQ(historial(), kOcRecibidaSola + QStringLiteral("|P00025|P00007|1"));

    // A batch the server refuses takes its history row with it.
    ejecutarConValores(servidor.archivo(),
                       QStringLiteral("INSERT INTO VT_PROVEEDORES (CODIGO, Razon_Social, CALLE, NUMERO, Provincia, IVA) VALUES ('P09999', ?, 'Calle', '1', 'BA', 'RI')"),
                       {QStringLiteral("Proveedor con una razón social demasiado larga para el encabezado S.A.")}, true);
    // Cleared so the count below covers only the refused save.
    tds->llamadas.clear();
    grabar(kOcSinRecibir, QStringLiteral("P09999"));
    ASSERT_EQ(tds->llamadas.size(), 2u) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tds->llamadas[1].botones, velmora::botones::Critico);
    // The history still holds only the first row: the refused batch left no row of its own.
    EXPECT_EQ(historial(), kOcRecibidaSola + QStringLiteral("|P00025|P00007|1"));
    // The refused save also left this order on its former supplier.
    EXPECT_EQ(enServidor(QStringLiteral("SELECT CUENTA FROM C_MV_CPTETAREAS WHERE IDCOMPROBANTE=? LIMIT 1"), {kOcSinRecibir}), QStringLiteral("P00007"));

    // The undo reads the history from the server and puts every column back.
    app::FrmHistorial h;
    // cargar reads PERMUTAL_HISTORIAL through the server connection, not from the file.
    ASSERT_TRUE(h.cargar());
    ASSERT_EQ(h.modelo().filas(), 1);
    EXPECT_FALSE(h.cambio(0).fecha.isEmpty());
    tds->llamadas.clear();
    // Yes to the question that confirms the undo.
    tds->respuestas = {velmora::respuesta::Si};
    EXPECT_TRUE(h.deshacer(0)) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tablasDeLaOrden(servidor.archivo()), antes);
    // The undo writes its own reverse row (P00007 back to P00025), which sorts after the original.
    EXPECT_EQ(historial(), kOcRecibidaSola + QStringLiteral("|P00025|P00007|1;") + kOcRecibidaSola + QStringLiteral("|P00007|P00025|1"));

    // Once undone, the rows no longer carry P00007: a second undo is refused.
    tds->llamadas.clear();
    // Row 1 is the reverse row just written; it is refused and the tables stay as they were.
    EXPECT_FALSE(h.deshacer(1));
    EXPECT_EQ(tablasDeLaOrden(servidor.archivo()), antes);
}

class HistorialSqlServerSinTabla : public HistorialSqlServer {
protected:
    // The demo script runs first and then drops the history table, so the save finds no table.
    HistorialSqlServerSinTabla() : HistorialSqlServer(guionDemo() + QStringLiteral("\nDROP TABLE PERMUTAL_HISTORIAL;\n")) {}
};

TEST_F(HistorialSqlServerSinTabla, ElProgramaCreaLaTabla)
{
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    ASSERT_EQ(tds->mensajes().value(1), QStringLiteral("Proceso Finalizado")) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    // Exactly one CREATE TABLE succeeded: the table is created during the save, not on every
    // statement.
    EXPECT_EQ(ejecucionesCorrectas(QStringLiteral("CREATE TABLE PERMUTAL_HISTORIAL")), 1);
    // Stock moved is 0 because this order has not been received.
    EXPECT_EQ(historial(), kOcSinRecibir + QStringLiteral("|P00007|P00001|0"));
}

}  // namespace
