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
