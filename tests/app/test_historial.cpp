// The history of supplier changes: the row each save writes in its own
// transaction, the table created when missing, the local file when it cannot
// be, and the undo of a recorded change from the history window.
#include "FrmPermutal_prueba.h"

#include "app/CambioOC.h"

#include <QFile>
#include "companion/Velmora2.h"

using namespace prueba;

namespace {

const QString kColumnasCabecera = QStringLiteral("CUENTA, NOMBRE, DOMICILIO, TELEFONO, LOCALIDAD, IDPROVINCIA, CODIGOPOSTAL, DOCUMENTOTIPO, DOCUMENTONUMERO, CONDICIONIVA");
const QString kColumnasAnteriores = QStringLiteral(
    "ANT_CUENTA, ANT_NOMBRE, ANT_DOMICILIO, ANT_TELEFONO, ANT_LOCALIDAD, ANT_IDPROVINCIA, ANT_CODIGOPOSTAL, ANT_DOCUMENTOTIPO, ANT_DOCUMENTONUMERO, "
    "ANT_CONDICIONIVA");

class Historial : public VentanaPrueba {
protected:
    QString cabecera(const QString& id) const
    {
        return columna(QStringLiteral("SELECT ") + kColumnasCabecera + QStringLiteral(" FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"), {id});
    }
    QString historial(const QString& columnas) const
    {
        return filasSqlite(base(), QStringLiteral("SELECT ") + columnas + QStringLiteral(" FROM PERMUTAL_HISTORIAL ORDER BY FECHA, rowid")).join(QLatin1Char(';'));
    }
    QStringList ejecutadas() const
    {
        QStringList l;
        for (const Sentencia& s : sentencias())
            if (s.op == QLatin1String("execute")) l << s.sql;
        return l;
    }
};

TEST_F(Historial, CadaCambioDejaSuFilaConLosValoresAnteriores)
{
    datos::gUsuarioLogeado = QStringLiteral("MARTA");
    struct Caso {
        QString id, codigo, anterior, ir, stock;
        std::vector<int> respuestas;
    };
    const Caso casos[] = {
        {kOcSinRecibir, QStringLiteral("P00001"), QStringLiteral("P00007"), QString(), QStringLiteral("0"), {}},
        {kOcRecibidaSola, QStringLiteral("P00007"), QStringLiteral("P00025"), kIrSolo, QStringLiteral("1"), {}},
        // The shared report answered No: its stock rows did not move.
        {kOcCompartida2, QStringLiteral("P00004"), QStringLiteral("P00012"), kIrCompartido, QStringLiteral("0"),
         {velmora::respuesta::Si, velmora::respuesta::No}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.id.toStdString());
        const QString antes = cabecera(c.id);
        // Rows counted with the plain engine: header, tasks, observations, supplies, moved stock rows.
        QStringList filas;
        for (const char* t : {"C_MV_CPTE", "C_MV_CPTETAREAS", "C_MV_CPTE_OBSERV", "C_MV_CPTEINSUMOS"})
            filas << columna(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE TC='OC' AND IDCOMPROBANTE=?").arg(QLatin1String(t)), {c.id});
        filas << (c.stock == QLatin1String("1")
                      ? columna(QStringLiteral("SELECT COUNT(*) FROM MV_STOCK WHERE TC='IR' AND IDCOMPROBANTE=? AND IDCOMPROBANTE_ORIGEN=?"), {c.ir, c.id})
                      : QStringLiteral("0"));
        op->respuestas.assign(c.respuestas.begin(), c.respuestas.end());
        grabar(c.id, c.codigo);
        ASSERT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));
        const QStringList fila = filasSqlite(base(),
                                             QStringLiteral("SELECT MAQUINA, USUARIO, PROVEEDOR_ANTERIOR, PROVEEDOR_NUEVO, ") + kColumnasAnteriores
                                                 + QStringLiteral(", IR, STOCK_MOVIDO, FILAS_CABECERA, FILAS_TAREAS, FILAS_OBSERVACIONES, FILAS_INSUMOS, FILAS_STOCK, "
                                                                  "DESHACE, length(CLAVE), FECHA IS NOT NULL FROM PERMUTAL_HISTORIAL WHERE ORDEN=?"),
                                             {c.id});
        ASSERT_EQ(fila.size(), 1);
        EXPECT_EQ(fila[0].toStdString(), QStringList({velmora::NombreEquipo(), QStringLiteral("MARTA"), c.anterior, c.codigo, antes, c.ir, c.stock, filas.join(QLatin1Char('|')),
                                        QStringLiteral("<null>"), QStringLiteral("36"), QStringLiteral("1")})
                               .join(QLatin1Char('|'))
                                        .toStdString());
    }
}

class HistorialSinTabla : public Historial {
protected:
    void prepararBase() override { ejecutarSqlite(base(), QStringLiteral("DROP TABLE PERMUTAL_HISTORIAL;")); }
};

TEST_F(HistorialSinTabla, LaTablaSeCreaAntesDelPrimerCambio)
{
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    ASSERT_EQ(op->mensajes().last(), QStringLiteral("Proceso Finalizado"));
    const QStringList exec = ejecutadas();
    ASSERT_EQ(exec.size(), 3);
    EXPECT_EQ(exec[0], app::sentenciaCrearHistorial());
    EXPECT_TRUE(exec[1].startsWith(QLatin1String("BEGIN TRANSACTION")));
    EXPECT_EQ(historial(QStringLiteral("ORDEN, PROVEEDOR_NUEVO")), kOcSinRecibir + QStringLiteral("|P00001"));
    // The stock sqlite3 tool still reads the file whole.
    EXPECT_EQ(consultarSqlite(base(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// The table cannot be created (here a broken view holds its name, as a
// missing right would refuse it): the operator hears it once and the changes
// go to the local file.
class HistorialSinPermiso : public Historial {
protected:
    void prepararBase() override
    {
        ejecutarSqlite(base(), QStringLiteral("DROP TABLE PERMUTAL_HISTORIAL; CREATE VIEW PERMUTAL_HISTORIAL AS SELECT * FROM NO_EXISTE;"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(carpeta.archivo(QStringLiteral("datos"))));
    }
    void TearDown() override
    {
        qunsetenv("XDG_DATA_HOME");
        Historial::TearDown();
    }
};

TEST_F(HistorialSinPermiso, SeAvisaUnaVezYSeGuardaEnElArchivoLocal)
{
    const QString ruta = app::rutaHistorialLocal();
    ASSERT_TRUE(ruta.startsWith(carpeta.archivo(QStringLiteral("datos")))) << ruta.toStdString();
    grabar(kOcSinRecibir, QStringLiteral("P00001"));
    grabar(kOcRecibidaSola, QStringLiteral("P00003"));
    const QStringList m = op->mensajes();
    ASSERT_EQ(m.size(), 5) << m.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(m[1].startsWith(QStringLiteral("No se pudo crear la tabla PERMUTAL_HISTORIAL en la base de datos ("))) << m[1].toStdString();
    EXPECT_TRUE(m[1].endsWith(QStringLiteral("Los cambios de proveedor se registrarán en el archivo ") + ruta + QLatin1Char('.')));
    EXPECT_EQ(op->llamadas[1].botones, velmora::botones::Exclamacion);
    EXPECT_EQ(m[2], QStringLiteral("Proceso Finalizado"));
    EXPECT_EQ(m[4], QStringLiteral("Proceso Finalizado"));
    // Both changes happened and both are in the file, one line each.
    EXPECT_EQ(columna(QStringLiteral("SELECT CUENTA FROM C_MV_CPTE WHERE TC='OC' AND IDCOMPROBANTE=?"), {kOcRecibidaSola}), QStringLiteral("P00003"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("\t") + kOcSinRecibir + QStringLiteral("\tP00007\tP00001\t")));
    EXPECT_TRUE(lineas[1].contains(QStringLiteral("\t") + kOcRecibidaSola + QStringLiteral("\tP00025\tP00003\t")));
}

}  // namespace
