// The line under the supplier's name that tells what F2 will change: the
// counts of a never-received order, a received one and a shared report, its
// clearing, and a failing count that leaves it empty without a word.
#include "FrmPermutal_prueba.h"

using namespace prueba;

namespace {

class VistaPrevia : public VentanaPrueba {};

TEST_F(VistaPrevia, CuentaLoQueCambiaraF2)
{
    for (const CasoAlcance& c : casosAlcance()) {
        SCOPED_TRACE(c.id.toStdString());
        escribirOC(c.id);
        // The order alone is not enough: the supplier is still to be checked.
        EXPECT_TRUE(ventana->lblCambios()->text().isEmpty());
        escribir(proveedor(), QStringLiteral("P00003"));
        enter(proveedor());
        EXPECT_EQ(ventana->lblCambios()->text().toStdString(), alcanceEsperado(base(), c.id, c.ir, c.compartido).toStdString());
        // A rejected supplier clears it with its label.
        escribir(proveedor(), QStringLiteral("NOEXISTE"));
        enter(proveedor());
        EXPECT_TRUE(ventana->lblCambios()->text().isEmpty());
    }
    EXPECT_EQ(op->mensajes(), QStringList(3, QStringLiteral("El proveedor informado es inexistente")));
}

TEST_F(VistaPrevia, SeBorraAlGrabar)
{
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    ASSERT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));
    EXPECT_TRUE(ventana->lblCambios()->text().isEmpty());
}

// F2 checks the fields again: the pair the line already counted is shown as
// it was, without counting again; a supplier changed without Enter is counted
// for F2's question.
TEST_F(VistaPrevia, F2NoVuelveAContarElMismoPar)
{
    auto cuentas = [&] {
        int n = 0;
        for (const Sentencia& s : sentencias()) n += s.sql.contains(QLatin1String("COUNT("), Qt::CaseInsensitive) ? 1 : 0;
        return n;
    };
    escribirOC(kOcSinRecibir);
    escribir(proveedor(), QStringLiteral("P00003"));
    enter(proveedor());
    const QString linea = ventana->lblCambios()->text();
    ASSERT_FALSE(linea.isEmpty());
    vaciarTraza();
    op->respuestas = {velmora::respuesta::No};
    QTest::keyClick(proveedor(), Qt::Key_F2);
    pendientes();
    EXPECT_EQ(cuentas(), 0);
    EXPECT_EQ(ventana->lblCambios()->text(), linea);

    escribir(proveedor(), QStringLiteral("P00001"));   // no Enter
    vaciarTraza();
    op->respuestas = {velmora::respuesta::No};
    QTest::keyClick(proveedor(), Qt::Key_F2);
    pendientes();
    EXPECT_GT(cuentas(), 0);
    EXPECT_EQ(ventana->lblCambios()->text(), linea);   // the same order's rows
    EXPECT_TRUE(op->mensajes().last().contains(QLatin1String("(P00001)")));
}

class VistaPreviaSinObservaciones : public VistaPrevia {
protected:
    void prepararBase() override { ejecutarSqlite(base(), QStringLiteral("DROP TABLE C_MV_CPTE_OBSERV;")); }
};

TEST_F(VistaPreviaSinObservaciones, UnaCuentaQueFallaDejaLaLineaVaciaSinAvisos)
{
    escribirOC(kOcSinRecibir);
    escribir(proveedor(), QStringLiteral("P00003"));
    enter(proveedor());
    EXPECT_EQ(ventana->lblProv()->text(), columna(QStringLiteral("SELECT Razon_Social FROM VT_PROVEEDORES WHERE CODIGO='P00003'")));
    EXPECT_TRUE(ventana->lblCambios()->text().isEmpty());
    EXPECT_TRUE(op->llamadas.empty()) << op->mensajes().join(QLatin1Char('\n')).toStdString();
}

}  // namespace
