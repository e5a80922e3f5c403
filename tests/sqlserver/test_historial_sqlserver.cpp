// What F2 will change, the history row and the undo, on the demo company held by
// the TDS test server (SQL Server through FreeTDS).
#include "VentanaSqlServer_prueba.h"

#include "app/CambioOC.h"
#include "app/FrmHistorial.h"

using namespace prueba;

namespace {

class HistorialSqlServer : public VentanaSqlServer {
protected:
    using VentanaSqlServer::VentanaSqlServer;
    QString contar(const char* tabla, const QString& id) const
    {
        return enServidor(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TC='OC' AND IDCOMPROBANTE=?").arg(QLatin1String(tabla)), {id});
    }
    // Every row of the tables a change touches, whole.
    QString tablasDeLaOrden() const
    {
        QString s;
        for (const char* t : {"C_MV_CPTE", "C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS", "MV_STOCK"})
            s += enServidor(QStringLiteral("SELECT * FROM %1 ORDER BY ID").arg(QLatin1String(t)));
        return s;
    }
    QString historial() const { return enServidor(QStringLiteral("SELECT ORDEN || '|' || PROVEEDOR_ANTERIOR || '|' || PROVEEDOR_NUEVO || '|' || STOCK_MOVIDO "
                                                                 "FROM PERMUTAL_HISTORIAL ORDER BY FECHA, rowid")); }
    void grabarEnServidor(const QString& id, const QString& codigo)
    {
        escribirOC(id);
        escribir(proveedor(), codigo);
        enter(proveedor());
        QTest::keyClick(proveedor(), Qt::Key_F2);
        pendientes();
    }
};

TEST_F(HistorialSqlServer, VistaPreviaConLasCuentasDelServidor)
{
    struct Caso {
        QString id, ir, compartido;
    };
    const Caso casos[] = {
        {kOcSinRecibir, QString(), QString()},
        {kOcRecibidaSola, kIrSolo, QString()},
        {kOcCompartida1, kIrCompartido, QStringLiteral(" (compartido con 1 OC más)")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id.toStdString());
        escribirOC(c.id);
        escribir(proveedor(), QStringLiteral("P00003"));
        enter(proveedor());
        QString esperada = QStringLiteral("Se cambiarán: cabecera, %1 tareas, %2 observaciones, %3 insumos")
                               .arg(contar("C_MV_CPTETAREAS", c.id), contar("C_MV_CPTE_OBSERV", c.id), contar("C_MV_CPTEINSUMOS", c.id));
        if (!c.ir.isEmpty())
            esperada += QStringLiteral("; IR ") + c.ir + QStringLiteral(": ")
                        + enServidor(QStringLiteral("SELECT COUNT(*) FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE=? AND IDCOMPROBANTE_ORIGEN=?"), {c.ir, c.id})
                        + QStringLiteral(" filas de stock") + c.compartido;
        EXPECT_EQ(ventana->lblCambios()->text().toStdString(), esperada.toStdString());
    }
    EXPECT_TRUE(tds->llamadas.empty()) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
}

TEST_F(HistorialSqlServer, ElCambioYSuFilaJuntosYSuDeshacer)
{
    const QString antes = tablasDeLaOrden();
    grabarEnServidor(kOcRecibidaSola, QStringLiteral("P00007"));
    ASSERT_EQ(tds->mensajes().value(1), QStringLiteral("Proceso Finalizado")) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(historial(), kOcRecibidaSola + QStringLiteral("|P00025|P00007|1"));

    // A batch the server refuses takes its history row with it.
    ejecutarConValores(servidor.archivo(),
                       QStringLiteral("INSERT INTO VT_PROVEEDORES (CODIGO, Razon_Social, CALLE, NUMERO, Provincia, IVA) VALUES ('P09999', ?, 'Calle', '1', 'BA', 'RI')"),
                       {QStringLiteral("Proveedor con una razón social demasiado larga para el encabezado S.A.")}, true);
    tds->llamadas.clear();
    grabarEnServidor(kOcSinRecibir, QStringLiteral("P09999"));
    ASSERT_EQ(tds->llamadas.size(), 2u) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tds->llamadas[1].botones, velmora::botones::Critico);
    EXPECT_EQ(historial(), kOcRecibidaSola + QStringLiteral("|P00025|P00007|1"));
    EXPECT_EQ(enServidor(QStringLiteral("SELECT CUENTA FROM C_MV_CPTETAREAS WHERE IDCOMPROBANTE=? LIMIT 1"), {kOcSinRecibir}), QStringLiteral("P00007"));

    // The undo reads the history from the server and puts every column back.
    app::FrmHistorial h;
    ASSERT_TRUE(h.cargar());
    ASSERT_EQ(h.modelo().filas(), 1);
    EXPECT_FALSE(h.cambio(0).fecha.isEmpty());
    tds->llamadas.clear();
    tds->respuestas = {velmora::respuesta::Si};
    EXPECT_TRUE(h.deshacer(0)) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(tablasDeLaOrden(), antes);
    EXPECT_EQ(historial(), kOcRecibidaSola + QStringLiteral("|P00025|P00007|1;") + kOcRecibidaSola + QStringLiteral("|P00007|P00025|1"));

    // Once undone, the rows no longer carry P00007: a second undo is refused.
    tds->llamadas.clear();
    EXPECT_FALSE(h.deshacer(1));
    EXPECT_EQ(tablasDeLaOrden(), antes);
}

class HistorialSqlServerSinTabla : public HistorialSqlServer {
protected:
    HistorialSqlServerSinTabla() : HistorialSqlServer(guionDemo() + QStringLiteral("\nDROP TABLE PERMUTAL_HISTORIAL;\n")) {}
};

TEST_F(HistorialSqlServerSinTabla, ElProgramaCreaLaTabla)
{
    grabarEnServidor(kOcSinRecibir, QStringLiteral("P00001"));
    ASSERT_EQ(tds->mensajes().value(1), QStringLiteral("Proceso Finalizado")) << tds->mensajes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ejecucionesCorrectas(QStringLiteral("CREATE TABLE PERMUTAL_HISTORIAL")), 1);
    EXPECT_EQ(historial(), kOcSinRecibir + QStringLiteral("|P00007|P00001|0"));
}

}  // namespace
